/*
 * Holds a 24-bit image either as a block of its own or as a reference to a shared, read-only
 * decoded image, and moves images between memory and files. Adopt and Share each install one form
 * and drop the other, with m_pixels pointing at the pixels in use. Copies of a shared image share
 * it again, while Unshare replaces the reference by a private block. Reading ends in Share;
 * writing picks an encoder by file extension and passes its bytes to the file writer.
 */
#include "host/rhino/CRhinoDib.h"

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoImageFileCache.h"
#include "host/rhino/ImageDecoding.h"
#include "host/rhino/PngEncoder.h"
#include "host/rhino/RhinoFileWriter.h"
#include "host/rhino/RhinoLimits.h"

#include <sys/stat.h>

#include <stb/stb_image_write.h>
#include <tbb/parallel_for.h>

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
  // Widened before multiplying: 65536 x 65536 alone overflows a 32-bit int.
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kChannels;
}

// The image formats the host writes, by file extension (lower case); one row per extension.
using Writer = int (*)(stbi_write_func*, void*, int w, int h, const void* data);
struct Format
{
  const char* m_extension;
  Writer m_write;
};
// Follows the stb convention of 0 for failure and nonzero for success. The callback takes its size
// as an int, so a larger encoding is refused instead of being cut short.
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
  // The last argument is stb's JPEG quality, at most 100.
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
// The PNG row must stay first: FormatOf falls back to it for devices and FIFOs, and IsPngOutput
// compares against it.
constexpr Format kFormats[] = {
    {".png", WritePng}, {".jpg", WriteJpg}, {".jpeg", WriteJpg}, {".bmp", WriteBmp}, {".tga", WriteTga},
};

// The row of the path's extension; the first row for a device or FIFO without one (such
// as /dev/stdout); null for any other extension or none.
const Format* FormatOf(const std::string& path)
{
  // The extension includes its dot, so "a/B.PNG" becomes ".png" once lowered. A file named just
  // ".png" counts as having no extension.
  std::string extension = std::filesystem::path(path).extension().string();
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes of non-ASCII UTF-8 can be as plain char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const Format& format : kFormats)
    if (extension == format.m_extension) return &format;
  struct stat st;
  // The file system is asked only when there is no extension; a regular or nonexistent file then
  // gets no format.
  if (extension.empty() && stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)))
    return &kFormats[0];
  return nullptr;
}

// Appends because stb may deliver one image over many calls.
void AppendBytes(void* context, void* data, int size)
{
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  const auto* bytes = static_cast<const unsigned char*>(data);
  out->insert(out->end(), bytes, bytes + size);
}
} // namespace

// The two limits are declared separately; the build stops if they drift apart.
static_assert(CRhinoUiDib::MaxPixels == std::size_t(RhinoLimits::MaxOutputPixels));

CRhinoUiDib::CRhinoUiDib(int width, int height, int bits)
{
  CreateDib(width, height, bits);
}

CRhinoUiDib::CRhinoUiDib(const CRhinoUiDib& src)
{
  *this = src;
}

// Copying a shared image costs one reference, an owned one a full duplicate. The new block is
// allocated before the old is released, so running out of memory leaves this image with its
// previous pixels and an error set.
CRhinoUiDib& CRhinoUiDib::operator=(const CRhinoUiDib& src)
{
  if (this == &src) return *this;
  if (src.IsEmpty())
  {
    Destroy();
    return *this;
  }
  if (src.m_shared)
  {
    Share(src.m_shared);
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
  // Moving the owners does not relocate the pixels, so the raw pointer stays valid here. It and
  // the sizes are cleared in the source, which would otherwise still point at pixels it no longer
  // holds.
  m_bits = std::move(src.m_bits);
  m_shared = std::move(src.m_shared);
  m_pixels = std::exchange(src.m_pixels, nullptr);
  m_width = std::exchange(src.m_width, 0);
  m_height = std::exchange(src.m_height, 0);
  return *this;
}

CRhinoUiDib::~CRhinoUiDib() = default;

// Checks and allocation come before Adopt, so a failure leaves the current image as it was and
// reports through SetError. On success every byte is zero.
bool CRhinoUiDib::CreateDib(int width, int height, int bits, bool bPalette)
{
  auto fail = [&](const char* reason)
  {
    SetError("cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " image: " + reason);
    return false;
  };
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (bits != 24 || bPalette) return fail("only 24 bits per pixel without a palette are supported");
  if (width < 1 || height < 1) return fail("width and height must be at least 1");
  if (width > MaxSide || height > MaxSide) return fail("a side is above 65536 pixels");
  // The side limits do not imply this one: 65536 x 65536 passes them with 4294967296 pixels. 65536
  // x 4096 is exactly 268435456 and is accepted.
  if (std::size_t(width) * std::size_t(height) > MaxPixels)
  {
    SetError(size + " is more than 268435456 pixels (the limit of an output image)");
    return false;
  }
  const std::size_t bytes = ImageBytes(width, height);
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[bytes]);
  if (!block) return fail("out of memory");
  // Zeroed in pieces on the pool: a fresh block's first touch costs a page fault per page,
  // which one thread would otherwise pay alone before the pixel loops start.
  constexpr std::size_t kPiece = std::size_t(1) << 20;
  // The piece count rounds up: 2.5 MiB makes three pieces, and the minimum trims the last to 0.5
  // MiB so it stays inside the block.
  tbb::parallel_for(std::size_t(0), (bytes + kPiece - 1) / kPiece,
                    [&](std::size_t k)
                    { std::memset(block.get() + k * kPiece, 0, std::min(kPiece, bytes - k * kPiece)); });
  Adopt(std::move(block), width, height);
  return true;
}

void CRhinoUiDib::Destroy()
{
  m_bits.reset();
  m_shared.reset();
  m_pixels = nullptr;
  m_width = m_height = 0;
}

// The block must hold ImageBytes(width, height) bytes, since later copies and encoders derive its
// length from the sizes alone.
void CRhinoUiDib::Adopt(std::unique_ptr<unsigned char[]> bits, int width, int height)
{
  m_bits = std::move(bits);
  m_shared.reset();
  m_pixels = m_bits.get();
  m_width = width;
  m_height = height;
}

void CRhinoUiDib::Share(std::shared_ptr<const CRhinoDecodedImage> image)
{
  // The assertion vanishes in builds with NDEBUG, so callers must pass a non-null image with
  // pixels.
  assert(image && !image->m_rgb.empty());
  m_bits.reset();
  m_pixels = image->m_rgb.data();
  m_width = image->m_width;
  m_height = image->m_height;
  // Moved last because the lines above still read through `image`.
  m_shared = std::move(image);
}

// Gives the image a private block that can be written without changing the shared pixels. Callers
// must allow for failure, which leaves the image empty.
void CRhinoUiDib::Unshare()
{
  const std::size_t bytes = ImageBytes(m_width, m_height);
  std::unique_ptr<unsigned char[]> bits(new (std::nothrow) unsigned char[bytes]);
  if (!bits)
  {
    SetError("cannot copy image: out of memory");
    Destroy();
    return;
  }
  // Copied before Adopt, which drops the reference that may be keeping the source pixels alive.
  std::memcpy(bits.get(), m_pixels, bytes);
  Adopt(std::move(bits), m_width, m_height);
}

int CRhinoDib::ReadFromFile(const wchar_t* path)
{
  const std::string file = ON_Utf8FromWide(path ? path : L"");
  std::string reason;
  std::shared_ptr<const CRhinoDecodedImage> image = CRhinoImageFileCache::Load(file, reason);
  if (!image)
  {
    SetError("cannot read " + file + ": " + reason);
    return 0;
  }
  // The pixels are not copied: the image refers to what the cache returned. A failed load returns
  // earlier and keeps the previous image.
  Share(std::move(image));
  return 1;
}

// Needs only the path, so it can be called before there is an image to write. `error` is set only
// on failure, and its list comes from the table, so new rows appear in it.
bool CRhinoDib::CheckOutputFormat(const std::string& path, std::string& error)
{
  if (FormatOf(path)) return true;
  std::string list;
  for (const Format& format : kFormats)
    list += (list.empty() ? "" : ", ") + std::string(format.m_extension);
  error = "cannot write " + path + ": not a supported image format (" + list + ")";
  return false;
}

bool CRhinoDib::IsPngOutput(const std::string& path)
{
  // Also true for a device or FIFO without an extension, which gets the same row.
  return FormatOf(path) == &kFormats[0];
}

bool CRhinoDib::Encode(const std::string& path, std::vector<unsigned char>& bytes) const
{
  std::string error;
  if (!CheckOutputFormat(path, error))
  {
    SetError(error);
    return false;
  }
  if (IsEmpty())
  {
    SetError("cannot write " + path + ": the image is empty");
    return false;
  }
  // Cleared only after the checks, so a bad path or empty image leaves the caller's bytes alone; a
  // failed encoder may leave partial output in them.
  bytes.clear();
  // An empty result counts as failure even if the encoder reports success.
  if (!FormatOf(path)->m_write(AppendBytes, &bytes, Width(), Height(), TopDownBits()) || bytes.empty())
  {
    SetError("cannot write " + path + ": the image could not be encoded");
    return false;
  }
  return true;
}

int CRhinoDib::WriteToFile(const wchar_t* path) const
{
  const std::string file = ON_Utf8FromWide(path ? path : L"");
  std::vector<unsigned char> encoded;
  // Encoding finishes in memory before the file writer is called, so a failed encoding leaves an
  // existing file untouched. Encode has already set the error.
  if (!Encode(file, encoded)) return 0;
  std::string error;
  if (!RhinoWriteFile(file, encoded.data(), encoded.size(), error))
  {
    SetError(error);
    return 0;
  }
  return 1;
}
