/*
 * Checks the last steps of a bake on tiny images whose right pixels can be worked out by hand. The
 * two drawing tests keep a byte image and a float image of one size and compare both afterwards,
 * since seams and padding must reach the two alike. The last test draws nothing: it asks, from
 * file name and options, whether the float values are kept.
 */
#include "geometry/BakeFinish.h"

#include "host/rhino/CRhinoFloatImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace
{
// White has equal channels, so the order of the three bytes doesn't matter.
bool IsWhite(const CRhinoDib& image, int x, int y)
{
  const unsigned char* p = image.Row(y) + CRhinoUiDib::BytesPerPixel * x;
  return p[0] == 255 && p[1] == 255 && p[2] == 255;
}

bool IsBlack(const CRhinoDib& image, int x, int y)
{
  const unsigned char* p = image.Row(y) + CRhinoUiDib::BytesPerPixel * x;
  return p[0] == 0 && p[1] == 0 && p[2] == 0;
}
} // namespace

TEST(SeamLineTest, SamplesTwicePerPixelLeavesTheEndOutAndMarksTheValuesToo)
{
  // Neither image is cleared here: the check of unlit pixels relies on both starting at zero.
  CRhinoDib image(8, 8);
  CRhinoFloatImage values;
  ASSERT_TRUE(values.Create(8, 8));
  const CSeamLine lines[] = {
      {{0, 0}, {1, 0.5}},
      {{0.51, 0.8}, {0.52, 0.81}}, // within pixel (4, 6)
      {{-3, -3}, {-2, -2}},        // outside: nothing
      {{-1e9, 0.7}, {1e9, 0.7}},   // far too long to walk: its part inside, row 5, still shows
      {{0.5, NAN}, {0.5, 0.5}},    // not finite: nothing
      {{-INFINITY, 0.1}, {0.5, 0.1}},
  };
  for (const CSeamLine& line : lines)
    DrawSeamLine(image, &values, line);
  // The first line moves half a pixel in x and a quarter in y per sample: sample 4 is at (2, 1),
  // sample 14 at (7, 3.5), so in pixel (7, 3).
  std::set<std::pair<int, int>> lit = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2},
                                       {5, 2}, {6, 3}, {7, 3}, {4, 6}};
  for (int x = 0; x < 8; x++)
    lit.insert({x, 5});
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
    {
      const bool bLit = lit.count({x, y}) != 0;
      EXPECT_TRUE(bLit ? IsWhite(image, x, y) : IsBlack(image, x, y)) << x << ", " << y;
      EXPECT_EQ(values.Pixel(x, y)[1], bLit ? 1.0f : 0.0f) << x << ", " << y;
    }
}

// Padding first, then the seams on top (a seam over an uncovered pixel is not padded over),
// then the dither from the padded values.
TEST(BakeFinishTest, PadsThenDrawsSeamsThenDithersFromTheValues)
{
  constexpr int kSide = 4;
  CRhinoDib image(kSide, kSide);
  CRhinoFloatImage values;
  ASSERT_TRUE(values.Create(kSide, kSide));
  std::vector<unsigned char> covered(kSide * kSide, 0);
  covered[0] = 1; // pixel (0, 0), the one covered pixel
  const float grey[3] = {70.4f / 255.0f, 70.4f / 255.0f, 70.4f / 255.0f};
  std::copy_n(grey, 3, values.Pixel(0, 0));
  QuantisePixel(grey, image.Row(0));
  ASSERT_EQ(image.Row(0)[0], 70);

  CRhinoImageOptions options;
  options.m_padding = kInfinitePadding;
  options.m_bDither = true;
  const std::vector<CSeamLine> seams = {{{0.0, 0.8}, {1.0, 0.8}}}; // row 3
  FinishBake(image, &values, &covered, options, &seams);

  int sum = 0;
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++)
    {
      const unsigned char byte = image.Row(y)[CRhinoUiDib::BytesPerPixel * x];
      if (y == 3)
      {
        // 1.0 is exactly 255, so dithering must leave the seam white.
        EXPECT_TRUE(IsWhite(image, x, y)) << x;
        EXPECT_EQ(values.Pixel(x, y)[0], 1.0f) << x;
        continue;
      }
      EXPECT_EQ(values.Pixel(x, y)[0], grey[0]) << x << ", " << y;
      EXPECT_TRUE(byte == 70 || byte == 71) << int(byte);
      // The sum must end between 842 and 847, so two to seven of the twelve are 71; plain rounding
      // would give 840 and fail.
      sum += byte;
    }
  // Twelve dithered pixels of 70.4 keep their mean within a step's quarter.
  EXPECT_NEAR(sum / 12.0, 70.4, 0.25);
}

TEST(BakeFinishTest, KeepsTheValuesForFineOrDitheredFilesAlone)
{
  CRhinoImageOptions options;
  EXPECT_FALSE(FinishKeepsValues("a.png", options));
  EXPECT_TRUE(FinishKeepsValues("a.exr", options));
  options.m_bits = 16;
  EXPECT_TRUE(FinishKeepsValues("a.png", options));
  // Back to the defaults, so that 16 bits can't be what keeps the values below.
  options = {};
  options.m_bDither = true;
  EXPECT_TRUE(FinishKeepsValues("a.png", options));
}
