// The glTF reader gives the meshes the import library gave, in its order (by material, then
// by node; world positions through a node tree with a mirrored copy, normals, v-flipped UVs,
// strips and 8-bit indices) on fixtures the
// tests make as .gltf with a side file, as .glb and with a data: URI; it keeps nodes,
// materials, textures and images; it reads sparse accessors and normalized UVs; and a side
// file that is a FIFO is refused at once. The hostile inputs are in tests/fuzz/regressions.

#include "host/rhino/RhinoGltfReader.h"
#include "host/rhino/RhinoMeshImport.h"
#include "tests/support/TestFolder.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{
using json = nlohmann::json;
using CCorner = std::array<float, 8>; // point, normal, UV (v = 0 at the bottom)
using CTriangle = std::array<CCorner, 3>;

// A glTF document and its one buffer, made up by the tests.
class CGltfFixture
{
public:
  // Starts with the version alone. The other arrays come into being at their first push_back, or
  // when a test assigns them to m_doc.
  CGltfFixture() { m_doc = {{"asset", {{"version", "2.0"}}}}; }

  // An accessor of `values` (`type` VEC3, VEC2 or SCALAR), packed in a view of its own.
  int Accessor(const void* values, std::size_t bytes, int component_type, const char* type, int count,
               bool bNormalized = false)
  {
    // Starts each view on a multiple of 4, which suits the floats as well as the smaller indices.
    // Three 16-bit indices take 6 bytes, so if they began at 96, the next view begins at 104 and
    // not at 102.
    while (m_bin.size() % 4)
      m_bin.push_back(0);
    // The offset is the buffer's size after the padding and before the bytes go in, so this line
    // must stay between the two. The length leaves the padding out.
    m_doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", m_bin.size()}, {"byteLength", bytes}});
    const auto* p = static_cast<const unsigned char*>(values);
    m_bin.insert(m_bin.end(), p, p + bytes);
    json accessor = {{"bufferView", m_doc["bufferViews"].size() - 1},
                     {"componentType", component_type},
                     {"type", type},
                     {"count", count}};
    if (bNormalized) accessor["normalized"] = true;
    m_doc["accessors"].push_back(accessor);
    // Each call adds one view and one accessor, so the number returned also fits the view as long
    // as nothing else adds to either array.
    return int(m_doc["accessors"].size() - 1);
  }
  int Floats(const std::vector<float>& v, const char* type, int components)
  {
    // The count is in elements, not floats: 9 values as VEC3 with 3 components give 3. The
    // components must agree with the type, since nothing here compares them.
    return Accessor(v.data(), v.size() * 4, 5126, type, int(v.size()) / components);
  }

  // The document with its buffer as `uri` (none: the binary chunk).
  std::string Text(const std::string& uri) const
  {
    // Works on a copy, so that one fixture can be written out several times with different URIs.
    json doc = m_doc;
    doc["buffers"] = json::array({{{"byteLength", m_bin.size()}}});
    if (!uri.empty()) doc["buffers"][0]["uri"] = uri;
    return doc.dump();
  }
  std::vector<unsigned char> Glb() const
  {
    std::string text = Text("");
    // JSON allows trailing spaces, so they can bring the text to a multiple of 4 without changing
    // its meaning. The binary chunk is filled up with zeros instead, in a copy, and the buffer's
    // byteLength in the text keeps the size without them.
    while (text.size() % 4)
      text += ' ';
    std::vector<unsigned char> bin = m_bin;
    while (bin.size() % 4)
      bin.push_back(0);
    std::vector<unsigned char> out;
    // Appends the lowest byte first, as the format asks, whatever the byte order of the machine:
    // word(2) gives 2, 0, 0, 0.
    auto word = [&](std::uint32_t w)
    {
      for (int k = 0; k < 4; k++)
        out.push_back(static_cast<unsigned char>(w >> (8 * k)));
    };
    word(0x46546C67);
    word(2);
    // The length of the whole file: 12 bytes of header, then for each of the two chunks 8 bytes of
    // length and type and its padded contents. The chunk lengths written below leave out those 8
    // bytes.
    word(std::uint32_t(12 + 8 + text.size() + 8 + bin.size()));
    word(std::uint32_t(text.size()));
    word(0x4E4F534A);
    out.insert(out.end(), text.begin(), text.end());
    word(std::uint32_t(bin.size()));
    word(0x004E4942);
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
  }

  json m_doc;
  // Bytes are only ever appended, because the views in m_doc hold offsets into it.
  std::vector<unsigned char> m_bin;
};

void WriteFile(const std::string& path, const void* data, std::size_t size)
{
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // reader opens it.
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
}

// A mesh of two primitives (a triangle with normals and UVs, 16-bit indices, the second
// material; a quad as a strip with 8-bit indices and no normals, the first) and a line, shown by a child node
// under a rotated, scaled, moved root and by a mirrored root.
CGltfFixture TwoPrimitivesInANodeTree()
{
  CGltfFixture f;
  const int position = f.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", 3);
  // The third normal is tilted but still of unit length, so that a quarter turn about z shows; the
  // other two point along z and would look the same with or without it.
  const int normal = f.Floats({0, 0, 1, 0, 0, 1, 0.6f, 0, 0.8f}, "VEC3", 3);
  const int uv = f.Floats({0, 0, 1, 0, 0, 0.25f}, "VEC2", 2);
  const std::uint16_t triangle[] = {0, 1, 2};
  const int indices = f.Accessor(triangle, sizeof triangle, 5123, "SCALAR", 3);
  const int quad = f.Floats({0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1}, "VEC3", 3);
  const int quad_uv = f.Floats({0, 0, 1, 0, 0, 1, 1, 1}, "VEC2", 2);
  const std::uint8_t strip[] = {0, 1, 2, 3};
  const int strip_indices = f.Accessor(strip, sizeof strip, 5121, "SCALAR", 4);
  // The first primitive has the second material and the second the first, so sorting by material
  // gives another order than the file's. The line has no material and yields no triangles.
  f.m_doc["meshes"] =
      json::array({{{"primitives",
                     {{{"attributes", {{"POSITION", position}, {"NORMAL", normal}, {"TEXCOORD_0", uv}}},
                       {"indices", indices},
                       {"material", 1}},
                      {{"attributes", {{"POSITION", quad}, {"TEXCOORD_0", quad_uv}}},
                       {"indices", strip_indices},
                       {"mode", 5},
                       {"material", 0}},
                      {{"attributes", {{"POSITION", quad}}}, {"mode", 1}}}}}});
  f.m_doc["materials"] = json::array({{{"name", "Paint"}}, {{"name", "Glass"}}});
  // With this in the last two places the quaternion is a rotation by 90 degrees about z: the sine
  // and cosine of 45 degrees are both the root of one half.
  const double half = std::sqrt(0.5);
  // The matrix is stored column by column, so the 5 near its end is a move along z. The mirror's
  // single negative scale turns its triangles over, which makes the order of their corners part of
  // what is compared.
  f.m_doc["nodes"] = json::array(
      {{{"name", "Root"},
        {"children", {1}},
        {"translation", {1, 2, 3}},
        {"rotation", {0, 0, half, half}},
        {"scale", {2, 2, 2}}},
       {{"name", "Child"}, {"mesh", 0}, {"matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}}},
       {{"name", "Mirror"}, {"mesh", 0}, {"scale", {-1, 1, 1}}}});
  // Names the two roots alone; Child, node 1, is reached through Root's children.
  f.m_doc["scenes"] = json::array({{{"nodes", {0, 2}}}});
  f.m_doc["scene"] = 0;
  return f;
}

std::vector<CTriangle> Triangles(const std::vector<ON_Mesh>& meshes)
{
  std::vector<CTriangle> out;
  for (const ON_Mesh& m : meshes)
    for (const ON_MeshFace& f : m.m_F)
    {
      // The loop below takes three corners of a face, so a quad would lose its fourth without this
      // check.
      EXPECT_FALSE(f.IsQuad());
      CTriangle t;
      for (int k = 0; k < 3; k++)
      {
        const int v = f.vi[k];
        const bool n = m.m_N.Count() == m.VertexCount(), uv = m.HasSurfaceParameters();
        t[std::size_t(k)] = {m.m_V[v].x,
                             m.m_V[v].y,
                             m.m_V[v].z,
                             n ? m.m_N[v].x : 0,
                             n ? m.m_N[v].y : 0,
                             n ? m.m_N[v].z : 0,
                             uv ? float(m.m_S[v].x) : -1,
                             uv ? float(m.m_S[v].y) : -1};
      }
      out.push_back(t);
    }
  return out;
}

// The triangles as the import library read them, with the steps it was run with.
std::vector<CTriangle> TrianglesByImportLibrary(const std::string& path)
{
  // The importer owns the scene and frees it on return, so the corners are copied out as plain
  // numbers.
  Assimp::Importer importer;
  // Pre-transforming moves the vertices into world space, which is why the loop can go through the
  // meshes without walking the nodes.
  const aiScene* scene =
      importer.ReadFile(path, aiProcess_JoinIdenticalVertices | aiProcess_PreTransformVertices);
  // An ASSERT cannot be used in a function that returns a value; instead the loop condition tests
  // the scene, and a failed import gives an empty list.
  EXPECT_NE(scene, nullptr) << importer.GetErrorString();
  std::vector<CTriangle> out;
  for (unsigned i = 0; scene && i < scene->mNumMeshes; i++)
  {
    const aiMesh& m = *scene->mMeshes[i];
    for (unsigned f = 0; f < m.mNumFaces; f++)
    {
      // Passes over the faces of the line primitive, which have two indices.
      if (m.mFaces[f].mNumIndices != 3) continue;
      CTriangle t;
      for (int k = 0; k < 3; k++)
      {
        const unsigned v = m.mFaces[f].mIndices[k];
        const bool n = m.HasNormals(), uv = m.HasTextureCoords(0);
        t[std::size_t(k)] = {m.mVertices[v].x,
                             m.mVertices[v].y,
                             m.mVertices[v].z,
                             n ? m.mNormals[v].x : 0,
                             n ? m.mNormals[v].y : 0,
                             n ? m.mNormals[v].z : 0,
                             uv ? m.mTextureCoords[0][v].x : -1,
                             uv ? m.mTextureCoords[0][v].y : -1};
      }
      out.push_back(t);
    }
  }
  return out;
}

// The same triangles in the same order, corners in the same turn, within float rounding.
void ExpectSameTriangles(const std::vector<CTriangle>& ours, const std::vector<CTriangle>& theirs)
{
  // Stops here when the counts differ, since the loops use the size of one list to index both.
  ASSERT_EQ(ours.size(), theirs.size());
  for (std::size_t t = 0; t < ours.size(); t++)
    for (std::size_t k = 0; k < 3; k++)
      for (std::size_t c = 0; c < 8; c++)
        EXPECT_NEAR(ours[t][k][c], theirs[t][k][c], 1e-5f) << "triangle " << t << " corner " << k;
}
} // namespace

TEST(GltfReader, GivesTheImportLibrarysMeshesAsGltfGlbAndDataUri)
{
  CTestFolder folder;
  const CGltfFixture f = TwoPrimitivesInANodeTree();
  const std::string gltf = folder / "two.gltf", glb = folder / "two.glb", embedded = folder / "embedded.gltf";
  const std::string text = f.Text("parts/two.bin");
  std::filesystem::create_directory(folder / "parts");
  WriteFile(gltf, text.data(), text.size());
  WriteFile(folder / "parts/two.bin", f.m_bin.data(), f.m_bin.size());
  const std::vector<unsigned char> binary = f.Glb();
  WriteFile(glb, binary.data(), binary.size());
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  // Encodes three bytes as four characters of 6 bits. Bytes missing at the end count as zero in
  // the 24-bit number.
  for (std::size_t i = 0; i < f.m_bin.size(); i += 3)
  {
    const std::uint32_t n = std::uint32_t(f.m_bin[i]) << 16 |
                            (i + 1 < f.m_bin.size() ? std::uint32_t(f.m_bin[i + 1]) << 8 : 0) |
                            (i + 2 < f.m_bin.size() ? f.m_bin[i + 2] : 0);
    // Writes "=" where no byte of the buffer reaches the character. The fixture's 188 bytes leave
    // two for the last round, i = 186: k = 0 to 2 give 186 to 188 and a letter, k = 3 gives 189
    // and one "=".
    for (int k = 0; k < 4; k++)
      base64 += i + std::size_t(k) <= f.m_bin.size() ? kAlphabet[(n >> (18 - 6 * k)) & 63] : '=';
  }
  const std::string embedded_text = f.Text("data:application/octet-stream;base64," + base64);
  WriteFile(embedded, embedded_text.data(), embedded_text.size());

  const std::vector<CTriangle> expected = TrianglesByImportLibrary(gltf);
  // Checked before the comparison, so that a failed import with its empty list cannot pass as the
  // expected result.
  ASSERT_EQ(expected.size(), 6u) << "the triangle and the strip's two, under two nodes";
  for (const std::string& path : {gltf, glb, embedded})
  {
    std::vector<ON_Mesh> meshes;
    std::string error;
    ASSERT_TRUE(RhinoImportMeshFile(path, meshes, error)) << error;
    // Two primitives with faces under two nodes; the line gives no mesh.
    ASSERT_EQ(meshes.size(), 4u) << path;
    ExpectSameTriangles(Triangles(meshes), expected);
  }

  // The child's triangle: (1, 0, 0) moved up 5, scaled by 2, turned a quarter about z, moved.
  CRhinoGltfFile file;
  std::string reason;
  ASSERT_TRUE(RhinoReadGltfFile(glb, file, reason)) << reason;
  ASSERT_EQ(file.m_parts.size(), 4u);
  const ON_Mesh& child = file.m_parts[0].m_mesh;
  // Traced for (1, 0, 0): the child's matrix gives (1, 0, 5), the scale (2, 0, 10), the turn (0,
  // 2, 10) and the move by (1, 2, 3) ends at (1, 4, 13). Another order of the steps gives another
  // point.
  EXPECT_NEAR(child.m_V[1].x, 1, 1e-6);
  EXPECT_NEAR(child.m_V[1].y, 4, 1e-6);
  EXPECT_NEAR(child.m_V[1].z, 13, 1e-6);
  EXPECT_NEAR(child.m_S[2].y, 0.75, 1e-7) << "v flipped";
  EXPECT_EQ(child.m_S[2].y, child.m_T[2].y);
  EXPECT_NEAR(child.m_N[2].x, 0, 1e-6) << "the normal turned with the node";
  // The turn takes (0.6, 0, 0.8) to (0, 0.6, 0.8). Neither the move nor the scale by 2 may show in
  // a unit normal.
  EXPECT_NEAR(child.m_N[2].y, 0.6, 1e-6);
  EXPECT_EQ(file.m_nodes[std::size_t(file.m_parts[0].m_node)].m_name, "Child");
  // The path runs from the root down and ends with the node itself.
  EXPECT_EQ(file.NodePath(file.m_parts[0].m_node), (std::vector<int>{0, 1}));
  EXPECT_EQ(file.m_parts[0].m_material, 1);
  EXPECT_EQ(file.m_materials[1].m_name, "Glass");
  // Holds an entry for the line too, -1 for its missing material, although no part comes from it.
  EXPECT_EQ(file.m_meshes[0].m_primitive_materials, (std::vector<int>{1, 0, -1}));
  // The parts follow the nodes and then the primitives: 0 and 1 belong to Child, 2 and 3 to
  // Mirror.
  EXPECT_EQ(file.m_nodes[std::size_t(file.m_parts[2].m_node)].m_name, "Mirror");
  EXPECT_FALSE(file.m_parts[1].m_mesh.m_N.Count()) << "no normals in the file, none made";
}

// Material, texture, sampler and image records; an image in the binary chunk; sparse
// positions; normalized 8-bit UVs; a fan; a triangle soup's equal corners joined.
TEST(GltfReader, KeepsMaterialsAndImagesAndReadsSparseNormalizedAndFans)
{
  CGltfFixture f;
  const int position = f.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "VEC3", 3);
  const std::uint8_t uv[] = {0, 0, 255, 0, 255, 255, 0, 51};
  const int uvs = f.Accessor(uv, sizeof uv, 5121, "VEC2", 4, true);
  // Two triangles written out as six corners, of which the fourth and fifth repeat the first and
  // third.
  const int soup = f.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0}, "VEC3", 3);
  const std::uint16_t sparse_index[] = {3};
  const float sparse_value[] = {0, 2, 0};
  // This call and the next are made for the views they add; the accessors that come with them are
  // not used.
  f.Accessor(sparse_index, sizeof sparse_index, 5123, "SCALAR", 1);
  f.Accessor(sparse_value, sizeof sparse_value, 5126, "VEC3", 1);
  const std::string png = "\x89PNG not really";
  f.Accessor(png.data(), png.size(), 5121, "SCALAR", int(png.size()));
  // Taken after the last view is added, as the records below count back from it: of 6 views, 3
  // holds the sparse index, 4 the sparse value and 5 the image.
  const int views = int(f.m_doc["bufferViews"].size());
  f.m_doc["accessors"][position]["sparse"] = {
      {"count", 1},
      {"indices", {{"bufferView", views - 3}, {"componentType", 5123}}},
      {"values", {{"bufferView", views - 2}}}};
  // The second primitive gives neither indices nor a mode, so its corners are taken in order,
  // three to a triangle.
  f.m_doc["meshes"] =
      json::array({{{"primitives",
                     {{{"attributes", {{"POSITION", position}, {"TEXCOORD_0", uvs}}}, {"mode", 6}},
                      {{"attributes", {{"POSITION", soup}}}}}}}});
  f.m_doc["nodes"] = json::array({{{"mesh", 0}}});
  f.m_doc["images"] = json::array({{{"bufferView", views - 1}, {"mimeType", "image/png"}}});
  // wrapT is left out on purpose for the check of its default further down.
  f.m_doc["samplers"] = json::array({{{"magFilter", 9728}, {"wrapS", 33071}}});
  f.m_doc["textures"] = json::array({{{"source", 0}, {"sampler", 0}}});
  f.m_doc["materials"] = json::array(
      {{{"pbrMetallicRoughness",
         {{"baseColorFactor", {0.5, 0.25, 1, 0.75}}, {"baseColorTexture", {{"index", 0}, {"texCoord", 1}}}}},
        {"normalTexture", {{"index", 0}, {"scale", 0.5}}},
        {"emissiveFactor", {1, 0, 0}},
        {"alphaMode", "BLEND"}}});
  const std::vector<unsigned char> glb = f.Glb();
  CRhinoGltfFile file;
  std::string reason;
  // The buffer and the image both lie in the binary chunk, so the path passed here need not exist.
  ASSERT_TRUE(RhinoReadGltf(glb.data(), glb.size(), true, "/nonexistent", file, reason)) << reason;

  ASSERT_EQ(file.m_parts.size(), 2u);
  const ON_Mesh& mesh = file.m_parts[0].m_mesh;
  ASSERT_EQ(mesh.FaceCount(), 2) << "a fan of four corners";
  // The fan's faces are 0, 1, 2 and 0, 2, 3: the second starts at the first corner again.
  EXPECT_EQ(mesh.m_F[1].vi[0], 0);
  EXPECT_EQ(mesh.m_V[3].y, 2) << "the sparse value replaced the fourth point";
  EXPECT_EQ(mesh.m_S[2].y, 0) << "255 is 1, flipped to 0";
  // The byte 51 is 51 / 255 = 0.2, and flipping it gives 0.8.
  EXPECT_NEAR(mesh.m_S[3].y, 0.8, 1e-6);
  // Stays -1 although the document has a material, because the primitive names none.
  EXPECT_EQ(file.m_parts[0].m_material, -1);
  const ON_Mesh& joined = file.m_parts[1].m_mesh;
  EXPECT_EQ(joined.VertexCount(), 4) << "equal corners of a triangle soup joined";
  ASSERT_EQ(joined.FaceCount(), 2);
  // The second triangle's corners 3, 4 and 5 become vertices 0, 2 and 3: repeats point at the
  // first vertex with the same values, and vertices keep the order in which they first appear.
  EXPECT_EQ(joined.m_F[1].vi[0], 0);
  EXPECT_EQ(joined.m_F[1].vi[1], 2);
  EXPECT_EQ(joined.m_F[1].vi[2], 3);

  const CRhinoGltfMaterial& m = file.m_materials.at(0);
  EXPECT_EQ(m.m_base_color[1], 0.25);
  EXPECT_EQ(m.m_base_color_texture.m_texture, 0);
  EXPECT_EQ(m.m_base_color_texture.m_texcoord, 1);
  EXPECT_EQ(m.m_normal_texture.m_scale, 0.5);
  EXPECT_EQ(m.m_emissive[0], 1);
  EXPECT_EQ(m.m_alpha, CRhinoGltfMaterial::EAlpha::Blend);
  EXPECT_EQ(file.m_samplers.at(0).m_wrap_s, 33071);
  EXPECT_EQ(file.m_samplers.at(0).m_wrap_t, 10497);
  EXPECT_EQ(file.m_textures.at(0).m_image, 0);
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(RhinoGltfImageBytes(file, 0, bytes, reason)) << reason;
  // The bytes come back as stored, without being decoded as a picture and without the zeros that
  // fill up the chunk.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), png);
  EXPECT_EQ(file.m_images[0].m_mime_type, "image/png");
}

// Side files: a FIFO is refused at once instead of blocking the run, a short file is
// refused, and the extension alone picks the reader.
TEST(GltfReader, SideFilesGoThroughTheInputRulesAndTheExtensionPicksTheReader)
{
  CTestFolder folder;
  const CGltfFixture f = TwoPrimitivesInANodeTree();
  // No process opens the other end, so a plain blocking open for reading would wait here for ever.
  ASSERT_EQ(mkfifo((folder / "pipe.bin").c_str(), 0600), 0);
  // One byte short of the byteLength in the document, the smallest shortage there can be.
  WriteFile(folder / "short.bin", f.m_bin.data(), f.m_bin.size() - 1);
  const struct
  {
    const char* m_file;
    std::string m_content;
    std::string m_reason;
  } cases[] = {
      {"fifo.gltf", f.Text("pipe.bin"),
       "buffers[0].uri: cannot read \"pipe.bin\": not a regular file (a FIFO)"},
      {"short.gltf", f.Text("short.bin"),
       ("buffers[0].uri: \"short.bin\" holds " + std::to_string(f.m_bin.size() - 1) + " bytes, short of " +
        std::to_string(f.m_bin.size()))},
      {"ply-header.gltf", "ply\nformat ascii 1.0\nend_header\n", "line 1, column 1: syntax error"},
      {"text.glb", f.Text("two.bin"), "not a binary glTF file (no glTF header)"},
      {"empty.gltf", R"({"asset": {"version": "2.0"}})", "the file holds no mesh with faces"},
  };
  for (const auto& c : cases)
  {
    const std::string path = folder / c.m_file;
    WriteFile(path, c.m_content.data(), c.m_content.size());
    std::vector<ON_Mesh> meshes;
    std::string error;
    EXPECT_FALSE(RhinoImportMeshFile(path, meshes, error));
    // rfind from position 0 can match only at the start, so this tests a prefix: the message must
    // begin with the path and the reason, and may go on with details, such as the parser's own
    // words.
    EXPECT_EQ(error.rfind("cannot read mesh file " + path + ": " + c.m_reason, 0), 0u) << error;
  }
}
