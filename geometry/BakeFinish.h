#pragma once
// The finish of every bake (the colour bakes, the normal map, each map of the transfer): from
// the per-pixel values the bake's evaluator gave (0..1, a pixel's samples already averaged by
// its row's mean) and the covered flags to the image that is written. Padding first
// (geometry/EdgePadding.h), then the seam lines (colour bakes, when on), then 8 bits per
// channel, rounded to the nearest step or with an ordered dither; a file of more than 8 bits
// (16-bit PNG, EXR) is written from the values themselves. The bakes quantise each pixel as
// they finish it with QuantisePixel, so that a value is rounded here and nowhere else.

#include "geometry/SeamLines.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/RhinoImageOptions.h"

#include <string>
#include <vector>

class CRhinoFloatImage;

// A pixel's three values 0..1 as its 8-bit bytes, each the nearest step (clamped; NaN 0).
inline void QuantisePixel(const float* value, unsigned char* pixel)
{
  for (int c = 0; c < 3; c++)
    pixel[c] = CRhinoUiDib::ToByte(value[c]);
}

// True when a bake written to `path` with `options` must keep its unquantised values beside
// the bytes: an output of more than 8 bits (CRhinoFloatImage::KeepsMoreThan8Bits) or dithered.
bool FinishKeepsValues(const std::string& path, const CRhinoImageOptions& options);

// Finishes a bake in place. `image` holds the quantised pixels, `values` (may be null; the
// same size) the unquantised ones. Pads both by options.m_padding from `covered` (Width() *
// Height() flags, index y * Width() + x; may be null when m_padding is 0), draws `seams` (may
// be null) white into both, then, with options.m_bDither and values given, rounds the values
// into `image` with a fixed 4 x 4 ordered dither: each value offset by its pixel's Bayer
// threshold, between -1/2 and +1/2 of an 8-bit step, so that smooth gradients average to
// their exact value.
void FinishBake(CRhinoDib& image, CRhinoFloatImage* values, const std::vector<unsigned char>* covered,
                const CRhinoImageOptions& options, const std::vector<CSeamLine>* seams = nullptr);
