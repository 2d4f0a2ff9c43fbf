/*
 * Small PLY files are built in memory and given to RhinoReadPlyMesh, to check the meshes, refusals
 * and warnings that come back. Header gives the text up to end_header and Body the data that fits
 * it, so a test joins the two with matching format arguments, and may then cut or edit the result
 * to get a bad file. Refusals are matched by part of their reason text, so rewording the reader's
 * messages breaks these tests.
 */
#include "host/rhino/RhinoPlyMeshReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The counts and property types here fix the layout that Body writes, so a change to one needs a
// change to the other.
const std::string kHeaderTail = "element vertex 4\n"
                                "property float x\nproperty float y\nproperty float z\n"
                                "property float UVNAME_U\nproperty float UVNAME_V\n"
                                "element edge 1\nproperty int vertex1\nproperty int vertex2\n"
                                "element face 2\nproperty list uchar int vertex_indices\n"
                                "end_header\n";

std::string Header(const char* format, const char* u, const char* v)
{
  std::string tail = kHeaderTail;
  // The 8 is the length of the placeholder, not of the name, so a shorter or longer name such as s
  // or texture_u still replaces it whole.
  tail.replace(tail.find("UVNAME_U"), 8, u);
  tail.replace(tail.find("UVNAME_V"), 8, v);
  return std::string("ply\nformat ") + format + " 1.0\ncomment a quad and a triangle\n" + tail;
}

// T sets the width in the file: an int gives four bytes, an unsigned char one. The bytes are
// copied in the host's order and reversed for big-endian, which fits a little-endian host.
template <class T> void Put(std::string& out, T value, bool bBig)
{
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  if (bBig) std::reverse(bytes, bytes + sizeof(T));
  out.append(bytes, sizeof(T));
}

// Four vertices (x, y, 0, u = x, v = y), one edge, a quad 0 1 2 3 and a triangle 0 1 2.
std::string Body(bool bAscii, bool bBig)
{
  const float points[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  if (bAscii) return "0 0 0 0 0\n1 0 0 1 0\n1 1 0 1 1\n0 1 0 0 1\n0 1\n4 0 1 2 3\n3 0 1 2\n";
  std::string out;
  for (const auto& p : points)
    for (float f : {p[0], p[1], 0.0f, p[0], p[1]})
      Put(out, f, bBig);
  Put(out, 0, bBig), Put(out, 1, bBig);
  // A face's vertex count is declared uchar, so it must go out as one byte; a plain 4 would write
  // four and shift all that follows.
  Put(out, static_cast<unsigned char>(4), bBig);
  for (int i : {0, 1, 2, 3})
    Put(out, i, bBig);
  Put(out, static_cast<unsigned char>(3), bBig);
  for (int i : {0, 1, 2})
    Put(out, i, bBig);
  return out;
}

bool Read(const std::string& file, ON_Mesh& mesh, std::string& reason)
{
  return RhinoReadPlyMesh(reinterpret_cast<const unsigned char*>(file.data()), file.size(), mesh, reason);
}
} // namespace

TEST(PlyMeshReader, EveryFormatAndUvNamingGivesTheSameMesh)
{
  const struct
  {
    const char* m_format;
    const char *m_u, *m_v;
  } cases[] = {{"ascii", "s", "t"},
               {"binary_little_endian", "u", "v"},
               {"binary_big_endian", "texture_u", "texture_v"}};
  for (const auto& c : cases)
  {
    const bool bAscii = std::string(c.m_format) == "ascii";
    const bool bBig = std::string(c.m_format) == "binary_big_endian";
    ON_Mesh mesh;
    std::string reason;
    ASSERT_TRUE(Read(Header(c.m_format, c.m_u, c.m_v) + Body(bAscii, bBig), mesh, reason))
        << c.m_format << reason;
    ASSERT_EQ(mesh.VertexCount(), 4) << c.m_format;
    EXPECT_EQ(mesh.QuadCount(), 1);
    EXPECT_EQ(mesh.TriangleCount(), 1);
    EXPECT_EQ(mesh.m_V[2].x, 1.0f);
    ASSERT_TRUE(mesh.HasSurfaceParameters()) << c.m_format;
    // Vertex 3 has v = 1 and vertex 1 has u = 1, so swapped coordinates would show up here as 0.
    EXPECT_EQ(mesh.m_S[3].y, 1.0);
    EXPECT_EQ(mesh.m_T[1].x, 1.0f);
  }
}

TEST(PlyMeshReader, ShortOrInconsistentFilesAreRefusedAtOnce)
{
  // Cutting 3 bytes from this file leaves 10 of the last face's 13 (a count byte and three 4-byte
  // indices), so face 0 can be read and face 1 cannot.
  const std::string good = Header("binary_little_endian", "u", "v") + Body(false, false);
  const struct
  {
    std::string m_file;
    const char* m_reason;
  } cases[] = {
      {"ply\nformat ascii", "the header has no end_header line"},
      {"ply\nformat ascii 1.0\nelement vertex 2\nproperty int12 x\nend_header\n",
       "line 4: unknown property type 'int12'"},
      {"ply\nformat ascii 1.0\nelement vertex 9000000000000000000\nproperty float x\nend_header\n",
       "truncated"},
      {good.substr(0, good.size() - 3), "truncated or malformed: face 1 of 2 cannot be read"},
      {Header("ascii", "s", "t") + "0 0 0 0 0\n1 0 0 1 0\n1 1 0 1 1\n0 1 0 0 1\n0 1\n4 0 1 2 9\n3 0 1 2\n",
       "face 0 names vertex 9"},
  };
  for (const auto& c : cases)
  {
    ON_Mesh mesh;
    std::string reason;
    EXPECT_FALSE(Read(c.m_file, mesh, reason)) << c.m_reason;
    EXPECT_NE(reason.find(c.m_reason), std::string::npos) << reason;
    EXPECT_EQ(mesh.VertexCount(), 0);
  }
}

// Lines other writers put in the header are skipped with a warning each; lines that describe
// data the reader cannot lay out are still refused.
TEST(PlyMeshReader, UnknownHeaderLinesAreSkippedWithAWarningUnlessTheyDescribeData)
{
  std::string file = Header("ascii", "u", "v") + Body(true, false);
  file.insert(file.find("comment"), "Created by Exporter 2.1\nobj_info scanned\n\n");
  ON_Mesh mesh;
  std::string reason;
  std::vector<std::string> warnings;
  ASSERT_TRUE(RhinoReadPlyMesh(reinterpret_cast<const unsigned char*>(file.data()), file.size(), mesh, reason,
                               &warnings))
      << reason;
  EXPECT_EQ(mesh.FaceCount(), 2);
  EXPECT_EQ(warnings,
            std::vector<std::string>{"line 3: unknown header line 'Created by Exporter 2.1' skipped"});

  const char* refused[][2] = {
      {"element vertex many\n", "line 3: expected 'element NAME COUNT'"},
      {"property float w\n", "line 3: a property before any element"},
  };
  for (const auto& [line, expected] : refused)
  {
    std::string bad = Header("ascii", "u", "v") + Body(true, false);
    bad.insert(bad.find("comment"), line);
    EXPECT_FALSE(Read(bad, mesh, reason)) << line;
    EXPECT_NE(reason.find(expected), std::string::npos) << reason;
  }
}
