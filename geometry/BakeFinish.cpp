/*
 * Pads, draws seams and dithers in place, keeping bytes and optional floats in step until
 * dithering rebuilds the bytes from the floats.
 */
#include "geometry/BakeFinish.h"

#include "geometry/EdgePadding.h"
#include "host/rhino/CRhinoFloatImage.h"

#include <cassert>

namespace
{
void Dither(const CRhinoFloatImage& values, CRhinoUiDib& image)
{
  constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  for (int y = 0; y < image.Height(); y++)
  {
    unsigned char* pixel = image.Row(y);
    for (int x = 0; x < image.Width(); x++, pixel += CRhinoUiDib::BytesPerPixel)
    {
      // Offsets run from -0.46875 to +0.46875 of a step. A value of 100.25 steps reaches 101 only
      // for entries 12 to 15, so 4 pixels in 16 round up and the tile averages 100.25.
      const float offset = ((static_cast<float>(kBayer[y & 3][x & 3]) + 0.5f) / 16.0f - 0.5f) / 255.0f;
      const float* value = values.Pixel(x, y);
      const float shifted[3] = {value[0] + offset, value[1] + offset, value[2] + offset};
      QuantisePixel(shifted, pixel);
    }
  }
}
} // namespace

bool FinishKeepsValues(const std::string& path, const CRhinoImageOptions& options)
{
  return CRhinoFloatImage::KeepsMoreThan8Bits(path, options.m_bits) || options.m_bDither;
}

void FinishBake(CRhinoDib& image, CRhinoFloatImage* values, const std::vector<unsigned char>* covered,
                const CRhinoImageOptions& options, const std::vector<CSeamLine>* seams)
{
  assert(!values || (values->Width() == image.Width() && values->Height() == image.Height()));
  assert(options.m_padding == 0 || covered);
  // Padding copies covered pixels outwards, so seam lines drawn before it would be smeared into
  // the padding.
  if (options.m_padding != 0 && covered) PadImage(image, *covered, options.m_padding, values);
  if (seams)
    for (const CSeamLine& line : *seams)
      DrawSeamLine(image, values, line);
  // Overwrites every pixel's colour bytes, so the values must already hold padding and seams.
  if (options.m_bDither && values && !values->IsEmpty()) Dither(*values, image);
}
