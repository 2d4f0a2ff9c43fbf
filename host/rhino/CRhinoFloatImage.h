#pragma once
// An RGB image of unquantised channel values, beside CRhinoDib for outputs finer than 8
// bits: 16-bit PNG and half-float OpenEXR. Pixel (x, y) has y = 0 at the bottom row, as in
// CRhinoDib; files store the top row first. Values are what an 8-bit image would round:
// colours as the bake gives them (sRGB-encoded fractions) or encoded normals.

#include <string>
#include <vector>

class CRhinoDib;

class CRhinoFloatImage
{
public:
  // A black width x height image; false (image left empty) for a side below 1 or above
  // CRhinoUiDib::MaxSide (65536), or more than 1 GiB of values.
  bool Create(int width, int height);
  bool IsEmpty() const { return m_values.empty(); }
  int Width() const { return m_width; }
  int Height() const { return m_height; }

  // Pixel (x, y)'s red, green and blue; (x, y) must lie in the image.
  float* Pixel(int x, int y) { return m_values.data() + 3 * (static_cast<std::size_t>(y) * m_width + x); }
  const float* Pixel(int x, int y) const
  {
    return m_values.data() + 3 * (static_cast<std::size_t>(y) * m_width + x);
  }

  // True when the values are sRGB-encoded colours: EXR files, which hold linear light,
  // get them decoded. False for data such as normals, written as they are.
  bool m_bSrgb = true;
  // True: an EXR file holds 32-bit floats (data that half floats would round, such as
  // heights); false: half floats.
  bool m_bFullFloats = false;

  // Writes `path` by its extension: ".png" 16 bits per channel (values clamped to 0..1 and
  // rounded to the nearest of 65535 steps), ".exr" half floats, or floats with m_bFullFloats (RGB, linear),
  // through RhinoWriteFile. False with "cannot write PATH: REASON" in `error`; another extension is refused
  // as CheckOutputFormat says.
  bool WriteToFile(const std::string& path, std::string& error) const;
  // True when an image of `bits` per channel can be written at `path`: CRhinoDib's formats
  // for 8 bits and another extension than .exr, else .png or .exr (any case); false with
  // the reason in `error` ("cannot write PATH: 16-bit output is written as .png or .exr").
  static bool CheckOutputFormat(const std::string& path, int bits, std::string& error);

  // The one way a finished bake (geometry/BakeFinish.h) reaches its file at `path`: with more
  // than 8 bits kept (KeepsMoreThan8Bits) `values` are written (null or empty: refused, as an
  // empty image), else `image`. False with the reason in `error`, as the writes say.
  static bool WriteBake(const std::string& path, int bits, const CRhinoDib& image,
                        const CRhinoFloatImage* values, std::string& error);

  // True when a file at `path` written with `bits` per channel keeps more than 8 bits:
  // 16 bits, or an OpenEXR file (".exr", any case).
  static bool KeepsMoreThan8Bits(const std::string& path, int bits);

private:
  int m_width = 0;
  int m_height = 0;
  std::vector<float> m_values; // 3 per pixel, row 0 (the bottom) first
};
