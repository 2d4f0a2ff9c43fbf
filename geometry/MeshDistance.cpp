#include "geometry/MeshDistance.h"

#include "host/rhino/RhinoPoolThreads.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
ON_3dPoint Widen(const ON_3fPoint& p)
{
  return {p.x, p.y, p.z};
}

double Dot(const ON_3dVector& a, const ON_3dVector& b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The squared distance from p to the triangle abc: the nearest point is found among the
// corner, edge and face regions of the triangle's plane.
double SquaredDistanceToTriangle(const ON_3dPoint& p, const ON_3dPoint& a, const ON_3dPoint& b,
                                 const ON_3dPoint& c)
{
  const ON_3dVector ab = b - a, ac = c - a, ap = p - a;
  const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  const auto squared = [&](const ON_3dPoint& q) { return Dot(p - q, p - q); };
  if (d1 <= 0 && d2 <= 0) return squared(a);
  const ON_3dVector bp = p - b;
  const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return squared(b);
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return squared(a + ab * (d1 / (d1 - d3)));
  const ON_3dVector cp = p - c;
  const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return squared(c);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return squared(a + ac * (d2 / (d2 - d6)));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
    return squared(b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
  const double sum = va + vb + vc;
  if (!(sum > 0)) // degenerate: the nearest of its edges' ends will do
    return std::min({squared(a), squared(b), squared(c)});
  return squared(a + ab * (vb / sum) + ac * (vc / sum));
}
} // namespace

CMeshDistance::CMeshDistance(const ON_Mesh& mesh)
{
  const int count = mesh.VertexCount();
  const auto inside = [count](int i) { return i >= 0 && i < count; };
  for (const ON_MeshFace& face : mesh.m_F)
  {
    if (!inside(face.vi[0]) || !inside(face.vi[1]) || !inside(face.vi[2]) || !inside(face.vi[3])) continue;
    const ON_3dPoint a = Widen(mesh.m_V[face.vi[0]]), b = Widen(mesh.m_V[face.vi[1]]),
                     c = Widen(mesh.m_V[face.vi[2]]);
    m_triangles.push_back({a, b, c});
    if (face.IsQuad()) m_triangles.push_back({a, c, Widen(mesh.m_V[face.vi[3]])});
  }
  if (m_triangles.empty()) return;
  ON_3dPoint min = m_triangles[0].m_a, max = min;
  for (const CTriangle& t : m_triangles)
    for (const ON_3dPoint* p : {&t.m_a, &t.m_b, &t.m_c})
    {
      min = {std::min(min.x, p->x), std::min(min.y, p->y), std::min(min.z, p->z)};
      max = {std::max(max.x, p->x), std::max(max.y, p->y), std::max(max.z, p->z)};
    }
  // About two triangles a cell over a surface: cells as wide as the mean triangle's edge.
  const ON_3dVector extent = max - min;
  double area = 0;
  for (const CTriangle& t : m_triangles)
    area += 0.5 * ON_CrossProduct(t.m_b - t.m_a, t.m_c - t.m_a).Length();
  const double diagonal = extent.Length();
  m_cell = std::max({std::sqrt(2.0 * area / m_triangles.size()), diagonal / 512.0, 1e-12});
  m_min = min;
  const double spans[3] = {extent.x, extent.y, extent.z};
  for (int axis = 0; axis < 3; axis++)
    m_cells[axis] = std::clamp(static_cast<int>(spans[axis] / m_cell) + 1, 1, 512);
  const auto cell_number = [this](int x, int y, int z) { return (z * m_cells[1] + y) * m_cells[0] + x; };
  const int cells = m_cells[0] * m_cells[1] * m_cells[2];
  // Two passes: count the entries of each cell, then place them.
  m_cell_start.assign(static_cast<std::size_t>(cells) + 1, 0);
  for (int pass = 0; pass < 2; pass++)
  {
    std::vector<int> next;
    if (pass == 1)
    {
      for (int i = 0; i < cells; i++)
        m_cell_start[i + 1] += m_cell_start[i];
      m_entries.resize(m_cell_start[cells]);
      next.assign(m_cell_start.begin(), m_cell_start.end() - 1);
    }
    for (int t = 0; t < static_cast<int>(m_triangles.size()); t++)
    {
      const CTriangle& tri = m_triangles[t];
      int lo[3], hi[3];
      CellOf({std::min({tri.m_a.x, tri.m_b.x, tri.m_c.x}), std::min({tri.m_a.y, tri.m_b.y, tri.m_c.y}),
              std::min({tri.m_a.z, tri.m_b.z, tri.m_c.z})},
             lo);
      CellOf({std::max({tri.m_a.x, tri.m_b.x, tri.m_c.x}), std::max({tri.m_a.y, tri.m_b.y, tri.m_c.y}),
              std::max({tri.m_a.z, tri.m_b.z, tri.m_c.z})},
             hi);
      for (int z = lo[2]; z <= hi[2]; z++)
        for (int y = lo[1]; y <= hi[1]; y++)
          for (int x = lo[0]; x <= hi[0]; x++)
            if (pass == 0)
              m_cell_start[cell_number(x, y, z) + 1]++;
            else
              m_entries[next[cell_number(x, y, z)]++] = t;
    }
  }
}

void CMeshDistance::CellOf(const ON_3dPoint& point, int cell[3]) const
{
  const double offsets[3] = {point.x - m_min.x, point.y - m_min.y, point.z - m_min.z};
  for (int axis = 0; axis < 3; axis++)
    cell[axis] = std::clamp(static_cast<int>(std::floor(offsets[axis] / m_cell)), 0, m_cells[axis] - 1);
}

double CMeshDistance::Distance(const ON_3dPoint& point) const
{
  if (m_triangles.empty()) return std::numeric_limits<double>::infinity();
  int centre[3];
  CellOf(point, centre);
  double best = std::numeric_limits<double>::infinity();
  const int rings = std::max({m_cells[0], m_cells[1], m_cells[2]});
  // Rings of cells around the point's cell: every cell outside ring r lies at least r cells away.
  for (int r = 0; r <= rings; r++)
  {
    for (int z = std::max(0, centre[2] - r); z <= std::min(m_cells[2] - 1, centre[2] + r); z++)
      for (int y = std::max(0, centre[1] - r); y <= std::min(m_cells[1] - 1, centre[1] + r); y++)
        for (int x = std::max(0, centre[0] - r); x <= std::min(m_cells[0] - 1, centre[0] + r); x++)
        {
          const bool bShell =
              std::abs(x - centre[0]) == r || std::abs(y - centre[1]) == r || std::abs(z - centre[2]) == r;
          if (!bShell) continue;
          const int cell = (z * m_cells[1] + y) * m_cells[0] + x;
          for (int e = m_cell_start[cell]; e < m_cell_start[cell + 1]; e++)
          {
            const CTriangle& t = m_triangles[m_entries[e]];
            best = std::min(best, SquaredDistanceToTriangle(point, t.m_a, t.m_b, t.m_c));
          }
        }
    if (best <= (r * m_cell) * (r * m_cell)) break;
  }
  return std::sqrt(best);
}

double CMeshDistance::LargestDistanceOf(const ON_Mesh& mesh) const
{
  const int count = mesh.VertexCount();
  const auto inside = [count](int i) { return i >= 0 && i < count; };
  const auto face_largest = [&](int f)
  {
    const ON_MeshFace& face = mesh.m_F[f];
    if (!inside(face.vi[0]) || !inside(face.vi[1]) || !inside(face.vi[2]) || !inside(face.vi[3])) return 0.0;
    const int corners = face.IsQuad() ? 4 : 3;
    ON_3dPoint centre(0, 0, 0);
    double largest = 0;
    for (int k = 0; k < corners; k++)
    {
      const ON_3dPoint p = Widen(mesh.m_V[face.vi[k]]), q = Widen(mesh.m_V[face.vi[(k + 1) % corners]]);
      centre = centre + (p - ON_3dPoint(0, 0, 0)) * (1.0 / corners);
      largest = std::max({largest, Distance(p), Distance(p + (q - p) * 0.5)});
    }
    return std::max(largest, Distance(centre));
  };
  const int faces = mesh.FaceCount();
  if (RhinoPoolThreads() == 1)
  {
    double largest = 0;
    for (int f = 0; f < faces; f++)
      largest = std::max(largest, face_largest(f));
    return largest;
  }
  return tbb::parallel_reduce(
      tbb::blocked_range<int>(0, faces, 1024), 0.0,
      [&](const tbb::blocked_range<int>& range, double largest)
      {
        for (int f = range.begin(); f < range.end(); f++)
          largest = std::max(largest, face_largest(f));
        return largest;
      },
      [](double a, double b) { return std::max(a, b); });
}
