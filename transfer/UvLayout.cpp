/*
 * Collects the texture-space edges of an object's meshes as a list of segments, which is then
 * either rasterised into pixel buffers or written as SVG text. The segments stay in texture units,
 * and each output scales them by its own image size. The raster path puts v = 0 in pixel row 0,
 * while the SVG path flips v. Nothing is kept between calls.
 */
#include "transfer/UvLayout.h"

#include "host/opennurbs/ON_TextureMapping.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoFloatImage.h"
#include "host/rhino/CRhinoObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>
#include <utility>

namespace
{
// Clips the segment a-b to [lo, hi] in both coordinates (Liang-Barsky); false when nothing is left.
bool Clip(ON_2dPoint& a, ON_2dPoint& b, double lo_x, double hi_x, double lo_y, double hi_y)
{
  // The kept part is t in [t0, t1], and each border demands p * t <= q. Negative p means the
  // segment enters there and raises t0; positive p means it leaves and lowers t1. For x from -3 to
  // 5 in [0, 4], t0 = 3/8 and t1 = 7/8, giving x 0 to 4.
  double t0 = 0.0, t1 = 1.0;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - lo_x, hi_x - a.x, a.y - lo_y, hi_y - a.y};
  for (int i = 0; i < 4; i++)
  {
    // Parallel to this border: no t can change the side, and dividing would fail.
    if (p[i] == 0.0)
    {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // Both ends are computed from the old start, which the next line overwrites.
  const ON_2dPoint from = a;
  a = ON_2dPoint(from.x + t0 * dx, from.y + t0 * dy);
  b = ON_2dPoint(from.x + t1 * dx, from.y + t1 * dy);
  return true;
}
} // namespace

std::vector<CUvSegment> UvLayoutSegments(const CRhinoObject* target)
{
  std::vector<CUvSegment> segments;
  ON_SimpleArray<const ON_Mesh*> meshes;
  if (target) target->GetMeshes(ON::default_mesh, meshes);
  // Each distinct segment once, whichever way round and whichever face drew it first.
  std::set<std::tuple<double, double, double, double>> seen;
  for (const ON_Mesh* original : meshes)
  {
    if (!original || !original->HasSurfaceParameters()) continue;
    // A working copy, because setting texture coordinates changes the mesh and the originals are
    // only borrowed.
    ON_Mesh mesh(*original);
    ON_TextureMapping mapping;
    mapping.SetSurfaceParameterMapping();
    if (!mesh.SetTextureCoordinates(mapping, nullptr, false) || !mesh.HasTextureCoordinates()) continue;
    const int n = mesh.VertexCount();
    for (const ON_MeshFace& face : mesh.m_F)
    {
      const int corners = face.IsTriangle() ? 3 : 4;
      // Must precede the next test, which indexes m_T with these values.
      if (std::any_of(face.vi, face.vi + corners, [n](int v) { return v < 0 || v >= n; })) continue;
      // A NaN would also break the ordering that `seen` relies on.
      if (std::any_of(face.vi, face.vi + corners,
                      [&](int v) { return !std::isfinite(mesh.m_T[v].x) || !std::isfinite(mesh.m_T[v].y); }))
        continue;
      for (int k = 0; k < corners; k++)
      {
        const ON_2fPoint& a = mesh.m_T[face.vi[k]];
        const ON_2fPoint& b = mesh.m_T[face.vi[(k + 1) % corners]];
        if (a.x == b.x && a.y == b.y) continue;
        // Named ends: std::minmax hands back references to its arguments.
        const std::pair<double, double> from{a.x, a.y}, to{b.x, b.y};
        // Ordering the ends makes the key independent of direction: (0.5, 0)-(0, 1) and its
        // reverse both give (0, 1, 0.5, 0). The match is exact, so a seam edge with different
        // coordinates on each side yields two segments.
        const auto& [low, high] = std::minmax(from, to);
        if (!seen.emplace(low.first, low.second, high.first, high.second).second) continue;
        segments.push_back({ON_2dPoint(a.x, a.y), ON_2dPoint(b.x, b.y)});
      }
    }
  }
  return segments;
}

void DrawUvLayout(const std::vector<CUvSegment>& segments, int width, CRhinoDib& bitmap,
                  CRhinoFloatImage* unquantised, std::vector<unsigned char>& line_pixels)
{
  const int w = bitmap.Width(), h = bitmap.Height();
  const auto set = [&](int x, int y)
  {
    if (x < 0 || x >= w || y < 0 || y >= h) return;
    bitmap.SetPixel(x, y, 1.0f, 1.0f, 1.0f, 1.0f);
    if (unquantised) std::fill_n(unquantised->Pixel(x, y), 3, 1.0f);
    // Flags are only ever set, so the caller supplies w * h entries, cleared beforehand if old
    // lines must not remain.
    line_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = 1;
  };
  // The brush: `width` pixels from `-half` on each axis.
  const int half = (width - 1) / 2;
  for (const CUvSegment& segment : segments)
  {
    // In pixel units, where pixel (x, y) spans [x, x + 1) x [y, y + 1).
    ON_2dPoint a(segment.m_from.x * w, segment.m_from.y * h), b(segment.m_to.x * w, segment.m_to.y * h);
    // The margin of `width` keeps lines just outside the image whose brush still reaches into it;
    // `set` drops the pixels that fall outside.
    if (!Clip(a, b, -width, w + width, -width, h + width)) continue;
    const double length = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    // Steps of at most half a pixel, and both ends.
    const int steps = static_cast<int>(std::ceil(2.0 * length));
    for (int i = 0; i <= steps; i++)
    {
      // A segment clipped to a single point has zero steps; it is still drawn once, without
      // dividing 0 by 0.
      const double t = steps == 0 ? 0.0 : double(i) / steps;
      // A point on the far border (u or v 1) shows in the last pixel.
      const double px = a.x + t * (b.x - a.x), py = a.y + t * (b.y - a.y);
      // Floor, since a plain cast would pull -0.5 into column 0. Subtracting `half` gives the
      // brush's first column: width 3 covers -1 to 1, width 4 covers -1 to 2.
      const int x = (px == w ? w - 1 : static_cast<int>(std::floor(px))) - half;
      const int y = (py == h ? h - 1 : static_cast<int>(std::floor(py))) - half;
      for (int j = 0; j < width; j++)
        for (int k = 0; k < width; k++)
          set(x + k, y + j);
    }
  }
}

std::string UvLayoutSvg(const std::vector<CUvSegment>& segments, int w, int h, int width, bool bTransparent)
{
  // The viewBox equals the pixel size, so the stroke width is in pixels. Square caps extend each
  // end by half the width.
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " +
      std::to_string(h) + "\">\n" +
      (bTransparent ? "" : "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n") +
      "<path fill=\"none\" stroke=\"#ffffff\" " + "stroke-width=\"" + std::to_string(width) +
      "\" stroke-linecap=\"square\" d=\"";
  char text[128];
  for (const CUvSegment& segment : segments)
  {
    // %.9g keeps a float's texture coordinate whole; y runs down in SVG.
    std::snprintf(text, sizeof text, "M%.9g %.9gL%.9g %.9g", segment.m_from.x * w,
                  (1.0 - segment.m_from.y) * h, segment.m_to.x * w, (1.0 - segment.m_to.y) * h);
    // Each segment starts with its own M, so consecutive ones are never joined.
    svg += text;
  }
  svg += "\"/>\n</svg>\n";
  return svg;
}
