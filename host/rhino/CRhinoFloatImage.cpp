/*
 * Encodes float RGB images as 16-bit PNG or OpenEXR in memory and hands the finished bytes to
 * RhinoWriteFile, so a failed encoding never gets as far as the file. Bit depth and extension
 * together decide whether a bake goes this way or through CRhinoDib. Both encoders turn the rows
 * over, because pixels are stored bottom row first. They treat values differently: PNG clamps and
 * rounds them, while EXR decodes sRGB colours to linear light and passes other data through
 * unclamped.
 */
#include "host/rhino/CRhinoFloatImage.h"

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/RhinoFileWriter.h"

#include <Imath/half.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <filesystem>

namespace
{
// Counts floats, not pixels: 2^30 / 4 = 268435456 values, three to a pixel. 8192 x 8192 needs
// 201326592 and fits; 16384 x 16384 needs 805306368 and does not.
constexpr std::size_t kMaxValues = (std::size_t(1) << 30) / sizeof(float);

// The result keeps its dot and is lower-cased, so "BAKE.EXR" gives ".exr"; a name without an
// extension gives an empty string.
std::string Extension(const std::string& path)
{
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

float Clamped(float c)
{
  // NaN is tested first because std::clamp would hand it back unchanged, and lround has no defined
  // result for it.
  return std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, 1.0f);
}

float SrgbDecoded(float c)
{
  // Clamping first means that a colour above 1 reaches an EXR file as 1. An encoded 0.5 takes the
  // power branch and gives about 0.214.
  c = Clamped(c);
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// An OpenEXR stream into memory.
class CMemoryStream : public Imf::OStream
{
public:
  CMemoryStream() : Imf::OStream("memory") {}
  void write(const char c[], int n) override
  {
    // Grows only when the write passes the end: after a seekp back, bytes are overwritten in place
    // and those behind them kept.
    if (m_at + n > m_bytes.size()) m_bytes.resize(m_at + n);
    std::copy(c, c + n, m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at));
    m_at += static_cast<std::size_t>(n);
  }
  uint64_t tellp() override { return m_at; }
  void seekp(uint64_t pos) override { m_at = static_cast<std::size_t>(pos); }

  std::vector<char> m_bytes;

private:
  std::size_t m_at = 0;
};

// The EXR channels of `image`, top row first, as `T` (half or float).
template <typename T> std::vector<T> ExrValues(const CRhinoFloatImage& image)
{
  const int w = image.Width(), h = image.Height();
  std::vector<T> values(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
    {
      const float* p = image.Pixel(x, h - 1 - y);
      for (int c = 0; c < 3; c++)
        values[(static_cast<std::size_t>(y) * w + x) * 3 + c] = T(image.m_bSrgb ? SrgbDecoded(p[c]) : p[c]);
    }
  return values;
}

bool EncodeExr(const CRhinoFloatImage& image, std::vector<char>& bytes, std::string& reason)
{
  const int w = image.Width(), h = image.Height();
  std::vector<Imath::half> halves;
  std::vector<float> floats;
  if (image.m_bFullFloats)
    floats = ExrValues<float>(image);
  else
    halves = ExrValues<Imath::half>(image);
  char* base =
      image.m_bFullFloats ? reinterpret_cast<char*>(floats.data()) : reinterpret_cast<char*>(halves.data());
  const Imf::PixelType type = image.m_bFullFloats ? Imf::FLOAT : Imf::HALF;
  const std::size_t size = image.m_bFullFloats ? sizeof(float) : sizeof(Imath::half);
  try
  {
    Imf::Header header(w, h);
    const char* names[] = {"R", "G", "B"};
    Imf::FrameBuffer frame;
    for (int c = 0; c < 3; c++)
    {
      header.channels().insert(names[c], Imf::Channel(type));
      // The channels are interleaved in one buffer. With half floats and w = 4, G starts at byte
      // 2, its next pixel is 6 bytes on and its next row 24.
      frame.insert(names[c], Imf::Slice(type, base + c * size, 3 * size, 3 * size * w));
    }
    CMemoryStream stream;
    {
      // The inner block ends the file before the bytes are taken: its destructor still goes back
      // to write the line offsets into the stream.
      Imf::OutputFile file(stream, header);
      file.setFrameBuffer(frame);
      file.writePixels(h);
    }
    bytes = std::move(stream.m_bytes);
    return true;
  }
  catch (const std::exception& e)
  {
    reason = e.what();
    return false;
  }
}

bool EncodePng16(const CRhinoFloatImage& image, std::vector<char>& bytes, std::string& reason)
{
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info)
  {
    png_destroy_write_struct(&png, nullptr);
    reason = "out of memory";
    return false;
  }
  const int w = image.Width(), h = image.Height();
  // Made before setjmp, so that the jump back from a libpng error skips no destructor; keep
  // objects that need one out of the code after it.
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 6);
  if (setjmp(png_jmpbuf(png)))
  {
    png_destroy_write_struct(&png, &info);
    reason = "the PNG encoder failed";
    return false;
  }
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, png_size_t size)
      {
        auto* out = static_cast<std::vector<char>*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + size);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 16, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = h - 1; y >= 0; y--)
  {
    for (int x = 0; x < w; x++)
      for (int c = 0; c < 3; c++)
      {
        // 0.5 becomes 32767.5, rounds to 32768 (0x8000) and is stored as the bytes 0x80, 0x00.
        const auto v = static_cast<unsigned>(std::lround(Clamped(image.Pixel(x, y)[c]) * 65535.0f));
        row[(static_cast<std::size_t>(x) * 3 + c) * 2] = static_cast<unsigned char>(v >> 8); // big-endian
        row[(static_cast<std::size_t>(x) * 3 + c) * 2 + 1] = static_cast<unsigned char>(v & 0xFF);
      }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
} // namespace

bool CRhinoFloatImage::Create(int width, int height)
{
  if (width < 1 || height < 1 || width > CRhinoUiDib::MaxSide || height > CRhinoUiDib::MaxSide ||
      static_cast<std::size_t>(width) * height * 3 > kMaxValues)
    return false;
  m_values.assign(static_cast<std::size_t>(width) * height * 3, 0.0f);
  m_width = width;
  m_height = height;
  return true;
}

bool CRhinoFloatImage::CheckOutputFormat(const std::string& path, int bits, std::string& error)
{
  // With 8 bits, anything but .exr is left to CRhinoDib to judge; "a.exr" with 8 bits goes on
  // below and is accepted.
  if (!KeepsMoreThan8Bits(path, bits)) return CRhinoDib::CheckOutputFormat(path, error);
  const std::string ext = Extension(path);
  if (ext == ".png" || ext == ".exr") return true;
  error = "cannot write " + path + ": 16-bit output is written as .png or .exr";
  return false;
}

bool CRhinoFloatImage::KeepsMoreThan8Bits(const std::string& path, int bits)
{
  return bits > 8 || Extension(path) == ".exr";
}

bool CRhinoFloatImage::WriteToFile(const std::string& path, std::string& error) const
{
  if (!CheckOutputFormat(path, 16, error)) return false;
  // Stands as the reason when IsEmpty stops the && before an encoder runs; an encoder that fails
  // replaces it.
  std::string reason = "the image is empty";
  std::vector<char> bytes;
  const bool bEncoded = !IsEmpty() && (Extension(path) == ".exr" ? EncodeExr(*this, bytes, reason)
                                                                 : EncodePng16(*this, bytes, reason));
  if (!bEncoded)
  {
    error = "cannot write " + path + ": " + reason;
    return false;
  }
  return RhinoWriteFile(path, bytes.data(), bytes.size(), error);
}

bool CRhinoFloatImage::WriteBake(const std::string& path, int bits, const CRhinoDib& image,
                                 const CRhinoFloatImage* values, std::string& error)
{
  static const CRhinoFloatImage kNone;
  // A null pointer becomes an empty image, so both cases meet the same refusal in WriteToFile.
  if (!values) values = &kNone;
  if (KeepsMoreThan8Bits(path, bits)) return values->WriteToFile(path, error);
  if (image.WriteToFile(ON_wString(path.c_str())) != 0) return true;
  error = image.LastError();
  return false;
}
