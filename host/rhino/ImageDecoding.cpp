#include "host/rhino/ImageDecoding.h"

#include "host/rhino/CRhinoDib.h"
#include "host/rhino/RhinoLimits.h"
#include "host/rhino/RhinoPrintableBytes.h"
#include "host/rhino/RhinoSrgb.h"

#include <Imath/half.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>
#include <spng.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>

// libjpeg's header needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace
{
constexpr const char* kNotAnImage = "not a PNG, JPEG, BMP, TGA or OpenEXR image";

// The size check every format makes before it decodes a pixel.
bool SizeAllowed(std::int64_t width, std::int64_t height, std::string& reason)
{
  if (width >= 1 && height >= 1 && width <= RhinoLimits::MaxImageSide &&
      height <= RhinoLimits::MaxImageSide && width * height <= RhinoLimits::MaxImagePixels)
    return true;
  reason = "image of " + std::to_string(width) + "x" + std::to_string(height) + " pixels ";
  reason += width < 1 || height < 1
                ? "has an empty side"
                : "is too large (at most " + std::to_string(RhinoLimits::MaxImageSide) + " per side and " +
                      std::to_string(RhinoLimits::MaxImagePixels) + " pixels)";
  return false;
}

unsigned Le16(const unsigned char* p)
{
  return unsigned(p[0]) | unsigned(p[1]) << 8;
}
std::uint32_t Le32(const unsigned char* p)
{
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

std::uint32_t Be32(const unsigned char* p)
{
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
         std::uint32_t(p[3]);
}

// PNG ----------------------------------------------------------------------------------

bool DecodePng(const unsigned char* data, std::size_t size, CRhinoDecodedImage& out, std::string& reason)
{
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
  auto fail = [&](int code)
  {
    reason = std::string("damaged PNG image (") + spng_strerror(code) + ")";
    return false;
  };
  if (!ctx) return fail(SPNG_EMEM);
  spng_set_image_limits(ctx.get(), RhinoLimits::MaxImageSide, RhinoLimits::MaxImageSide);
  // Text and other side chunks are not needed: at most 16 MiB of them.
  spng_set_chunk_limits(ctx.get(), std::size_t(1) << 26, std::size_t(1) << 24);
  if (int e = spng_set_png_buffer(ctx.get(), data, size)) return fail(e);
  spng_ihdr ihdr{};
  if (int e = spng_get_ihdr(ctx.get(), &ihdr))
  {
    // The size as the header states it (IHDR is the first chunk), for the message.
    if (size >= 24 &&
        (e == SPNG_EUSER_WIDTH || e == SPNG_EUSER_HEIGHT || e == SPNG_EWIDTH || e == SPNG_EHEIGHT))
      return SizeAllowed(Be32(data + 16), Be32(data + 20), reason);
    return fail(e);
  }
  if (!SizeAllowed(ihdr.width, ihdr.height, reason)) return false;
  // Deflate packs at most about 1032 bytes into one: fewer bytes than that cannot hold the
  // rows, which are then not allocated at all.
  const std::uint64_t row_bytes = (std::uint64_t(ihdr.width) * 64 + 7) / 8 + 1; // 16-bit RGBA at most
  if (std::uint64_t(size) * 1032 < row_bytes * ihdr.height / 8)
  {
    reason = "truncated PNG image";
    return false;
  }
  std::size_t bytes = 0;
  if (int e = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &bytes)) return fail(e);
  std::vector<unsigned char> rgba(bytes);
  if (int e = spng_decode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, 0))
  {
    if (e == SPNG_EIO || e == SPNG_EIDAT_TOO_SHORT)
      reason = "truncated PNG image";
    else
      fail(e);
    return false;
  }
  const std::size_t pixels = std::size_t(ihdr.width) * ihdr.height;
  out.m_rgb.resize(pixels * 3);
  for (std::size_t i = 0; i < pixels; i++)
    std::memcpy(&out.m_rgb[i * 3], &rgba[i * 4], 3);
  out.m_width = int(ihdr.width);
  out.m_height = int(ihdr.height);
  return true;
}

// JPEG ---------------------------------------------------------------------------------

// libjpeg reports errors by a call that must not return: it jumps back to the decoder.
struct CJpegError
{
  jpeg_error_mgr m_manager;
  std::jmp_buf m_jump;
  char m_text[JMSG_LENGTH_MAX] = "";
};

[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
  auto* error = reinterpret_cast<CJpegError*>(info->err);
  info->err->format_message(info, error->m_text);
  std::longjmp(error->m_jump, 1);
}

// Warnings (premature end of data, corrupt data that libjpeg would fill with grey) are errors here.
void JpegMessage(j_common_ptr info, int level)
{
  if (level < 0) JpegErrorExit(info);
}

// A progressive image of thousands of tiny scans costs minutes: at most 1000 scans.
void JpegProgress(j_common_ptr info)
{
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > 1000)
  {
    auto* error = reinterpret_cast<CJpegError*>(info->err);
    std::snprintf(error->m_text, sizeof error->m_text, "more than 1000 scans");
    std::longjmp(error->m_jump, 1);
  }
}

// Everything that must survive the jump back lives outside the function that calls setjmp.
struct CJpegDecoder
{
  jpeg_decompress_struct m_info{};
  CJpegError m_error{};
  jpeg_progress_mgr m_progress{};
  std::vector<unsigned char> m_rgb;
  bool m_bCreated = false;
  ~CJpegDecoder()
  {
    if (m_bCreated) jpeg_destroy_decompress(&m_info);
  }
};

// The steps of a JPEG decode that libjpeg may jump out of. No C++ object lives in this
// function's frame (the jump would skip its destructor, and its locals could be clobbered):
// the output is sized by a call that is not inlined.
enum class CJpegStep
{
  done,
  failed,    // libjpeg's message is in the decoder's m_error.m_text
  size,      // the stated size is refused
  cmyk,      // CMYK or YCCK, which is not supported
  too_short, // far too few bytes for the stated size
};

[[gnu::noinline]] void SizeOutput(CJpegDecoder& decoder, std::size_t bytes)
{
  decoder.m_rgb.resize(bytes);
}

CJpegStep RunJpeg(CJpegDecoder& decoder, const unsigned char* data, std::size_t size)
{
  jpeg_decompress_struct& info = decoder.m_info;
  info.err = jpeg_std_error(&decoder.m_error.m_manager);
  decoder.m_error.m_manager.error_exit = JpegErrorExit;
  decoder.m_error.m_manager.emit_message = JpegMessage;
  if (setjmp(decoder.m_error.m_jump)) return CJpegStep::failed;
  jpeg_create_decompress(&info);
  decoder.m_bCreated = true;
  decoder.m_progress.progress_monitor = JpegProgress;
  info.progress = &decoder.m_progress;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  const std::int64_t width = info.image_width, height = info.image_height;
  if (width < 1 || height < 1 || width > RhinoLimits::MaxImageSide || height > RhinoLimits::MaxImageSide ||
      width * height > RhinoLimits::MaxImagePixels)
    return CJpegStep::size;
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) return CJpegStep::cmyk;
  // An 8x8 block takes at least a few bits: a file far too small for its size is cut short,
  // refused before the pixels are allocated.
  if (std::uint64_t(size) * 4096 < std::uint64_t(width * height)) return CJpegStep::too_short;
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const std::size_t stride = std::size_t(info.output_width) * 3;
  SizeOutput(decoder, stride * info.output_height);
  while (info.output_scanline < info.output_height)
  {
    JSAMPROW row = decoder.m_rgb.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return CJpegStep::done;
}

bool DecodeJpeg(const unsigned char* data, std::size_t size, CRhinoDecodedImage& out, std::string& reason)
{
  auto decoder = std::make_unique<CJpegDecoder>();
  switch (RunJpeg(*decoder, data, size))
  {
  case CJpegStep::done:
    out.m_width = int(decoder->m_info.output_width);
    out.m_height = int(decoder->m_info.output_height);
    out.m_rgb = std::move(decoder->m_rgb);
    return true;
  case CJpegStep::failed:
  {
    const std::string text = decoder->m_error.m_text;
    reason = text.find("Premature end") != std::string::npos ? "truncated JPEG image"
                                                             : "damaged JPEG image (" + text + ")";
    return false;
  }
  case CJpegStep::size:
    return SizeAllowed(decoder->m_info.image_width, decoder->m_info.image_height, reason);
  case CJpegStep::cmyk:
    reason = "JPEG image in CMYK, which is not supported";
    return false;
  case CJpegStep::too_short:
    reason = "truncated JPEG image";
    return false;
  }
  return false;
}

// BMP ----------------------------------------------------------------------------------

// The lowest set bit and width of a channel mask, for 32-bit images with bit fields.
struct CMask
{
  std::uint32_t m_mask;
  int m_shift = 0;
  std::uint32_t m_max = 0;
  explicit CMask(std::uint32_t mask) : m_mask(mask)
  {
    if (!mask) return;
    while (!(mask & 1))
    {
      mask >>= 1;
      m_shift++;
    }
    m_max = mask;
  }
  unsigned char Of(std::uint32_t pixel) const
  {
    if (!m_max) return 0;
    return static_cast<unsigned char>((((pixel & m_mask) >> m_shift) * 255 + m_max / 2) / m_max);
  }
};

// Uncompressed BMP of 8 (palette), 24 or 32 bits per pixel, bottom-up or top-down.
bool DecodeBmp(const unsigned char* data, std::size_t size, CRhinoDecodedImage& out, std::string& reason)
{
  if (size < 14 + 40)
  {
    reason = "truncated BMP image";
    return false;
  }
  const std::uint32_t offset = Le32(data + 10);
  const std::uint32_t header = Le32(data + 14);
  if (header < 40 || header > 1024)
  {
    reason = "BMP image with a header of " + std::to_string(header) + " bytes, which is not supported";
    return false;
  }
  const std::int64_t width = static_cast<std::int32_t>(Le32(data + 18));
  const std::int64_t signed_height = static_cast<std::int32_t>(Le32(data + 22));
  const bool bTopDown = signed_height < 0;
  const std::int64_t height = bTopDown ? -signed_height : signed_height;
  const unsigned bits = Le16(data + 28);
  const std::uint32_t compression = Le32(data + 30);
  if (!SizeAllowed(width, height, reason)) return false;
  const bool bFields = compression == 3 && bits == 32;
  if ((compression != 0 && !bFields) || (bits != 8 && bits != 24 && bits != 32))
  {
    reason = "BMP image of " + std::to_string(bits) + " bits with compression " +
             std::to_string(compression) + ", which is not supported (8, 24 or 32 bits uncompressed)";
    return false;
  }
  CMask red(0x00ff0000), green(0x0000ff00), blue(0x000000ff);
  if (bFields)
  {
    if (size < 14 + 40 + 12)
    {
      reason = "truncated BMP image";
      return false;
    }
    red = CMask(Le32(data + 54));
    green = CMask(Le32(data + 58));
    blue = CMask(Le32(data + 62));
  }
  // The palette follows the header: 4 bytes B, G, R, 0 per entry.
  std::uint32_t colours = 0;
  if (bits == 8)
  {
    colours = Le32(data + 46);
    if (colours == 0 || colours > 256) colours = 256;
    if (14 + std::uint64_t(header) + colours * 4 > size)
    {
      reason = "truncated BMP image";
      return false;
    }
  }
  const unsigned char* palette = data + 14 + header;
  const std::uint64_t stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
  if (offset > size || stride * std::uint64_t(height) > size - offset)
  {
    reason = "truncated BMP image";
    return false;
  }
  std::vector<unsigned char> rgb(std::size_t(width * height) * 3);
  for (std::int64_t y = 0; y < height; y++)
  {
    const unsigned char* row = data + offset + stride * std::uint64_t(bTopDown ? y : height - 1 - y);
    unsigned char* to = rgb.data() + std::size_t(y * width) * 3;
    for (std::int64_t x = 0; x < width; x++, to += 3)
    {
      if (bits == 8)
      {
        const unsigned index = row[x];
        if (index >= colours)
        {
          reason = "damaged BMP image (a colour index outside the palette)";
          return false;
        }
        const unsigned char* c = palette + index * 4;
        to[0] = c[2], to[1] = c[1], to[2] = c[0];
      }
      else if (bits == 24)
      {
        const unsigned char* c = row + x * 3;
        to[0] = c[2], to[1] = c[1], to[2] = c[0];
      }
      else
      {
        const std::uint32_t pixel = Le32(row + x * 4);
        to[0] = red.Of(pixel), to[1] = green.Of(pixel), to[2] = blue.Of(pixel);
      }
    }
  }
  out.m_width = int(width);
  out.m_height = int(height);
  out.m_rgb = std::move(rgb);
  return true;
}

// TGA ----------------------------------------------------------------------------------

// The fields of an 18-byte TGA header, which has no signature: a file is taken as TGA when
// they are consistent.
struct CTgaHeader
{
  unsigned m_id_length, m_map_type, m_type, m_map_first, m_map_length, m_map_bits, m_width, m_height, m_bits,
      m_descriptor;

  explicit CTgaHeader(const unsigned char* p)
      : m_id_length(p[0]), m_map_type(p[1]), m_type(p[2]), m_map_first(Le16(p + 3)),
        m_map_length(Le16(p + 5)), m_map_bits(p[7]), m_width(Le16(p + 12)), m_height(Le16(p + 14)),
        m_bits(p[16]), m_descriptor(p[17])
  {
  }
  unsigned BaseType() const { return m_type & 7; } // 1 palette, 2 true colour, 3 grey
  bool Compressed() const { return m_type & 8; }
  bool Plausible() const
  {
    const bool bType =
        m_type == 1 || m_type == 2 || m_type == 3 || m_type == 9 || m_type == 10 || m_type == 11;
    if (!bType || m_map_type > 1 || (m_descriptor & 0xc0)) return false;
    if (BaseType() == 1)
      return m_map_type == 1 && m_bits == 8 && (m_map_bits == 24 || m_map_bits == 32) && m_map_length > 0;
    if (m_map_type == 1 && m_map_bits != 15 && m_map_bits != 16 && m_map_bits != 24 && m_map_bits != 32)
      return false;
    return BaseType() == 2 ? (m_bits == 24 || m_bits == 32) : m_bits == 8;
  }
};

bool DecodeTga(const unsigned char* data, std::size_t size, CRhinoDecodedImage& out, std::string& reason)
{
  const CTgaHeader h(data);
  if (!SizeAllowed(h.m_width, h.m_height, reason)) return false;
  const std::size_t map_bytes = h.m_map_type ? std::size_t(h.m_map_length) * ((h.m_map_bits + 7) / 8) : 0;
  std::size_t at = 18 + h.m_id_length;
  const unsigned char* map = data + at;
  at += map_bytes;
  if (at > size)
  {
    reason = "truncated TGA image";
    return false;
  }
  const unsigned depth = h.m_bits / 8;
  const unsigned map_depth = h.m_map_bits / 8;
  const std::size_t pixels = std::size_t(h.m_width) * h.m_height;
  // The least the pixels can take (runs of 128 when compressed), checked before allocating.
  const std::size_t least = h.Compressed() ? (pixels + 127) / 128 * (1 + depth) : pixels * depth;
  if (least > size - at)
  {
    reason = "truncated TGA image";
    return false;
  }
  std::vector<unsigned char> rgb(pixels * 3);

  // One stored pixel as R, G, B.
  auto colour = [&](const unsigned char* p, unsigned char* to) -> bool
  {
    if (h.BaseType() == 3)
      to[0] = to[1] = to[2] = p[0];
    else if (h.BaseType() == 2)
      to[0] = p[2], to[1] = p[1], to[2] = p[0];
    else
    {
      if (p[0] < h.m_map_first || p[0] - h.m_map_first >= h.m_map_length) return false;
      const unsigned char* c = map + std::size_t(p[0] - h.m_map_first) * map_depth;
      to[0] = c[2], to[1] = c[1], to[2] = c[0];
    }
    return true;
  };
  // Pixels in file order; rows are placed afterwards.
  std::size_t done = 0;
  while (done < pixels)
  {
    std::size_t run = 1;
    bool bRepeat = false;
    if (h.Compressed())
    {
      if (at >= size) break;
      const unsigned char packet = data[at++];
      run = (packet & 0x7f) + 1u;
      bRepeat = packet & 0x80;
      if (run > pixels - done)
      {
        reason = "damaged TGA image (a run past the last pixel)";
        return false;
      }
    }
    else
      run = pixels;
    const std::size_t stored = bRepeat ? 1 : run;
    if (stored * depth > size - at) break;
    for (std::size_t i = 0; i < run; i++)
      if (!colour(data + at + (bRepeat ? 0 : i * depth), &rgb[(done + i) * 3]))
      {
        reason = "damaged TGA image (a colour index outside the palette)";
        return false;
      }
    at += stored * depth;
    done += run;
  }
  if (done < pixels)
  {
    reason = "truncated TGA image";
    return false;
  }
  // Bit 5 of the descriptor: the first row is the top; bit 4: a row runs right to left.
  const bool bTopFirst = h.m_descriptor & 0x20;
  const bool bRightToLeft = h.m_descriptor & 0x10;
  std::vector<unsigned char> ordered(pixels * 3);
  for (std::size_t y = 0; y < h.m_height; y++)
  {
    const std::size_t from_row = bTopFirst ? y : h.m_height - 1 - y;
    for (std::size_t x = 0; x < h.m_width; x++)
    {
      const std::size_t from_x = bRightToLeft ? h.m_width - 1 - x : x;
      std::memcpy(&ordered[(y * h.m_width + x) * 3], &rgb[(from_row * h.m_width + from_x) * 3], 3);
    }
  }
  out.m_width = int(h.m_width);
  out.m_height = int(h.m_height);
  out.m_rgb = std::move(ordered);
  return true;
}

// OpenEXR ------------------------------------------------------------------------------

// What the decoder needs of an OpenEXR file's first header before the library sees it, read
// from its attributes (the last of a name counts, as for the library).
struct CExrHeader
{
  std::uint32_t m_flags = 0;      // the version field's flags: 0x200 tiled, 0x800 deep, 0x1000 parts
  bool m_bWindow = false;         // a data window was found
  std::int64_t m_width = 0;       // of the data window
  std::int64_t m_height = 0;      //
  std::int64_t m_tile_width = 0;  // 0 for scan lines
  std::int64_t m_tile_height = 0; //
  std::int64_t m_pixel_bytes = 0; // one pixel of every channel, unsampled
};

constexpr std::uint32_t kExrTiled = 0x200, kExrLongNames = 0x400, kExrDeep = 0x800, kExrParts = 0x1000;
// The rows of the largest scan-line chunk (DWAB compression).
constexpr std::int64_t kExrMostChunkRows = 256;

// False with the reason for a header that is cut short or malformed.
bool ReadExrHeader(const unsigned char* data, std::size_t size, CExrHeader& header, std::string& reason)
{
  header.m_flags = Le32(data + 4) & ~0xffu;
  const std::size_t most_name = header.m_flags & kExrLongNames ? 256 : 32;
  std::size_t at = 8;
  // A zero-terminated name at `at` of at most `most_name` bytes; false when cut short.
  const auto name = [&](std::string& text)
  {
    const std::size_t end = std::min(size, at + most_name);
    const auto* nul = static_cast<const unsigned char*>(std::memchr(data + at, 0, end - at));
    if (!nul) return false;
    text.assign(reinterpret_cast<const char*>(data + at), reinterpret_cast<const char*>(nul));
    at = static_cast<std::size_t>(nul - data) + 1;
    return true;
  };
  const auto truncated = [&]
  {
    reason = "truncated OpenEXR image";
    return false;
  };
  for (;;)
  {
    std::string attribute, type;
    if (at >= size || !name(attribute)) return truncated();
    if (attribute.empty()) break;
    if (!name(type) || size - at < 4) return truncated();
    const std::uint32_t length = Le32(data + at);
    at += 4;
    if (length > size - at) return truncated();
    const unsigned char* value = data + at;
    at += length;
    if (attribute == "dataWindow" && type == "box2i" && length == 16)
    {
      const auto corner = [&](int i) { return std::int64_t(static_cast<std::int32_t>(Le32(value + 4 * i))); };
      header.m_bWindow = true;
      header.m_width = corner(2) - corner(0) + 1;
      header.m_height = corner(3) - corner(1) + 1;
    }
    else if (attribute == "tiles" && type == "tiledesc" && length == 9)
    {
      header.m_tile_width = Le32(value);
      header.m_tile_height = Le32(value + 4);
    }
    else if (attribute == "channels" && type == "chlist")
    {
      // Each channel: its name, then the pixel type (0 uint, 1 half, 2 float) and 12 bytes.
      header.m_pixel_bytes = 0;
      for (std::size_t i = 0; i < length && value[i] != 0;)
      {
        const auto* nul = static_cast<const unsigned char*>(std::memchr(value + i, 0, length - i));
        if (!nul || std::size_t(nul - value) + 17 > length) break;
        i = static_cast<std::size_t>(nul - value) + 1;
        header.m_pixel_bytes += Le32(value + i) == 1 ? 2 : 4;
        i += 16;
      }
    }
  }
  if (!header.m_bWindow)
  {
    reason = "damaged OpenEXR image (no data window)";
    return false;
  }
  return true;
}

// Reads the file's bytes in memory; a read past the end is an exception, as the library
// expects, and marks the image as cut short.
class CExrMemoryInput : public Imf::IStream
{
public:
  CExrMemoryInput(const unsigned char* data, std::size_t size)
      : Imf::IStream("memory"), m_data(data), m_size(size)
  {
  }
  bool read(char c[], int n) override
  {
    if (n < 0 || static_cast<std::size_t>(n) > m_size - m_at)
    {
      m_bShort = true;
      throw std::runtime_error("truncated");
    }
    std::memcpy(c, m_data + m_at, static_cast<std::size_t>(n));
    m_at += static_cast<std::size_t>(n);
    return m_at < m_size;
  }
  uint64_t tellg() override { return m_at; }
  void seekg(uint64_t pos) override { m_at = static_cast<std::size_t>(std::min<uint64_t>(pos, m_size)); }

  bool m_bShort = false;

private:
  const unsigned char* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

// The 8-bit sRGB texel of every half value (by its bits) as linear light, as an 8-bit image
// would hold it: clamped to 0..1, encoded, rounded.
const std::array<unsigned char, 65536>& HalfToSrgbByte()
{
  static const std::array<unsigned char, 65536> table = []
  {
    std::array<unsigned char, 65536> t{};
    for (unsigned bits = 0; bits < 65536; bits++)
      t[bits] = CRhinoUiDib::ToByte(
          LinearToSrgb(float(Imath::half(Imath::half::FromBits, static_cast<std::uint16_t>(bits)))));
    return t;
  }();
  return table;
}

// Scan-line or tiled, one part, not deep; RGB, grey (Y) or luminance and chroma, through the
// library's RGBA interface; half, float or integer channels. Read in bands of rows.
bool DecodeExr(const unsigned char* data, std::size_t size, CRhinoDecodedImage& out, std::string& reason)
{
  CExrHeader header;
  if (size < 8 + 1)
  {
    reason = "truncated OpenEXR image";
    return false;
  }
  if (!ReadExrHeader(data, size, header, reason)) return false;
  if (header.m_flags & (kExrDeep | kExrParts))
  {
    reason = header.m_flags & kExrDeep ? "deep OpenEXR image, which is not supported"
                                       : "OpenEXR image of several parts, which is not supported";
    return false;
  }
  if (!SizeAllowed(header.m_width, header.m_height, reason)) return false;
  const bool bTiled = header.m_flags & kExrTiled;
  if (bTiled &&
      (header.m_tile_width < 1 || header.m_tile_height < 1 ||
       header.m_tile_width > RhinoLimits::MaxImageSide || header.m_tile_height > RhinoLimits::MaxImageSide))
  {
    reason = "damaged OpenEXR image (tiles of " + std::to_string(header.m_tile_width) + "x" +
             std::to_string(header.m_tile_height) + " pixels)";
    return false;
  }
  const std::int64_t chunk_pixels =
      bTiled ? header.m_tile_width * header.m_tile_height : header.m_width * kExrMostChunkRows;
  if (chunk_pixels * header.m_pixel_bytes > RhinoLimits::MaxImageChunkBytes)
  {
    reason = "OpenEXR image with chunks of more than " +
             std::to_string(RhinoLimits::MaxImageChunkBytes >> 20) + " MiB, which is not supported";
    return false;
  }
  // Each chunk has its 8-byte place in the file's offset table.
  const std::int64_t chunks = bTiled
                                  ? (header.m_width + header.m_tile_width - 1) / header.m_tile_width *
                                        ((header.m_height + header.m_tile_height - 1) / header.m_tile_height)
                                  : (header.m_height + kExrMostChunkRows - 1) / kExrMostChunkRows;
  if (std::uint64_t(chunks) * 8 > size)
  {
    reason = "truncated OpenEXR image";
    return false;
  }
  CExrMemoryInput input(data, size);
  try
  {
    Imf::RgbaInputFile file(input);
    const Imath::Box2i window = file.dataWindow();
    if (std::int64_t(window.max.x) - window.min.x + 1 != header.m_width ||
        std::int64_t(window.max.y) - window.min.y + 1 != header.m_height)
    {
      reason = "damaged OpenEXR image (a data window the library reads otherwise)";
      return false;
    }
    // A file of other channels only (depth, say) would read as black.
    if ((file.channels() & (Imf::WRITE_RGB | Imf::WRITE_Y)) == 0)
    {
      reason = "OpenEXR image without R, G, B or Y channels";
      return false;
    }
    const int width = static_cast<int>(header.m_width), height = static_cast<int>(header.m_height);
    const std::array<unsigned char, 65536>& to_byte = HalfToSrgbByte();
    constexpr int kBand = 64;
    std::vector<Imf::Rgba> band(static_cast<std::size_t>(width) * std::min(kBand, height));
    std::vector<unsigned char> rgb;
    for (int top = 0; top < height; top += kBand)
    {
      const int rows = std::min(kBand, height - top);
      const int first = window.min.y + top;
      // Pixel (x, y) goes to band[(y - first) * width + x - min.x]: the origin of the frame
      // buffer, far outside the band for a far data window, is worked out on addresses, which
      // wrap as the library's own sums do.
      const std::uint64_t offset = static_cast<std::uint64_t>(window.min.x + std::int64_t(first) * width);
      auto* origin = reinterpret_cast<Imf::Rgba*>(reinterpret_cast<std::uintptr_t>(band.data()) -
                                                  offset * sizeof(Imf::Rgba));
      file.setFrameBuffer(origin, 1, static_cast<std::size_t>(width));
      file.readPixels(first, first + rows - 1);
      // Sized once the first band has decoded: a file cut short costs no full image.
      if (rgb.empty()) rgb.resize(static_cast<std::size_t>(width) * height * 3);
      // The data window's first row is the top of the picture.
      unsigned char* to = rgb.data() + static_cast<std::size_t>(top) * width * 3;
      for (std::size_t i = 0; i < static_cast<std::size_t>(rows) * width; i++, to += 3)
      {
        to[0] = to_byte[band[i].r.bits()];
        to[1] = to_byte[band[i].g.bits()];
        to[2] = to_byte[band[i].b.bits()];
      }
    }
    out.m_width = width;
    out.m_height = height;
    out.m_rgb = std::move(rgb);
    return true;
  }
  catch (const std::exception& e)
  {
    // The library's message without its lead-in ("Cannot read image file "memory". "), on one line.
    std::string text = e.what();
    if (const std::size_t lead = text.find("\"memory\". "); lead != std::string::npos)
      text.erase(0, lead + 10);
    std::replace(text.begin(), text.end(), '\n', ' ');
    reason = input.m_bShort ? "truncated OpenEXR image"
                            : "damaged OpenEXR image (" + RhinoPrintableBytes(text) + ")";
    return false;
  }
}

// The decoder of each signature; TGA, which has none, is tried last.
using Decoder = bool (*)(const unsigned char*, std::size_t, CRhinoDecodedImage&, std::string&);
struct CSignature
{
  const char* m_bytes;
  std::size_t m_length;
  Decoder m_decode;
};
constexpr CSignature kSignatures[] = {
    {"\x89PNG\r\n\x1a\n", 8, DecodePng},
    {"\xff\xd8\xff", 3, DecodeJpeg},
    {"BM", 2, DecodeBmp},
    {"\x76\x2f\x31\x01", 4, DecodeExr},
};
} // namespace

bool RhinoDecodeImage(const unsigned char* data, std::size_t size, CRhinoDecodedImage& out,
                      std::string& reason)
{
  CRhinoDecodedImage image;
  Decoder decode = nullptr;
  for (const CSignature& s : kSignatures)
    if (size >= s.m_length && std::memcmp(data, s.m_bytes, s.m_length) == 0) decode = s.m_decode;
  if (!decode && size >= 18 && CTgaHeader(data).Plausible()) decode = DecodeTga;
  if (!decode)
  {
    reason = kNotAnImage;
    return false;
  }
  if (!decode(data, size, image, reason)) return false;
  out = std::move(image);
  return true;
}
