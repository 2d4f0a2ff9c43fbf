#pragma once
// Shared fixtures of the rendering-kit tests: a small picture written as a real image
// file, and colour comparison.

#include "host/rdk/CRhRdkColor.h"
#include "host/rhino/CRhinoDib.h"

#include <gtest/gtest.h>

#include <string>

// The 2 x 2 picture the tests sample: red bottom-left, green bottom-right, blue top-left,
// white top-right (y = 0 is the bottom row).
inline const CRhRdkColor kRed(1, 0, 0), kGreen(0, 1, 0), kBlue(0, 0, 1), kWhite(1, 1, 1);

inline std::string WriteQuadImage(const std::string& path)
{
  CRhinoDib dib(2, 2);
  dib.SetPixel(0, 0, 1, 0, 0, 1);
  dib.SetPixel(1, 0, 0, 1, 0, 1);
  dib.SetPixel(0, 1, 0, 0, 1, 1);
  dib.SetPixel(1, 1, 1, 1, 1, 1);
  EXPECT_NE(dib.WriteToFile(ON_wString(path.c_str())), 0) << dib.LastError();
  return path;
}

inline void ExpectColour(const CRhRdkColor& expected, const CRhRdkColor& actual, float tolerance = 1e-6f)
{
  EXPECT_NEAR(expected.FRed(), actual.FRed(), tolerance);
  EXPECT_NEAR(expected.FGreen(), actual.FGreen(), tolerance);
  EXPECT_NEAR(expected.FBlue(), actual.FBlue(), tolerance);
  EXPECT_NEAR(expected.FAlpha(), actual.FAlpha(), tolerance);
}
