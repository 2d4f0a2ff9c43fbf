/*
 * Holds an image in memory and answers colour queries at (s, t). Load fills either the single
 * image or the tile set, and the member Sample asks whichever is held. Both paths end in the
 * static Sample, which does all the pixel arithmetic, so an image held elsewhere is sampled by the
 * same rules.
 */
#include "host/rdk/CRhRdkImageSampler.h"

#include "host/rhino/CRhinoApp.h"

#include <algorithm>
#include <cmath>

namespace
{
// The fraction of x in [0, 1); a result that rounds to 1 becomes 0.
double Wrap(double x)
{
  // For a tiny negative x such as -1e-20 the floor is -1 and the difference rounds to exactly 1.
  const double f = x - std::floor(x);
  return f >= 1.0 ? 0.0 : f;
}

// The pixel index of `i` (any integer, as a double) in 0..n-1 under `wrap`.
int Index(double i, int n, CRhRdkImageSampler::wrap_mode wrap)
{
  if (wrap == CRhRdkImageSampler::repeat)
  {
    // fmod keeps the sign of i: for n = 4, i = -1 gives -1, then 3. Working in double reduces a
    // huge i before the cast to int.
    const double m = std::fmod(i, static_cast<double>(n));
    return static_cast<int>(m < 0.0 ? m + n : m);
  }
  // Clamped before the cast, since converting an out-of-range double to int is undefined.
  return static_cast<int>(std::clamp(i, 0.0, static_cast<double>(n - 1)));
}
} // namespace

bool CRhRdkImageSampler::Load(const ON_wString& path)
{
  // Whatever was loaded before goes first, so a failed load cannot leave the old image in use.
  m_dib.Destroy();
  m_set.reset();
  m_error.clear();
  if (const std::string pattern = UdimSetPattern(path.ToUtf8()); !pattern.empty())
  {
    m_set = std::make_unique<CRhinoUdimImages>(pattern);
    if (!m_set->IsEmpty()) return true;
    m_set.reset();
    m_error = "the UDIM set " + pattern + " has no image";
    RhinoApp().Warning(m_error);
    return false;
  }
  if (m_dib.ReadFromFile(path) == 1) return true;
  RhinoApp().Warning(m_dib.LastError());
  return false;
}

bool CRhRdkImageSampler::Sample(double s, double t, int filter, wrap_mode wrap, CRhRdkColor& colour) const
{
  if (m_set)
  {
    const CRhinoDib* tile = m_set->At(s, t);
    return tile && Sample(*tile, s, t, filter, clamp, colour);
  }
  return !m_dib.IsEmpty() && Sample(m_dib, s, t, filter, wrap, colour);
}

bool CRhRdkImageSampler::Sample(const CRhinoUiDib& image, double s, double t, int filter, wrap_mode wrap,
                                CRhRdkColor& colour)
{
  if (!std::isfinite(s) || !std::isfinite(t)) return false;
  const int w = image.Width();
  const int h = image.Height();
  if (wrap == repeat)
  {
    s = Wrap(s);
    t = Wrap(t);
  }
  float r = 0, g = 0, b = 0, a = 1;
  if (filter != bilinear)
  {
    image.GetPixel(Index(std::floor(s * w), w, wrap), Index(std::floor(t * h), h, wrap), r, g, b, a);
    colour.Set(r, g, b, 1.0f);
    return true;
  }
  // Bilinear: between the centres of the four pixels around (s, t).
  const double x = s * w - 0.5;
  // With w = 4, s = 0.5 gives x = 1.5: pixels 1 and 2 at half weight each. s = 0 gives x = -0.5:
  // pixels -1 and 0, where Index turns -1 into 3 (repeat) or 0 (clamp).
  const double y = t * h - 0.5;
  const double x0 = std::floor(x);
  const double y0 = std::floor(y);
  const double fx = x - x0;
  const double fy = y - y0;
  double sum[3] = {0, 0, 0};
  for (int corner = 0; corner < 4; corner++)
  {
    // Bit 0 of the corner steps across and bit 1 steps up; the four weights add up to 1.
    const int dx = corner & 1;
    const int dy = corner >> 1;
    const double weight = (dx ? fx : 1.0 - fx) * (dy ? fy : 1.0 - fy);
    image.GetPixel(Index(x0 + dx, w, wrap), Index(y0 + dy, h, wrap), r, g, b, a);
    sum[0] += weight * r;
    sum[1] += weight * g;
    sum[2] += weight * b;
  }
  colour.Set(static_cast<float>(sum[0]), static_cast<float>(sum[1]), static_cast<float>(sum[2]), 1.0f);
  return true;
}
