/*
 * Turns a normal map into grey levels by differencing decoded normals between neighbouring pixels.
 * The hit flags decide which neighbours count, so the fill colour around an island makes no false
 * edge. Each result depends on unchanged neighbours, so `unquantised` must not be the same image
 * as `normals`.
 */
#include "transfer/NormalCurvature.h"

#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoFloatImage.h"

#include <algorithm>
#include <cmath>

void CurvatureFromNormals(const CRhinoFloatImage& normals, const std::vector<unsigned char>& hits,
                          double scale, CRhinoDib& bitmap, CRhinoFloatImage* unquantised)
{
  const int w = normals.Width(), h = normals.Height();
  const auto hit = [&](int x, int y)
  {
    return x >= 0 && x < w && y >= 0 && y < h &&
           hits[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] != 0;
  };
  // Channel c (0: x, 1: y) of the decoded normal.
  const auto n = [&](int x, int y, int c) { return 2.0 * normals.Pixel(x, y)[c] - 1.0; };
  // The derivative of channel c along (dx, dy) at (x, y) from the neighbours that hit.
  const auto derivative = [&](int x, int y, int dx, int dy, int c)
  {
    const bool before = hit(x - dx, y - dy), after = hit(x + dx, y + dy);
    // Halved because these neighbours are two pixels apart; the one-sided differences below span
    // one.
    if (before && after) return 0.5 * (n(x + dx, y + dy, c) - n(x - dx, y - dy, c));
    if (after) return n(x + dx, y + dy, c) - n(x, y, c);
    if (before) return n(x, y, c) - n(x - dx, y - dy, c);
    return 0.0;
  };
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
    {
      if (!hit(x, y)) continue;
      const double divergence = derivative(x, y, 1, 0, 0) + derivative(x, y, 0, 1, 1);
      // At scale 1 a divergence of 0.25 gives 0.5 + 0.5 * 0.5 = 0.75, and -0.5 or less gives 0.
      const float grey =
          static_cast<float>(0.5 + 0.5 * std::clamp(scale * divergence / kNormalDivergenceWhite, -1.0, 1.0));
      bitmap.SetPixel(x, y, grey, grey, grey, 1.0f);
      if (unquantised) std::fill_n(unquantised->Pixel(x, y), 3, grey);
    }
}
