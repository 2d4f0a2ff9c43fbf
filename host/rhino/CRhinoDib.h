#pragma once
// Device-independent bitmaps of 24 bits per pixel (R, G, B bytes). Pixel (x, y) has y = 0
// at the bottom row of the picture as seen; image files store the top row first, and
// reading and writing keep the picture upright. Channel values are floats 0..1, clamped
// and rounded to the nearest 8-bit value on set.

#include <cassert>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct CRhinoDecodedImage;

class CRhinoUiDib
{
public:
  // The largest image: per side, and pixels (RhinoLimits::MaxOutputPixels, 256 Mpx).
  static constexpr int MaxSide = 65536;
  static constexpr std::size_t MaxPixels = std::size_t(256) << 20;
  static constexpr int BytesPerPixel = 3; // R, G, B

  CRhinoUiDib() = default;
  // CreateDib(width, height, bits); empty when that fails.
  CRhinoUiDib(int width, int height, int bits = 24);
  CRhinoUiDib(const CRhinoUiDib& src);
  CRhinoUiDib& operator=(const CRhinoUiDib& src);
  CRhinoUiDib(CRhinoUiDib&& src) noexcept;
  CRhinoUiDib& operator=(CRhinoUiDib&& src) noexcept;
  virtual ~CRhinoUiDib();

  // A black image of width x height. False, with the image unchanged and a reason in
  // LastError(), for a side below 1 or above MaxSide, more than MaxPixels pixels, other
  // bits than 24, a palette, or memory that cannot be had.
  bool CreateDib(int width, int height, int bits = 24, bool bPalette = false);
  void Destroy();
  bool IsEmpty() const { return !m_pixels; }

  int Width() const { return m_width; }   // 0 when empty
  int Height() const { return m_height; } // 0 when empty
  int BitsPerPixel() const { return m_pixels ? 24 : 0; }

  // Channels 0..1; alpha is always 1. False (outputs unchanged) outside the image.
  // Inline: the bakers call the pixel operations once per pixel.
  bool GetPixel(int x, int y, float& red, float& green, float& blue, float& alpha) const
  {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
    const unsigned char* p = Row(y) + x * BytesPerPixel;
    red = p[0] / 255.0f;
    green = p[1] / 255.0f;
    blue = p[2] / 255.0f;
    alpha = 1.0f;
    return true;
  }
  // Clamps each channel to 0..1 and rounds to the nearest 8-bit value; alpha is ignored.
  // False outside the image.
  bool SetPixel(int x, int y, float red, float green, float blue, float)
  {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
    unsigned char* p = Row(y) + x * BytesPerPixel;
    p[0] = ToByte(red);
    p[1] = ToByte(green);
    p[2] = ToByte(blue);
    return true;
  }
  // A channel value as the nearest 8-bit value, 0..1 clamped (NaN gives 0).
  static unsigned char ToByte(float value)
  {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return static_cast<unsigned char>(value * 255.0f + 0.5f);
  }

  // Row y (0 = bottom): Width() pixels of 3 bytes R, G, B. y must lie in 0..Height()-1.
  // The writable row of an image that shares its pixels first makes them its own.
  unsigned char* Row(int y)
  {
    if (m_shared) Unshare();
    return const_cast<unsigned char*>(std::as_const(*this).Row(y));
  }
  const unsigned char* Row(int y) const
  {
    assert(m_pixels && y >= 0 && y < m_height);
    return m_pixels +
           static_cast<std::size_t>(m_height - 1 - y) * static_cast<std::size_t>(m_width) * BytesPerPixel;
  }

  // Why the last failing operation failed, as one line ("cannot write out/a.png:
  // Permission denied"); empty before any failure.
  const std::string& LastError() const { return m_error; }

protected:
  void SetError(std::string error) const { m_error = std::move(error); }
  // The pixel bytes top row first, as image files hold them.
  unsigned char* TopDownBits()
  {
    if (m_shared) Unshare();
    return m_bits.get();
  }
  const unsigned char* TopDownBits() const { return m_pixels; }
  // Takes `bits` (width * height * 3 bytes, top row first) as the image.
  void Adopt(std::unique_ptr<unsigned char[]> bits, int width, int height);
  // Shows the decoded image's pixels, shared read-only with whoever else holds them.
  void Share(std::shared_ptr<const CRhinoDecodedImage> image);

private:
  // Copies shared pixels into a block of this image's own (out of memory: the image becomes empty).
  void Unshare();

  std::unique_ptr<unsigned char[]> m_bits;            // pixels of this image's own, or null
  std::shared_ptr<const CRhinoDecodedImage> m_shared; // pixels shared read-only, or null
  const unsigned char* m_pixels = nullptr;            // whichever of the two holds the pixels
  int m_width = 0;
  int m_height = 0;
  mutable std::string m_error;
};

class CRhinoDib : public CRhinoUiDib
{
public:
  using CRhinoUiDib::CRhinoUiDib;

  // Reads a PNG, JPEG, BMP, TGA or OpenEXR file (any channel count, made RGB; see ImageDecoding.h),
  // decoded once per run and shared read-only by every image that reads the same file
  // (CRhinoImageFileCache). 1 on success; 0 on failure with the image unchanged and the
  // reason in LastError() ("cannot read a.png: truncated PNG image").
  int ReadFromFile(const wchar_t* path);
  // Writes the image in the format of the file's extension (one of CheckOutputFormat's)
  // through RhinoWriteFile: a regular file is replaced through a temporary file, so a
  // failed write leaves an earlier file as it was. Non-zero on success; 0 with the reason
  // in LastError() on failure (also for an empty image or another extension).
  int WriteToFile(const wchar_t* path) const;
  // The image encoded as a file named `path` would hold it (the format from its
  // extension), into `bytes`. False with the reason in LastError().
  bool Encode(const std::string& path, std::vector<unsigned char>& bytes) const;
  // True when `path`'s extension names a format the host writes (.png, .jpg, .jpeg, .bmp,
  // .tga, in any case), or when it has none and is a device or FIFO (written as PNG, as
  // /dev/stdout); else false with "cannot write PATH: not a supported image format
  // (.png, ...)" in `error`.
  static bool CheckOutputFormat(const std::string& path, std::string& error);
  // True when WriteToFile(path) writes a PNG file (as CheckOutputFormat decides the format).
  static bool IsPngOutput(const std::string& path);
};
