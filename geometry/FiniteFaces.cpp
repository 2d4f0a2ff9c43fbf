/*
 * Screens meshes before a bake, working from vertices to faces to whole meshes. FacesToKeep marks
 * the usable vertices and turns them into one flag per face, and MeshWithFaces rebuilds the face
 * list from those flags. The CFiniteMeshes constructor runs both over its list, copying a mesh
 * when it loses a face, and adds up the count that Warn later reports.
 */
#include "geometry/FiniteFaces.h"

#include "host/rhino/CRhinoApp.h"

#include <cmath>
#include <cstdio>

namespace
{
bool IsUsableCoordinate(double value, double limit)
{
  // Both tests matter: with the limit at the largest double the comparison alone would still let a
  // finite value through, while isfinite turns away NaN and infinity.
  return std::isfinite(value) && std::fabs(value) <= limit;
}
} // namespace

bool IsUsableVertex(const ON_Mesh& mesh, int v, double limit)
{
  if (v < 0 || v >= mesh.VertexCount()) return true;
  const ON_3fPoint& p = mesh.m_V[v];
  if (!IsUsableCoordinate(p.x, limit) || !IsUsableCoordinate(p.y, limit) || !IsUsableCoordinate(p.z, limit))
    return false;
  // The per-vertex lists are indexed after the mesh has said it has them, since a mesh without
  // them has no entry at v.
  if (mesh.HasSurfaceParameters() && !(std::isfinite(mesh.m_S[v].x) && std::isfinite(mesh.m_S[v].y)))
    return false;
  return !mesh.HasTextureCoordinates() || (std::isfinite(mesh.m_T[v].x) && std::isfinite(mesh.m_T[v].y));
}

long long FacesToKeep(const ON_Mesh& mesh, double limit, std::vector<bool>& keep)
{
  const int vertices = mesh.VertexCount();
  std::vector<bool> usable(static_cast<std::size_t>(vertices));
  bool bAll = true;
  // The &= does not short-circuit, so every vertex gets its flag even after the first unusable
  // one; the face loop below reads them all.
  for (int v = 0; v < vertices; v++)
    bAll &= usable[static_cast<std::size_t>(v)] = IsUsableVertex(mesh, v, limit);
  keep.assign(static_cast<std::size_t>(mesh.FaceCount()), true);
  if (bAll) return 0;
  long long left_out = 0;
  for (int f = 0; f < mesh.FaceCount(); f++)
  {
    const ON_MeshFace& face = mesh.m_F[f];
    // The index is checked before it is used to look up a flag. The break counts a face once: a
    // quad with two NaN corners adds 1, not 2.
    for (int k = 0; k < (face.IsQuad() ? 4 : 3); k++)
      if (face.vi[k] >= 0 && face.vi[k] < vertices && !usable[static_cast<std::size_t>(face.vi[k])])
      {
        keep[static_cast<std::size_t>(f)] = false;
        left_out++;
        break;
      }
  }
  return left_out;
}

ON_Mesh MeshWithFaces(const ON_Mesh& mesh, const std::vector<bool>& keep)
{
  ON_Mesh copy(mesh);
  const bool bNormals = mesh.HasFaceNormals();
  // The lists are refilled in step, so that normal n still belongs to face n after faces in
  // between have gone.
  copy.m_F.Empty();
  copy.m_FN.Empty();
  for (int f = 0; f < mesh.FaceCount(); f++)
    if (keep[static_cast<std::size_t>(f)])
    {
      copy.m_F.Append(mesh.m_F[f]);
      if (bNormals) copy.m_FN.Append(mesh.m_FN[f]);
    }
  copy.InvalidateCaches();
  return copy;
}

std::string LeftOutFacesWarning(const std::string& name, long long faces, double beyond)
{
  std::string text = name.empty() ? "" : name + ": ";
  text += std::to_string(faces) + (faces == 1 ? " face" : " faces") + " with points that are not finite";
  if (beyond > 0.0)
  {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", beyond);
    text += std::string(" or beyond ") + limit;
  }
  return text + (faces == 1 ? " was left out" : " were left out");
}

CFiniteMeshes::CFiniteMeshes(const ON_SimpleArray<const ON_Mesh*>& meshes, double limit) : m_limit(limit)
{
  for (const ON_Mesh* mesh : meshes)
  {
    std::vector<bool> keep;
    const long long left_out = mesh ? FacesToKeep(*mesh, limit, keep) : 0;
    if (left_out == 0)
    {
      // A null mesh also comes this way, with a count of 0, so the list keeps one entry per mesh
      // given.
      m_list.Append(mesh);
      continue;
    }
    // Held by pointer, so the address put in m_list stays good when m_copies grows.
    m_copies.push_back(std::make_unique<ON_Mesh>(MeshWithFaces(*mesh, keep)));
    m_list.Append(m_copies.back().get());
    m_left_out += left_out;
  }
}

void CFiniteMeshes::Warn(const std::string& name) const
{
  if (m_left_out > 0)
    RhinoApp().Warning(LeftOutFacesWarning(name, m_left_out, m_limit < kAnyFinitePoint ? m_limit : 0.0));
}
