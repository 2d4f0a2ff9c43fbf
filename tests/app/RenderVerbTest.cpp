// `velmora render` run as a user runs it: a planar-mapped texture and a decal shown only
// with the plug-in, the bundled example's second render served from the cache, and the
// verb's errors.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace
{
// A 2 x 2 plane seen from above. Its material's quadrant image (red, blue below; white,
// black above) reaches it through a plane mapping that repeats it twice each way, and a
// yellow decal covers the top-right sixteenth of its texture space.
const std::string kDocument = VELMORA_TEST_DATA "/planar.velmora";

class RenderVerbTest : public ::testing::Test
{
protected:
  CProgramRun Render(const std::string& image, std::vector<std::string> extra = {})
  {
    std::vector<std::string> args = {"render", kDocument, "--view",  "Top",
                                     "--size", "200x200", "--image", image};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", m_dir / "cache"}});
  }

  // The colour name of the picture at (x, y), y up: r, g, b, w(hite), k (black), y(ellow).
  static std::string ColourAt(const std::string& image, int x, int y)
  {
    CRhinoDib dib;
    EXPECT_EQ(dib.ReadFromFile(ON_wString(image.c_str())), 1) << image;
    float r = 0, g = 0, b = 0, a = 0;
    dib.GetPixel(x, y, r, g, b, a);
    const auto on = [](float c) { return c > 0.5f; };
    static const char* names[2][2][2] = {{{"k", "b"}, {"g", "?"}}, {{"r", "?"}, {"y", "w"}}};
    return names[on(r)][on(g)][on(b)];
  }

  CTestFolder m_dir;
};

TEST_F(RenderVerbTest, ThePlugInShowsThePlanarMappingAndTheDecal)
{
  const std::string before = m_dir / "before.png", after = m_dir / "after.png";
  const CProgramRun plain = Render(before, {"--no-plugins"});
  ASSERT_EQ(plain.m_exit_code, 0) << plain.m_err;
  const CProgramRun baked = Render(after);
  ASSERT_EQ(baked.m_exit_code, 0) << baked.m_err;
  EXPECT_EQ(baked.m_out, "wrote " + after + " (1 textures baked)\n");

  // Plane point (0.25, 0.25) is at pixel (29, 29); a unit of the plane is 94.5 pixels.
  EXPECT_EQ(ColourAt(after, 29, 29), "r");
  EXPECT_EQ(ColourAt(after, 76, 29), "b"); // the image repeats: the second tile's blue
  EXPECT_EQ(ColourAt(after, 171, 76), "k");
  EXPECT_EQ(ColourAt(after, 171, 171), "y"); // the decal

  // A plain display stretches the image once over the surface and shows no decal.
  EXPECT_EQ(ColourAt(before, 29, 29), "r");
  EXPECT_EQ(ColourAt(before, 76, 29), "r");
  EXPECT_EQ(ColourAt(before, 171, 171), "k");
}

TEST_F(RenderVerbTest, TheBundledExampleIsBakedOnceAndThenServedFromTheCache)
{
  const std::string example = VELMORA_SOURCE_DIR "/examples/bake.velmora";
  const auto render = [&](const std::string& image, const std::string& flag)
  {
    std::vector<std::string> args = {"render", example, "--size", "160x120", "--image", image};
    if (!flag.empty()) args.push_back(flag);
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", m_dir / "cache"}});
  };
  const std::string plain = m_dir / "plain.png", first = m_dir / "first.png", second = m_dir / "second.png";
  ASSERT_EQ(render(plain, "--no-plugins").m_exit_code, 0);
  const CProgramRun baking = render(first, "");
  ASSERT_EQ(baking.m_exit_code, 0) << baking.m_err;
  EXPECT_EQ(baking.m_out.find("wrote " + first + " (0 "), std::string::npos) << baking.m_out;
  const CProgramRun cached = render(second, "");
  EXPECT_EQ(cached.m_out, "wrote " + second + " (0 textures baked)\n");

  // Both baked pictures are the same, and differ from the plain one.
  CRhinoDib a, b, c;
  ASSERT_EQ(a.ReadFromFile(ON_wString(plain.c_str())), 1);
  ASSERT_EQ(b.ReadFromFile(ON_wString(first.c_str())), 1);
  ASSERT_EQ(c.ReadFromFile(ON_wString(second.c_str())), 1);
  int differ_from_plain = 0, differ_between_bakes = 0;
  for (int y = 0; y < a.Height(); y++)
  {
    differ_from_plain += std::memcmp(a.Row(y), b.Row(y), 3 * static_cast<std::size_t>(a.Width())) != 0;
    differ_between_bakes += std::memcmp(b.Row(y), c.Row(y), 3 * static_cast<std::size_t>(a.Width())) != 0;
  }
  EXPECT_GT(differ_from_plain, a.Height() / 4);
  EXPECT_EQ(differ_between_bakes, 0);
}

TEST_F(RenderVerbTest, BadInputAndFailuresSayWhy)
{
  const std::string image = m_dir / "a.png";
  const struct
  {
    std::vector<std::string> args;
    int exit_code;
    std::string error;
  } cases[] = {
      {{"render", kDocument, "--image", image, "--view", "Side"},
       2,
       "velmora: " + kDocument + ": the document has no view named \"Side\"\n"},
      {{"render", kDocument, "--image", image, "--size", "0x10"},
       2,
       "velmora: bad --size 0x10: expected WxH, whole numbers of pixels from 1 to 65536\n"},
      {{"render", kDocument, "--image", m_dir / "no-such-folder/a.png", "--size", "8x8"}, 3, ""},
      {{"render", m_dir / "missing.velmora", "--image", image}, 2, ""},
      {{"render", kDocument, "--image", image, "--size", "65536x65536"},
       3,
       "velmora: cannot render 65536x65536: above the limit of 42384545 pixels per render (256 Mpx of 3 bytes, "
       "counting the rasterizer's colour and depth buffers)\n"},
  };
  for (const auto& c : cases)
  {
    const CProgramRun run = RunVelmora(c.args, {{"VELMORA_CACHE_DIR", m_dir / "cache"}});
    EXPECT_EQ(run.m_exit_code, c.exit_code) << run.m_err;
    if (!c.error.empty())
    {
      EXPECT_EQ(run.m_err, c.error);
    }
    EXPECT_EQ(Lines(run.m_err).size(), 1u) << run.m_err;
    EXPECT_TRUE(run.m_out.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(image));
}
} // namespace
