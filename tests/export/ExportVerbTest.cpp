// `velmora export` run as a user runs it: the bundled example after the display has baked it
// (served from the cache), its preview page in headless Chromium against `velmora render` of
// the same view, and the verb's one-line refusals.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "tests/app/ProgramRunner.h"
#include "tests/export/GltfValidator.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
const std::string kExample = VELMORA_SOURCE_DIR "/examples/bake.velmora";
const std::string kKinds = VELMORA_SOURCE_DIR "/tests/export/data/export.velmora";

// The picture size of both pictures; Chromium's headless window does not go much smaller.
constexpr int kWidth = 640, kHeight = 480;
// Bounds set from a measured run (mean absolute difference 0.026 of 255, overlap 99.96 %),
// with room for another Chromium's rasterization rules and texel rounding.
constexpr double kMeanDifferenceBound = 1.0; // of 255, over every channel of every pixel
constexpr double kOverlapBound = 0.98;       // shared / either, of the object's pixels

class ExportVerbTest : public ::testing::Test
{
protected:
  CProgramRun Velmora(const std::vector<std::string>& args) const
  {
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", m_folder / "cache"}});
  }

  std::string Path(const std::string& name) const { return m_folder / name; }

  CTestFolder m_folder;
};

// A screenshot of `page` by headless Chromium, or the reason there is none.
std::string Screenshot(const std::filesystem::path& page, const std::filesystem::path& image,
                       const std::filesystem::path& profile)
{
  if (std::system("command -v chromium >/dev/null 2>&1") != 0)
    return "chromium is not on PATH; install it with ./scripts/test, or by hand: apt-get install chromium";
  std::filesystem::create_directories(profile);
  std::string command =
      "timeout 120 chromium --headless --disable-gpu --no-first-run --disable-background-networking "
      "--disable-component-update --disable-sync --user-data-dir='" +
      profile.string() + "'";
  if (geteuid() == 0) command += " --no-sandbox"; // Chromium refuses to run as root in its sandbox
  command += " --window-size=" + std::to_string(kWidth) + "," + std::to_string(kHeight) +
             " --virtual-time-budget=20000 --screenshot='" + image.string() + "' 'file://" + page.string() +
             "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !std::filesystem::exists(image))
    return "chromium failed: " + command;
  return "";
}

// The picture's pixel is the background grey of the display, within a level or two.
bool IsBackground(const CRhinoDib& dib, int x, int y)
{
  float r = 0, g = 0, b = 0, a = 0;
  dib.GetPixel(x, y, r, g, b, a);
  return std::fabs(r - 0.63f) < 0.01f && std::fabs(g - 0.63f) < 0.01f && std::fabs(b - 0.65f) < 0.01f;
}

TEST_F(ExportVerbTest, TheExampleAfterTheDisplayIsServedFromTheCacheAndShownAsTheHostShowsIt)
{
  const std::string host = Path("host.png"), glb = Path("bake.glb"), page = Path("bake.html");
  const CProgramRun render = Velmora({"render", kExample, "--image", host, "--size",
                                      std::to_string(kWidth) + "x" + std::to_string(kHeight)});
  ASSERT_EQ(render.m_exit_code, 0) << render.m_err;
  // The display baked at 256 x 256 with the seam lines off: the export's own bake.
  const CProgramRun run = Velmora({"export", kExample, "--out", glb, "--preview", page});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_EQ(Lines(run.m_out), (std::vector<std::string>{"wrote " + glb, "wrote " + page}));
  const CValidatorReport report = ValidateGltf(glb);
  ASSERT_EQ(report.m_error, "");
  EXPECT_EQ(report.m_errors, 0) << report.m_messages;
  EXPECT_EQ(report.m_warnings, 0) << report.m_messages;

  const std::filesystem::path shot = Path("browser.png");
  ASSERT_EQ(Screenshot(page, shot, Path("profile")), "");
  CRhinoDib browser, drawn;
  ASSERT_EQ(browser.ReadFromFile(ON_wString(shot.c_str())), 1);
  ASSERT_EQ(drawn.ReadFromFile(ON_wString(host.c_str())), 1);
  ASSERT_EQ(browser.Width(), kWidth);
  ASSERT_EQ(browser.Height(), kHeight);
  double difference = 0;
  long shared = 0, either = 0;
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++)
    {
      float c[2][4];
      browser.GetPixel(x, y, c[0][0], c[0][1], c[0][2], c[0][3]);
      drawn.GetPixel(x, y, c[1][0], c[1][1], c[1][2], c[1][3]);
      for (int k = 0; k < 3; k++)
        difference += std::fabs(c[0][k] - c[1][k]) * 255.0;
      const bool in_browser = !IsBackground(browser, x, y), in_host = !IsBackground(drawn, x, y);
      shared += in_browser && in_host;
      either += in_browser || in_host;
    }
  const double mean = difference / (3.0 * kWidth * kHeight), overlap = double(shared) / double(either);
  RecordProperty("mean_difference", std::to_string(mean));
  RecordProperty("silhouette_overlap", std::to_string(overlap));
  std::printf("browser vs host: mean absolute difference %.3f of 255, silhouette overlap %.4f\n", mean,
              overlap);
  EXPECT_LT(mean, kMeanDifferenceBound);
  EXPECT_GE(overlap, kOverlapBound);
}

TEST_F(ExportVerbTest, AnObjectWithoutTextureCoordinatesIsWarnedAbout)
{
  const CProgramRun run = Velmora({"export", kKinds, "--out", Path("bare.glb"), "--objects", "Bare"});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_EQ(Lines(run.m_err),
            std::vector<std::string>{"warning: Bare has no texture coordinates: exported without a texture"});
  const CValidatorReport report = ValidateGltf(Path("bare.glb"));
  ASSERT_EQ(report.m_error, "");
  EXPECT_EQ(report.m_errors + report.m_warnings, 0) << report.m_messages;
}

// Refusals: one line that says why, and the code; nothing written, nothing baked.
struct CRefusalCase
{
  const char* m_what;
  std::vector<std::string> m_args; // after DOC; OUT stands for a file in the test's folder
  int m_exit_code;
  const char* m_error_start;
};

void PrintTo(const CRefusalCase& c, std::ostream* out)
{
  *out << c.m_what;
}

class ExportVerbRefusal : public ExportVerbTest, public ::testing::WithParamInterface<CRefusalCase>
{
};

TEST_P(ExportVerbRefusal, SaysWhyInOneLine)
{
  std::vector<std::string> args = {"export", kKinds};
  for (const std::string& arg : GetParam().m_args)
    args.push_back(arg == "OUT" ? Path("out.glb") : arg);
  const CProgramRun run = Velmora(args);
  EXPECT_EQ(run.m_exit_code, GetParam().m_exit_code);
  ASSERT_FALSE(Lines(run.m_err).empty());
  EXPECT_EQ(Lines(run.m_err)[0].rfind(GetParam().m_error_start, 0), 0u) << run.m_err;
  EXPECT_FALSE(std::filesystem::exists(Path("out.glb")));
  EXPECT_FALSE(std::filesystem::exists(Path("cache")) && !std::filesystem::is_empty(Path("cache")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportVerbRefusal,
    testing::Values(CRefusalCase{"unknownObject",
                                 {"--out", "OUT", "--objects", "Tile", "Nobody"},
                                 2,
                                 "velmora: no object named Nobody"},
                    CRefusalCase{"unwritablePath",
                                 {"--out", "/nonexistent/folder/a.glb", "--bake-missing"},
                                 3,
                                 "cannot write /nonexistent/folder/a.glb: "},
                    CRefusalCase{
                        "nothingCached", {"--out", "OUT"}, 3, "no baked 256x256 texture in the cache for"},
                    CRefusalCase{"badSize", {"--out", "OUT", "--size", "0x4"}, 2, "velmora: bad --size 0x4"}),
    [](const testing::TestParamInfo<CRefusalCase>& param) { return std::string(param.param.m_what); });
} // namespace
