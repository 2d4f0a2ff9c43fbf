#include "geometry/SeamLines.h"

#include "geometry/UdimTiles.h"
#include "host/opennurbs/ON_Mesh.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoFloatImage.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace
{
// The largest segment DrawSeamLine walks, in pixels: far beyond any texture-space edge.
constexpr double kMaxLinePixels = 1 << 24;

// Clips the texture-space segment from `from` to `to` to the unit square in place (the
// parametric clip of Liang and Barsky). False when no part of it lies in the square or a
// coordinate is not finite.
bool ClipToUnitSquare(ON_2dPoint& from, ON_2dPoint& to)
{
  const double d[2] = {to.x - from.x, to.y - from.y};
  const double p[2] = {from.x, from.y};
  double t0 = 0.0, t1 = 1.0;
  for (int axis = 0; axis < 2; axis++)
  {
    if (!std::isfinite(p[axis]) || !std::isfinite(d[axis])) return false;
    // The two sides of the square across this axis: p + t d >= 0 and p + t d <= 1.
    for (const auto& [q, r] : {std::pair{-d[axis], p[axis]}, std::pair{d[axis], 1.0 - p[axis]}})
    {
      if (q == 0.0)
      {
        if (r < 0.0) return false;
        continue;
      }
      const double t = r / q;
      if (q < 0.0)
        t0 = std::fmax(t0, t);
      else
        t1 = std::fmin(t1, t);
    }
  }
  if (t0 > t1) return false;
  to = ON_2dPoint(p[0] + t1 * d[0], p[1] + t1 * d[1]);
  from = ON_2dPoint(p[0] + t0 * d[0], p[1] + t0 * d[1]);
  return true;
}
} // namespace

std::vector<CSeamLine> MeshSeamLines(const ON_SimpleArray<const ON_Mesh*>& meshes, int tile)
{
  std::vector<CSeamLine> lines;
  int u0 = 0, v0 = 0;
  if (tile != 0) UdimTileOrigin(tile, u0, v0);
  for (const ON_Mesh* mesh : meshes)
  {
    if (!mesh || !mesh->HasTextureCoordinates()) continue;
    const ON_MeshTopology& top = mesh->Topology();
    const auto key = [](int a, int b)
    { return static_cast<ON__UINT64>(std::min(a, b)) << 32 | static_cast<ON__UINT32>(std::max(a, b)); };
    // The boundary edges by their topology vertices, to the vertex each line starts from.
    std::unordered_map<ON__UINT64, int> boundary;
    for (const ON_MeshTopologyEdge& edge : top.m_tope)
      if (edge.m_topf_count < 2) boundary.emplace(key(edge.m_topvi[0], edge.m_topvi[1]), edge.m_topvi[0]);
    if (boundary.empty()) continue;
    const int n = mesh->VertexCount();
    for (const ON_MeshFace& face : mesh->m_F)
    {
      const int corners = face.IsTriangle() ? 3 : 4;
      if (std::any_of(face.vi, face.vi + corners, [n](int v) { return v < 0 || v >= n; })) continue;
      for (int k = 0; k < corners; k++)
      {
        int from = face.vi[k], to = face.vi[(k + 1) % corners];
        const int a = top.m_topv_map[from], b = top.m_topv_map[to];
        const auto edge = a == b ? boundary.end() : boundary.find(key(a, b));
        if (edge == boundary.end()) continue;
        if (edge->second != a) std::swap(from, to);
        const ON_2fPoint& ta = mesh->m_T[from];
        const ON_2fPoint& tb = mesh->m_T[to];
        lines.push_back({ON_2dPoint(ta.x - u0, ta.y - v0), ON_2dPoint(tb.x - u0, tb.y - v0)});
      }
    }
  }
  return lines;
}

void DrawSeamLine(CRhinoUiDib& image, CRhinoFloatImage* values, const CSeamLine& line)
{
  const ON_2dPoint &from = line.m_from, &to = line.m_to;
  const double w = image.Width(), h = image.Height();
  const double m = std::fmax(std::fabs(std::trunc(w * to.x) - std::trunc(w * from.x)),
                             std::fabs(std::trunc(h * to.y) - std::trunc(h * from.y)));
  if (!(m <= kMaxLinePixels))
  {
    // Too long to walk: only its part inside the image can show, and that part is short.
    CSeamLine inside = line;
    if (ClipToUnitSquare(inside.m_from, inside.m_to) && !(inside.m_from == from && inside.m_to == to))
      DrawSeamLine(image, values, inside);
    return;
  }
  const double step = 1.0 / (2.0 * m); // infinite for a segment within one pixel: one point
  for (double t = 0.0; t < 1.0; t += step)
  {
    const double x = std::trunc(w * (to.x * t + from.x * (1.0 - t)));
    const double y = std::trunc(h * (to.y * t + from.y * (1.0 - t)));
    if (x >= 0.0 && x < w && y >= 0.0 && y < h)
    {
      image.SetPixel(static_cast<int>(x), static_cast<int>(y), 1.0f, 1.0f, 1.0f, 1.0f);
      if (values) std::fill_n(values->Pixel(static_cast<int>(x), static_cast<int>(y)), 3, 1.0f);
    }
  }
}
