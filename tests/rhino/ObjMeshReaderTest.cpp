// The OBJ reader gives the meshes the import library gave (positions, UVs and normals at
// every corner of every face, quads kept as quads; numbers to the nearest float), on the bundled and test OBJ
// files and on a file with seams, relative indices, a pentagon and normals; and its errors.

#include "host/rhino/ObjMeshReader.h"
#include "tests/support/TestFolder.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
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
} // namespace
