// velmora bake and velmora demo end to end, on the bundled example: the program loads the
// plug-in module, opens examples/bake.velmora and runs BakeTextures on its ball.

#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/CRhinoObject.h"
#include "tests/app/ProgramRunner.h"
#include "tests/baking/BakeScene.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>

namespace
{
namespace fs = std::filesystem;

// VELMORA_SOURCE_DIR has to be defined as a string literal, because it is joined with "/examples"
// by literal concatenation.
const std::string kExamples = VELMORA_SOURCE_DIR "/examples";

// Each test gets its own m_folder, which holds both the output files and the texture cache. The
// tests that count cache entries rely on that cache starting empty.
class BakeVerbTest : public ::testing::Test
{
protected:
  CProgramRun Velmora(std::vector<std::string> args)
  {
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", m_folder / "cache"}});
  }
  // Bakes the example's ball at 256x128 with `more` appended to the fixed arguments. The pixel
  // positions in the tests are worked out for this size, so changing it means recomputing them.
  CProgramRun Bake(const std::string& image, std::vector<std::string> more = {})
  {
    std::vector<std::string> args = {
        "bake", kExamples + "/bake.velmora", "Ball", "--image", image, "--size", "256x128"};
    args.insert(args.end(), more.begin(), more.end());
    return Velmora(args);
  }

  CTestFolder m_folder;
};

// The colour of `file` at texture coordinate (s, t), nearest texel, wrapped.
CRhRdkColor Texel(const std::string& file, double s, double t)
{
  const CRhinoDib image = ReadImage(ON_wString(file.c_str()));
  // Subtracting the floor keeps the fraction, so coordinates outside 0 to 1 wrap: x = -0.25 gives
  // 0.75, which is texel 48 of 64.
  const auto index = [](double x, int n) { return static_cast<int>(n * (x - std::floor(x))); };
  return PixelOf(image, index(s, image.Width()), index(t, image.Height()));
}

void ExpectNear(const CRhRdkColor& actual, const CRhRdkColor& expected, const char* what)
{
  // A step and a half lets a channel be off by one byte level through rounding, while a difference
  // of two levels fails.
  EXPECT_NEAR(actual.FRed(), expected.FRed(), 1.5f * kByteStep) << what;
  EXPECT_NEAR(actual.FGreen(), expected.FGreen(), 1.5f * kByteStep) << what;
  EXPECT_NEAR(actual.FBlue(), expected.FBlue(), 1.5f * kByteStep) << what;
}

TEST_F(BakeVerbTest, EachSourceShowsWhereItBelongs)
{
  const std::string image = m_folder / "ball.png";
  const CProgramRun run = Bake(image);
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  const CRhinoDib baked = ReadImage(ON_wString(image.c_str()));
  // The size is asserted first because the pixel positions below stand for texture points only at
  // 256x128.
  ASSERT_EQ(baked.Width(), 256);
  ASSERT_EQ(baked.Height(), 128);

  // Pixel (68, 60) is texture point (17/64, 15/32), a vertex of the 64 x 32 sphere: there
  // the surface-parameter map and the top-down stripes (plane mapping on channel 2, origin
  // at (-1.06, -1)) are blended half and half.
  const double longitude = 2 * std::numbers::pi * 17 / 64, latitude = std::numbers::pi * (15.0 / 32 - 0.5);
  // The point on the unit sphere at that longitude and latitude. Here the latitude is -pi/32 and
  // the longitude 17 pi/32, so x is about -0.098 and y about 0.990.
  const float x = static_cast<float>(std::cos(latitude) * std::cos(longitude));
  const float y = static_cast<float>(std::cos(latitude) * std::sin(longitude));
  const CRhRdkColor grid = Texel(kExamples + "/images/uv-grid.png", 17.0 / 64, 15.0 / 32);
  // Adding 1.06 and 1.0 undoes the mapping's origin. The coordinates come to about (0.96, 1.99),
  // so t lies beyond 1 and relies on the wrapping in Texel.
  const CRhRdkColor stripes = Texel(kExamples + "/images/stripes.png", x + 1.06, y + 1.0);
  ExpectNear(PixelOf(baked, 68, 60),
             CRhRdkColor(0.5f * (grid.FRed() + stripes.FRed()), 0.5f * (grid.FGreen() + stripes.FGreen()),
                         0.5f * (grid.FBlue() + stripes.FBlue())),
             "map and stripes");

  // The planar logo faces -y: its panel is at the front (u = 3/4) on the equator.
  ExpectNear(PixelOf(baked, 192, 64), Texel(kExamples + "/images/logo.png", 0.5, 0.5), "the logo's panel");
  // The badge lies in texture space over [0.86, 0.98] x [0.55, 0.79]; its centre is the star's.
  ExpectNear(PixelOf(baked, 236, 86), Texel(kExamples + "/images/badge.png", 0.5, 0.5), "the badge's star");
}

TEST_F(BakeVerbTest, SaveKeepsTheNewMaterialAndASecondBakeComesFromTheCache)
{
  const std::string image = m_folder / "ball.png", document = m_folder / "ball.velmora";
  CProgramRun run = Bake(image, {"--save", document});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;

  std::string error;
  const std::unique_ptr<CRhinoDoc> saved = CRhinoDocumentFile::Read(document, error);
  ASSERT_TRUE(saved) << error;
  const CRhinoObject* ball = saved->FindObject(L"Ball");
  ASSERT_NE(ball, nullptr);
  // Indices count from zero, so 1 is the second material: the saved ball must point at the new one
  // and not at the first.
  EXPECT_EQ(ball->Attributes().m_material_index, 1);
  const ON_Material& material = ball->ObjectMaterial();
  ASSERT_EQ(material.m_textures.Count(), 1);
  EXPECT_EQ(fs::path(material.m_textures[0].m_filename.ToUtf8()), fs::path(image));
  EXPECT_EQ(material.m_textures[0].m_mapping_channel_id, -2);

  // A default-constructed directory_iterator is the end of the range, so this collects every entry
  // of the cache folder.
  std::vector<fs::path> cached(fs::directory_iterator(m_folder / "cache"), fs::directory_iterator());
  ASSERT_EQ(cached.size(), 1u);
  const auto written = fs::last_write_time(cached[0]);
  // The second bake differs from the first in its image path and in saving no document. It must
  // still find the stored entry, so neither may be part of the cache key.
  run = Bake(m_folder / "again.png");
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_EQ(std::distance(fs::directory_iterator(m_folder / "cache"), fs::directory_iterator()), 1);
  // An unchanged count rules out a second entry, and an unchanged write time rules out the first
  // being written again.
  EXPECT_EQ(fs::last_write_time(cached[0]), written);
  // A bake answered from the cache must still write its own image file.
  EXPECT_EQ(ReadImage(ON_wString((m_folder / "again.png").c_str())).Width(), 256);
}

// The largest difference of two images' channels, in levels; 256 when their sizes differ.
int MostLevels(const std::string& a_file, const std::string& b_file)
{
  const CRhinoDib a = ReadImage(ON_wString(a_file.c_str())), b = ReadImage(ON_wString(b_file.c_str()));
  // Byte channels differ by at most 255, so 256 fails any limit a caller sets. The empty check
  // matters because two unreadable files would have equal sizes and compare as the same picture.
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.IsEmpty()) return 256;
  int most = 0;
  // Rows are compared one by one, three bytes to a pixel, so padding at the end of a row does not
  // count.
  for (int y = 0; y < a.Height(); y++)
    for (int i = 0; i < 3 * a.Width(); i++)
      most = std::max(most, std::abs(a.Row(y)[i] - b.Row(y)[i]));
  return most;
}

// A bake written as OpenEXR and saved into the document is read wherever the document is
// drawn or baked again: the pictures are those of the same bake written as 16-bit PNG.
TEST_F(BakeVerbTest, ASavedExrBakeIsDrawnAndBakedAsItsPngIs)
{
  // Both kinds go through the same steps. The kind is part of every file name, so the results of
  // both are still there to compare after the loop.
  for (const std::string kind : {"exr", "png"})
  {
    SCOPED_TRACE(kind);
    const std::string document = m_folder / ("ball-" + kind + ".velmora");
    CProgramRun run = Bake(m_folder / ("ball." + kind), {"--bits", "16", "--save", document});
    ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
    // Without plug-ins the picture has to come from the texture file that the saved document
    // names, not from a new display bake.
    run = Velmora({"render", document, "--no-plugins", "--filter", "nearest", "--size", "160x120", "--image",
                   m_folder / ("drawn-" + kind + ".png")});
    ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
    EXPECT_EQ(run.m_err, ""); // the texture was read
    run = Velmora(
        {"bake", document, "Ball", "--image", m_folder / ("again-" + kind + ".png"), "--size", "256x128"});
    ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
    EXPECT_EQ(run.m_err, "");
  }
  EXPECT_LE(MostLevels(m_folder / "drawn-exr.png", m_folder / "drawn-png.png"), 1);
  EXPECT_LE(MostLevels(m_folder / "again-exr.png", m_folder / "again-png.png"), 1);
  // The bake from the saved document is the first bake again.
  ASSERT_EQ(Bake(m_folder / "first.png").m_exit_code, 0);
  // The EXR and PNG results are within one level of each other, so this check also keeps the PNG
  // one within two levels of the first bake.
  EXPECT_LE(MostLevels(m_folder / "again-exr.png", m_folder / "first.png"), 1);
}

TEST_F(BakeVerbTest, BadInputIsOneLineAndExitCodeTwo)
{
  const CProgramRun unknown = Bake(m_folder / "ball.png", {"--select", "x"});
  EXPECT_EQ(unknown.m_exit_code, 2);
  const CProgramRun no_object = Velmora(
      {"bake", kExamples + "/bake.velmora", "Nothing", "--image", m_folder / "a.png", "--size", "8x8"});
  EXPECT_EQ(no_object.m_exit_code, 2);
  // The error has to be a single line, and the check below makes sure that no image is left
  // behind.
  EXPECT_EQ(Lines(no_object.m_err).size(), 1u) << no_object.m_err;
  EXPECT_FALSE(fs::exists(m_folder / "a.png"));
}

TEST_F(BakeVerbTest, ImageOptionsReachTheBakeAndBadValuesAreRefusedInOneLine)
{
  const std::string plain = m_folder / "plain.png", fine = m_folder / "fine.png";
  ASSERT_EQ(Bake(plain).m_exit_code, 0);
  const CProgramRun run = Bake(fine, {"--padding", "infinite", "--samples", "4", "--sample-at", "centre"});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  // Another key, another entry; and another picture.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_folder / "cache"), fs::directory_iterator()), 2);
  const CRhinoDib a = ReadImage(ON_wString(plain.c_str())), b = ReadImage(ON_wString(fine.c_str()));
  ASSERT_EQ(a.Width(), b.Width());
  // Counts the rows that differ. One is enough to show that the options changed the picture.
  int differ = 0;
  for (int y = 0; y < a.Height(); y++)
    differ += std::memcmp(a.Row(y), b.Row(y), 3 * static_cast<std::size_t>(a.Width())) != 0;
  EXPECT_GT(differ, 0);

  // 4 samples are accepted above, while 0 and 17 must be refused. "2x" starts with a valid number,
  // so the whole text has to be parsed and not just its beginning.
  const std::vector<std::vector<std::string>> bad = {{"--samples", "0"},       {"--samples", "17"},
                                                     {"--samples", "2x"},      {"--padding", "-3"},
                                                     {"--padding", "endless"}, {"--sample-at", "middle"}};
  for (const std::vector<std::string>& flags : bad)
  {
    // Each refused run names the same bad.png, so the single check after the loop covers them all.
    const CProgramRun refused = Bake(m_folder / "bad.png", flags);
    EXPECT_EQ(refused.m_exit_code, 2) << flags[0] << " " << flags[1];
    ASSERT_EQ(Lines(refused.m_err).size(), 1u) << refused.m_err;
    // The message repeats the flag and its value, as in "bad --samples 17: expected".
    EXPECT_NE(refused.m_err.find("bad " + flags[0] + " " + flags[1] + ": expected"), std::string::npos)
        << refused.m_err;
  }
  EXPECT_FALSE(fs::exists(m_folder / "bad.png"));
}

TEST_F(BakeVerbTest, TheDemoWritesItsFiles)
{
  // The test does not create the out folder, so the demo has to make it.
  const CProgramRun run = Velmora({"demo", "--out", m_folder / "out"});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  for (const char* file : {"ball-baked.png", "ball-baked.velmora", "ball-normals.png", "before-after.png",
                           "torus-transferred.velmora", "torus-transferred.png"})
  {
    EXPECT_TRUE(fs::exists(m_folder / ("out/" + std::string(file)))) << file;
    EXPECT_NE(run.m_out.find(file), std::string::npos) << "the demo says where " << file << " is";
  }
}
} // namespace
