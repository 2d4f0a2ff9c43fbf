#include "host/rhino/ImageDecoding.h"
#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoImageFileCache.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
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
            "cannot read " + (folder / "picture.png") + ": not a PNG, JPEG, BMP or TGA image");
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
