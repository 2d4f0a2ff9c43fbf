// The README's picture of the bake options: the same region of several bakes made by
// `velmora bake`, enlarged with square pixels and set side by side on white, 8 pixels apart.
//
//   velmora_quality_picture OUT.png X Y W H SCALE IN.png...
//
// (X, Y) is the region's top-left pixel in the images as they are seen (row 0 at the top).

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
  if (argc < 8)
  {
    std::fprintf(stderr, "usage: %s OUT.png X Y W H SCALE IN.png...\n", argv[0]);
    return 2;
  }
  const int x0 = std::atoi(argv[2]), y0 = std::atoi(argv[3]), w = std::atoi(argv[4]), h = std::atoi(argv[5]);
  const int scale = std::atoi(argv[6]);
  constexpr int kGap = 8;
  std::vector<CRhinoDib> inputs(static_cast<std::size_t>(argc - 7));
  for (std::size_t i = 0; i < inputs.size(); i++)
    if (inputs[i].ReadFromFile(ON_wString(argv[7 + i])) != 1)
    {
      std::fprintf(stderr, "%s\n", inputs[i].LastError().c_str());
      return 2;
    }
  const int count = static_cast<int>(inputs.size());
  CRhinoDib out(count * w * scale + (count - 1) * kGap, h * scale);
  if (out.IsEmpty()) return 2;
  for (int y = 0; y < out.Height(); y++)
    for (int x = 0; x < out.Width(); x++)
      out.SetPixel(x, y, 1, 1, 1, 1);
  for (int i = 0; i < count; i++)
    for (int y = 0; y < h * scale; y++)
      for (int x = 0; x < w * scale; x++)
      {
        float r = 1, g = 1, b = 1, a = 1;
        const CRhinoDib& in = inputs[static_cast<std::size_t>(i)];
        // Rows counted from the top of the picture, as it is seen.
        in.GetPixel(x0 + x / scale, in.Height() - 1 - (y0 + y / scale), r, g, b, a);
        out.SetPixel(i * (w * scale + kGap) + x, out.Height() - 1 - y, r, g, b, a);
      }
  if (out.WriteToFile(ON_wString(argv[1])) == 0)
  {
    std::fprintf(stderr, "%s\n", out.LastError().c_str());
    return 3;
  }
  return 0;
}
