/*
 * Checks how uncovered pixels are filled from their nearest covered ones. NearestCoveredPixels is
 * first compared with an exhaustive search over many masks and radii; a later test then uses its
 * answer to predict what PadImage writes, so a failure in the first can bring down the other.
 * Small images with results that can be read off cover ties, radii and the empty mask. Masks hold
 * one byte per pixel, row by row, and a nearest pixel is given as y * width + x, or -1 when none
 * is in reach.
 */
#include "geometry/EdgePadding.h"

#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoFloatImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <utility>

namespace
{
// The rule written out: the covered pixel with the least (distance^2, column, row), over a
// list of the covered pixels so that tall masks with few of them stay quick.
std::vector<int> BruteForce(const std::vector<unsigned char>& covered, int width, int height, int radius)
{
  std::vector<std::pair<int, int>> sites;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      if (covered[std::size_t(y) * width + x]) sites.emplace_back(x, y);
  std::vector<int> nearest(covered.size(), -1);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
    {
      // A distance of -1 marks that no site has been seen; real squared distances start at 0.
      std::tuple<long, int, int> best{-1, 0, 0};
      for (const auto& [sx, sy] : sites)
      {
        // Tuples compare from left to right, so equal distances fall to the lower column and then
        // the lower row. In the mask of four pixels around a centre, (4, 4) is at squared distance
        // 8 from all four and takes (2, 2), index 20. Widening to long comes before the
        // multiplication because 65535 squared is 4294836225, too much for a 32-bit int.
        const std::tuple<long, int, int> key{long(sx - x) * (sx - x) + long(sy - y) * (sy - y), sx, sy};
        if (std::get<0>(best) < 0 || key < best) best = key;
      }
      const long d2 = std::get<0>(best);
      // Testing the winner alone is enough: if the nearest site is out of reach, so are the
      // others. The limit is inclusive and a negative radius means none. With radius 5 a site 3
      // across and 4 down counts (25), one 4 across and 4 down does not (32).
      if (d2 >= 0 && (radius < 0 || d2 <= long(radius) * radius))
        nearest[std::size_t(y) * width + x] = std::get<2>(best) * width + std::get<1>(best);
    }
  return nearest;
}

// One named coverage pattern; the name appears in the failure message.
struct Mask
{
  const char* name;
  int width, height;
  // Whether pixel (x, y) is covered; `random` draws the random masks.
  std::function<bool(int x, int y, std::mt19937& random)> covers;
};

// Masks whose nearest pixels tie often (stripes, checkers, pixels placed symmetrically),
// islands cut by the borders, rows and columns without any covered pixel, and random ones.
const Mask kMasks[] = {
    {"empty", 13, 7, [](int, int, std::mt19937&) { return false; }},
    {"full", 9, 6, [](int, int, std::mt19937&) { return true; }},
    {"one pixel inside", 11, 9, [](int x, int y, std::mt19937&) { return x == 4 && y == 6; }},
    {"one pixel in a corner", 7, 10, [](int x, int y, std::mt19937&) { return x == 6 && y == 0; }},
    {"four pixels around a centre", 9, 9,
     [](int x, int y, std::mt19937&) { return (x == 2 || x == 6) && (y == 2 || y == 6); }},
    {"horizontal stripes", 10, 15, [](int, int y, std::mt19937&) { return y % 4 == 1; }},
    {"vertical stripes", 17, 6, [](int x, int, std::mt19937&) { return x % 5 == 0; }},
    {"diagonal stripes", 14, 14, [](int x, int y, std::mt19937&) { return (x + y) % 6 == 0; }},
    {"checker", 8, 9, [](int x, int y, std::mt19937&) { return (x + y) % 2 == 0; }},
    {"sparse checker", 15, 12, [](int x, int y, std::mt19937&) { return x % 3 == 0 && y % 3 == 0; }},
    {"islands on the borders", 20, 16,
     [](int x, int y, std::mt19937&)
     {
       // Centres on the border leave only part of each disc inside the image, so those islands are
       // cut off.
       const auto in_disc = [&](int cx, int cy, int r)
       { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
       return in_disc(0, 0, 4) || in_disc(19, 8, 3) || in_disc(9, 15, 3) || (x >= 8 && x <= 11 && y <= 1);
     }},
    {"ring", 13, 13,
     [](int x, int y, std::mt19937&)
     {
       // Squared distances 16 to 25 make a band between radius 4 and 5 with a hollow middle. The
       // centre (6, 6) has four pixels at distance 4 and must take (2, 6), the lowest column.
       const int d2 = (x - 6) * (x - 6) + (y - 6) * (y - 6);
       return d2 >= 16 && d2 <= 25;
     }},
    {"one column", 1, 12, [](int, int, std::mt19937& random) { return random() % 100 < 10; }},
    {"one row", 12, 1, [](int, int, std::mt19937& random) { return random() % 100 < 10; }},
    {"random, 5 percent", 23, 17, [](int, int, std::mt19937& random) { return random() % 100 < 5; }},
    {"random, 40 percent", 31, 9, [](int, int, std::mt19937& random) { return random() % 100 < 40; }},
    {"random, 1 percent", 16, 16, [](int, int, std::mt19937& random) { return random() % 100 < 1; }},
    {"random, 95 percent", 8, 8, [](int, int, std::mt19937& random) { return random() % 100 < 95; }},
    // The tallest and widest images, with a few covered pixels far apart (a row index
    // 0..65535 and squared distances beyond 2^31).
    {"tall", 3, 65535,
     [](int x, int y, std::mt19937&) { return (x == 1 && y == 0) || (x == 2 && y == 65533); }},
    {"tallest", 3, 65536,
     [](int x, int y, std::mt19937&) {
       // Row 65534 of column 2 lies one pixel from both 65533 and 65535, so the tie is settled by
       // the row alone, at the far end of the index range.
       return (x == 1 && y == 0) || (x == 0 && y == 40000) || (x == 2 && y == 65535) ||
              (x == 2 && y == 65533);
     }},
    {"widest", 65536, 2,
     [](int x, int y, std::mt19937&) { return (x == 0 && y == 1) || (x == 65535 && y == 0) || x == 30000; }},
};

TEST(EdgePadding, NearestCoveredPixelFollowsTheRule)
{
  // The fixed seed gives the same masks on each run. The generator is shared in table order, so a
  // random mask added in the middle changes those after it.
  std::mt19937 random(11);
  for (const Mask& mask : kMasks)
  {
    // Drawn once per mask, before the radii, so that both functions and all radii see the same
    // pixels.
    std::vector<unsigned char> covered(std::size_t(mask.width) * mask.height);
    for (int y = 0; y < mask.height; y++)
      for (int x = 0; x < mask.width; x++)
        covered[std::size_t(y) * mask.width + x] = mask.covers(x, y, random);
    for (int radius : {0, 1, 2, 5, kInfinitePadding})
      EXPECT_EQ(NearestCoveredPixels(covered, mask.width, mask.height, radius),
                BruteForce(covered, mask.width, mask.height, radius))
          << mask.name << " (" << mask.width << " x " << mask.height << "), radius " << radius;
  }
}

TEST(EdgePadding, IslandsPadTheirOwnGuttersAndATieTakesTheLowerColumn)
{
  // Two islands, red in columns 0-1 and blue in columns 7-8; column 4 lies 3 pixels from both.
  constexpr int kWidth = 9, kHeight = 3;
  // Paints the islands, pads them and returns the middle row as letters, a dot standing for a
  // pixel still black.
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
  // Column 1 reaches column 3 and column 7 reaches column 5, while column 4 is one pixel too far.
  // At radius 3 both reach it and the lower column, red, wins.
  EXPECT_EQ(paint(2), "rrrr.bbbb");
  EXPECT_EQ(paint(3), "rrrrrbbbb");
  EXPECT_EQ(paint(kInfinitePadding), "rrrrrbbbb");
}

TEST(EdgePadding, EachPaddedPixelTakesItsNearestCoveredPixelsValues)
{
  // Every pixel its own colour, so a pixel written from the wrong source or spilled into
  // by a neighbour's write shows; the unquantised image alike.
  constexpr int kWidth = 37, kHeight = 23;
  std::mt19937 random(5);
  std::vector<unsigned char> covered(kWidth * kHeight);
  for (unsigned char& c : covered)
    c = random() % 100 < 30;
  CRhinoDib original(kWidth, kHeight);
  CRhinoFloatImage original_values;
  ASSERT_TRUE(original_values.Create(kWidth, kHeight));
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++)
    {
      // Dividing by 255 makes the stored red and green bytes equal x and y, so each colour tells
      // which pixel it came from.
      original.SetPixel(x, y, x / 255.0f, y / 255.0f, (x * 7 + y) % 256 / 255.0f, 1.0f);
      float* value = original_values.Pixel(x, y);
      value[0] = float(x);
      value[1] = float(y);
      value[2] = -1.0f;
    }
  for (int radius : {2, kInfinitePadding})
  {
    // PadImage writes in place, so each radius starts from fresh copies.
    CRhinoDib image = original;
    CRhinoFloatImage values = original_values;
    PadImage(image, covered, radius, &values);
    const std::vector<int> nearest = NearestCoveredPixels(covered, kWidth, kHeight, radius);
    for (int y = 0; y < kHeight; y++)
      for (int x = 0; x < kWidth; x++)
      {
        // A pixel with nothing in reach must keep its own value, so it is compared with itself.
        // Covered pixels are their own nearest at distance 0 and must stay unchanged as well.
        const int from = nearest[y * kWidth + x] < 0 ? y * kWidth + x : nearest[y * kWidth + x];
        // Undoes y * width + x: index 100 at width 37 is column 26 of row 2.
        const int from_x = from % kWidth, from_y = from / kWidth;
        EXPECT_EQ(0, std::memcmp(image.Row(y) + 3 * x, original.Row(from_y) + 3 * from_x, 3))
            << "pixel " << x << ", " << y << ", radius " << radius;
        EXPECT_EQ(0,
                  std::memcmp(values.Pixel(x, y), original_values.Pixel(from_x, from_y), 3 * sizeof(float)))
            << "value " << x << ", " << y << ", radius " << radius;
      }
  }
}

TEST(EdgePadding, AnImageWithoutCoveredPixelsIsLeftAlone)
{
  CRhinoDib image(4, 3);
  image.SetPixel(2, 1, 0.5f, 0.5f, 0.5f, 1.0f);
  const std::vector<unsigned char> covered(12, 0);
  EXPECT_EQ(NearestCoveredPixels(covered, 4, 3, kInfinitePadding), std::vector<int>(12, -1));
  PadImage(image, covered, kInfinitePadding);
  // Byte 6 is the first of pixel 2, at three bytes a pixel; 0.5 of 255 is 127.5, stored as 128.
  EXPECT_EQ(image.Row(1)[6], 128);
  EXPECT_EQ(image.Row(0)[0], 0);
}
} // namespace
