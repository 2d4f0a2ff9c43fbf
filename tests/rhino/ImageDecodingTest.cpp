#include "host/rhino/ImageDecoding.h"
#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoFloatImage.h"
#include "host/rhino/CRhinoImageFileCache.h"
#include "tests/support/TestFolder.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfTiledOutputFile.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

Bytes FileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 4 x 3 picture, every pixel its own colour, written by the host in `extension`'s format.
Bytes Written(const CTestFolder& folder, const char* extension)
{
  CRhinoDib dib(4, 3);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 4; x++)
      dib.SetPixel(x, y, x / 3.0f, y / 2.0f, 0.5f, 1.0f);
  const std::string path = folder / (std::string("p") + extension);
  EXPECT_NE(dib.WriteToFile(ON_wString(path.c_str())), 0) << dib.LastError();
  return FileBytes(path);
}

void Put16(Bytes& b, unsigned v)
{
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v)
{
  Put16(b, v & 0xffff);
  Put16(b, v >> 16);
}

// A 2 x 2 BMP of 8 bits with a palette of red, green and blue.
Bytes PaletteBmp(int height)
{
  Bytes b = {'B', 'M'};
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 14 + 40 + 3 * 4);
  Put32(b, 40);
  Put32(b, 2);
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, 8);
  for (int i = 0; i < 4; i++)
    Put32(b, 0);
  Put32(b, 3); // colours used
  Put32(b, 0);
  for (std::uint32_t bgr : {0x00ff0000u, 0x0000ff00u, 0x000000ffu}) // B, G, R, 0 bytes: red, green, blue
    Put32(b, bgr);
  for (unsigned char row : {0, 1}) // each row padded to 4 bytes
    b.insert(b.end(), {row, 2, 0, 0});
  return b;
}
} // namespace

// The linear value of sRGB byte b, in double.
float Linear(int b)
{
  const double c = b / 255.0;
  return static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

// An OpenEXR file of `values` (w x h, top row first, one float per channel of `channels`)
// written by the library as `type` channels, in scan lines or in 2 x 2 tiles, its data
// window's corner at `origin`.
Bytes WrittenExr(const std::string& path, int w, int h, const std::vector<const char*>& channels,
                 const std::vector<float>& values, Imf::PixelType type, bool bTiled, const Imath::V2i& origin)
{
  const Imath::Box2i window(origin, origin + Imath::V2i(w - 1, h - 1));
  Imf::Header header(window, window);
  header.compression() = bTiled ? Imf::ZIP_COMPRESSION : Imf::PIZ_COMPRESSION;
  if (bTiled) header.setTileDescription(Imf::TileDescription(2, 2, Imf::ONE_LEVEL));
  std::vector<Imath::half> halves(values.begin(), values.end());
  const std::size_t n = channels.size();
  const std::size_t size = type == Imf::HALF ? sizeof(Imath::half) : sizeof(float);
  char* base = type == Imf::HALF ? reinterpret_cast<char*>(halves.data())
                                 : reinterpret_cast<char*>(const_cast<float*>(values.data()));
  Imf::FrameBuffer frame;
  for (std::size_t c = 0; c < n; c++)
  {
    header.channels().insert(channels[c], Imf::Channel(type));
    frame.insert(channels[c], Imf::Slice::Make(type, base + c * size, origin, w, h, n * size, n * size * w));
  }
  if (bTiled)
  {
    Imf::TiledOutputFile file(path.c_str(), header);
    file.setFrameBuffer(frame);
    file.writeTiles(0, file.numXTiles() - 1, 0, file.numYTiles() - 1);
  }
  else
  {
    Imf::OutputFile file(path.c_str(), header);
    file.setFrameBuffer(frame);
    file.writePixels(h);
  }
  return FileBytes(path);
}

// Every format the host writes is read back, and every cut of it short of its end is refused:
// a truncated image is never filled up with zeros.
TEST(ImageDecoding, EveryWrittenFormatReadsAndAnyCutIsRefused)
{
  CTestFolder folder;
  for (const char* extension : {".png", ".jpg", ".bmp", ".tga"})
  {
    const Bytes whole = Written(folder, extension);
    CRhinoDecodedImage image;
    std::string reason;
    ASSERT_TRUE(RhinoDecodeImage(whole.data(), whole.size(), image, reason)) << extension << ": " << reason;
    EXPECT_EQ(image.m_width, 4);
    EXPECT_EQ(image.m_height, 3);
    ASSERT_EQ(image.m_rgb.size(), 4u * 3 * 3);
    // JPEG and PNG may end in bytes after the pixels: the cuts go into the pixel data.
    for (std::size_t cut : {whole.size() / 2, whole.size() * 3 / 4})
    {
      CRhinoDecodedImage shorter;
      EXPECT_FALSE(RhinoDecodeImage(whole.data(), cut, shorter, reason)) << extension << " cut at " << cut;
      EXPECT_NE(reason.find("image"), std::string::npos) << reason;
      EXPECT_EQ(shorter.m_width, 0);
    }
  }
}

// OpenEXR holds linear light: each byte's colour stored linear reads back as that byte,
// whatever the file's layout, and values outside 0..1 are clamped.
TEST(ImageDecoding, OpenExrReadsAsTheSrgbBytesOfItsLinearValues)
{
  CTestFolder folder;
  // What a bake writes: every byte's fraction, sRGB-encoded, in a 16 x 16 image.
  CRhinoFloatImage baked;
  ASSERT_TRUE(baked.Create(16, 16));
  for (int b = 0; b < 256; b++)
    std::fill_n(baked.Pixel(b % 16, b / 16), 3, static_cast<float>(b) / 255.0f);
  std::string error;
  ASSERT_TRUE(baked.WriteToFile(folder / "baked.exr", error)) << error;
  const Bytes file = FileBytes(folder / "baked.exr");
  CRhinoDecodedImage image;
  std::string reason;
  ASSERT_TRUE(RhinoDecodeImage(file.data(), file.size(), image, reason)) << reason;
  ASSERT_EQ(image.m_width, 16);
  ASSERT_EQ(image.m_height, 16);
  for (int b = 0; b < 256; b++) // pixel (x, y) is row 15 - y from the top
    EXPECT_EQ(image.m_rgb[((15 - b / 16) * 16 + b % 16) * 3 + 1], b);

  // Other layouts, written by the library: a row of 3 x 2 pixels, bytes and clamped values.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> linear = {Linear(0), Linear(10), Linear(128), Linear(255), 4.0f, -1.0f};
  const std::vector<int> bytes = {0, 10, 128, 255, 255, 0};
  const struct
  {
    const char* m_what;
    std::vector<const char*> m_channels;
    Imf::PixelType m_type;
    bool m_bTiled;
    Imath::V2i m_origin; // of the data window
  } layouts[] = {
      {"half RGB in scan lines", {"R", "G", "B"}, Imf::HALF, false, {0, 0}},
      {"float RGBA in tiles", {"R", "G", "B", "A"}, Imf::FLOAT, true, {0, 0}},
      {"grey", {"Y"}, Imf::HALF, false, {0, 0}},
      {"a data window far from the origin",
       {"R", "G", "B"},
       Imf::HALF,
       false,
       {-1'000'000'000, 1'000'000'000}},
  };
  for (const auto& layout : layouts)
  {
    SCOPED_TRACE(layout.m_what);
    // Red is the byte's value, green its neighbour's, blue NaN (grey: the byte's).
    std::vector<float> values;
    for (std::size_t i = 0; i < linear.size(); i++)
      for (const char* channel : layout.m_channels)
        values.push_back(*channel == 'G' ? linear[(i + 1) % 6] : *channel == 'B' ? nan : linear[i]);
    const Bytes exr = WrittenExr(folder / "layout.exr", 3, 2, layout.m_channels, values, layout.m_type,
                                 layout.m_bTiled, layout.m_origin);
    ASSERT_TRUE(RhinoDecodeImage(exr.data(), exr.size(), image, reason)) << reason;
    ASSERT_EQ(image.m_rgb.size(), 3u * 2 * 3);
    const bool bGrey = layout.m_channels.size() == 1;
    for (int i = 0; i < 6; i++)
    {
      EXPECT_EQ(image.m_rgb[i * 3], bytes[i]) << i;
      EXPECT_EQ(image.m_rgb[i * 3 + 1], bGrey ? bytes[i] : bytes[(i + 1) % 6]) << i;
      EXPECT_EQ(image.m_rgb[i * 3 + 2], bGrey ? bytes[i] : 0) << i;
    }
  }

  // Only a depth channel: not a picture.
  const Bytes depth = WrittenExr(folder / "depth.exr", 3, 2, {"Z"}, linear, Imf::FLOAT, false, {0, 0});
  EXPECT_FALSE(RhinoDecodeImage(depth.data(), depth.size(), image, reason));
  EXPECT_EQ(reason, "OpenEXR image without R, G, B or Y channels");

  // Cut anywhere (the header, the offset table, the pixels), it is refused in one line.
  for (std::size_t cut : {std::size_t(6), std::size_t(40), file.size() - 60, file.size() - 1})
  {
    CRhinoDecodedImage shorter;
    EXPECT_FALSE(RhinoDecodeImage(file.data(), cut, shorter, reason)) << "cut at " << cut;
    EXPECT_NE(reason.find("OpenEXR image"), std::string::npos) << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    EXPECT_EQ(shorter.m_width, 0);
  }
}

TEST(ImageDecoding, BmpPaletteRowsBottomUpOrTopDown)
{
  for (int height : {2, -2})
  {
    const Bytes bmp = PaletteBmp(height);
    CRhinoDecodedImage image;
    std::string reason;
    ASSERT_TRUE(RhinoDecodeImage(bmp.data(), bmp.size(), image, reason)) << reason;
    // The first stored row (red, blue) is the bottom row of a bottom-up file.
    const int top = height > 0 ? 1 : 0;
    const unsigned char* first = &image.m_rgb[top * 2 * 3];
    EXPECT_EQ(std::vector<int>(first, first + 6), (std::vector<int>{255, 0, 0, 0, 0, 255})) << height;
  }
  Bytes outside = PaletteBmp(2);
  outside[outside.size() - 7] = 9; // an index past the three colours
  CRhinoDecodedImage image;
  std::string reason;
  EXPECT_FALSE(RhinoDecodeImage(outside.data(), outside.size(), image, reason));
  EXPECT_EQ(reason, "damaged BMP image (a colour index outside the palette)");
}

TEST(ImageDecoding, TgaTopLeftOriginAndGrey)
{
  // Uncompressed grey, 2 x 2, first row stored is the top (descriptor bit 5).
  Bytes tga = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 8, 0x20, 10, 20, 30, 40};
  CRhinoDecodedImage image;
  std::string reason;
  ASSERT_TRUE(RhinoDecodeImage(tga.data(), tga.size(), image, reason)) << reason;
  EXPECT_EQ(image.m_rgb[0], 10);
  EXPECT_EQ(image.m_rgb[3 * 3], 40);
  tga[17] = 0; // bottom-left origin: the first row stored is the bottom
  ASSERT_TRUE(RhinoDecodeImage(tga.data(), tga.size(), image, reason)) << reason;
  EXPECT_EQ(image.m_rgb[0], 30);
}

TEST(ImageDecoding, TheSignatureDecidesNotTheName)
{
  CTestFolder folder;
  const Bytes png = Written(folder, ".png");
  std::ofstream(folder / "named.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), png.size());
  CRhinoDib dib;
  EXPECT_EQ(dib.ReadFromFile(ON_wString((folder / "named.jpg").c_str())), 1) << dib.LastError();
  std::ofstream(folder / "picture.png") << "P6 4 4 255\n";
  EXPECT_EQ(dib.ReadFromFile(ON_wString((folder / "picture.png").c_str())), 0);
  EXPECT_EQ(dib.LastError(),
            "cannot read " + (folder / "picture.png") + ": not a PNG, JPEG, BMP, TGA or OpenEXR image");
}

// Images that read the same file share one decoded copy; writing to one makes its pixels its own.
TEST(ImageFileCache, OneDecodedCopyPerFileSharedReadOnly)
{
  CTestFolder folder;
  Written(folder, ".png");
  const std::size_t before = CRhinoImageFileCache::LiveBytes();
  {
    CRhinoDib a, b;
    ASSERT_EQ(a.ReadFromFile(ON_wString((folder / "p.png").c_str())), 1);
    ASSERT_EQ(b.ReadFromFile(ON_wString((folder / "p.png").c_str())), 1);
    const CRhinoDib& ca = a;
    const CRhinoDib& cb = b;
    EXPECT_EQ(ca.Row(0), cb.Row(0));
    EXPECT_EQ(CRhinoImageFileCache::LiveBytes(), before + 4 * 3 * 3);

    ASSERT_TRUE(a.SetPixel(0, 0, 1, 1, 1, 1));
    EXPECT_NE(ca.Row(0), cb.Row(0));
    float r, g, bl, alpha;
    ASSERT_TRUE(b.GetPixel(0, 0, r, g, bl, alpha));
    EXPECT_EQ(r, 0.0f) << "the other image still shows the file";
    const CRhinoDib copy = b;
    EXPECT_EQ(copy.Row(0), cb.Row(0));
  }
  EXPECT_EQ(CRhinoImageFileCache::LiveBytes(), before);
}
