/*
 * Turns image files and in-memory bitmaps into three-channel numpy arrays. ReadImageFileArray
 * picks the reader: the extension alone sends a file to ReadExr, and for the rest the bytes
 * decide, DecodePng16 first and the host's decoder when it declines. Failures to read leave as
 * Python exceptions through RaisePythonError. Python objects are made throughout, so the caller
 * must hold the GIL.
 */
#include "python/ImageArrays.h"

#include "host/rhino/CRhinoDib.h"
#include "host/rhino/ImageDecoding.h"
#include "python/PythonErrors.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <spng.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace py = pybind11;

namespace
{
// A 16-bit RGB PNG's samples, top row first; nullopt for any other PNG.
std::optional<py::array> DecodePng16(const std::vector<unsigned char>& bytes)
{
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
  spng_ihdr ihdr{};
  // libspng calls return 0 on success, so the first nonzero result ends the chain. Bytes that are
  // no PNG at all fail here too and go on to the host's decoder.
  if (!ctx || spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) || spng_get_ihdr(ctx.get(), &ihdr) ||
      ihdr.bit_depth != 16 || ihdr.color_type != SPNG_COLOR_TYPE_TRUECOLOR)
    return std::nullopt;
  py::array_t<std::uint16_t> out(
      {static_cast<py::ssize_t>(ihdr.height), static_cast<py::ssize_t>(ihdr.width), py::ssize_t(3)});
  std::size_t size = 0;
  // The decoder writes straight into the array, so the decoded size must equal its height x width
  // x 3 x 2 bytes.
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_PNG, &size) ||
      size != static_cast<std::size_t>(out.nbytes()) ||
      spng_decode_image(ctx.get(), out.mutable_data(), size, SPNG_FMT_PNG, 0)) // host-endian samples
    return std::nullopt;
  return out;
}

// An OpenEXR file that a command wrote, as float32 linear values, top row first: each channel
// read as 32-bit floats, so that a file of full floats (a transfer's data) keeps every bit and
// one of half floats is widened exactly.
py::array ReadExr(const std::string& path)
{
  try
  {
    Imf::InputFile file(path.c_str());
    const Imath::Box2i window = file.header().dataWindow();
    const int width = window.max.x - window.min.x + 1, height = window.max.y - window.min.y + 1;
    py::array_t<float> out(
        {static_cast<py::ssize_t>(height), static_cast<py::ssize_t>(width), py::ssize_t(3)});
    // The buffer's origin is the data window's, with 3 floats a pixel.
    char* const base = reinterpret_cast<char*>(out.mutable_data()) -
                       (static_cast<std::ptrdiff_t>(window.min.y) * width + window.min.x) * 3 *
                           static_cast<std::ptrdiff_t>(sizeof(float));
    // OpenEXR finds a sample at base + x * x_stride + y * y_stride, with x and y in data window
    // coordinates. For a window 4 wide that starts at (2, 1), base lies (1 * 4 + 2) * 3 = 18
    // floats before the array, so pixel (2, 1) lands on its first float.
    const std::size_t x_stride = 3 * sizeof(float), y_stride = x_stride * static_cast<std::size_t>(width);
    Imf::FrameBuffer frame;
    const char* const channels[] = {"R", "G", "B"};
    for (int c = 0; c < 3; c++)
      frame.insert(channels[c], Imf::Slice(Imf::FLOAT, base + c * sizeof(float), x_stride, y_stride));
    file.setFrameBuffer(frame);
    file.readPixels(window.min.y, window.max.y);
    return out;
  }
  catch (const std::exception& e)
  {
    RaisePythonError(EPythonError::error, "cannot read " + path + ": " + e.what());
  }
}

} // namespace

py::array ReadImageFileArray(const std::string& path)
{
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".exr") return ReadExr(path);
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
  // The iterators above read the stream's buffer without changing its state, so this catches a
  // file that did not open.
  if (!file.good() && !file.eof()) RaisePythonError(EPythonError::file, "cannot read " + path);
  if (std::optional<py::array> wide = DecodePng16(bytes)) return *wide;
  CRhinoDecodedImage image;
  std::string reason;
  if (!RhinoDecodeImage(bytes.data(), bytes.size(), image, reason))
    RaisePythonError(EPythonError::error, path + ": " + reason);
  py::array_t<std::uint8_t> out(
      {static_cast<py::ssize_t>(image.m_height), static_cast<py::ssize_t>(image.m_width), py::ssize_t(3)});
  // m_rgb must hold exactly height x width x 3 bytes, or the array would be overrun or left partly
  // unfilled.
  std::copy(image.m_rgb.begin(), image.m_rgb.end(), out.mutable_data());
  return out;
}

py::array DibArray(const CRhinoDib& dib)
{
  py::array_t<std::uint8_t> out(
      {static_cast<py::ssize_t>(dib.Height()), static_cast<py::ssize_t>(dib.Width()), py::ssize_t(3)});
  std::uint8_t* to = out.mutable_data();
  // Row 0 is the bottom of the picture: a bitmap of height 3 is copied as rows 2, 1, 0.
  for (int y = dib.Height() - 1; y >= 0; y--)
  {
    const unsigned char* row = dib.Row(y);
    to = std::copy(row, row + 3 * static_cast<std::size_t>(dib.Width()), to);
  }
  return out;
}
