#include "host/rhino/CRhinoDib.h"

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/PngEncoder.h"
#include "host/rhino/RhinoAtomicWrite.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

namespace
{
constexpr int kChannels = CRhinoUiDib::BytesPerPixel;

std::size_t ImageBytes(int width, int height)
{
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kChannels;
}

// The writer of each file extension; the first row is the default.
using Writer = int (*)(stbi_write_func*, void*, int w, int h, const void* data);
struct Format
{
  const char* m_extension;
  Writer m_write;
};
int WritePng(stbi_write_func* f, void* c, int w, int h, const void* d)
{
  std::vector<unsigned char> png;
  if (!RhinoEncodePng(static_cast<const unsigned char*>(d), static_cast<std::size_t>(w) * kChannels, w, h,
                      png) ||
      png.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return 0;
  f(c, png.data(), static_cast<int>(png.size()));
  return 1;
}
int WriteJpg(stbi_write_func* f, void* c, int w, int h, const void* d)
{
  return stbi_write_jpg_to_func(f, c, w, h, kChannels, d, 95);
}
int WriteBmp(stbi_write_func* f, void* c, int w, int h, const void* d)
{
  return stbi_write_bmp_to_func(f, c, w, h, kChannels, d);
}
int WriteTga(stbi_write_func* f, void* c, int w, int h, const void* d)
{
  return stbi_write_tga_to_func(f, c, w, h, kChannels, d);
}
constexpr Format kFormats[] = {
    {".png", WritePng}, {".jpg", WriteJpg}, {".jpeg", WriteJpg}, {".bmp", WriteBmp}, {".tga", WriteTga},
};

const Format& FormatOf(const std::string& path)
{
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const Format& format : kFormats)
    if (extension == format.m_extension) return format;
  return kFormats[0];
}

void AppendBytes(void* context, void* data, int size)
{
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  const auto* bytes = static_cast<const unsigned char*>(data);
  out->insert(out->end(), bytes, bytes + size);
}
} // namespace

CRhinoUiDib::CRhinoUiDib(int width, int height, int bits)
{
  CreateDib(width, height, bits);
}

CRhinoUiDib::CRhinoUiDib(const CRhinoUiDib& src)
{
  *this = src;
}

CRhinoUiDib& CRhinoUiDib::operator=(const CRhinoUiDib& src)
{
  if (this == &src) return *this;
  if (src.IsEmpty())
  {
    Destroy();
    return *this;
  }
  std::unique_ptr<unsigned char[]> bits(
      new (std::nothrow) unsigned char[ImageBytes(src.m_width, src.m_height)]);
  if (!bits)
  {
    SetError("cannot copy image: out of memory");
    return *this;
  }
  std::memcpy(bits.get(), src.m_bits.get(), ImageBytes(src.m_width, src.m_height));
  Adopt(std::move(bits), src.m_width, src.m_height);
  return *this;
}

CRhinoUiDib::CRhinoUiDib(CRhinoUiDib&& src) noexcept
{
  *this = std::move(src);
}

CRhinoUiDib& CRhinoUiDib::operator=(CRhinoUiDib&& src) noexcept
{
  if (this == &src) return *this;
  m_bits = std::move(src.m_bits);
  m_width = std::exchange(src.m_width, 0);
  m_height = std::exchange(src.m_height, 0);
  return *this;
}

CRhinoUiDib::~CRhinoUiDib() = default;

bool CRhinoUiDib::CreateDib(int width, int height, int bits, bool bPalette)
{
  auto fail = [&](const char* reason)
  {
    SetError("cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " image: " + reason);
    return false;
  };
  if (bits != 24 || bPalette) return fail("only 24 bits per pixel without a palette are supported");
  if (width < 1 || height < 1) return fail("width and height must be at least 1");
  if (width > MaxSide || height > MaxSide) return fail("a side is above 65536 pixels");
  if (ImageBytes(width, height) > MaxBytes) return fail("more than 1 GiB of pixels");
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[ImageBytes(width, height)]());
  if (!block) return fail("out of memory");
  Adopt(std::move(block), width, height);
  return true;
}

void CRhinoUiDib::Destroy()
{
  m_bits.reset();
  m_width = m_height = 0;
}

void CRhinoUiDib::Adopt(std::unique_ptr<unsigned char[]> bits, int width, int height)
{
  m_bits = std::move(bits);
  m_width = width;
  m_height = height;
}

int CRhinoDib::ReadFromFile(const wchar_t* path)
{
  const std::string file = ON_Utf8FromWide(path ? path : L"");
  auto fail = [&](const std::string& reason)
  {
    SetError("cannot read " + file + ": " + reason);
    return 0;
  };
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return fail(std::strerror(errno));
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_file(f, &width, &height, &channels))
  {
    std::fclose(f);
    return fail(std::string("not a readable image (") + stbi_failure_reason() + ")");
  }
  if (width > MaxSide || height > MaxSide || ImageBytes(width, height) > MaxBytes)
  {
    std::fclose(f);
    return fail("image too large");
  }
  unsigned char* pixels = stbi_load_from_file(f, &width, &height, &channels, kChannels);
  std::fclose(f);
  if (!pixels) return fail(std::string("not a readable image (") + stbi_failure_reason() + ")");

  // stb gives the top row first, as this class stores it.
  std::unique_ptr<unsigned char[]> bits(new (std::nothrow) unsigned char[ImageBytes(width, height)]);
  if (bits) std::memcpy(bits.get(), pixels, ImageBytes(width, height));
  stbi_image_free(pixels);
  if (!bits) return fail("out of memory");
  Adopt(std::move(bits), width, height);
  return 1;
}

int CRhinoDib::WriteToFile(const wchar_t* path) const
{
  const std::string file = ON_Utf8FromWide(path ? path : L"");
  if (IsEmpty())
  {
    SetError("cannot write " + file + ": the image is empty");
    return 0;
  }
  std::vector<unsigned char> encoded;
  if (!FormatOf(file).m_write(AppendBytes, &encoded, Width(), Height(), TopDownBits()) || encoded.empty())
  {
    SetError("cannot write " + file + ": the image could not be encoded");
    return 0;
  }
  std::string error;
  if (!RhinoWriteFileAtomic(file, encoded.data(), encoded.size(), error))
  {
    SetError(error);
    return 0;
  }
  return 1;
}
