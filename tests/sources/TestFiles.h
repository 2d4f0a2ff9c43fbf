#pragma once
// Test helpers: small images written as real image files.

#include "host/opennurbs/ON_wString.h"
#include "host/rdk/CRhRdkColor.h"
#include "host/rhino/CRhinoDib.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Writes a width x height image at `path` coloured by `texel(x, y)`; returns the path as
// wide text. A failed write fails the test.
inline ON_wString WriteImage(const std::string& path, int width, int height,
                             const std::function<CRhRdkColor(int x, int y)>& texel)
{
  CRhinoDib dib(width, height);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
    {
      const CRhRdkColor c = texel(x, y);
      dib.SetPixel(x, y, c.FRed(), c.FGreen(), c.FBlue(), 1.0f);
    }
  const ON_wString wide_path(path.c_str());
  EXPECT_NE(dib.WriteToFile(wide_path), 0) << dib.LastError();
  return wide_path;
}
// A 2 x 2 image of one colour.
inline ON_wString WriteSolidImage(const std::string& path, const CRhRdkColor& colour)
{
  return WriteImage(path, 2, 2, [&](int, int) { return colour; });
}

// One 8-bit step, the precision of colours that went through an image file.
constexpr float kByteStep = 1.0f / 255.0f;
