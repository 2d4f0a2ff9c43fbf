/*
 * Encodes an RGBA image as a PNG in memory with libpng, then passes the finished bytes to
 * RhinoWriteFile. An encoder failure is therefore reported before the file writer is called at
 * all.
 */
#include "host/rhino/RhinoRgbaPng.h"

#include "host/rhino/RhinoFileWriter.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <vector>

namespace
{
// The PNG file of the image into `bytes`; false when the encoder fails. No object with a
// destructor lives across the encoder's longjmp.
bool EncodeRgbaPng(const unsigned char* rgba, int width, int height, std::vector<unsigned char>& bytes)
{
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info)
  {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // setjmp returns 0 at first; an error in a later libpng call jumps back here with another value.
  // It has to be set before those calls, and png and info keep their values until then, so both
  // can be freed.
  if (setjmp(png_jmpbuf(png)))
  {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  // libpng hands over its output in pieces, and each is appended to `bytes`.
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, png_size_t size)
      {
        auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + size);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The offset is computed in size_t because a large image can pass the range of int.
  for (int y = 0; y < height; y++)
    png_write_row(png, rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
} // namespace

bool RhinoWriteRgbaPng(const std::string& path, const unsigned char* rgba, int width, int height,
                       std::string& error)
{
  std::vector<unsigned char> bytes;
  // The tests run left to right, so the encoder sees only positive sizes and a non-null image.
  if (width < 1 || height < 1 || !rgba || !EncodeRgbaPng(rgba, width, height, bytes))
  {
    error = "cannot write " + path + ": the PNG encoder failed";
    return false;
  }
  return RhinoWriteFile(path, bytes.data(), bytes.size(), error);
}
