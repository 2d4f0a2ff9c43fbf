#include "geometry/EdgePadding.h"

#include "host/rhino/CRhinoDib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <tuple>

namespace
{
// The rule written out: the covered pixel with the least (distance^2, column, row).
std::vector<int> BruteForce(const std::vector<unsigned char>& covered, int width, int height, int radius)
{
  std::vector<int> nearest(covered.size(), -1);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
    {
      std::tuple<long, int, int> best{-1, 0, 0};
      for (int sy = 0; sy < height; sy++)
        for (int sx = 0; sx < width; sx++)
        {
          if (!covered[sy * width + sx]) continue;
          const std::tuple<long, int, int> key{long(sx - x) * (sx - x) + long(sy - y) * (sy - y), sx, sy};
          if (std::get<0>(best) < 0 || key < best) best = key;
        }
      const long d2 = std::get<0>(best);
      if (d2 >= 0 && (radius < 0 || d2 <= long(radius) * radius))
        nearest[y * width + x] = std::get<2>(best) * width + std::get<1>(best);
    }
  return nearest;
}

TEST(EdgePadding, NearestCoveredPixelFollowsTheRuleOnRandomMasks)
{
  std::mt19937 random(11);
  struct Shape
  {
    int width, height, percent_covered;
  };
  for (const Shape& shape : {Shape{23, 17, 5}, Shape{31, 9, 40}, Shape{1, 12, 10}, Shape{12, 1, 10},
                             Shape{16, 16, 1}, Shape{8, 8, 95}})
  {
    std::vector<unsigned char> covered(shape.width * shape.height);
    for (unsigned char& c : covered)
      c = int(random() % 100) < shape.percent_covered;
    for (int radius : {0, 1, 2, 5, kInfinitePadding})
      EXPECT_EQ(NearestCoveredPixels(covered, shape.width, shape.height, radius),
                BruteForce(covered, shape.width, shape.height, radius))
          << shape.width << " x " << shape.height << ", radius " << radius;
  }
}

TEST(EdgePadding, IslandsPadTheirOwnGuttersAndATieTakesTheLowerColumn)
{
  // Two islands, red in columns 0-1 and blue in columns 7-8; column 4 lies 3 pixels from both.
  constexpr int kWidth = 9, kHeight = 3;
  const auto paint = [](int radius)
  {
    CRhinoDib image(kWidth, kHeight);
    std::vector<unsigned char> covered(kWidth * kHeight, 0);
    for (int y = 0; y < kHeight; y++)
      for (int x : {0, 1, 7, 8})
      {
        covered[y * kWidth + x] = 1;
        image.SetPixel(x, y, x < 4 ? 1.0f : 0.0f, 0.0f, x < 4 ? 0.0f : 1.0f, 1.0f);
      }
    PadImage(image, covered, radius);
    std::string row;
    for (int x = 0; x < kWidth; x++)
    {
      const unsigned char* p = image.Row(1) + 3 * x;
      row += p[0] ? 'r' : p[2] ? 'b' : '.';
      for (int y = 0; y < kHeight; y++)
        EXPECT_EQ(0, std::memcmp(image.Row(y) + 3 * x, p, 3)) << "every row alike";
    }
    return row;
  };
  EXPECT_EQ(paint(0), "rr.....bb");
  EXPECT_EQ(paint(2), "rrrr.bbbb");
  EXPECT_EQ(paint(3), "rrrrrbbbb");
  EXPECT_EQ(paint(kInfinitePadding), "rrrrrbbbb");
}

TEST(EdgePadding, AnImageWithoutCoveredPixelsIsLeftAlone)
{
  CRhinoDib image(4, 3);
  image.SetPixel(2, 1, 0.5f, 0.5f, 0.5f, 1.0f);
  const std::vector<unsigned char> covered(12, 0);
  EXPECT_EQ(NearestCoveredPixels(covered, 4, 3, kInfinitePadding), std::vector<int>(12, -1));
  PadImage(image, covered, kInfinitePadding);
  EXPECT_EQ(image.Row(1)[6], 128);
  EXPECT_EQ(image.Row(0)[0], 0);
}
} // namespace
