#pragma once
// What a written normal map shows, shared by the tests of the generator, its command and
// its verb: the 8-bit colours of a few normals, a texel read back, and the whole map of the
// tile-and-wall scene (tests/app/data/tile.velmora): a flat tile facing +z over the left
// half of texture space, a wall facing -x over the upper right quarter, the lower right
// quarter uncovered.

#include "host/rhino/CRhinoDib.h"

#include <gtest/gtest.h>

#include <array>

using CRgb = std::array<int, 3>;

inline constexpr CRgb kNoNormal = {128, 128, 128}; // uncovered texels and degenerate normals
inline constexpr CRgb kNormalUp = {128, 128, 255}; // +z
inline constexpr CRgb kNormalLeft = {0, 128, 128}; // -x
inline constexpr CRgb kNormalDown = {128, 128, 0}; // -z

// The texel (x, y) of an 8-bit RGB map, row 0 first as the image stores it.
inline CRgb NormalMapTexel(const CRhinoDib& image, int x, int y)
{
  const unsigned char* p = image.Row(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

// Expects `image` to be the 8 x 8 map of the tile-and-wall scene: the tile takes u <= 0.5
// (column 4 samples its edge), the wall the upper right quarter; the rest is uncovered.
inline void ExpectTileAndWallMap(const CRhinoDib& image)
{
  ASSERT_EQ(image.Width(), 8);
  ASSERT_EQ(image.Height(), 8);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
    {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      const CRgb expected = x <= 4 ? kNormalUp : (y >= 4 ? kNormalLeft : kNoNormal);
      EXPECT_EQ(NormalMapTexel(image, x, y), expected);
    }
}
