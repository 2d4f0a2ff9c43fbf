// Writes the images of examples/bake.velmora, all drawn here:
//   images/uv-grid.png  512 x 256: hues along u, light to dark up v, with grid lines every
//                       1/16 of u and 1/8 of v: the map laid on through surface parameters;
//   images/stripes.png  256 x 256: diagonal stripes, laid on through a plane mapping;
//   images/logo.png     256 x 128: a chevron on a panel, the planar decal;
//   images/badge.png    128 x 128: a ring with a star, the texture-coordinate decal.
// Usage: velmora_bake_example_assets EXAMPLES_FOLDER

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>

namespace
{
struct CRgb
{
  float r, g, b;
};

// A hue in [0, 1) at full saturation, scaled by `value`.
CRgb Hue(double h, double value)
{
  const double k[3] = {5.0, 3.0, 1.0};
  float c[3];
  for (int i = 0; i < 3; i++)
  {
    const double t = std::fmod(k[i] + 6.0 * h, 6.0);
    c[i] = static_cast<float>(value * (1.0 - std::fmax(0.0, std::min({t, 4.0 - t, 1.0}))));
  }
  return {c[0], c[1], c[2]};
}

// Draws `width` x `height` pixels from `colour(s, t)` at pixel centres (s, t in 0..1, t up).
bool Write(const std::string& path, int width, int height,
           const std::function<CRgb(double s, double t)>& colour)
{
  CRhinoDib dib(width, height);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
    {
      const CRgb c = colour((x + 0.5) / width, (y + 0.5) / height);
      dib.SetPixel(x, y, c.r, c.g, c.b, 1.0f);
    }
  if (dib.WriteToFile(ON_wString(path.c_str())) != 0) return true;
  std::fprintf(stderr, "%s\n", dib.LastError().c_str());
  return false;
}

// True within `width` of a multiple of 1/`count`.
bool OnLine(double x, int count, double width)
{
  const double f = x * count - std::floor(x * count);
  return f < width * count || f > 1.0 - width * count;
}

CRgb UvGrid(double s, double t)
{
  if (OnLine(s, 16, 0.002) || OnLine(t, 8, 0.004)) return {0.1f, 0.1f, 0.1f};
  return Hue(s, 1.0 - 0.6 * t);
}

CRgb Stripes(double s, double t)
{
  return std::fmod(4.0 * (s + t), 1.0) < 0.5 ? CRgb{0.95f, 0.95f, 0.9f} : CRgb{0.15f, 0.2f, 0.3f};
}

// A white chevron (a "V") with a gold rim on a deep blue panel.
CRgb Logo(double s, double t)
{
  const double x = (s - 0.5) * 2.0, y = t; // x across -1..1, y up 0..1
  const double arm = std::fabs(std::fabs(x) * 0.9 - (y - 0.1) * 0.5);
  if (s < 0.03 || s > 0.97 || t < 0.06 || t > 0.94) return {0.95f, 0.75f, 0.2f};
  if (y > 0.15 && y < 0.85 && arm < 0.08) return {1.0f, 1.0f, 1.0f};
  return {0.1f, 0.15f, 0.45f};
}

// A red ring around a five-pointed gold star, on white.
CRgb Badge(double s, double t)
{
  const double x = s - 0.5, y = t - 0.5;
  const double r = std::hypot(x, y), a = std::atan2(y, x);
  if (r > 0.4 && r < 0.48) return {0.8f, 0.1f, 0.1f};
  const double star = 0.12 + 0.24 * std::pow(0.5 + 0.5 * std::cos(5.0 * (a - std::numbers::pi / 2.0)), 4.0);
  if (r < star) return {0.95f, 0.75f, 0.1f};
  return {1.0f, 1.0f, 1.0f};
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: %s EXAMPLES_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string images = std::string(argv[1]) + "/images/";
  const bool ok = Write(images + "uv-grid.png", 512, 256, UvGrid) &&
                  Write(images + "stripes.png", 256, 256, Stripes) &&
                  Write(images + "logo.png", 256, 128, Logo) && Write(images + "badge.png", 128, 128, Badge);
  return ok ? 0 : 1;
}
