#include "host/rhino/ObjMeshReader.h"

#include <tiny_obj_loader.h>

#include <cstddef>

namespace
{
// The mesh of one shape. False when a corner indexes outside the file's lists.
bool ConvertShape(const tinyobj::attrib_t& attrib, const tinyobj::mesh_t& in, ON_Mesh& mesh)
{
  const int positions = static_cast<int>(attrib.vertices.size() / 3);
  const int uvs = static_cast<int>(attrib.texcoords.size() / 2);
  const int normals = static_cast<int>(attrib.normals.size() / 3);
  bool bUvs = !in.indices.empty(), bNormals = !in.indices.empty();
  for (const tinyobj::index_t& corner : in.indices)
  {
    if (corner.vertex_index < 0 || corner.vertex_index >= positions || corner.texcoord_index >= uvs ||
        corner.normal_index >= normals)
      return false;
    bUvs = bUvs && corner.texcoord_index >= 0;
    bNormals = bNormals && corner.normal_index >= 0;
  }

  // The mesh's vertices: one per distinct index triple, found through a chain per position.
  struct CVertex
  {
    int m_uv;
    int m_normal;
    int m_next; // the next vertex of the same position, -1 for none
  };
  std::vector<int> first(static_cast<std::size_t>(positions), -1);
  std::vector<CVertex> vertices;
  vertices.reserve(in.indices.size() / 2);
  std::vector<int> corner_vertex(in.indices.size());
  mesh.m_V.Reserve(static_cast<int>(in.indices.size() / 2));
  for (std::size_t c = 0; c < in.indices.size(); c++)
  {
    const tinyobj::index_t& corner = in.indices[c];
    const int uv = bUvs ? corner.texcoord_index : -1;
    const int normal = bNormals ? corner.normal_index : -1;
    int* link = &first[static_cast<std::size_t>(corner.vertex_index)];
    while (*link >= 0 && (vertices[*link].m_uv != uv || vertices[*link].m_normal != normal))
      link = &vertices[*link].m_next;
    int vertex = *link;
    if (vertex < 0)
    {
      // `link` may point into `vertices`: set before the vertex is added.
      vertex = *link = static_cast<int>(vertices.size());
      vertices.push_back({uv, normal, -1});
      const float* p = &attrib.vertices[3 * static_cast<std::size_t>(corner.vertex_index)];
      mesh.AddVertex(ON_3fPoint(p[0], p[1], p[2]));
      if (bNormals)
      {
        const float* n = &attrib.normals[3 * static_cast<std::size_t>(normal)];
        mesh.m_N.Append(ON_3fVector(n[0], n[1], n[2]));
      }
      if (bUvs)
      {
        const float* t = &attrib.texcoords[2 * static_cast<std::size_t>(uv)];
        mesh.m_S.Append(ON_2dPoint(t[0], t[1]));
        mesh.m_T.Append(ON_2fPoint(t[0], t[1]));
      }
    }
    corner_vertex[c] = vertex;
  }

  std::size_t c = 0;
  for (const unsigned char count : in.num_face_vertices)
  {
    const int* v = &corner_vertex[c];
    if (count == 4)
      mesh.AddQuad(v[0], v[1], v[2], v[3]);
    else
      for (int k = 1; k + 1 < count; k++)
        mesh.AddTriangle(v[0], v[k], v[k + 1]);
    c += count;
  }
  return true;
}
} // namespace

bool RhinoReadObjMeshes(const std::string& path, std::vector<ON_Mesh>& meshes, std::string& reason)
{
  tinyobj::ObjReaderConfig config;
  config.triangulate = false;
  config.vertex_color = false;
  tinyobj::ObjReader reader;
  if (!reader.ParseFromFile(path, config))
  {
    reason = "OBJ: " + reader.Error();
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
      reason.pop_back();
    for (char& ch : reason)
      if (ch == '\n') ch = ' ';
    return false;
  }

  std::vector<ON_Mesh> found;
  for (const tinyobj::shape_t& shape : reader.GetShapes())
  {
    if (shape.mesh.num_face_vertices.empty()) continue;
    ON_Mesh mesh;
    if (!ConvertShape(reader.GetAttrib(), shape.mesh, mesh))
    {
      reason = "OBJ: vertex index out of range";
      return false;
    }
    if (mesh.FaceCount() > 0) found.push_back(std::move(mesh));
  }
  if (found.empty())
  {
    reason = "the file holds no mesh with faces";
    return false;
  }
  for (ON_Mesh& mesh : found)
    meshes.push_back(std::move(mesh));
  return true;
}
