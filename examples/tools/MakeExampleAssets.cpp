// Writes the images and meshes that the bundled example documents use:
//   images/checker.png  a 256 x 256 checker of 8 x 8 cells, the bottom-left cell red so that
//                       the picture's orientation shows on a model;
//   meshes/vase.obj     a turned vase with texture coordinates (u around, v up).
// Usage: velmora_example_assets EXAMPLES_FOLDER

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/RhinoFileWriter.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace
{
bool WriteChecker(const std::string& path)
{
  constexpr int kSize = 256, kCell = 32;
  CRhinoDib dib(kSize, kSize);
  for (int y = 0; y < kSize; y++)
    for (int x = 0; x < kSize; x++)
    {
      const bool bDark = ((x / kCell) + (y / kCell)) % 2 == 0;
      const bool bMarker = x < kCell && y < kCell;
      if (bMarker)
        dib.SetPixel(x, y, 0.85f, 0.1f, 0.1f, 1);
      else if (bDark)
        dib.SetPixel(x, y, 0.2f, 0.3f, 0.45f, 1);
      else
        dib.SetPixel(x, y, 0.95f, 0.9f, 0.8f, 1);
    }
  if (dib.WriteToFile(ON_wString(path.c_str())) != 0) return true;
  std::fprintf(stderr, "%s\n", dib.LastError().c_str());
  return false;
}

// The vase's radius at height fraction t (0 foot, 1 lip).
double Profile(double t)
{
  return 0.35 + 0.25 * std::sin(std::numbers::pi * (1.2 * t + 0.1)) + 0.1 * t * t;
}

bool WriteVase(const std::string& path)
{
  constexpr int kAround = 24, kUp = 12;
  constexpr double kHeight = 1.6;
  std::string obj = "# A turned vase, made by examples/tools/MakeExampleAssets.cpp.\n";
  char line[128];
  for (int j = 0; j <= kUp; j++)
    for (int i = 0; i <= kAround; i++)
    {
      const double a = 2 * std::numbers::pi * i / kAround, t = double(j) / kUp, r = Profile(t);
      std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", r * std::cos(a), r * std::sin(a), kHeight * t);
      obj += line;
    }
  for (int j = 0; j <= kUp; j++)
    for (int i = 0; i <= kAround; i++)
    {
      std::snprintf(line, sizeof line, "vt %.6f %.6f\n", double(i) / kAround, double(j) / kUp);
      obj += line;
    }
  for (int j = 0; j < kUp; j++)
    for (int i = 0; i < kAround; i++)
    {
      const int a = j * (kAround + 1) + i + 1, b = a + 1, c = b + kAround + 1, d = a + kAround + 1;
      std::snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, d, d);
      obj += line;
    }
  std::string error;
  if (RhinoWriteFile(path, obj.data(), obj.size(), error)) return true;
  std::fprintf(stderr, "%s\n", error.c_str());
  return false;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: %s EXAMPLES_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  return WriteChecker(folder + "/images/checker.png") && WriteVase(folder + "/meshes/vase.obj") ? 0 : 1;
}
