/*
 * Tests the 24-bit image class: pixel access, size limits, and reading and writing files. Pixels
 * are stored as three bytes in red, green, blue order, with row 0 at the bottom, while pictures in
 * files must come out upright. Failures are reported by a return value of 0 or false plus a text
 * in LastError(), and leave the image or the existing file as it was. The file tests work in a
 * folder of their own, so they can also count what a failed write leaves behind.
 */
#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "tests/rhino/FileSizeLimit.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>

namespace
{
ON_wString Wide(const std::string& s)
{
  return ON_wString(s.c_str());
}

// A 5 x 3 picture whose every pixel has its own colour; (0, 0) is red.
CRhinoDib Pattern()
{
  CRhinoDib dib;
  EXPECT_TRUE(dib.CreateDib(5, 3));
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++)
      dib.SetPixel(x, y, x / 4.0f, y / 2.0f, (x + y) % 2 ? 1.0f : 0.0f, 1.0f);
  // The formula would make this corner black. Red gives it unequal channels, so swapped red and
  // blue bytes or a flipped picture show up in the round trip.
  dib.SetPixel(0, 0, 1, 0, 0, 1);
  return dib;
}

std::string ReadAll(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
} // namespace

TEST(Dib, CreatesBlackImageAndChecksCoordinates)
{
  CRhinoDib dib(4, 2);
  ASSERT_EQ(dib.Width(), 4);
  ASSERT_EQ(dib.Height(), 2);
  // Starting at -1 proves that GetPixel writes the values, since black would otherwise look like
  // untouched zeros.
  float r = -1, g = -1, b = -1, a = -1;
  ASSERT_TRUE(dib.GetPixel(3, 1, r, g, b, a));
  EXPECT_EQ(r + g + b, 0.0f);
  EXPECT_EQ(a, 1.0f);
  EXPECT_FALSE(dib.GetPixel(4, 0, r, g, b, a));
  EXPECT_FALSE(dib.GetPixel(0, -1, r, g, b, a));
  EXPECT_FALSE(dib.SetPixel(-1, 0, 1, 1, 1, 1));
  EXPECT_FALSE(dib.SetPixel(0, 2, 1, 1, 1, 1));
}

TEST(Dib, SetPixelClampsAndRoundsToEightBits)
{
  CRhinoDib dib(1, 1);
  // Values are limited to 0..1 and then scaled by 255: 1.7 becomes 255 and -0.3 becomes 0. The
  // alpha of -1 has no byte to go to.
  ASSERT_TRUE(dib.SetPixel(0, 0, 1.7f, -0.3f, 0.5f, -1.0f));
  const unsigned char* p = dib.Row(0);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 128);                                                  // 127.5 rounds up
  dib.SetPixel(0, 0, 0.502f / 255.0f, std::nanf(""), 2.49f / 255.0f, 0); // NaN counts as 0
  // 0.502 of a step rounds up to 1 and 2.49 rounds down to 2. The pointer p is still good because
  // SetPixel writes in place.
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 2);
}

TEST(Dib, RowZeroIsTheBottomRow)
{
  CRhinoDib dib(2, 2);
  dib.SetPixel(1, 0, 1, 0, 0, 1);
  // Byte 3 is the red byte of the second pixel, as each pixel takes three bytes.
  EXPECT_EQ(dib.Row(0)[3], 255);
  EXPECT_EQ(dib.Row(1)[3], 0);
}

TEST(Dib, RefusesSizesItCannotHold)
{
  CRhinoDib dib(2, 2);
  // Besides empty and negative sizes, the list has a side one past the limit and two products:
  // 65536 x 65536 is 2^32 pixels, which wraps to 0 in 32 bits, and 40000 x 40000 has permitted
  // sides but needs 4.8 billion bytes.
  for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {65537, 1}, {65536, 65536}, {40000, 40000}})
  {
    EXPECT_FALSE(dib.CreateDib(w, h)) << w << "x" << h;
    EXPECT_FALSE(dib.LastError().empty());
    EXPECT_EQ(dib.Width(), 2) << "a refused size leaves the image as it was";
  }
  EXPECT_FALSE(dib.CreateDib(4, 4, 32));
  EXPECT_FALSE(dib.CreateDib(4, 4, 24, true));
  // 65536 is the longest side allowed; 65537 was refused above.
  EXPECT_TRUE(dib.CreateDib(65536, 1));
}

// Each format keeps the picture upright: the file's first row is the top of the picture,
// which is row Height()-1 of the image.
class DibFormat : public testing::TestWithParam<std::pair<const char*, int>>
{
};

TEST_P(DibFormat, RoundTripKeepsPixelsAndRows)
{
  const auto [extension, tolerance] = GetParam();
  CTestFolder folder;
  const std::string path = folder / (std::string("p") + extension);
  const CRhinoDib original = Pattern();
  ASSERT_NE(original.WriteToFile(Wide(path)), 0) << original.LastError();

  CRhinoDib back;
  ASSERT_EQ(back.ReadFromFile(Wide(path)), 1) << back.LastError();
  ASSERT_EQ(back.Width(), 5);
  ASSERT_EQ(back.Height(), 3);
  // Fifteen bytes are five pixels of three channels.
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 15; x++)
      EXPECT_NEAR(back.Row(y)[x], original.Row(y)[x], tolerance) << y << "," << x;
}

// The lossless formats must match exactly. JPEG is lossy, above all where neighbouring pixels
// differ as sharply as here, hence the wide tolerance. The upper-case extension checks that case
// does not matter.
INSTANTIATE_TEST_SUITE_P(Formats, DibFormat,
                         testing::Values(std::pair{".png", 0}, std::pair{".bmp", 0}, std::pair{".tga", 0},
                                         std::pair{".jpg", 60}, std::pair{".JPEG", 60}));

TEST(Dib, FileStoresTopRowFirst)
{
  CTestFolder folder;
  const std::string path = folder / "top.tga";
  CRhinoDib dib(1, 2);
  dib.SetPixel(0, 1, 1, 1, 1, 1); // the top pixel is white
  ASSERT_NE(dib.WriteToFile(Wide(path)), 0);
  // An uncompressed 24-bit TGA: 18-byte header, origin bit in byte 17, then pixels in BGR.
  const std::string bytes = ReadAll(path);
  // 18 header bytes plus two pixels of three bytes.
  ASSERT_GE(bytes.size(), 24u);
  const bool bTopFirst = (static_cast<unsigned char>(bytes[17]) & 0x20) != 0;
  const unsigned char first = static_cast<unsigned char>(bytes[18]);
  // Either row order is valid as long as the origin bit agrees: with the bit set the white top
  // pixel comes first, otherwise the black bottom one.
  EXPECT_EQ(first, bTopFirst ? 255 : 0) << "the stored picture must be upright";
}

TEST(Dib, OtherExtensionsAreRefusedWithTheListOfFormats)
{
  CTestFolder folder;
  // Only the last extension counts, so o.png.tmp is refused, and a bare png without a dot is a
  // name and not an extension.
  for (const char* name : {"o.gif", "o.exr", "o", "o.png.tmp", "png"})
  {
    SCOPED_TRACE(name);
    const std::string path = folder / name;
    const CRhinoDib dib = Pattern();
    EXPECT_EQ(dib.WriteToFile(Wide(path)), 0);
    EXPECT_EQ(dib.LastError(),
              "cannot write " + path + ": not a supported image format (.png, .jpg, .jpeg, .bmp, .tga)");
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST(Dib, FailedWriteLeavesTheOldFile)
{
  CTestFolder folder;
  const std::string path = folder / "keep.png";
  ASSERT_NE(Pattern().WriteToFile(Wide(path)), 0);
  const std::string before = ReadAll(path);

  CRhinoDib noise(64, 64);
  // Varied bytes compress poorly, so the new PNG outgrows the small old one and runs into the
  // limit below.
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64 * 3; x++)
      noise.Row(y)[x] = static_cast<unsigned char>((x * 7919 + y * 104729) % 251);
  {
    // The limit lasts only for this block and leaves room for little more than the old file, so
    // the write fails part of the way through.
    FileSizeLimit limit(before.size() + 16);
    EXPECT_EQ(noise.WriteToFile(Wide(path)), 0);
  }
  EXPECT_EQ(noise.LastError(), "cannot write " + path + ": File too large");
  EXPECT_EQ(ReadAll(path), before);
  // The single entry is keep.png itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1)
      << "no temporary file left";
}

TEST(Dib, UnwritableFolderSaysPermissionDenied)
{
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  CTestFolder folder;
  // Reading and entering stay allowed, but no file can be created.
  chmod(folder.Path().c_str(), 0500);
  CRhinoDib dib(2, 2);
  EXPECT_EQ(dib.WriteToFile(Wide(folder / "a.png")), 0);
  // Write permission returns before the check, so the folder can be cleaned up whatever the
  // outcome.
  chmod(folder.Path().c_str(), 0700);
  EXPECT_EQ(dib.LastError(), "cannot write " + (folder / "a.png") + ": Permission denied");
}

TEST(Dib, WriteFailuresHaveOneLineReasons)
{
  CTestFolder folder;
  CRhinoDib dib(2, 2);
  EXPECT_EQ(dib.WriteToFile(Wide(folder / "missing/a.png")), 0);
  EXPECT_EQ(dib.LastError(), "cannot write " + (folder / "missing/a.png") + ": No such file or directory");
  // A directory takes the target's name, so the path exists but cannot be replaced by a file.
  std::filesystem::create_directory(folder / "d.png");
  EXPECT_EQ(dib.WriteToFile(Wide(folder / "d.png")), 0);
  EXPECT_EQ(dib.LastError(), "cannot write " + (folder / "d.png") + ": Is a directory");
  CRhinoDib empty;
  EXPECT_EQ(empty.WriteToFile(Wide(folder / "e.png")), 0);
  EXPECT_EQ(empty.LastError(), "cannot write " + (folder / "e.png") + ": the image is empty");
}

TEST(Dib, ReadFailuresLeaveTheImageAndSayWhy)
{
  CTestFolder folder;
  CRhinoDib dib(3, 3);
  EXPECT_EQ(dib.ReadFromFile(Wide(folder / "none.png")), 0);
  EXPECT_EQ(dib.LastError(), "cannot read " + (folder / "none.png") + ": No such file or directory");
  // The name promises a PNG but the content is plain text, so the failure comes from decoding, not
  // from opening.
  std::ofstream(folder / "text.png") << "not an image";
  EXPECT_EQ(dib.ReadFromFile(Wide(folder / "text.png")), 0);
  EXPECT_EQ(dib.LastError(),
            "cannot read " + (folder / "text.png") + ": not a PNG, JPEG, BMP, TGA or OpenEXR image");
  EXPECT_EQ(dib.Width(), 3);
}

TEST(Dib, ReplacingAFileKeepsItsMode)
{
  CTestFolder folder;
  const std::string path = folder / "mode.png";
  ASSERT_NE(Pattern().WriteToFile(Wide(path)), 0);
  // 0640 differs from the usual mode of a new file, so a write that puts a new file in place of
  // the old one has to carry the mode over.
  chmod(path.c_str(), 0640);
  ASSERT_NE(Pattern().WriteToFile(Wide(path)), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask removes the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}
