// The OBJ reader gives the meshes the import library gave (positions, UVs and normals at
// every corner of every face, quads kept as quads; numbers to the nearest float), on the bundled and test OBJ
// files and on a file with seams, relative indices, a pentagon and normals; and its errors.
// Parsed in many chunks, it gives field by field the meshes of one pass and of tinyobjloader's
// shape interface, on a table of tricky texts and on generated ones; a file of many pieces,
// with a line longer than a piece, gives the meshes of one pass and its errors' right lines.

#include "host/rhino/ObjMeshReader.h"
#include "tests/support/TestFolder.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <tbb/task_arena.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
// A face as its corners show it: quad or triangle, and each corner's point, UV and normal.
struct CFaceCorners
{
  bool m_bQuad;
  std::vector<std::array<float, 8>> m_corners;
  bool operator==(const CFaceCorners&) const = default;
};

std::vector<CFaceCorners> Faces(const std::vector<ON_Mesh>& meshes)
{
  std::vector<CFaceCorners> faces;
  for (const ON_Mesh& m : meshes)
    for (const ON_MeshFace& f : m.m_F)
    {
      CFaceCorners face{f.IsQuad(), {}};
      for (int k = 0; k < (f.IsQuad() ? 4 : 3); k++)
      {
        const int v = f.vi[k];
        const bool uv = m.HasTextureCoordinates(), n = m.m_N.Count() == m.VertexCount();
        face.m_corners.push_back({m.m_V[v].x, m.m_V[v].y, m.m_V[v].z, uv ? m.m_T[v].x : -1,
                                  uv ? m.m_T[v].y : -1, n ? m.m_N[v].x : 0, n ? m.m_N[v].y : 0,
                                  n ? m.m_N[v].z : 0});
      }
      faces.push_back(face);
    }
  return faces;
}

// The faces as the import library read them, with the steps it was run with.
std::vector<CFaceCorners> FacesByImportLibrary(const std::string& path)
{
  Assimp::Importer importer;
  const aiScene* scene =
      importer.ReadFile(path, aiProcess_JoinIdenticalVertices | aiProcess_PreTransformVertices);
  EXPECT_NE(scene, nullptr) << importer.GetErrorString();
  std::vector<CFaceCorners> faces;
  for (unsigned i = 0; scene && i < scene->mNumMeshes; i++)
  {
    const aiMesh& m = *scene->mMeshes[i];
    const auto corner = [&](unsigned v) -> std::array<float, 8>
    {
      const bool uv = m.HasTextureCoords(0), n = m.HasNormals();
      return {m.mVertices[v].x,
              m.mVertices[v].y,
              m.mVertices[v].z,
              uv ? m.mTextureCoords[0][v].x : -1,
              uv ? m.mTextureCoords[0][v].y : -1,
              n ? m.mNormals[v].x : 0,
              n ? m.mNormals[v].y : 0,
              n ? m.mNormals[v].z : 0};
    };
    for (unsigned f = 0; f < m.mNumFaces; f++)
    {
      const aiFace& face = m.mFaces[f];
      if (face.mNumIndices == 4)
      {
        CFaceCorners quad{true, {}};
        for (unsigned k = 0; k < 4; k++)
          quad.m_corners.push_back(corner(face.mIndices[k]));
        faces.push_back(quad);
      }
      else
        for (unsigned k = 1; k + 1 < face.mNumIndices; k++)
          faces.push_back(
              {false, {corner(face.mIndices[0]), corner(face.mIndices[k]), corner(face.mIndices[k + 1])}});
    }
  }
  return faces;
}

TEST(ObjMeshReader, GivesTheMeshesOfTheImportLibrary)
{
  CTestFolder folder;
  const std::string mixed = folder / "mixed.obj";
  std::ofstream(mixed) << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 1.5 0\n"
                          "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 1\nvt 0.9 0.1\n"
                          "vn 0 0 1\nvn 0 0.6 0.8\n"
                          "f 1/1/1 2/2/1 3/3/1\n"
                          "f -5/-1/-1 -3/-3/-1 -2/-2/-1\n" // relative indices; a seam at vertex 1
                          "f 1/1/2 2/2/2 3/3/2 5/5/2 4/4/2\n"
                          "f 1/6/1 2/2/1 3/3/1 4/4/1\n";
  const std::string files[] = {VELMORA_SOURCE_DIR "/examples/meshes/vase.obj", VELMORA_TEST_DATA "/quad.obj",
                               VELMORA_TEST_DATA "/two-parts.obj", mixed};
  for (const std::string& file : files)
  {
    std::vector<ON_Mesh> meshes;
    std::string reason;
    ASSERT_TRUE(RhinoReadObjMeshes(file, meshes, reason)) << file << ": " << reason;
    const std::vector<CFaceCorners> faces = Faces(meshes);
    EXPECT_FALSE(faces.empty()) << file;
    const std::vector<CFaceCorners> before = FacesByImportLibrary(file);
    ASSERT_EQ(faces.size(), before.size()) << file;
    for (std::size_t f = 0; f < faces.size(); f++)
    {
      ASSERT_EQ(faces[f].m_bQuad, before[f].m_bQuad) << file << " face " << f;
      for (std::size_t k = 0; k < faces[f].m_corners.size(); k++)
        for (std::size_t i = 0; i < 8; i++)
        {
          // The import library's number parser is at times one unit in the last place off
          // the nearest float, which the reader gives.
          const float value = faces[f].m_corners[k][i], earlier = before[f].m_corners[k][i];
          ASSERT_TRUE(value == earlier || std::nextafter(earlier, value) == value)
              << file << " face " << f << " corner " << k << " value " << i << std::hexfloat << ": " << value
              << " against " << earlier;
        }
    }
  }
}

// The meshes of `text`, or the reason it is refused.
struct CParse
{
  bool m_bOk = false;
  std::vector<ON_Mesh> m_meshes;
  std::string m_reason;
};

CParse ParseOn(int threads, const std::string& text, std::size_t chunk_bytes)
{
  CParse parse;
  tbb::task_arena(threads).execute(
      [&]
      {
        parse.m_bOk = RhinoParseObjText(std::vector<unsigned char>(text.begin(), text.end()), chunk_bytes,
                                        parse.m_meshes, parse.m_reason);
      });
  return parse;
}

void ExpectSameMeshes(const std::vector<ON_Mesh>& meshes, const std::vector<ON_Mesh>& expected,
                      const std::string& label);

// The parse on four threads, its pieces parsed side by side; a text in pieces is parsed on
// one thread too, its pieces parsed in turn, with the same outcome.
CParse Parse(const std::string& text, std::size_t chunk_bytes)
{
  CParse parse = ParseOn(4, text, chunk_bytes);
  if (chunk_bytes > 0)
  {
    const CParse one = ParseOn(1, text, chunk_bytes);
    EXPECT_EQ(one.m_bOk, parse.m_bOk) << text;
    EXPECT_EQ(one.m_reason, parse.m_reason) << text;
    ExpectSameMeshes(one.m_meshes, parse.m_meshes, text + " on one thread");
  }
  return parse;
}

// The meshes as tinyobjloader's shape interface gives them, made as the reader once made
// them: one mesh per shape with faces, one vertex per distinct index triple of the shape in
// the order of first use. False when the library refuses the text or an index lies outside.
bool MeshesOfShapes(const std::string& text, std::vector<ON_Mesh>& meshes)
{
  tinyobj::ObjReaderConfig config;
  config.triangulate = false;
  config.vertex_color = false;
  tinyobj::ObjReader reader;
  if (!reader.ParseFromString(text, "", config)) return false;
  const tinyobj::attrib_t& attrib = reader.GetAttrib();
  const int positions = static_cast<int>(attrib.vertices.size() / 3),
            uvs = static_cast<int>(attrib.texcoords.size() / 2),
            normals = static_cast<int>(attrib.normals.size() / 3);
  for (const tinyobj::shape_t& shape : reader.GetShapes())
  {
    const std::vector<tinyobj::index_t>& corners = shape.mesh.indices;
    if (shape.mesh.num_face_vertices.empty()) continue;
    bool bUvs = true, bNormals = true;
    for (const tinyobj::index_t& c : corners)
    {
      if (c.vertex_index < 0 || c.vertex_index >= positions || c.texcoord_index >= uvs ||
          c.normal_index >= normals)
        return false;
      bUvs = bUvs && c.texcoord_index >= 0;
      bNormals = bNormals && c.normal_index >= 0;
    }
    ON_Mesh mesh;
    std::vector<std::array<int, 3>> triples;
    std::vector<int> corner_vertex;
    for (const tinyobj::index_t& c : corners)
    {
      const std::array<int, 3> triple{c.vertex_index, bUvs ? c.texcoord_index : -1,
                                      bNormals ? c.normal_index : -1};
      const auto found = std::find(triples.begin(), triples.end(), triple);
      corner_vertex.push_back(static_cast<int>(found - triples.begin()));
      if (found != triples.end()) continue;
      triples.push_back(triple);
      const float* p = &attrib.vertices[3 * static_cast<std::size_t>(triple[0])];
      mesh.AddVertex(ON_3fPoint(p[0], p[1], p[2]));
      if (bUvs)
      {
        const float* t = &attrib.texcoords[2 * static_cast<std::size_t>(triple[1])];
        mesh.m_T.Append(ON_2fPoint(t[0], t[1]));
        mesh.m_S.Append(ON_2dPoint(t[0], t[1]));
      }
      if (bNormals)
      {
        const float* n = &attrib.normals[3 * static_cast<std::size_t>(triple[2])];
        mesh.m_N.Append(ON_3fVector(n[0], n[1], n[2]));
      }
    }
    std::size_t c = 0;
    for (const unsigned char count : shape.mesh.num_face_vertices)
    {
      const int* v = &corner_vertex[c];
      if (count == 4)
        mesh.AddQuad(v[0], v[1], v[2], v[3]);
      else
        for (int k = 1; k + 1 < count; k++)
          mesh.AddTriangle(v[0], v[k], v[k + 1]);
      c += count;
    }
    meshes.push_back(mesh);
  }
  return true;
}

template <class T> bool SameBytes(const ON_SimpleArray<T>& a, const ON_SimpleArray<T>& b)
{
  return a.Count() == b.Count() &&
         (a.Count() == 0 || std::memcmp(a.Array(), b.Array(), sizeof(T) * a.UnsignedCount()) == 0);
}

// Every field the reader fills, bit for bit.
void ExpectSameMeshes(const std::vector<ON_Mesh>& meshes, const std::vector<ON_Mesh>& expected,
                      const std::string& label)
{
  ASSERT_EQ(meshes.size(), expected.size()) << label;
  for (std::size_t m = 0; m < meshes.size(); m++)
  {
    const ON_Mesh &a = meshes[m], &b = expected[m];
    EXPECT_TRUE(SameBytes(a.m_V, b.m_V)) << label << " mesh " << m << ": positions";
    EXPECT_TRUE(SameBytes(a.m_F, b.m_F)) << label << " mesh " << m << ": faces";
    EXPECT_TRUE(SameBytes(a.m_T, b.m_T)) << label << " mesh " << m << ": UVs";
    EXPECT_TRUE(SameBytes(a.m_S, b.m_S)) << label << " mesh " << m << ": surface parameters";
    EXPECT_TRUE(SameBytes(a.m_N, b.m_N)) << label << " mesh " << m << ": normals";
    EXPECT_EQ(a.m_FN.Count(), 0) << label;
    for (int d = 0; d < 2; d++)
    {
      EXPECT_EQ(a.m_srf_domain[d], b.m_srf_domain[d]) << label;
      EXPECT_EQ(a.m_packed_tex_domain[d], b.m_packed_tex_domain[d]) << label;
    }
  }
}

// Chunk sizes that put chunk borders everywhere in a small text: one line per chunk, and a few.
constexpr std::size_t kChunkSizes[] = {1, 5, 17, 64};

TEST(ObjMeshReader, ChunksGiveTheMeshesOfOnePassAndOfTheShapeInterface)
{
  using namespace std::string_literals;
  const std::string cases[] = {
      // Groups and objects end a mesh when it has faces; usemtl does not; empty groups and "g"
      // without a space (not a group line) change nothing.
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\ng a\nf 1 2 3\ng\ng b c\nf 2 4 3\nusemtl m\nf 1 2 4\n"
      "o thing\ng\nf 1 2 3\ng\nf 3 2 1\nusemtl n\nf 4 3 2\ng d\n",
      // Negative indices counted back over chunk borders, mixed with absolute ones; a seam (one
      // position with two UVs) and faces before the vertices they use.
      "f 5/5 6/6 7/7\nv 0 0 0\nvt 0 0\nv 1 0 0\nvt 1 0\nv 0 1 0\nvt 0 1\nf -3/-3 -2/-2 -1/-1\nv 1 1 0\nvt 1 "
      "1\n"
      "f -1/-1 -3/-3 -2/-2\nvt 0.5 0.5\nf 1/-1 2/2 4/4\nv 2 2 2\nv 3 3 3\nv 4 4 4\nvt 0.2 0.2\nvt 0.3 0.3\n"
      "vt 0.4 0.4\n",
      // Quads kept, polygons fanned, faces of fewer than three corners and lines and points
      // dropped.
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 2 0\nv 0 3 0\nf 1 2 3 4\nf 1 2 3 5 4\nf 1 2 3 5 6 4\n"
      "f 1 2\nf 3\nf \nl 1 2\np 3\nf 4 3 2\n",
      // UVs missing on one corner, normals everywhere (i//k reads a UV index 0 that is absent).
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvn 0 0 1\nf 1/1/1 2/2/1 3//1\ng\nf 1//1 2//1 3//1\n"
      "g\nf 1/1 2/2 3/1\n",
      // Line ends CR LF and CR, blanks, tabs, comments, trailing spaces, a backslash at a line's
      // end (no continuation), and what the reader does not use: vp, colours, w, s, mtllib.
      "# head\r\nv 0 0 0 1 0 0\r\n\tv 1 0 0\rv 0 1 0 0.5\r\r\n  \nvt 0.25 0.75 0.5\nvt 0.5 \\\n0.5\n"
      "vp 0.5 0.5\nvn 0 0 1 \nmtllib missing.mtl\ns 1\nf 1/1/1 2/2/1 3/1/1   \r\n\t f\t3/2/1\t2/1/1 1/2/1\n",
      // A NUL ends what the parser reads of a line.
      "v 0 0 0\nv 1 0 0\nv 0 1 0\0 9 9\nv 1 1 1\nf 1 2 3\0 4\nf 1 2 4\n"s,
      // The last line without a line end.
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3",
  };
  for (const std::string& text : cases)
  {
    std::vector<ON_Mesh> shapes;
    ASSERT_TRUE(MeshesOfShapes(text, shapes)) << text;
    const CParse one = Parse(text, 0);
    ASSERT_TRUE(one.m_bOk) << text << ": " << one.m_reason;
    ExpectSameMeshes(one.m_meshes, shapes, text);
    for (const std::size_t chunk : kChunkSizes)
    {
      const CParse many = Parse(text, chunk);
      ASSERT_TRUE(many.m_bOk) << text << ": " << many.m_reason;
      ExpectSameMeshes(many.m_meshes, one.m_meshes, text + " in chunks of " + std::to_string(chunk));
    }
  }
}

TEST(ObjMeshReader, GivesTheKnownContentOfAFileAcrossChunks)
{
  // Two groups; the second's faces count back across the first's vertices; a quad.
  const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\ng one\nf 1/1 2/2 3/3\n"
                           "v 1 1 0\nvt 1 1\ng two\nf -4/-4 -3/-3 -1/-1 -2/-2\nf -1/-1 -2/-2 -3/-3\n";
  for (const std::size_t chunk : {std::size_t(0), std::size_t(1), std::size_t(9)})
  {
    const CParse parse = Parse(text, chunk);
    ASSERT_TRUE(parse.m_bOk) << parse.m_reason;
    ASSERT_EQ(parse.m_meshes.size(), 2u);
    const ON_Mesh &one = parse.m_meshes[0], &two = parse.m_meshes[1];
    EXPECT_EQ(one.VertexCount(), 3);
    EXPECT_EQ(one.FaceCount(), 1);
    ASSERT_EQ(two.VertexCount(), 4);
    ASSERT_EQ(two.FaceCount(), 2);
    EXPECT_TRUE(two.m_F[0].IsQuad());
    const int quad[4] = {0, 1, 2, 3}, triangle[4] = {2, 3, 1, 1};
    EXPECT_EQ(std::memcmp(two.m_F[0].vi, quad, sizeof quad), 0);
    EXPECT_EQ(std::memcmp(two.m_F[1].vi, triangle, sizeof triangle), 0);
    // The quad's corners in its order: positions 1, 2, 4, 3 of the file.
    const float expected[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int v = 0; v < 4; v++)
    {
      EXPECT_EQ(two.m_V[v].x, expected[v][0]) << v;
      EXPECT_EQ(two.m_V[v].y, expected[v][1]) << v;
      EXPECT_EQ(two.m_T[v].x, expected[v][0]) << v;
      EXPECT_EQ(two.m_T[v].y, expected[v][1]) << v;
      EXPECT_EQ(two.m_S[v].x, expected[v][0]) << v;
    }
    EXPECT_EQ(two.m_N.Count(), 0);
  }
}

// A polygon of more than 255 corners is fanned whole, and the face after it keeps its
// corners (the shape interface counts corners in a byte, which loses them).
TEST(ObjMeshReader, FansAPolygonOfAnyNumberOfCorners)
{
  constexpr int kCorners = 300;
  std::string text;
  for (int k = 0; k < kCorners; k++)
    text += "v " + std::to_string(std::cos(k * 0.02)) + " " + std::to_string(std::sin(k * 0.02)) + " 0\n";
  text += "f";
  for (int k = 1; k <= kCorners; k++)
    text += " " + std::to_string(k);
  text += "\nf 3 2 1\n";
  for (const std::size_t chunk : {std::size_t(0), std::size_t(64)})
  {
    const CParse parse = Parse(text, chunk);
    ASSERT_TRUE(parse.m_bOk) << parse.m_reason;
    ASSERT_EQ(parse.m_meshes.size(), 1u);
    const ON_Mesh& mesh = parse.m_meshes[0];
    ASSERT_EQ(mesh.FaceCount(), kCorners - 2 + 1);
    EXPECT_EQ(mesh.VertexCount(), kCorners);
    const ON_MeshFace& fan_end = mesh.m_F[kCorners - 3];
    EXPECT_EQ(fan_end.vi[0], 0);
    EXPECT_EQ(fan_end.vi[1], kCorners - 2);
    EXPECT_EQ(fan_end.vi[2], kCorners - 1);
    const ON_MeshFace& last = mesh.m_F[kCorners - 2];
    EXPECT_EQ(last.vi[0], 2);
    EXPECT_EQ(last.vi[1], 1);
    EXPECT_EQ(last.vi[2], 0);
  }
}

// Generated files: groups, objects and materials, polygons, absolute and negative indices,
// seams, corners without UVs or normals, CR LF, comments and blank lines; parsed in chunks of
// every size, against the shape interface.
TEST(ObjMeshReader, GeneratedFilesGiveTheMeshesOfTheShapeInterface)
{
  std::mt19937 random(18);
  const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int file = 0; file < 40; file++)
  {
    std::string text;
    const std::string end = chance(30) ? "\r\n" : "\n";
    int positions = 0, uvs = 0, normals = 0;
    const bool bUvs = chance(70), bNormals = chance(50);
    const int missing = chance(20) ? 10 : 0; // per cent of corners without a UV or normal
    const int lines = 20 + pick(200);
    for (int line = 0; line < lines; line++)
    {
      const int kind = pick(100);
      if (kind < 30 || positions < 3)
      {
        text += "v " + std::to_string(pick(1000) / 7.0) + " " + std::to_string(pick(1000) / 3.0) + " " +
                std::to_string(-pick(1000) / 9.0) + end;
        positions++;
        if (bUvs)
        {
          text += "vt " + std::to_string(pick(1000) / 999.0) + " " + std::to_string(pick(1000) / 999.0) + end;
          uvs++;
        }
        if (bNormals && chance(50))
        {
          text += "vn 0 " + std::to_string(pick(100) / 99.0) + " 1" + end;
          normals++;
        }
      }
      else if (kind < 80)
      {
        text += "f";
        const int corners = 3 + (chance(70) ? 0 : pick(5));
        for (int k = 0; k < corners; k++)
        {
          const auto index = [&](int count)
          { return chance(30) ? std::to_string(-1 - pick(count)) : std::to_string(1 + pick(count)); };
          text += " " + index(positions);
          const bool uv = bUvs && !chance(missing), normal = bNormals && normals > 0 && !chance(missing);
          if (uv) text += "/" + index(uvs);
          if (normal) text += (uv ? "/" : "//") + index(normals);
        }
        text += end;
      }
      else if (kind < 86)
        text += "g part" + std::to_string(pick(9)) + end;
      else if (kind < 89)
        text += "o object" + std::to_string(pick(9)) + end;
      else if (kind < 93)
        text += "usemtl m" + std::to_string(pick(3)) + end;
      else if (kind < 97)
        text += "# a comment" + end;
      else
        text += end;
    }
    std::vector<ON_Mesh> shapes;
    ASSERT_TRUE(MeshesOfShapes(text, shapes)) << text;
    const CParse one = Parse(text, 0);
    if (shapes.empty())
    {
      EXPECT_FALSE(one.m_bOk) << text;
      continue;
    }
    ASSERT_TRUE(one.m_bOk) << text << ": " << one.m_reason;
    ExpectSameMeshes(one.m_meshes, shapes, text);
    for (const std::size_t chunk : {std::size_t(1), std::size_t(1 + pick(400))})
    {
      const CParse many = Parse(text, chunk);
      ASSERT_TRUE(many.m_bOk) << text << ": " << many.m_reason;
      ExpectSameMeshes(many.m_meshes, one.m_meshes, text + " in chunks of " + std::to_string(chunk));
    }
  }
}

TEST(ObjMeshReader, RefusesBadIndicesAndFilesWithoutFaces)
{
  CTestFolder folder;
  const struct
  {
    const char* m_text;
    const char* m_reason;
  } cases[] = {
      {"v 0 0 0\nv 1 0 0\nf 1 2 9\n", "OBJ: vertex index out of range"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/4 2/1 3/1\n", "OBJ: vertex index out of range"},
      {"v 0 0 0\nv 1 0 0\nl 1 2\n", "the file holds no mesh with faces"},
  };
  for (const auto& c : cases)
  {
    const std::string path = folder / "bad.obj";
    std::ofstream(path) << c.m_text;
    std::vector<ON_Mesh> meshes(1);
    std::string reason;
    EXPECT_FALSE(RhinoReadObjMeshes(path, meshes, reason)) << c.m_text;
    EXPECT_EQ(reason, c.m_reason) << c.m_text;
    EXPECT_EQ(meshes.size(), 1u);
  }
}

// The reasons, from one pass and from chunks; `m_bShapesRefuse` says whether the shape
// interface refuses the text too.
TEST(ObjMeshReader, RefusesTheSameTextsInChunks)
{
  const std::string kZero = "face index 0 (OBJ indices start at 1)";
  const std::string kRange = "OBJ: vertex index out of range";
  const struct
  {
    const char* m_text;
    std::string m_reason;
    bool m_bShapesRefuse;
  } cases[] = {
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\n\r\nf 1 2 3\rf 1 2 0\n", "OBJ: line 6: " + kZero, true},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\nf 1/0 2/1 3/1\n", "OBJ: line 6: " + kZero, true},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//0 3//1\n", "OBJ: line 5: " + kZero, true},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/0\n", "OBJ: line 6: " + kZero, true},
      // An index of ten digits the parser cuts to 0.
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/4294967296\n", "OBJ: line 5: " + kZero, true},
      // A trailing comment or backslash is read as an index, 0.
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3 # last\n", "OBJ: line 4: " + kZero, true},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 \\\n3\n", "OBJ: line 4: " + kZero, true},
      // Also on a face that is dropped, and before an index out of range on an earlier line.
      {"v 0 0 0\nf 1 0\n", "OBJ: line 2: " + kZero, true},
      {"v 0 0 0\nv 1 0 0\nf 1 2 7\nv 0 1 0\nf 1 2 0\n", "OBJ: line 5: " + kZero, true},
      {"v 0 0 0\nv 1 0 0\nf 1 2 9\n", kRange, true},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf -4 -3 -2\n", kRange, true},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/2\n", kRange, true},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//2\n", kRange, true},
      // A UV counted back past the first: the shape interface reads it as none.
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/-2 2/-1 3/-1\n", kRange, false},
      {"v 0 0 0\nv 1 0 0\nl 1 2\nf 1 2\n", "the file holds no mesh with faces", false},
      {"", "the file holds no mesh with faces", false},
  };
  for (const auto& c : cases)
  {
    std::vector<ON_Mesh> shapes;
    EXPECT_EQ(!MeshesOfShapes(c.m_text, shapes), c.m_bShapesRefuse) << c.m_text;
    for (const std::size_t chunk : {std::size_t(0), std::size_t(1), std::size_t(7)})
    {
      const CParse parse = Parse(c.m_text, chunk);
      EXPECT_FALSE(parse.m_bOk) << c.m_text;
      EXPECT_EQ(parse.m_reason, c.m_reason) << c.m_text << " in chunks of " << chunk;
      EXPECT_TRUE(parse.m_meshes.empty());
    }
  }
}
// A file of a few MB, several of the pieces a file is read in on one thread and on many: a
// grid of vertices with UVs, a polygon on one line longer than a piece, and triangles that
// count back; the line ends cycle through `ends`. `lines` counts its lines.
std::string ManyPieceText(const std::vector<std::string>& ends, std::size_t& lines)
{
  std::string text;
  lines = 0;
  const auto line = [&](const std::string& content)
  {
    text += content;
    text += ends[lines++ % ends.size()];
  };
  constexpr int kSide = 200;
  for (int j = 0; j < kSide; j++)
    for (int i = 0; i < kSide; i++)
    {
      line("v " + std::to_string(i * 0.01) + " " + std::to_string(j * 0.01) + " 0.5");
      line("vt " + std::to_string(i / (kSide - 1.0)) + " " + std::to_string(j / (kSide - 1.0)));
    }
  line("g polygon");
  std::string polygon = "f";
  for (int k = 1; polygon.size() < (std::size_t(3) << 19); k++) // 1.5 MiB
    polygon += " " + std::to_string(k % (kSide * kSide) + 1) + "/" + std::to_string(k % (kSide * kSide) + 1);
  line(polygon);
  line("g grid");
  for (int k = 0; k < 20000; k++)
    line("f -" + std::to_string(3 + k % 500) + "/-1 -2/-2 " + std::to_string(1 + k) + "/-3");
  return text;
}

// On one thread (pieces parsed one after another) and on four (side by side).
constexpr int kThreadCounts[] = {1, 4};
const std::vector<std::string> kMixedLineEnds = {"\n", "\r\n", "\r"};

TEST(ObjMeshReader, AFileOfManyPiecesGivesTheMeshesOfOnePass)
{
  std::size_t lines = 0;
  const std::string text = ManyPieceText(kMixedLineEnds, lines);
  CTestFolder folder;
  const std::string path = folder / "many.obj";
  std::ofstream(path, std::ios::binary) << text;
  const CParse one = Parse(text, 0);
  ASSERT_TRUE(one.m_bOk) << one.m_reason;
  ASSERT_EQ(one.m_meshes.size(), 2u);
  EXPECT_GT(one.m_meshes[0].FaceCount(), 100000);
  EXPECT_EQ(one.m_meshes[1].FaceCount(), 20000);
  for (const int threads : kThreadCounts)
  {
    std::vector<ON_Mesh> meshes;
    std::string reason;
    tbb::task_arena(threads).execute([&]
                                     { EXPECT_TRUE(RhinoReadObjMeshes(path, meshes, reason)) << reason; });
    ExpectSameMeshes(meshes, one.m_meshes, "on " + std::to_string(threads) + " threads");
  }
}

TEST(ObjMeshReader, AFaceIndex0InALaterPieceIsReportedByItsLine)
{
  CTestFolder folder;
  const std::string path = folder / "zero.obj";
  // LF alone (counted apart when a piece holds no CR) and all three.
  for (const std::vector<std::string>& ends : {std::vector<std::string>{"\n"}, kMixedLineEnds})
  {
    std::size_t lines = 0;
    std::ofstream(path, std::ios::binary)
        << ManyPieceText(ends, lines) << "v 0 0 0\nf 1/1 2/0 3/3\nf 1 2 0\n";
    const std::string expected =
        "OBJ: line " + std::to_string(lines + 2) + ": face index 0 (OBJ indices start at 1)";
    for (const int threads : kThreadCounts)
    {
      std::vector<ON_Mesh> meshes;
      std::string reason;
      tbb::task_arena(threads).execute([&] { EXPECT_FALSE(RhinoReadObjMeshes(path, meshes, reason)); });
      EXPECT_EQ(reason, expected) << ends.size() << " kinds of line end, on " << threads << " threads";
      EXPECT_TRUE(meshes.empty());
    }
  }
}
} // namespace
