// The PNG encoder: its files decode to the same pixels with two independent decoders
// (libpng and stb), for images of one band and of many, on one thread and on several, and
// they are no larger than the files of the writer it replaced (stb's).

#include "host/rhino/PngEncoder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using CBytes = std::vector<unsigned char>;

struct CImage
{
  int m_width;
  int m_height;
  CBytes m_rgb; // top row first
};

// Calls pixel row by row from the top, left to right; Noise carries its state from call to call
// and relies on this order. Widening before the multiplication keeps large sizes from overflowing
// int.
CImage MakeImage(int width, int height, const std::function<void(int x, int y, unsigned char* rgb)>& pixel)
{
  CImage image{width, height, CBytes(static_cast<std::size_t>(width) * height * 3)};
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      pixel(x, y, &image.m_rgb[(static_cast<std::size_t>(y) * width + x) * 3]);
  return image;
}

// Noise, which deflate cannot shrink, and smooth shading with flat regions, as bakes and
// normal maps have.
CImage Noise(int width, int height)
{
  // A fixed seed gives the same image on every run. The lambda holds the state by reference, and
  // the unsigned arithmetic wraps by definition.
  std::uint32_t state = 12345;
  return MakeImage(width, height,
                   [&](int, int, unsigned char* rgb)
                   {
                     for (int c = 0; c < 3; c++)
                     {
                       state = state * 1664525u + 1013904223u;
                       // The top byte is taken because the low bits of such a generator repeat
                       // after short periods.
                       rgb[c] = static_cast<unsigned char>(state >> 24);
                     }
                   });
}

CImage Shaded(int width, int height)
{
  return MakeImage(
      width, height,
      [=](int x, int y, unsigned char* rgb)
      {
        // A disc with a radius of 0.4 of the shorter side. At 700 x 500, r is 200, and a point
        // with dx = 100, dy = 0 gets 191, 128, 220. An image one pixel wide has r = 0.4 and dx =
        // -0.5, so it has no disc at all.
        const double dx = x - width / 2.0, dy = y - height / 2.0, r = 0.4 * std::min(width, height);
        // The strict comparison keeps the root's argument above zero and dx / r within -1 and 1,
        // so the colours stay within a byte.
        const bool inside = dx * dx + dy * dy < r * r;
        rgb[0] = inside ? static_cast<unsigned char>(128 + 127 * dx / r) : 128;
        rgb[1] = inside ? static_cast<unsigned char>(128 + 127 * dy / r) : 128;
        // Cells of 7 by 5 pixels alternate between 0 and 200: x = 7, y = 0 gives 200, and x = 7, y
        // = 5 gives 0.
        rgb[2] = inside ? static_cast<unsigned char>(255 * std::sqrt(1 - (dx * dx + dy * dy) / (r * r)))
                        : static_cast<unsigned char>((x / 7 + y / 5) % 2 * 200);
      });
}

CBytes Encode(const CImage& image, int threads)
{
  CBytes png;
  // The arena caps how many threads, the calling one included, can work on TBB tasks started
  // inside it.
  tbb::task_arena(threads).execute(
      [&]
      {
        EXPECT_TRUE(RhinoEncodePng(image.m_rgb.data(), static_cast<std::size_t>(image.m_width) * 3,
                                   image.m_width, image.m_height, png));
      });
  return png;
}

CBytes DecodeWithStb(const CBytes& png, int& width, int& height)
{
  int channels = 0;
  unsigned char* pixels =
      stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 3);
  if (!pixels) return {};
  // stb owns the buffer it returns, so the pixels are copied out before it is freed. A failed
  // decode gives an empty vector, which matches no image here.
  CBytes rgb(pixels, pixels + static_cast<std::size_t>(width) * height * 3);
  stbi_image_free(pixels);
  return rgb;
}

CBytes DecodeWithLibpng(const CBytes& png, int& width, int& height)
{
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  // Set after the header is read, because that call fills in the file's own format; PNG_IMAGE_SIZE
  // then counts three bytes per pixel.
  image.format = PNG_FORMAT_RGB;
  CBytes rgb(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
  // The low two bits are 1 for a warning and higher for an error. PNG_IMAGE_FAILED covers errors
  // only, so the second test makes a mere warning fail too.
  const bool clean = !PNG_IMAGE_FAILED(image) && (image.warning_or_error & 3) == 0;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  png_image_free(&image);
  return ok && clean ? rgb : CBytes();
}

TEST(PngEncoder, BothDecodersGiveThePixelsBackAndTheBytesDoNotDependOnThreads)
{
  const struct
  {
    const char* m_what;
    CImage m_image;
  } cases[] = {
      {"one pixel", Noise(1, 1)},
      {"one column", Shaded(1, 300)},
      {"one band of noise", Noise(40, 30)},
      {"many bands of noise", Noise(301, 257)},
      {"many bands, shaded", Shaded(700, 500)},
      {"wide rows, one per band", Shaded(40000, 4)},
  };
  for (const auto& c : cases)
  {
    const CBytes png = Encode(c.m_image, 1);
    EXPECT_EQ(Encode(c.m_image, 5), png) << c.m_what;
    for (const auto& decode : {DecodeWithStb, DecodeWithLibpng})
    {
      int width = 0, height = 0;
      const CBytes rgb = decode(png, width, height);
      EXPECT_EQ(width, c.m_image.m_width) << c.m_what;
      EXPECT_EQ(height, c.m_image.m_height) << c.m_what;
      // Compared inside EXPECT_TRUE so that a mismatch prints the case's name, not the pixel
      // bytes.
      EXPECT_TRUE(rgb == c.m_image.m_rgb) << c.m_what;
    }
  }
}

TEST(PngEncoder, FilesAreNoLargerThanStbs)
{
  for (const CImage& image : {Shaded(512, 512), Noise(200, 200)})
  {
    // stb hands its output to the callback in pieces, which only adds up their lengths here.
    std::size_t stb_size = 0;
    ASSERT_NE(stbi_write_png_to_func([](void* size, void*, int bytes)
                                     { *static_cast<std::size_t*>(size) += static_cast<std::size_t>(bytes); },
                                     &stb_size, image.m_width, image.m_height, 3, image.m_rgb.data(),
                                     image.m_width * 3),
              0);
    EXPECT_LE(Encode(image, 4).size(), stb_size);
  }
}

TEST(PngEncoder, RefusesEmptySides)
{
  // The pixel and the row length are valid, so only the sides can cause the refusal. The two bytes
  // put in beforehand show that a refused call leaves the output as it was.
  CBytes png = {1, 2};
  const unsigned char pixel[3] = {};
  EXPECT_FALSE(RhinoEncodePng(pixel, 3, 0, 1, png));
  EXPECT_FALSE(RhinoEncodePng(pixel, 3, 1, -1, png));
  EXPECT_EQ(png, (CBytes{1, 2}));
}
} // namespace
