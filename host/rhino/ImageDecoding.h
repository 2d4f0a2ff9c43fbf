#pragma once
// Decoding image files from their bytes. The format is taken from the first bytes, never
// from the name: PNG (libspng), JPEG (libjpeg-turbo), BMP and TGA (readers of our own),
// OpenEXR (OpenEXR's library); anything else is refused. The header's size is checked before
// any pixel is decoded (RhinoLimits: sides 1..16384, at most 64 Mpx); a truncated or damaged
// image is an error, never filled up with zeros. Alpha is dropped; grey and palette images
// become RGB. OpenEXR holds linear light: each value is clamped to 0..1, sRGB-encoded and
// rounded, as an 8-bit image holds the same colour (a file of data such as normals is
// encoded too); only single-part, flat files with R, G, B or Y channels are read.

#include <cstddef>
#include <string>
#include <vector>

// Pixels of a decoded image: m_width * m_height * 3 bytes R, G, B, top row first.
struct CRhinoDecodedImage
{
  int m_width = 0;
  int m_height = 0;
  std::vector<unsigned char> m_rgb;
};

// Decodes `size` bytes at `data`. False with a one-line reason that callers can show ("not
// a PNG, JPEG, BMP or TGA image", "truncated TGA image", "image of 20000x20000 pixels is
// too large (at most 16384 per side and 67108864 pixels)"); `out` is then unchanged.
bool RhinoDecodeImage(const unsigned char* data, std::size_t size, CRhinoDecodedImage& out,
                      std::string& reason);
