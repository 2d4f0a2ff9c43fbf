#include "host/rhino/RhinoSrgb.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// The table gives the very floats the curve gives: for every byte's fraction, and for values
// that are not one (computed, out of range, a byte's fraction one step off, NaN).
TEST(Srgb, TheByteTableGivesTheCurvesOwnFloats)
{
  const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  for (int b = 0; b < 256; b++)
  {
    const float c = static_cast<float>(b) / 255.0f;
    EXPECT_EQ(bits(SrgbToLinearFast(c)), bits(SrgbToLinear(c))) << b;
    for (float off : {std::nextafter(c, 0.0f), std::nextafter(c, 1.0f)})
      EXPECT_EQ(bits(SrgbToLinearFast(off)), bits(SrgbToLinear(off))) << b;
  }
  for (float c : {-0.0f, -0.25f, 1.5f, 0.3f, std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN()})
    EXPECT_EQ(bits(SrgbToLinearFast(c)), bits(SrgbToLinear(c))) << c;
}
