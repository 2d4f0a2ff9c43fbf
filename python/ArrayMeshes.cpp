/*
 * Checks a caller's triangle arrays, then copies them into a host mesh. Both refusals come before
 * the first write to the mesh, so a failed call leaves it as it was. The copy loops rely on those
 * checks: the counts then fit the mesh's int sizes and each index names an existing vertex.
 */
#include "python/ArrayMeshes.h"

#include <limits>

bool BuildArrayMesh(const CMeshArrays& arrays, const std::string& argument, ON_Mesh& mesh, std::string& error)
{
  // The mesh counts in int, so a larger count would not survive the casts below.
  constexpr std::size_t kMaxCount = static_cast<std::size_t>(std::numeric_limits<int>::max());
  if (arrays.m_vertex_count > kMaxCount || arrays.m_face_count > kMaxCount)
  {
    error = argument + ": more than " + std::to_string(kMaxCount) + " vertices or faces";
    return false;
  }
  const std::uint32_t* index = arrays.m_indices;
  for (std::size_t f = 0; f < arrays.m_face_count; f++)
    for (int k = 0; k < 3; k++, index++)
      if (*index >= arrays.m_vertex_count)
      {
        error = argument + ": index " + std::to_string(*index) + " of face " + std::to_string(f) +
                " is beyond the " + std::to_string(arrays.m_vertex_count) + " vertices";
        return false;
      }
  const int vertex_count = static_cast<int>(arrays.m_vertex_count);
  const int face_count = static_cast<int>(arrays.m_face_count);
  mesh.m_V.SetCount(vertex_count);
  for (int i = 0; i < vertex_count; i++)
  {
    const float* p = arrays.m_positions + 3 * static_cast<std::size_t>(i);
    mesh.m_V[i] = ON_3fPoint(p[0], p[1], p[2]);
  }
  mesh.m_F.SetCount(face_count);
  for (int f = 0; f < face_count; f++)
  {
    const std::uint32_t* vi = arrays.m_indices + 3 * static_cast<std::size_t>(f);
    const int a = static_cast<int>(vi[0]), b = static_cast<int>(vi[1]), c = static_cast<int>(vi[2]);
    // A face has four corner slots and a triangle repeats its third corner: indices 4, 7, 9 are
    // stored as 4, 7, 9, 9.
    mesh.m_F[f] = {{a, b, c, c}};
  }
  if (arrays.m_uvs)
  {
    // Both arrays get one entry per vertex, in step with m_V.
    mesh.m_T.SetCount(vertex_count);
    mesh.m_S.SetCount(vertex_count);
    for (int i = 0; i < vertex_count; i++)
    {
      const float* t = arrays.m_uvs + 2 * static_cast<std::size_t>(i);
      mesh.m_T[i] = ON_2fPoint(t[0], t[1]);
      mesh.m_S[i] = ON_2dPoint(t[0], t[1]);
    }
  }
  if (arrays.m_normals)
  {
    mesh.m_N.SetCount(vertex_count);
    for (int i = 0; i < vertex_count; i++)
    {
      const float* n = arrays.m_normals + 3 * static_cast<std::size_t>(i);
      mesh.m_N[i] = ON_3fVector(n[0], n[1], n[2]);
    }
  }
  return true;
}
