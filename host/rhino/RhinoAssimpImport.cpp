/*
 * Reads a mesh file through Assimp and turns the scene into ON_Mesh objects.
 * VelmoraAssimpReadMeshes has the importer load the file, then passes the scene's meshes one by
 * one to ConvertMesh, which copies vertices, then normals and the first UV set if present, then
 * faces. The scene belongs to the local importer, so everything kept has to be copied before the
 * function returns.
 */
#include "host/rhino/RhinoAssimpImport.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

namespace
{
ON_Mesh ConvertMesh(const aiMesh& in)
{
  ON_Mesh mesh;
  for (unsigned i = 0; i < in.mNumVertices; i++)
    mesh.AddVertex(ON_3fPoint(in.mVertices[i].x, in.mVertices[i].y, in.mVertices[i].z));
  if (in.HasNormals())
    for (unsigned i = 0; i < in.mNumVertices; i++)
      mesh.m_N.Append(ON_3fVector(in.mNormals[i].x, in.mNormals[i].y, in.mNormals[i].z));
  if (in.HasTextureCoords(0))
    for (unsigned i = 0; i < in.mNumVertices; i++)
    {
      const aiVector3D& uv = in.mTextureCoords[0][i];
      mesh.m_S.Append(ON_2dPoint(uv.x, uv.y));
      mesh.m_T.Append(ON_2fPoint(uv.x, uv.y));
    }
  // Quads stay quads; other faces become a fan around corner 0. Five corners give (0,1,2),
  // (0,2,3), (0,3,4), while a face of one or two corners adds nothing.
  for (unsigned f = 0; f < in.mNumFaces; f++)
  {
    const aiFace& face = in.mFaces[f];
    const unsigned* v = face.mIndices;
    const int n = static_cast<int>(face.mNumIndices);
    if (n == 4)
      mesh.AddQuad(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
    else
      for (int k = 1; k + 1 < n; k++)
        mesh.AddTriangle(int(v[0]), int(v[k]), int(v[k + 1]));
  }
  return mesh;
}
} // namespace

extern "C" __attribute__((visibility("default"))) bool
VelmoraAssimpReadMeshes(const char* path, std::vector<ON_Mesh>* meshes, std::string* error)
{
  Assimp::Importer importer;
  // Pre-transforming bakes the node transforms into the vertices, so the flat mesh list can be
  // read without walking the node tree.
  const aiScene* scene =
      importer.ReadFile(path, aiProcess_JoinIdenticalVertices | aiProcess_PreTransformVertices);
  if (!scene)
  {
    *error = importer.GetErrorString();
    return false;
  }
  for (unsigned i = 0; i < scene->mNumMeshes; i++)
  {
    ON_Mesh mesh = ConvertMesh(*scene->mMeshes[i]);
    if (mesh.FaceCount() > 0) meshes->push_back(std::move(mesh));
  }
  return true;
}
