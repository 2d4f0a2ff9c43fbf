#pragma once
// Edge padding: uncovered pixels of a bake take the colour of the nearest covered pixel,
// so that filtering and mipmaps of the image do not bleed the uncovered colour into the
// islands' edges. Distances are Euclidean, in pixels, measured between pixel positions
// (the sample points, whatever the sampling rule). Among covered pixels at the same
// distance the one in the lowest column wins, then the one in the lowest row, so a result
// never depends on anything but the image. Linear in the pixel count: one exact distance
// transform, columns then rows.

#include "host/rhino/RhinoImageOptions.h"

#include <vector>

class CRhinoFloatImage;
class CRhinoUiDib;

// For every pixel of a width x height image (index y * width + x, y = 0 the bottom row),
// the index of the covered pixel it takes its colour from: itself when covered, the nearest
// covered pixel when that lies within `radius` pixels (any distance for
// kInfinitePadding), else -1. `covered` holds width * height flags, non-zero = covered. An
// image without covered pixels gives -1 everywhere.
std::vector<int> NearestCoveredPixels(const std::vector<unsigned char>& covered, int width, int height,
                                      int radius);

// Pads `image` in place: each uncovered pixel within `radius` of a covered one (see above)
// takes that pixel's colour; the others are left as they are. A radius of 0 changes
// nothing. `covered` must hold Width() * Height() flags. `unquantised`, when not null, is
// an image of the same size with the bake's unquantised values, padded alike from the one
// distance transform.
void PadImage(CRhinoUiDib& image, const std::vector<unsigned char>& covered, int radius,
              CRhinoFloatImage* unquantised = nullptr);
