/*
 * Estimates how sharply a mesh bends at each vertex and maps such a value to grey. MeanCurvatures
 * welds vertices through a grid of rounded positions, sums face normals at the welded vertices,
 * then averages over each one's edges how fast the normal turns. Sums and normals are kept at a
 * group's first vertex, and the last loop hands the result to every member.
 */
#include "geometry/MeshCurvature.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace
{
ON_3dVector Between(const ON_3fPoint& a, const ON_3fPoint& b)
{
  return {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
}
} // namespace

std::vector<float> MeanCurvatures(const ON_Mesh& mesh)
{
  const int count = mesh.VertexCount();
  std::vector<float> curvatures(static_cast<std::size_t>(count), 0.0f);

  // Weld: each vertex's group, the first vertex within a millionth of the mesh's size (on a
  // grid of that step: a seam's two copies of a point differ in their last bits).
  double extent = 0.0;
  for (int i = 0; i < count; i++)
    for (float c : {mesh.m_V[i].x, mesh.m_V[i].y, mesh.m_V[i].z})
      if (std::isfinite(c)) extent = std::max(extent, std::fabs(double(c)));
  // With every point at the origin the extent is 0, and a step of 1 avoids dividing by zero.
  // Otherwise the quotients stay within about a million either way, well inside a long long: at an
  // extent of 1000 the step is 0.001, and 12.3456 falls in cell 12346.
  const double step = extent > 0.0 ? 1e-6 * extent : 1.0;
  std::vector<int> group(static_cast<std::size_t>(count));
  // Emplace leaves an existing entry alone, so a cell keeps the lowest vertex number that fell in
  // it, and a group's first vertex is its own group.
  std::map<std::tuple<long long, long long, long long>, int> at;
  for (int i = 0; i < count; i++)
  {
    const ON_3fPoint& p = mesh.m_V[i];
    // A point that is not finite is its own.
    group[static_cast<std::size_t>(i)] =
        std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)
            ? at.emplace(
                    std::tuple{std::llround(p.x / step), std::llround(p.y / step), std::llround(p.z / step)},
                    i)
                  .first->second
            : i;
  }

  // The welded triangles, their area-weighted normals summed at their corners, and the
  // welded edges each once.
  std::vector<ON_3dVector> normals(static_cast<std::size_t>(count), ON_3dVector(0, 0, 0));
  std::vector<std::pair<int, int>> edges;
  for (const ON_MeshFace& face : mesh.m_F)
  {
    const int corners = face.IsQuad() ? 4 : 3;
    bool bInside = true;
    for (int k = 0; k < corners; k++)
      bInside = bInside && face.vi[k] >= 0 && face.vi[k] < count;
    if (!bInside) continue;
    // A quad is cut along corners 0 and 2; a triangle uses the first row alone, as corners - 2 is
    // then 1.
    const int triangles[2][3] = {{face.vi[0], face.vi[1], face.vi[2]}, {face.vi[0], face.vi[2], face.vi[3]}};
    for (int t = 0; t < corners - 2; t++)
    {
      int g[3];
      for (int k = 0; k < 3; k++)
        g[k] = group[static_cast<std::size_t>(triangles[t][k])];
      // Left unscaled on purpose: the cross product is twice the triangle's area long, which gives
      // the weighting. A triangle with two corners welded together adds zero.
      const ON_3dVector normal =
          ON_CrossProduct(Between(mesh.m_V[g[0]], mesh.m_V[g[1]]), Between(mesh.m_V[g[0]], mesh.m_V[g[2]]));
      for (int k = 0; k < 3; k++)
      {
        normals[static_cast<std::size_t>(g[k])] = normals[static_cast<std::size_t>(g[k])] + normal;
        const int a = g[k], b = g[(k + 1) % 3];
        // Stored lower number first, so that 3-7 from one triangle and 7-3 from its neighbour
        // become equal pairs and the sort and unique below leave one.
        if (a != b) edges.emplace_back(std::min(a, b), std::max(a, b));
      }
    }
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  for (ON_3dVector& normal : normals)
    if (!normal.Unitize()) normal = ON_3dVector(0, 0, 0);

  // The mean over each welded vertex's one-ring.
  std::vector<double> sums(static_cast<std::size_t>(count), 0.0);
  std::vector<int> neighbours(static_cast<std::size_t>(count), 0);
  for (const auto& [a, b] : edges)
  {
    const ON_3dVector d = Between(mesh.m_V[a], mesh.m_V[b]);
    const double length2 = d * d;
    // Written as a negated test so that a NaN length is skipped too, along with zero and
    // overflowed ones.
    if (!(length2 > 0.0) || !std::isfinite(length2)) continue;
    // Swapping a and b flips both differences and leaves the product as it was, so one value
    // serves both ends. On a sphere of radius 2 the normals differ by d / 2, which gives 0.5.
    const double value =
        (normals[static_cast<std::size_t>(b)] - normals[static_cast<std::size_t>(a)]) * d / length2;
    for (int end : {a, b})
    {
      sums[static_cast<std::size_t>(end)] += value;
      neighbours[static_cast<std::size_t>(end)]++;
    }
  }
  for (int i = 0; i < count; i++)
  {
    const std::size_t g = static_cast<std::size_t>(group[static_cast<std::size_t>(i)]);
    if (neighbours[g] > 0)
      curvatures[static_cast<std::size_t>(i)] = static_cast<float>(sums[g] / neighbours[g]);
  }
  return curvatures;
}

float CurvatureGrey(double curvature, double size, double scale)
{
  // With size 100 and scale 1, a curvature of 0.25 gives t = 0.5 and grey 0.75, and -0.25 gives
  // 0.25. A t that is not finite counts as flat.
  const double t = curvature * size * scale / kCurvatureWhiteInSizes;
  return static_cast<float>(0.5 + 0.5 * std::clamp(std::isfinite(t) ? t : 0.0, -1.0, 1.0));
}
