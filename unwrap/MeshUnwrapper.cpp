#include "unwrap/MeshUnwrapper.h"

#include <Eigen/Sparse>
#include <Eigen/SparseCholesky>
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <queue>
#include <tuple>
#include <unordered_map>

namespace
{
struct CVec2
{
  double x = 0, y = 0;
};

CVec2 operator-(const CVec2& a, const CVec2& b)
{
  return {a.x - b.x, a.y - b.y};
}

double Cross(const CVec2& a, const CVec2& b)
{
  return a.x * b.y - a.y * b.x;
}

ON_3dVector ToVector(const ON_3fPoint& p)
{
  return {p.x, p.y, p.z};
}

// The mesh as the unwrapper reads it: triangles over vertices welded by position.
struct CTriangles
{
  std::vector<ON_3dVector> m_points;            // [welded vertex]
  std::vector<std::array<int, 3>> m_tris;       // welded vertices
  std::vector<std::array<int, 3>> m_corners;    // the source mesh's vertex of each corner
  std::vector<ON_3dVector> m_normals;           // [triangle] unit; zero for no area
  std::vector<double> m_areas;                  // [triangle]
  std::vector<std::array<int, 3>> m_neighbours; // [triangle][edge k: corners k, k+1] or -1
};

CTriangles ReadTriangles(const ON_Mesh& mesh)
{
  CTriangles t;
  const int count = mesh.VertexCount();
  std::vector<int> welded(count);
  std::unordered_map<std::uint64_t, std::vector<int>> by_hash;
  for (int i = 0; i < count; i++)
  {
    const ON_3fPoint& p = mesh.m_V[i];
    std::uint32_t bits[3];
    std::memcpy(bits, &p.x, 4), std::memcpy(bits + 1, &p.y, 4), std::memcpy(bits + 2, &p.z, 4);
    const std::uint64_t hash = (std::uint64_t{bits[0]} * 0x9E3779B97F4A7C15ull) ^
                               (std::uint64_t{bits[1]} * 0xC2B2AE3D27D4EB4Full) ^
                               (std::uint64_t{bits[2]} << 7);
    std::vector<int>& same = by_hash[hash];
    welded[i] = -1;
    for (int w : same)
      if (t.m_points[w] == ToVector(p)) welded[i] = w;
    if (welded[i] < 0)
    {
      welded[i] = static_cast<int>(t.m_points.size());
      t.m_points.push_back(ToVector(p));
      same.push_back(welded[i]);
    }
  }
  const auto inside = [&](int i)
  {
    return i >= 0 && i < count && std::isfinite(mesh.m_V[i].x) && std::isfinite(mesh.m_V[i].y) &&
           std::isfinite(mesh.m_V[i].z);
  };
  for (const ON_MeshFace& f : mesh.m_F)
  {
    if (!inside(f.vi[0]) || !inside(f.vi[1]) || !inside(f.vi[2]) || !inside(f.vi[3])) continue;
    t.m_corners.push_back({f.vi[0], f.vi[1], f.vi[2]});
    if (f.IsQuad()) t.m_corners.push_back({f.vi[0], f.vi[2], f.vi[3]});
  }
  std::unordered_map<std::uint64_t, std::vector<std::pair<int, int>>> edges; // -> (triangle, edge)
  for (const auto& c : t.m_corners)
  {
    const int tri = static_cast<int>(t.m_tris.size());
    t.m_tris.push_back({welded[c[0]], welded[c[1]], welded[c[2]]});
    const auto& w = t.m_tris.back();
    ON_3dVector n = ON_CrossProduct(t.m_points[w[1]] - t.m_points[w[0]], t.m_points[w[2]] - t.m_points[w[0]]);
    const double twice = n.Length();
    t.m_areas.push_back(0.5 * twice);
    t.m_normals.push_back(twice > 0 ? n * (1.0 / twice) : ON_3dVector(0, 0, 0));
    for (int k = 0; k < 3; k++)
    {
      const std::uint32_t a = w[k], b = w[(k + 1) % 3];
      edges[(std::uint64_t{std::min(a, b)} << 32) | std::max(a, b)].push_back({tri, k});
    }
  }
  t.m_neighbours.assign(t.m_tris.size(), {-1, -1, -1});
  // Only an edge of exactly two triangles joins them; others are seams.
  for (const auto& [key, sides] : edges)
    if (sides.size() == 2 && sides[0].first != sides[1].first)
    {
      t.m_neighbours[sides[0].first][sides[0].second] = sides[1].first;
      t.m_neighbours[sides[1].first][sides[1].second] = sides[0].first;
    }
  return t;
}

// Groups the triangles into charts by normal deviation and seam cost; [triangle]: its chart.
std::vector<int> GrowCharts(const CTriangles& t, double max_angle, int& charts)
{
  const double min_cos = std::cos(max_angle);
  std::vector<int> chart(t.m_tris.size(), -1);
  charts = 0;
  using CCandidate = std::pair<double, int>; // cost, triangle
  for (std::size_t seed = 0; seed < t.m_tris.size(); seed++)
  {
    if (chart[seed] >= 0) continue;
    const int id = charts++;
    ON_3dVector sum = t.m_normals[seed] * std::max(t.m_areas[seed], 1e-300);
    std::priority_queue<CCandidate, std::vector<CCandidate>, std::greater<>> queue;
    queue.push({0.0, static_cast<int>(seed)});
    bool bFirst = true;
    while (!queue.empty())
    {
      const int f = queue.top().second;
      queue.pop();
      if (chart[f] >= 0) continue;
      ON_3dVector mean = sum;
      mean.Unitize();
      // A face without an area joins whatever chart reaches it.
      if (!bFirst && t.m_areas[f] > 0 && t.m_normals[f] * mean < min_cos) continue;
      bFirst = false;
      chart[f] = id;
      sum = sum + t.m_normals[f] * t.m_areas[f];
      mean = sum;
      mean.Unitize();
      for (int k = 0; k < 3; k++)
      {
        const int g = t.m_neighbours[f][k];
        if (g < 0 || chart[g] >= 0) continue;
        const double deviation = 1.0 - t.m_normals[g] * mean;
        const double bend = 1.0 - t.m_normals[g] * t.m_normals[f];
        queue.push({deviation + 0.5 * bend, g});
      }
    }
  }
  return chart;
}

// One chart on its way: its triangles, its own vertices (welded vertex for each) and their
// flat positions.
struct CChart
{
  std::vector<int> m_tris;
  std::vector<int> m_vertices;             // [chart vertex]: welded vertex
  std::vector<std::array<int, 3>> m_local; // [chart triangle]: chart vertices
  std::vector<CVec2> m_uv;                 // [chart vertex], model units after Flatten
  double m_area = 0;                       // in space
  double m_max_stretch = 1;
  double m_stretch_area = 0; // sum of stretch x area
};

void IndexChart(const CTriangles& t, CChart& chart)
{
  std::unordered_map<int, int> local;
  chart.m_vertices.clear();
  chart.m_local.clear();
  chart.m_area = 0;
  for (int f : chart.m_tris)
  {
    std::array<int, 3> corners{};
    for (int k = 0; k < 3; k++)
    {
      const auto [it, bNew] = local.try_emplace(t.m_tris[f][k], static_cast<int>(chart.m_vertices.size()));
      if (bNew) chart.m_vertices.push_back(t.m_tris[f][k]);
      corners[k] = it->second;
    }
    chart.m_local.push_back(corners);
    chart.m_area += t.m_areas[f];
  }
}

// The triangle's corners in a frame of its own plane: (0,0), (|ab|,0), and the third.
std::array<CVec2, 3> PlaneCorners(const ON_3dVector& a, const ON_3dVector& b, const ON_3dVector& c)
{
  ON_3dVector e1 = b - a;
  const double ab = e1.Length();
  if (!(ab > 0)) return {CVec2{}, CVec2{}, CVec2{}};
  e1 = e1 * (1.0 / ab);
  const ON_3dVector ac = c - a;
  const double x = ac * e1;
  const ON_3dVector rest = ac - e1 * x;
  return {CVec2{0, 0}, CVec2{ab, 0}, CVec2{x, rest.Length()}};
}

// Flattens the chart by the least-squares conformal map; false when the solve fails.
bool Flatten(const CTriangles& t, CChart& chart)
{
  const int n = static_cast<int>(chart.m_vertices.size());
  chart.m_uv.assign(n, CVec2{});
  if (chart.m_tris.size() == 1)
  {
    const auto& w = t.m_tris[chart.m_tris[0]];
    const auto q = PlaneCorners(t.m_points[w[0]], t.m_points[w[1]], t.m_points[w[2]]);
    for (int k = 0; k < 3; k++)
      chart.m_uv[chart.m_local[0][k]] = q[k];
    return true;
  }
  // Pins: a vertex far from the first, and the vertex farthest from it.
  const auto farthest = [&](int from)
  {
    int best = from;
    double best_distance = -1;
    for (int i = 0; i < n; i++)
    {
      const double d = (t.m_points[chart.m_vertices[i]] - t.m_points[chart.m_vertices[from]]).Length();
      if (d > best_distance) best = i, best_distance = d;
    }
    return best;
  };
  const int pin_a = farthest(0), pin_b = farthest(pin_a);
  if (pin_a == pin_b) return false;
  const double span = (t.m_points[chart.m_vertices[pin_a]] - t.m_points[chart.m_vertices[pin_b]]).Length();
  // Unknowns: u and v of every vertex but the pins.
  std::vector<int> column(n, -1);
  int unknowns = 0;
  for (int i = 0; i < n; i++)
    if (i != pin_a && i != pin_b) column[i] = unknowns++;
  const CVec2 pinned[2] = {{0, 0}, {span, 0}};
  const auto pin_of = [&](int i) -> const CVec2& { return pinned[i == pin_a ? 0 : 1]; };

  std::vector<Eigen::Triplet<double>> entries;
  std::vector<double> rhs;
  int rows = 0;
  for (std::size_t ct = 0; ct < chart.m_tris.size(); ct++)
  {
    const int f = chart.m_tris[ct];
    const double area = t.m_areas[f];
    if (!(area > 0)) continue;
    const auto& w = t.m_tris[f];
    const auto q = PlaneCorners(t.m_points[w[0]], t.m_points[w[1]], t.m_points[w[2]]);
    const double weight = 1.0 / std::sqrt(area);
    // Cauchy-Riemann for the linear map: u_x = v_y and u_y = -v_x, with the gradient of
    // corner j's weight perpendicular to the edge across from it.
    double b0 = 0, b1 = 0;
    for (int j = 0; j < 3; j++)
    {
      const CVec2 e = q[(j + 2) % 3] - q[(j + 1) % 3];
      const int vertex = chart.m_local[ct][j];
      // Row 0: -e.y u - e.x v; row 1: e.x u - e.y v.
      const double r0u = -e.y * weight, r0v = -e.x * weight, r1u = e.x * weight, r1v = -e.y * weight;
      if (column[vertex] >= 0)
      {
        entries.emplace_back(rows, 2 * column[vertex], r0u);
        entries.emplace_back(rows, 2 * column[vertex] + 1, r0v);
        entries.emplace_back(rows + 1, 2 * column[vertex], r1u);
        entries.emplace_back(rows + 1, 2 * column[vertex] + 1, r1v);
      }
      else
      {
        const CVec2& p = pin_of(vertex);
        b0 -= r0u * p.x + r0v * p.y;
        b1 -= r1u * p.x + r1v * p.y;
      }
    }
    rhs.push_back(b0);
    rhs.push_back(b1);
    rows += 2;
  }
  if (rows == 0) return false;
  Eigen::SparseMatrix<double> a(rows, 2 * unknowns);
  a.setFromTriplets(entries.begin(), entries.end());
  const Eigen::Map<const Eigen::VectorXd> b(rhs.data(), rows);
  Eigen::SparseMatrix<double> normal = a.transpose() * a;
  // A vertex of faces without area alone has no equation: a tiny pull to the origin keeps
  // the system solvable, and such vertices are moved to a neighbour below.
  const double ridge = 1e-12 * std::max(1.0, normal.diagonal().maxCoeff());
  for (int i = 0; i < 2 * unknowns; i++)
    normal.coeffRef(i, i) += ridge;
  Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver(normal);
  if (solver.info() != Eigen::Success) return false;
  const Eigen::VectorXd x = solver.solve(a.transpose() * b);
  if (solver.info() != Eigen::Success || !x.allFinite()) return false;
  std::vector<bool> placed(n, false);
  for (int i = 0; i < n; i++)
    chart.m_uv[i] = column[i] < 0 ? pin_of(i) : CVec2{x[2 * column[i]], x[2 * column[i] + 1]};
  for (std::size_t ct = 0; ct < chart.m_tris.size(); ct++)
    if (t.m_areas[chart.m_tris[ct]] > 0)
      for (int k = 0; k < 3; k++)
        placed[chart.m_local[ct][k]] = true;
  placed[pin_a] = placed[pin_b] = true;
  for (int pass = 0; pass < 3; pass++)
    for (std::size_t ct = 0; ct < chart.m_tris.size(); ct++)
      for (int k = 0; k < 3; k++)
        if (!placed[chart.m_local[ct][k]])
          for (int m = 1; m < 3; m++)
            if (placed[chart.m_local[ct][(k + m) % 3]])
            {
              chart.m_uv[chart.m_local[ct][k]] = chart.m_uv[chart.m_local[ct][(k + m) % 3]];
              placed[chart.m_local[ct][k]] = true;
              break;
            }
  return true;
}

// Scales the flat chart to its area in space and measures it; false when it folds.
bool MeasureChart(const CTriangles& t, CChart& chart)
{
  double flat = 0;
  for (const auto& c : chart.m_local)
    flat += 0.5 * Cross(chart.m_uv[c[1]] - chart.m_uv[c[0]], chart.m_uv[c[2]] - chart.m_uv[c[0]]);
  if (!(flat > 0) || !std::isfinite(flat)) return false;
  const double scale = std::sqrt(chart.m_area / flat);
  for (CVec2& p : chart.m_uv)
    p = {p.x * scale, p.y * scale};
  chart.m_max_stretch = 1;
  chart.m_stretch_area = 0;
  // A face far below the chart's mean size is measured for folds but not for stretch.
  const double tiny = 1e-10 * chart.m_area;
  for (std::size_t ct = 0; ct < chart.m_tris.size(); ct++)
  {
    const int f = chart.m_tris[ct];
    const auto& c = chart.m_local[ct];
    const CVec2 d1 = chart.m_uv[c[1]] - chart.m_uv[c[0]], d2 = chart.m_uv[c[2]] - chart.m_uv[c[0]];
    const double uv_area = 0.5 * Cross(d1, d2);
    if (t.m_areas[f] <= tiny) continue;
    if (!(uv_area > 0)) return false;
    const auto& w = t.m_tris[f];
    const auto q = PlaneCorners(t.m_points[w[0]], t.m_points[w[1]], t.m_points[w[2]]);
    // J = [d1 d2] [q1 q2]^-1, q1 = (q1x, 0), q2 = (q2x, q2y).
    const double q1x = q[1].x, q2x = q[2].x, q2y = q[2].y;
    const double j00 = d1.x / q1x, j10 = d1.y / q1x;
    const double j01 = (d2.x - j00 * q2x) / q2y, j11 = (d2.y - j10 * q2x) / q2y;
    const double e = j00 * j00 + j01 * j01 + j10 * j10 + j11 * j11;
    const double det = j00 * j11 - j01 * j10;
    const double root = std::sqrt(std::max(0.0, e * e - 4 * det * det));
    const double big = std::sqrt(0.5 * (e + root)), small = std::sqrt(std::max(0.0, 0.5 * (e - root)));
    const double stretch = small > 0 ? std::max(big, 1.0 / small) : std::numeric_limits<double>::infinity();
    chart.m_max_stretch = std::max(chart.m_max_stretch, stretch);
    chart.m_stretch_area += stretch * t.m_areas[f];
  }
  return true;
}

// Splits the chart's triangles in two connected halves grown from two faces far apart.
void SplitChart(const CTriangles& t, const CChart& chart, std::vector<int>& first, std::vector<int>& second)
{
  std::unordered_map<int, int> index; // triangle -> position in chart
  for (std::size_t i = 0; i < chart.m_tris.size(); i++)
    index[chart.m_tris[i]] = static_cast<int>(i);
  const auto breadth = [&](std::vector<int> seeds, std::vector<int>& owner)
  {
    owner.assign(chart.m_tris.size(), -1);
    std::queue<int> queue;
    for (std::size_t s = 0; s < seeds.size(); s++)
      owner[seeds[s]] = static_cast<int>(s), queue.push(seeds[s]);
    int last = seeds[0];
    while (!queue.empty())
    {
      last = queue.front();
      queue.pop();
      for (int k = 0; k < 3; k++)
      {
        const int g = t.m_neighbours[chart.m_tris[last]][k];
        if (g < 0) continue;
        const auto it = index.find(g);
        if (it == index.end() || owner[it->second] >= 0) continue;
        owner[it->second] = owner[last];
        queue.push(it->second);
      }
    }
    return last;
  };
  std::vector<int> owner;
  const int far = breadth({0}, owner);
  const int farther = breadth({far}, owner);
  breadth({far, farther == far ? (far == 0 ? 1 : 0) : farther}, owner);
  first.clear();
  second.clear();
  for (std::size_t i = 0; i < chart.m_tris.size(); i++)
    (owner[i] == 1 ? second : first).push_back(chart.m_tris[i]);
}

// A chart placed in the atlas: its flat points turned and scaled into texels.
struct CPlacement
{
  int m_x = 0, m_y = 0; // texel of its points' frame origin
  int m_turn = 0;       // quarter turns
};

// The texels one turn of a chart touches, as the skyline reads them: for each column, the
// lowest and highest touched row (dilated by the half gutter), and the frame's offset.
struct CProfile
{
  int m_width = 0, m_height = 0;
  std::vector<int> m_bottom, m_top; // [column]; bottom > top for an empty column
  CVec2 m_offset;                   // added to the turned, scaled points: mask texel (0,0) at the origin
};

CVec2 Turn(const CVec2& p, int turn)
{
  switch (turn & 3)
  {
  case 1:
    return {-p.y, p.x};
  case 2:
    return {-p.x, -p.y};
  case 3:
    return {p.y, -p.x};
  default:
    return p;
  }
}

// Whether the triangle abc overlaps the square of half-size 0.5 around (cx, cy): the axes of
// the square and the normals of the triangle's edges separate them otherwise.
bool TriangleTouchesTexel(const CVec2 p[3], double cx, double cy)
{
  const CVec2 v[3] = {{p[0].x - cx, p[0].y - cy}, {p[1].x - cx, p[1].y - cy}, {p[2].x - cx, p[2].y - cy}};
  for (int k = 0; k < 3; k++)
  {
    const CVec2 e = v[(k + 1) % 3] - v[k];
    const CVec2 axis{-e.y, e.x};
    const double r = 0.5 * (std::fabs(axis.x) + std::fabs(axis.y));
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const CVec2& q : v)
    {
      const double d = q.x * axis.x + q.y * axis.y;
      lo = std::min(lo, d), hi = std::max(hi, d);
    }
    if (lo > r || hi < -r) return false;
  }
  return true;
}

CProfile MakeProfile(const CChart& chart, double scale, int turn, int half_gutter)
{
  CProfile profile;
  double min_x = std::numeric_limits<double>::infinity(), min_y = min_x, max_x = -min_x, max_y = -min_x;
  std::vector<CVec2> points(chart.m_uv.size());
  for (std::size_t i = 0; i < points.size(); i++)
  {
    const CVec2 p = Turn(chart.m_uv[i], turn);
    points[i] = {p.x * scale, p.y * scale};
    min_x = std::min(min_x, points[i].x), max_x = std::max(max_x, points[i].x);
    min_y = std::min(min_y, points[i].y), max_y = std::max(max_y, points[i].y);
  }
  // Texel i covers [i - 0.5, i + 0.5]; the mask starts one texel before the first touched.
  const int first_x = static_cast<int>(std::floor(min_x + 0.5)) - 1,
            first_y = static_cast<int>(std::floor(min_y + 0.5)) - 1;
  const int columns = static_cast<int>(std::ceil(max_x - 0.5)) + 2 - first_x;
  const int rows = static_cast<int>(std::ceil(max_y - 0.5)) + 2 - first_y;
  std::vector<int> bottom(columns, std::numeric_limits<int>::max()), top(columns, -1);
  for (const auto& c : chart.m_local)
  {
    CVec2 p[3];
    for (int k = 0; k < 3; k++)
      p[k] = {points[c[k]].x - first_x, points[c[k]].y - first_y};
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}) + 0.5)));
    const int x1 =
        std::min(columns - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}) - 0.5)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}) + 0.5)));
    const int y1 = std::min(rows - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}) - 0.5)));
    for (int x = x0; x <= x1; x++)
    {
      // Only the lowest and highest touched rows of the column matter.
      if (bottom[x] <= y0 && top[x] >= y1) continue;
      for (int y = y0; y <= std::min(y1, bottom[x] - 1); y++)
        if (TriangleTouchesTexel(p, x, y))
        {
          bottom[x] = std::min(bottom[x], y), top[x] = std::max(top[x], y);
          break;
        }
      for (int y = y1; y >= std::max(y0, top[x] + 1); y--)
        if (TriangleTouchesTexel(p, x, y))
        {
          bottom[x] = std::min(bottom[x], y), top[x] = std::max(top[x], y);
          break;
        }
    }
  }
  // Dilated by the half gutter in both directions.
  const int g = half_gutter;
  profile.m_width = columns + 2 * g;
  profile.m_height = rows + 2 * g;
  profile.m_bottom.assign(profile.m_width, std::numeric_limits<int>::max());
  profile.m_top.assign(profile.m_width, -1);
  for (int x = 0; x < columns; x++)
    if (top[x] >= 0)
      for (int d = 0; d <= 2 * g; d++)
      {
        profile.m_bottom[x + d] = std::min(profile.m_bottom[x + d], bottom[x]);
        profile.m_top[x + d] = std::max(profile.m_top[x + d], top[x] + 2 * g);
      }
  // Trimmed to the touched texels, so that a chart can lie against the image's edges.
  int lead = 0, lowest = std::numeric_limits<int>::max();
  while (lead < profile.m_width && profile.m_top[lead] < 0)
    lead++;
  int trail = profile.m_width;
  while (trail > lead && profile.m_top[trail - 1] < 0)
    trail--;
  for (int x = lead; x < trail; x++)
    lowest = std::min(lowest, profile.m_bottom[x]);
  if (lead == trail) lowest = 0;
  profile.m_bottom.erase(profile.m_bottom.begin() + trail, profile.m_bottom.end());
  profile.m_bottom.erase(profile.m_bottom.begin(), profile.m_bottom.begin() + lead);
  profile.m_top.erase(profile.m_top.begin() + trail, profile.m_top.end());
  profile.m_top.erase(profile.m_top.begin(), profile.m_top.begin() + lead);
  profile.m_width = trail - lead;
  profile.m_height = 0;
  for (int x = 0; x < profile.m_width; x++)
    if (profile.m_top[x] >= 0)
    {
      profile.m_bottom[x] -= lowest;
      profile.m_top[x] -= lowest;
      profile.m_height = std::max(profile.m_height, profile.m_top[x] + 1);
    }
  profile.m_offset = {g - static_cast<double>(first_x) - lead, g - static_cast<double>(first_y) - lowest};
  return profile;
}

// A place for a chart, as the packer ranks them: the lowest height of the packing with it,
// then the fewest texels wasted under it, the lowest top, then the first turn and column (so
// that the choice does not depend on how the columns are shared between threads).
struct CCandidate
{
  int m_height = std::numeric_limits<int>::max();
  long long m_waste = 0;
  int m_top = 0;
  int m_turn = 0;
  int m_x = 0;
  int m_y = 0;

  bool operator<(const CCandidate& other) const
  {
    return std::tie(m_height, m_waste, m_top, m_turn, m_x) <
           std::tie(other.m_height, other.m_waste, other.m_top, other.m_turn, other.m_x);
  }
};

// Places every chart at `scale` on a skyline `width` texels wide, as high as it takes; the
// height used, or -1 when a chart is wider than the image in every turn.
int Pack(const std::vector<CChart>& charts, const std::vector<int>& order, double scale, int width,
         int half_gutter, std::vector<CPlacement>& placements)
{
  // Without a gutter, a texel at the image's edge may hold points half a texel beyond it:
  // one texel stays free along the edges.
  const int margin = half_gutter == 0 ? 1 : 0;
  std::vector<int> sky(width, margin); // [column]: the first free row
  placements.assign(charts.size(), CPlacement{});
  int height = 0;
  for (int c : order)
  {
    CCandidate best;
    CProfile profiles[4];
    for (int turn = 0; turn < 4; turn++)
    {
      CProfile& profile = profiles[turn];
      profile = MakeProfile(charts[c], scale, turn, half_gutter);
      if (profile.m_width > width - 2 * margin) continue;
      const auto at = [&](int x)
      {
        CCandidate candidate;
        candidate.m_turn = turn, candidate.m_x = x;
        for (int col = 0; col < profile.m_width; col++)
          if (profile.m_top[col] >= 0)
            candidate.m_y = std::max(candidate.m_y, sky[x + col] - profile.m_bottom[col]);
        for (int col = 0; col < profile.m_width; col++)
          if (profile.m_top[col] >= 0)
            candidate.m_waste += candidate.m_y + profile.m_bottom[col] - sky[x + col];
        candidate.m_top = candidate.m_y + profile.m_height - 1;
        candidate.m_height = std::max(height, candidate.m_top + 1 + margin);
        return candidate;
      };
      // Every step-th column first, then the columns around the best of them.
      const int first = margin, last = width - margin - profile.m_width;
      const int step = std::clamp(profile.m_width / 4, 1, 8);
      const auto scan = [&](const tbb::blocked_range<int>& range, CCandidate found)
      {
        for (int i = range.begin(); i < range.end(); i++)
          found = std::min(found, at(first + i * step));
        return found;
      };
      const tbb::blocked_range<int> steps(0, (last - first) / step + 1, 16);
      CCandidate coarse =
          static_cast<long long>(profile.m_width) * steps.size() < 200000
              ? scan(steps, CCandidate{})
              : tbb::parallel_reduce(steps, CCandidate{}, scan,
                                     [](const CCandidate& a, const CCandidate& b) { return std::min(a, b); });
      for (int x = std::max(first, coarse.m_x - step + 1); x <= std::min(last, coarse.m_x + step - 1); x++)
        coarse = std::min(coarse, at(x));
      best = std::min(best, coarse);
    }
    if (best.m_height == std::numeric_limits<int>::max()) return -1;
    const CProfile& profile = profiles[best.m_turn];
    for (int col = 0; col < profile.m_width; col++)
      if (profile.m_top[col] >= 0)
        sky[best.m_x + col] = std::max(sky[best.m_x + col], best.m_y + profile.m_top[col] + 1);
    height = best.m_height;
    placements[c] = {best.m_x, best.m_y, best.m_turn};
  }
  return height;
}
} // namespace

bool UnwrapMesh(ON_Mesh& mesh, const CUnwrapOptions& options, CUnwrapResult& result, std::string& error)
{
  if (options.m_width < 1 || options.m_height < 1 || options.m_padding < 0 || options.m_padding > 256 ||
      !(options.m_max_angle_degrees > 0 && options.m_max_angle_degrees <= 180) ||
      !(options.m_max_stretch >= 1))
  {
    error = "cannot unwrap: the image size, padding, chart angle or stretch bound is out of range";
    return false;
  }
  const CTriangles t = ReadTriangles(mesh);
  double total = 0;
  for (double area : t.m_areas)
    total += area;
  if (!(total > 0))
  {
    error = "cannot unwrap a mesh without faces that have an area";
    return false;
  }
  int grown = 0;
  const std::vector<int> grown_charts =
      GrowCharts(t, options.m_max_angle_degrees * std::numbers::pi / 180.0, grown);

  // Flatten; split what folds or stretches too much, until every chart is flat enough.
  std::vector<CChart> work(grown), charts;
  for (std::size_t f = 0; f < t.m_tris.size(); f++)
    work[grown_charts[f]].m_tris.push_back(static_cast<int>(f));
  while (!work.empty())
  {
    CChart chart = std::move(work.back());
    work.pop_back();
    IndexChart(t, chart);
    const bool bFlat = chart.m_area > 0 && Flatten(t, chart) && MeasureChart(t, chart) &&
                       chart.m_max_stretch <= options.m_max_stretch;
    if (!bFlat && chart.m_tris.size() > 1)
    {
      CChart first, second;
      SplitChart(t, chart, first.m_tris, second.m_tris);
      if (!second.m_tris.empty())
      {
        work.push_back(std::move(first));
        work.push_back(std::move(second));
        continue;
      }
    }
    if (!bFlat && !(chart.m_area > 0))
    {
      // Faces without area: flat as they come, out of the way in their own chart.
      chart.m_uv.assign(chart.m_vertices.size(), CVec2{});
      chart.m_max_stretch = 1;
      chart.m_stretch_area = 0;
    }
    charts.push_back(std::move(chart));
  }

  // Turn each chart to its smallest bounding rectangle (the rectangle has a side along an
  // edge of the convex hull), lying wide.
  for (CChart& chart : charts)
  {
    std::vector<CVec2> hull, points = chart.m_uv;
    std::sort(points.begin(), points.end(),
              [](const CVec2& a, const CVec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    for (int pass = 0; pass < 2; pass++)
    {
      const std::size_t start = hull.size();
      for (const CVec2& p : points)
      {
        while (hull.size() >= start + 2 &&
               Cross(hull.back() - hull[hull.size() - 2], p - hull[hull.size() - 2]) <= 0)
          hull.pop_back();
        hull.push_back(p);
      }
      hull.pop_back();
      std::reverse(points.begin(), points.end());
    }
    double best_area = std::numeric_limits<double>::infinity(), best_c = 1, best_s = 0;
    for (std::size_t i = 0; i < hull.size(); i++)
    {
      CVec2 e = hull[(i + 1) % hull.size()] - hull[i];
      const double length = std::hypot(e.x, e.y);
      if (!(length > 0)) continue;
      const double c = e.x / length, s = e.y / length;
      double lo_x = std::numeric_limits<double>::infinity(), lo_y = lo_x, hi_x = -lo_x, hi_y = -lo_x;
      for (const CVec2& p : hull)
      {
        const double x = c * p.x + s * p.y, y = -s * p.x + c * p.y;
        lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x), lo_y = std::min(lo_y, y),
        hi_y = std::max(hi_y, y);
      }
      const double area = (hi_x - lo_x) * (hi_y - lo_y);
      if (area < best_area)
      {
        best_area = area;
        // Wide rather than tall.
        if (hi_y - lo_y > hi_x - lo_x)
          best_c = -s, best_s = c;
        else
          best_c = c, best_s = s;
      }
    }
    for (CVec2& p : chart.m_uv)
      p = {best_c * p.x + best_s * p.y, -best_s * p.x + best_c * p.y};
  }

  // Pack: the largest scale at which everything fits, by halving the interval.
  std::vector<int> order(charts.size());
  for (std::size_t i = 0; i < order.size(); i++)
    order[i] = static_cast<int>(i);
  std::vector<double> sides(charts.size());
  for (std::size_t i = 0; i < charts.size(); i++)
  {
    double lo_y = std::numeric_limits<double>::infinity(), hi_y = -lo_y, lo_x = lo_y, hi_x = -lo_y;
    for (const CVec2& p : charts[i].m_uv)
      lo_y = std::min(lo_y, p.y), hi_y = std::max(hi_y, p.y), lo_x = std::min(lo_x, p.x),
      hi_x = std::max(hi_x, p.x);
    sides[i] = (hi_y - lo_y) * 4 + (hi_x - lo_x) + charts[i].m_area * 1e-9;
  }
  std::sort(order.begin(), order.end(), [&](int a, int b) { return sides[a] > sides[b]; });
  const int half_gutter = (options.m_padding + 1) / 2;
  const double pixels = static_cast<double>(options.m_width) * options.m_height;
  // The scale: packed as high as it takes, the height tells how much larger or smaller the
  // charts may be; the largest scale whose packing fits is kept.
  double scale = std::sqrt(0.5 * pixels / total), fits = 0;
  std::vector<CPlacement> placements, best_placements;
  for (int tries = 0; tries < 40; tries++)
  {
    const int used = Pack(charts, order, scale, options.m_width, half_gutter, placements);
    if (used >= 0 && used <= options.m_height && scale > fits) fits = scale, best_placements = placements;
    // Done once a packing fits within 1 % of the height, or after a few tries.
    if (fits > 0 && (tries >= 7 || (fits == scale && used * 100 >= options.m_height * 99))) break;
    // Area grows with the square of the scale; a little less, so that the next try fits.
    scale = used < 0 ? 0.8 * scale
                     : scale * std::sqrt(static_cast<double>(options.m_height) / used) *
                           (used <= options.m_height ? 0.998 : 0.99);
    if (fits > 0 && scale <= fits) scale = fits * 1.005;
  }
  if (fits == 0)
  {
    error = "cannot unwrap: the " + std::to_string(charts.size()) + " charts do not fit a " +
            std::to_string(options.m_width) + "x" + std::to_string(options.m_height) + " image with " +
            std::to_string(options.m_padding) + " texels between them";
    return false;
  }

  // The result: one vertex per chart and welded vertex.
  ON_Mesh out;
  const bool bNormals = mesh.m_N.Count() == mesh.VertexCount();
  result.m_face_charts.clear();
  result.m_charts = static_cast<int>(charts.size());
  result.m_max_stretch = 1;
  double stretch_area = 0, flat_area = 0;
  // [welded vertex]: a source vertex at it (for its normal).
  std::vector<int> source_vertex(t.m_points.size(), -1);
  for (std::size_t f = 0; f < t.m_tris.size(); f++)
    for (int k = 0; k < 3; k++)
      source_vertex[t.m_tris[f][k]] = t.m_corners[f][k];
  // Every triangle's corners keep their own source vertex's normal: find a chart vertex per
  // (chart, source vertex).
  for (std::size_t c = 0; c < charts.size(); c++)
  {
    const CChart& chart = charts[c];
    const CPlacement& place = best_placements[c];
    const CProfile profile = MakeProfile(chart, fits, place.m_turn, half_gutter);
    std::unordered_map<long long, int> vertex_of; // (chart vertex, source vertex) -> out vertex
    for (std::size_t ct = 0; ct < chart.m_tris.size(); ct++)
    {
      const int f = chart.m_tris[ct];
      int corners[3];
      for (int k = 0; k < 3; k++)
      {
        const int local = chart.m_local[ct][k], source = t.m_corners[f][k];
        const long long key = (static_cast<long long>(local) << 32) | static_cast<unsigned>(source);
        auto [it, bNew] = vertex_of.try_emplace(key, out.VertexCount());
        if (bNew)
        {
          out.m_V.Append(mesh.m_V[source]);
          if (bNormals) out.m_N.Append(mesh.m_N[source]);
          const CVec2 p = Turn(chart.m_uv[local], place.m_turn);
          const double x = p.x * fits + profile.m_offset.x + place.m_x;
          const double y = p.y * fits + profile.m_offset.y + place.m_y;
          const ON_2dPoint uv(x / options.m_width, y / options.m_height);
          out.m_S.Append(uv);
          out.m_T.Append(ON_2fPoint(static_cast<float>(uv.x), static_cast<float>(uv.y)));
        }
        corners[k] = it->second;
      }
      out.AddTriangle(corners[0], corners[1], corners[2]);
      result.m_face_charts.push_back(static_cast<int>(c));
      const auto& tc = out.m_F[out.FaceCount() - 1];
      const ON_2fVector d1 = out.m_T[tc.vi[1]] - out.m_T[tc.vi[0]],
                        d2 = out.m_T[tc.vi[2]] - out.m_T[tc.vi[0]];
      flat_area += std::fabs(0.5 * (double(d1.x) * d2.y - double(d1.y) * d2.x));
    }
    result.m_max_stretch = std::max(result.m_max_stretch, chart.m_max_stretch);
    stretch_area += chart.m_stretch_area;
  }
  out.m_srf_domain[0] = out.m_srf_domain[1] = ON_Interval(0, 1);
  out.m_packed_tex_domain[0] = out.m_packed_tex_domain[1] = ON_Interval(0, 1);
  result.m_efficiency = flat_area;
  result.m_mean_stretch = stretch_area > 0 ? stretch_area / total : 1.0;
  result.m_texels_per_unit = fits;
  mesh = std::move(out);
  return true;
}

bool HasUsableTextureSpace(const ON_Mesh& mesh, std::string& reason)
{
  if (!mesh.HasSurfaceParameters())
  {
    reason = "it has none";
    return false;
  }
  std::vector<ON_2dPoint> uv(mesh.VertexCount());
  for (int i = 0; i < mesh.VertexCount(); i++)
  {
    const ON_2dPoint& s = mesh.m_S[i];
    uv[i] = {mesh.m_packed_tex_domain[0].ParameterAt(mesh.m_srf_domain[0].NormalizedParameterAt(s.x)),
             mesh.m_packed_tex_domain[1].ParameterAt(mesh.m_srf_domain[1].NormalizedParameterAt(s.y))};
    if (!(uv[i].x >= 0 && uv[i].x <= 1 && uv[i].y >= 0 && uv[i].y <= 1))
    {
      reason = "they leave the square 0..1";
      return false;
    }
  }
  constexpr int kSide = 1024;
  std::vector<std::uint8_t> hits(kSide * kSide, 0);
  long long covered = 0, twice = 0;
  const int count = mesh.VertexCount();
  const auto inside = [count](int i) { return i >= 0 && i < count; };
  const auto raster = [&](int a, int b, int c)
  {
    const CVec2 p[3] = {{uv[a].x * kSide, uv[a].y * kSide},
                        {uv[b].x * kSide, uv[b].y * kSide},
                        {uv[c].x * kSide, uv[c].y * kSide}};
    const double area = Cross(p[1] - p[0], p[2] - p[0]);
    if (area == 0) return;
    const int x0 = std::max(0, static_cast<int>(std::ceil(std::min({p[0].x, p[1].x, p[2].x}))));
    const int x1 = std::min(kSide - 1, static_cast<int>(std::floor(std::max({p[0].x, p[1].x, p[2].x}))));
    const int y0 = std::max(0, static_cast<int>(std::ceil(std::min({p[0].y, p[1].y, p[2].y}))));
    const int y1 = std::min(kSide - 1, static_cast<int>(std::floor(std::max({p[0].y, p[1].y, p[2].y}))));
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++)
      {
        const CVec2 q{double(x), double(y)};
        const double w0 = Cross(p[1] - q, p[2] - q), w1 = Cross(p[2] - q, p[0] - q),
                     w2 = Cross(p[0] - q, p[1] - q);
        const bool bInside = area > 0 ? (w0 > 0 && w1 > 0 && w2 > 0) : (w0 < 0 && w1 < 0 && w2 < 0);
        if (!bInside) continue;
        std::uint8_t& h = hits[static_cast<std::size_t>(y) * kSide + x];
        if (h == 0) covered++;
        if (h == 1) twice++;
        h = static_cast<std::uint8_t>(std::min(2, h + 1));
      }
  };
  for (const ON_MeshFace& f : mesh.m_F)
  {
    if (!inside(f.vi[0]) || !inside(f.vi[1]) || !inside(f.vi[2]) || !inside(f.vi[3])) continue;
    raster(f.vi[0], f.vi[1], f.vi[2]);
    if (f.IsQuad()) raster(f.vi[0], f.vi[2], f.vi[3]);
  }
  if (covered == 0)
  {
    reason = "they have no area";
    return false;
  }
  if (twice * 1000 > covered)
  {
    reason = "their triangles overlap";
    return false;
  }
  return true;
}
