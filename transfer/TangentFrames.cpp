/*
 * Computes unit vertex normals and per-corner tangents for an openNURBS mesh, and builds
 * orthogonal frames from them. SmoothVertexNormals returns one normal per vertex, the form
 * MikkTangents expects beside the mesh's texture coordinates. MikkTangents returns three tangents
 * per face, each with a sign w, and CTangentFrame turns a normal, a tangent and such a sign into
 * three axes. The arithmetic runs in double, and the lists are narrowed to float at the end.
 */
#include "transfer/TangentFrames.h"

#include <cassert>
#include <cmath>
#include <map>

namespace
{
ON_3dVector Widen(const ON_3fVector& v)
{
  return {v.x, v.y, v.z};
}

// Widens before subtracting, so the difference is not rounded to float.
ON_3dVector Between(const ON_3fPoint& from, const ON_3fPoint& to)
{
  return {double(to.x) - from.x, double(to.y) - from.y, double(to.z) - from.z};
}

ON_3fVector Narrow(const ON_3dVector& v)
{
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// The angle between two directions (not necessarily unit); 0 when either is zero.
double AngleBetween(const ON_3dVector& a, const ON_3dVector& b)
{
  const double la = a.Length(), lb = b.Length();
  if (!(la > 0.0) || !(lb > 0.0)) return 0.0;
  // Rounding can push the cosine just past 1 or -1, where acos would give NaN.
  return std::acos(std::fmax(-1.0, std::fmin(1.0, (a * b) / (la * lb))));
}

// `v` without its component along unit `n`.
ON_3dVector Project(const ON_3dVector& v, const ON_3dVector& n)
{
  return v - n * (v * n);
}

// Some unit vector perpendicular to unit `n` (x axis for a zero normal).
ON_3dVector AnyPerpendicular(const ON_3dVector& n)
{
  // Crosses with the axis that `n` is not close to, as a nearly parallel one would give almost
  // zero. For n = (1, 0, 0) the y axis is used and the result is (0, 0, 1).
  ON_3dVector p = std::fabs(n.x) < 0.9 ? ON_CrossProduct(n, ON_3dVector(1, 0, 0))
                                       : ON_CrossProduct(n, ON_3dVector(0, 1, 0));
  if (!p.Unitize()) return {1, 0, 0};
  return p;
}

// Looks at the first three corners only, which are all that MikkTangents reads of a face.
bool FaceInside(const ON_MeshFace& face, int count)
{
  for (int k = 0; k < 3; k++)
    if (face.vi[k] < 0 || face.vi[k] >= count) return false;
  return true;
}
} // namespace

std::vector<ON_3fVector> SmoothVertexNormals(const ON_Mesh& mesh)
{
  const int count = mesh.VertexCount();
  std::vector<ON_3fVector> normals(static_cast<std::size_t>(count), ON_3fVector(0, 0, 0));
  // Stored normals win when there is one per vertex. They are only brought to unit length, and one
  // without a length stays zero.
  if (mesh.m_N.Count() == count)
  {
    for (int i = 0; i < count; i++)
    {
      ON_3dVector n = Widen(mesh.m_N[i]);
      if (n.Unitize()) normals[i] = Narrow(n);
    }
    return normals;
  }

  // Sums per position (topology vertex), then handed to every vertex there.
  const ON_MeshTopology& top = mesh.Topology();
  std::vector<ON_3dVector> sums(static_cast<std::size_t>(top.m_topv.Count()), ON_3dVector(0, 0, 0));
  for (const ON_MeshFace& face : mesh.m_F)
  {
    const int corners = face.IsQuad() ? 4 : 3;
    bool bInside = true;
    for (int k = 0; k < corners; k++)
      bInside = bInside && face.vi[k] >= 0 && face.vi[k] < count;
    // A face with a bad index is left out here, while MikkTangents gives up on the whole mesh.
    if (!bInside) continue;
    for (int k = 0; k < corners; k++)
    {
      const ON_3fPoint& p = mesh.m_V[face.vi[k]];
      const ON_3fPoint& next = mesh.m_V[face.vi[(k + 1) % corners]];
      const ON_3fPoint& prev = mesh.m_V[face.vi[(k + corners - 1) % corners]];
      const ON_3dVector a = Between(p, next), b = Between(p, prev);
      ON_3dVector n = ON_CrossProduct(a, b);
      if (!n.Unitize()) continue;
      // Weighting by the corner angle makes the sum independent of how a flat area is cut up: a
      // square's corner counts 90 degrees whole, or 45 + 45 when a diagonal splits it.
      sums[top.m_topv_map[face.vi[k]]] = sums[top.m_topv_map[face.vi[k]]] + n * AngleBetween(a, b);
    }
  }
  for (int i = 0; i < count; i++)
  {
    ON_3dVector n = sums[top.m_topv_map[i]];
    if (n.Unitize()) normals[i] = Narrow(n);
  }
  return normals;
}

// Corner k of face f is found at 3 * f + k. The result is empty unless texture coordinates and
// normals both match the vertex count and all corner indices are valid. The first pass sums over
// the faces, the second reads the sums, since a corner needs the contributions of every face at
// its vertex.
std::vector<CTangent> MikkTangents(const ON_Mesh& mesh, const std::vector<ON_3fVector>& normals)
{
  const int count = mesh.VertexCount();
  if (mesh.m_T.Count() != count || static_cast<int>(normals.size()) != count) return {};
  for (const ON_MeshFace& face : mesh.m_F)
    if (!FaceInside(face, count)) return {};

  // Each corner's weighted tangent, summed per (vertex, orientation).
  const int faces = mesh.FaceCount();
  std::vector<ON_3dVector> corner(static_cast<std::size_t>(3 * faces), ON_3dVector(0, 0, 0));
  std::vector<int> orientation(static_cast<std::size_t>(faces), 1);
  std::vector<bool> regular(static_cast<std::size_t>(faces), false);
  // Keyed by orientation too, so that mirrored texture on two sides of a seam does not cancel out
  // at the shared vertex.
  std::map<std::pair<int, int>, ON_3dVector> sums;
  for (int f = 0; f < faces; f++)
  {
    const int* vi = mesh.m_F[f].vi;
    const ON_2fPoint& t0 = mesh.m_T[vi[0]];
    const ON_2fPoint& t1 = mesh.m_T[vi[1]];
    const ON_2fPoint& t2 = mesh.m_T[vi[2]];
    const double s1 = double(t1.x) - t0.x, v1 = double(t1.y) - t0.y;
    const double s2 = double(t2.x) - t0.x, v2 = double(t2.y) - t0.y;
    const double area2 = s1 * v2 - v1 * s2; // twice the signed texture area
    // Texture corners (0, 0), (1, 0), (0, 1) give area2 = 1 and orientation 1; swapping the last
    // two gives -1.
    orientation[f] = area2 > 0.0 ? 1 : -1;
    const ON_3dVector d1 = Between(mesh.m_V[vi[0]], mesh.m_V[vi[1]]);
    const ON_3dVector d2 = Between(mesh.m_V[vi[0]], mesh.m_V[vi[2]]);
    // The direction of increasing u, turned by the orientation so that it points along +u.
    ON_3dVector face_tangent = (d1 * v2 - d2 * v1) * (area2 > 0.0 ? 1.0 : -1.0);
    // Such a face adds nothing and stays irregular, so its orientation is not used later.
    if (area2 == 0.0 || !std::isfinite(area2) || !face_tangent.Unitize()) continue;
    regular[f] = true;
    for (int k = 0; k < 3; k++)
    {
      const ON_3dVector n = Widen(normals[vi[k]]);
      // Laid into the vertex's tangent plane and brought to unit length, so the angle alone
      // decides the weight.
      ON_3dVector t = Project(face_tangent, n);
      if (!t.Unitize()) continue;
      const ON_3fPoint& p = mesh.m_V[vi[k]];
      const double angle = AngleBetween(Project(Between(p, mesh.m_V[vi[(k + 1) % 3]]), n),
                                        Project(Between(p, mesh.m_V[vi[(k + 2) % 3]]), n));
      ON_3dVector& sum = sums.try_emplace({vi[k], orientation[f]}, ON_3dVector(0, 0, 0)).first->second;
      sum = sum + t * angle;
    }
  }

  std::vector<CTangent> tangents(static_cast<std::size_t>(3 * faces));
  for (int f = 0; f < faces; f++)
    for (int k = 0; k < 3; k++)
    {
      const int v = mesh.m_F[f].vi[k];
      const ON_3dVector n = Widen(normals[v]);
      // A face without texture area borrows the vertex's sum of its own orientation, or
      // failing that of the preserving one.
      int w = regular[f] ? orientation[f] : 1;
      auto found = sums.find({v, w});
      // Changes w along with the sum, so the sign returned belongs to the tangent used.
      if (!regular[f] && found == sums.end() && sums.count({v, -1}) > 0) found = sums.find({v, w = -1});
      ON_3dVector t = found != sums.end() ? Project(found->second, n) : ON_3dVector(0, 0, 0);
      // Reached when no sum exists or when the contributions cancelled out.
      if (!t.Unitize()) t = AnyPerpendicular(n);
      tangents[3 * f + k] = {Narrow(t), static_cast<float>(w)};
    }
  return tangents;
}

// Makes the tangent perpendicular to the normal, with fallbacks for either being zero. For normal
// (0, 0, 1) and tangent (1, 0, 0) the third axis is (0, 1, 0), or (0, -1, 0) when w is negative.
CTangentFrame::CTangentFrame(const ON_3dVector& normal, const ON_3dVector& tangent, double w)
    : m_t(tangent), m_n(normal)
{
  if (!m_n.Unitize()) m_n = ON_3dVector(0, 0, 1);
  m_t = Project(m_t, m_n);
  if (!m_t.Unitize()) m_t = AnyPerpendicular(m_n);
  // Both inputs are unit and perpendicular by now, so the product needs no scaling.
  m_b = ON_CrossProduct(m_n, m_t) * (w < 0.0 ? -1.0 : 1.0);
}
