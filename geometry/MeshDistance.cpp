/*
 * Measures how far points, or a whole second mesh, lie from the surface of a mesh. The constructor
 * turns the faces into triangles and Build sorts them in place into a tree of bounding boxes, so
 * it must finish before a query. Distance walks that tree for one point, dropping boxes that
 * cannot beat the best triangle so far. LargestDistanceOf samples another mesh at its corners,
 * edge midpoints and face centres and keeps the largest answer, on several threads when the pool
 * has them.
 */
#include "geometry/MeshDistance.h"

#include "host/rhino/RhinoPoolThreads.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace
{
// Triangles in a leaf of the tree, at most.
constexpr int kLeaf = 4;

ON_3dPoint Widen(const ON_3fPoint& p)
{
  return {p.x, p.y, p.z};
}

bool Finite(const ON_3dPoint& p)
{
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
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
  // The dot products d1 to d6 place p along ab and ac as seen from each corner, and the tests
  // below use their signs to pick a region. The corner and edge tests return early, so their order
  // matters: the code after them relies on the earlier regions being ruled out.
  const ON_3dVector ab = b - a, ac = c - a, ap = p - a;
  const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  const auto squared = [&](const ON_3dPoint& q) { return Dot(p - q, p - q); };
  if (d1 <= 0 && d2 <= 0) return squared(a);
  const ON_3dVector bp = p - b;
  const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return squared(b);
  // Up to a common scale, va, vb and vc are the weights of a, b and c at p's projection; one that
  // is not positive puts p beyond the opposite edge. For a (0,0,0), b (2,0,0), c (0,2,0) and p
  // (1,-1,0), d1 = 2, d3 = -2 and vc = -8, so the nearest point is halfway along ab, at squared
  // distance 1.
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
  // Inside the triangle the scaled weights become fractions. With the same triangle and p (0.5,
  // 0.5, 1), va, vb and vc are 8, 4 and 4, which gives (0.5, 0.5, 0) and squared distance 1.
  return squared(a + ab * (vb / sum) + ac * (vc / sum));
}
} // namespace

CMeshDistance::CMeshDistance(const ON_Mesh& mesh)
{
  const int count = mesh.VertexCount();
  const auto inside = [count](int i) { return i >= 0 && i < count; };
  for (const ON_MeshFace& face : mesh.m_F)
  {
    // A triangle repeats its third corner as the fourth, so testing all four indices suits both
    // kinds of face.
    if (!inside(face.vi[0]) || !inside(face.vi[1]) || !inside(face.vi[2]) || !inside(face.vi[3])) continue;
    const ON_3dPoint a = Widen(mesh.m_V[face.vi[0]]), b = Widen(mesh.m_V[face.vi[1]]),
                     c = Widen(mesh.m_V[face.vi[2]]), d = Widen(mesh.m_V[face.vi[3]]);
    if (!Finite(a) || !Finite(b) || !Finite(c) || !Finite(d)) continue;
    m_triangles.push_back({a, b, c});
    if (face.IsQuad()) m_triangles.push_back({a, c, d});
  }
  // No node is made for an empty mesh; Distance checks for this before it reads the root.
  if (m_triangles.empty()) return;
  m_nodes.reserve(2 * m_triangles.size() / kLeaf + 2);
  m_nodes.emplace_back();
  Build(0, 0, static_cast<int>(m_triangles.size()));
}

// Fills a node that already exists with the box of m_triangles[first .. first + count), then
// either makes it a leaf or splits the range between two new nodes. The recursion reorders
// triangles within its own range, so the ranges of finished leaves stay valid.
void CMeshDistance::Build(int node, int first, int count)
{
  ON_3dPoint min = m_triangles[first].m_a, max = min;
  for (int t = first; t < first + count; t++)
    for (const ON_3dPoint* p : {&m_triangles[t].m_a, &m_triangles[t].m_b, &m_triangles[t].m_c})
    {
      min = {std::min(min.x, p->x), std::min(min.y, p->y), std::min(min.z, p->z)};
      max = {std::max(max.x, p->x), std::max(max.y, p->y), std::max(max.z, p->z)};
    }
  m_nodes[node].m_min = min;
  m_nodes[node].m_max = max;
  if (count <= kLeaf)
  {
    m_nodes[node].m_first = first;
    m_nodes[node].m_count = count;
    return;
  }
  // Halved at the median of the centres along the box's longest side.
  const ON_3dVector extent = max - min;
  const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
  const auto centre = [axis](const CTriangle& t)
  {
    const double values[3][3] = {
        {t.m_a.x, t.m_b.x, t.m_c.x}, {t.m_a.y, t.m_b.y, t.m_c.y}, {t.m_a.z, t.m_b.z, t.m_c.z}};
    // The sum of the three corners orders triangles just as their mean would, so the division is
    // left out.
    return values[axis][0] + values[axis][1] + values[axis][2];
  };
  // Splitting by count and not by position makes both halves non-empty even when all centres
  // coincide, so the recursion ends. Nine triangles split into 4 and 5, and the 5 into 2 and 3.
  const int half = count / 2;
  std::nth_element(m_triangles.begin() + first, m_triangles.begin() + first + half,
                   m_triangles.begin() + first + count,
                   [&](const CTriangle& a, const CTriangle& b) { return centre(a) < centre(b); });
  // Both children are added before either is built, so they sit side by side and m_first alone
  // finds them. Nodes are reached by index throughout, because adding to the vector can move them
  // and leave a reference dangling.
  const int children = static_cast<int>(m_nodes.size());
  m_nodes[node].m_first = children;
  m_nodes.emplace_back();
  m_nodes.emplace_back();
  Build(children, first, half);
  Build(children + 1, first + half, count - half);
}

// Works in squared distances and takes one root at the end. An empty tree answers infinity.
double CMeshDistance::Distance(const ON_3dPoint& point) const
{
  if (m_triangles.empty()) return std::numeric_limits<double>::infinity();
  const auto box_distance = [&point](const CNode& node)
  {
    // At most one of the two differences is positive, and inside the box's span neither is, so the
    // axis adds 0; a point within the box is at distance 0.
    const double dx = std::max({node.m_min.x - point.x, 0.0, point.x - node.m_max.x});
    const double dy = std::max({node.m_min.y - point.y, 0.0, point.y - node.m_max.y});
    const double dz = std::max({node.m_min.z - point.z, 0.0, point.z - node.m_max.z});
    return dx * dx + dy * dy + dz * dz;
  };
  double best = std::numeric_limits<double>::infinity();
  // Depth first, the nearer child first; boxes farther than the best so far are skipped.
  std::pair<double, int> stack[128];
  int depth = 0;
  stack[depth++] = {box_distance(m_nodes[0]), 0};
  while (depth > 0)
  {
    const auto [distance, index] = stack[--depth];
    // Tested again on leaving the stack, since best may have shrunk after the box was pushed. An
    // equal distance cannot improve the result either.
    if (distance >= best) continue;
    const CNode& node = m_nodes[index];
    if (node.m_count > 0)
    {
      for (int t = node.m_first; t < node.m_first + node.m_count; t++)
        best = std::min(best, SquaredDistanceToTriangle(point, m_triangles[t].m_a, m_triangles[t].m_b,
                                                        m_triangles[t].m_c));
      continue;
    }
    const double near = box_distance(m_nodes[node.m_first]), far = box_distance(m_nodes[node.m_first + 1]);
    const bool bFirstNearer = near <= far;
    // Each inner node takes one entry off and puts two on, so the stack grows by one per level;
    // halving an int count reaches a leaf in about 30 levels.
    assert(depth + 2 <= 128);
    // The farther child goes on first so that the nearer one comes off next and lowers best before
    // the farther is looked at.
    stack[depth++] = {bFirstNearer ? far : near, node.m_first + (bFirstNearer ? 1 : 0)};
    stack[depth++] = {bFirstNearer ? near : far, node.m_first + (bFirstNearer ? 0 : 1)};
  }
  return std::sqrt(best);
}

double CMeshDistance::LargestDistanceOf(const ON_Mesh& mesh) const
{
  const int count = mesh.VertexCount();
  const auto inside = [&](int i) { return i >= 0 && i < count && Finite(Widen(mesh.m_V[i])); };
  const int faces = mesh.FaceCount();
  // Each vertex is asked once, by the first face that has it; an edge's midpoint by the face
  // that runs along it from the lower vertex number to the higher (its neighbour runs back).
  std::vector<int> first_face(count, faces);
  // Running backwards lets the lowest face number write last. Vertices no face uses keep the value
  // `faces`, which matches no face.
  for (int f = faces - 1; f >= 0; f--)
    for (int k = 0; k < 4; k++)
      if (inside(mesh.m_F[f].vi[k])) first_face[mesh.m_F[f].vi[k]] = f;
  const auto face_largest = [&](int f)
  {
    const ON_MeshFace& face = mesh.m_F[f];
    // A skipped face returns 0, which cannot raise the maximum.
    if (!inside(face.vi[0]) || !inside(face.vi[1]) || !inside(face.vi[2]) || !inside(face.vi[3])) return 0.0;
    const int corners = face.IsQuad() ? 4 : 3;
    ON_3dPoint centre(0, 0, 0);
    double largest = 0;
    for (int k = 0; k < corners; k++)
    {
      const int a = face.vi[k], b = face.vi[(k + 1) % corners];
      const ON_3dPoint p = Widen(mesh.m_V[a]), q = Widen(mesh.m_V[b]);
      centre = centre + (p - ON_3dPoint(0, 0, 0)) * (1.0 / corners);
      if (first_face[a] == f) largest = std::max(largest, Distance(p));
      if (a < b) largest = std::max(largest, Distance(p + (q - p) * 0.5));
    }
    // The centre is sampled for every face that gets here, as a large face can leave the surface
    // in its middle while its corners and edges lie on it.
    return std::max(largest, Distance(centre));
  };
  if (RhinoPoolThreads() == 1)
  {
    double largest = 0;
    for (int f = 0; f < faces; f++)
      largest = std::max(largest, face_largest(f));
    return largest;
  }
  // The maximum does not depend on how the range is cut, so this agrees with the plain loop above.
  // The threads share the tree and first_face for reading alone, and each Distance call has its
  // own stack.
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
