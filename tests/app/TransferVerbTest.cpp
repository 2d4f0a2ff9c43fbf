// velmora transfer end to end on the bundled example: the program loads the plug-in module,
// opens examples/transfer.velmora and runs TransferTextures from the detailed torus onto the
// low one.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
const std::string kExample = VELMORA_SOURCE_DIR "/examples/transfer.velmora";

class TransferVerbTest : public ::testing::Test
{
protected:
  CProgramRun Transfer(const std::vector<std::string>& more)
  {
    std::vector<std::string> args = {"transfer", kExample,   "--to",   "Low",
                                     "--from",   "Detailed", "--size", "64x32"};
    args.insert(args.end(), more.begin(), more.end());
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", (m_folder / "cache")}});
  }

  CTestFolder m_folder;
};

TEST_F(TransferVerbTest, WritesBothMapsIntoOneDocumentAndSaysHowManyPixelsWereHit)
{
  const std::string document = (m_folder / "low.velmora");
  const CProgramRun normals =
      Transfer({"--map", "normal-tangent", "--image", (m_folder / "n.png"), "--save", document});
  ASSERT_EQ(normals.m_exit_code, 0) << normals.m_err;
  EXPECT_NE(normals.m_err.find("2,048 of 2,048 pixels hit, "), std::string::npos) << normals.m_err;
  CRhinoDib image;
  ASSERT_EQ(image.ReadFromFile(ON_wString((m_folder / "n.png").c_str())), 1);
  EXPECT_EQ(image.Width(), 64);

  const CProgramRun colours =
      RunVelmora({"transfer", document, "--to", "Low", "--from", "Detailed", "--map", "appearance", "--image",
                  (m_folder / "c.png"), "--size", "64x32", "--save"},
                 {{"VELMORA_CACHE_DIR", (m_folder / "cache")}});
  ASSERT_EQ(colours.m_exit_code, 0) << colours.m_err;
  const CProgramRun info = RunVelmora({"info", document});
  EXPECT_NE(info.m_out.find("n.png"), std::string::npos) << info.m_out;
  EXPECT_NE(info.m_out.find("c.png"), std::string::npos) << info.m_out;
}

TEST_F(TransferVerbTest, QuietLeavesOutTheReportButNotTheWarnings)
{
  const CProgramRun quiet = Transfer({"--map", "height", "--image", (m_folder / "h.png"), "-q"});
  ASSERT_EQ(quiet.m_exit_code, 0) << quiet.m_err;
  EXPECT_EQ(quiet.m_err, "");
  EXPECT_EQ(quiet.m_out, "");
  // A warning is still told: here no ray reaches the far-off source.
  const CProgramRun missed =
      Transfer({"--map", "height", "--image", (m_folder / "m.png"), "--front", "0", "--rear", "0", "-q"});
  ASSERT_EQ(missed.m_exit_code, 0) << missed.m_err;
  EXPECT_EQ(Lines(missed.m_err).size(), 1u) << missed.m_err;
  EXPECT_EQ(missed.m_err.rfind("warning: no ray hit a source: ", 0), 0u) << missed.m_err;
}

TEST_F(TransferVerbTest, TakesTheImageOptionsOfTheOtherBakesAndWritesSixteenBitsAndExr)
{
  const std::string png = m_folder / "n16.png", exr = m_folder / "h.exr";
  const CProgramRun fine = Transfer({"--map", "normal-tangent", "--image", png, "--samples", "4",
                                     "--sample-at", "centre", "--bits", "16", "--padding", "4"});
  ASSERT_EQ(fine.m_exit_code, 0) << fine.m_err;
  const std::string bytes = ReadFileBytes(png);
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[24]), 16) << "the PNG's bit depth";
  const CProgramRun floats = Transfer({"--map", "height", "--image", exr, "--rays", "8"});
  ASSERT_EQ(floats.m_exit_code, 0) << floats.m_err;
  EXPECT_EQ(ReadFileBytes(exr).compare(0, 4, "\x76\x2f\x31\x01"), 0) << "an OpenEXR file";
}

TEST_F(TransferVerbTest, BadArgumentsAndFailuresAreOneLineWithTheirCodes)
{
  struct
  {
    std::vector<std::string> m_args;
    int m_exit_code;
    const char* m_error; // a part of the one line on standard error
  } const rows[] = {
      {{"--map", "shiny", "--image", "x.png"}, 2, "bad --map shiny: expected one of normal-object"},
      {{"--map", "height", "--image", "x.png", "--front", "-1"}, 2, "--front"},
      {{"--map", "height", "--image", "x.png", "--normal-y", "sideways"}, 2, "--normal-y"},
      {{"--map", "height", "--image", "x.png", "--cage", "Nowhere"}, 2, "no cage object Nowhere"},
      {{"--map", "height", "--image", "/nonexistent-folder/x.png"},
       3,
       "cannot write /nonexistent-folder/x.png"},
  };
  for (const auto& row : rows)
  {
    const CProgramRun run = Transfer(row.m_args);
    EXPECT_EQ(run.m_exit_code, row.m_exit_code) << row.m_error;
    EXPECT_NE(run.m_err.find(row.m_error), std::string::npos) << run.m_err;
  }
}

// A 2 x 2 quad grid over [0, 1]^2 at height z, with UVs, as an OBJ file; its first vertex
// (a corner of one quad) at `corner` when given.
std::string GridObj(const std::string& z, const std::string& corner = {})
{
  std::string text;
  for (int j = 0; j <= 2; j++)
    for (int i = 0; i <= 2; i++)
    {
      const std::string x = std::to_string(i * 0.5), y = std::to_string(j * 0.5);
      text += "v " + (j * 3 + i == 0 && !corner.empty() ? corner : x + " " + y + " " + z) + "\n";
      text += "vt " + x + " " + y + "\n";
    }
  for (int j = 0; j < 2; j++)
    for (int i = 0; i < 2; i++)
    {
      const int a = j * 3 + i + 1;
      for (const int v : {a, a + 1, a + 4, a + 3})
        text += (v == a ? "f " : " ") + std::to_string(v) + "/" + std::to_string(v);
      text += "\n";
    }
  return text;
}

// A document of a target grid mesh `Low`, a source plane `High` above it and a cage grid
// mesh `Cage`, with `high` as the source's geometry.
std::string GridDocument(const std::string& high)
{
  return R"({ "format": "velmora", "version": 1, "objects": [
    { "id": "0f3a6c2e-8d41-4b7a-9e25-6c1d3b8a4f01", "name": "Low", "kind": "mesh", "geometry": { "file": "low.obj" } },
    { "id": "0f3a6c2e-8d41-4b7a-9e25-6c1d3b8a4f02", "name": "High", "kind": "surface", "geometry": )" +
         high + R"( },
    { "id": "0f3a6c2e-8d41-4b7a-9e25-6c1d3b8a4f03", "name": "Cage", "kind": "mesh", "geometry": { "file": "cage.obj" } }
  ] })";
}

TEST_F(TransferVerbTest, InputThatWouldCastRaysThatAreNotFiniteIsRefusedInOneLineOrWarnedAbout)
{
  const std::string plane =
      R"({ "surface": "plane", "origin": [-0.5, -0.5, 0.05], "width": 2, "height": 2, "segments": [2, 2] })";
  const std::string far_sphere = R"({ "surface": "sphere", "radius": 1e30, "segments": [16, 8] })";
  struct
  {
    const char* m_name;
    std::string m_low, m_cage, m_high; // the files' texts
    std::vector<std::string> m_more;   // arguments
    int m_exit_code;
    std::string m_err; // standard error, whole
  } const rows[] = {
      {"front far beyond the scene",
       GridObj("0"),
       GridObj("0.1"),
       plane,
       {"--front", "1.9e18"},
       3,
       "velmora: the front distance 1.9e+18 is beyond 1000 times the size of the target and the sources "
       "(2.82887)\n"},
      {"an infinite target point",
       GridObj("0", "1e39 0 0"),
       GridObj("0.1"),
       plane,
       {"--front", "0.1"},
       0,
       "warning: Low: 1 face with points that are not finite or beyond 1e+12 was left out\n"},
      {"a cage of the target's topology at z = 1e30",
       GridObj("0"),
       GridObj("1e30"),
       plane,
       {"--cage", "Cage"},
       3,
       "velmora: the cage object Cage reaches beyond 1000 times the size of the target and the sources "
       "(2.82887)\n"},
      {"a built-in sphere of radius 1e30", GridObj("0"), GridObj("0.1"), far_sphere, {}, 2, ""},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.m_name);
    for (const auto& [name, text] : {std::pair{"low.obj", row.m_low}, std::pair{"cage.obj", row.m_cage},
                                     std::pair{"grid.velmora", GridDocument(row.m_high)}})
      std::ofstream(m_folder / name) << text;
    std::vector<std::string> args = {"transfer", (m_folder / "grid.velmora"),
                                     "--to",     "Low",
                                     "--from",   "High",
                                     "--map",    "height",
                                     "--size",   "8x8",
                                     "--rear",   "0.1",
                                     "--image",  (m_folder / "h.png")};
    args.insert(args.end(), row.m_more.begin(), row.m_more.end());
    const CProgramRun run = RunVelmora(args, {{"VELMORA_CACHE_DIR", (m_folder / "cache")}});
    EXPECT_EQ(run.m_exit_code, row.m_exit_code) << run.m_err;
    if (row.m_exit_code == 2)
    {
      EXPECT_EQ(Lines(run.m_err).size(), 1u) << run.m_err;
      EXPECT_NE(run.m_err.find("objects[1].geometry: radius 1e+30 is above the limit of 1e+10"),
                std::string::npos)
          << run.m_err;
    }
    else if (row.m_exit_code == 3)
      EXPECT_EQ(run.m_err, row.m_err);
    else
    {
      // The warning, then what was hit.
      const std::vector<std::string> lines = Lines(run.m_err);
      ASSERT_EQ(lines.size(), 2u) << run.m_err;
      EXPECT_EQ(lines[0] + "\n", row.m_err);
      EXPECT_EQ(lines[1].substr(0, 25), "48 of 48 pixels hit, 0.0 ") << lines[1];
    }
    EXPECT_EQ(std::filesystem::exists(m_folder / "h.png"), row.m_exit_code == 0);
    std::filesystem::remove(m_folder / "h.png");
  }
}
} // namespace

TEST_F(TransferVerbTest, SeveralMapsAndTargetsInOneRunGiveTheFilesOfTheirRunsAlone)
{
  const std::filesystem::path together = m_folder / "together", alone = m_folder / "alone";
  std::filesystem::create_directories(together);
  std::filesystem::create_directories(alone);
  const std::vector<std::string> maps = {"normal-tangent", "ambient-occlusion", "height", "appearance"};
  const CProgramRun run =
      RunVelmora({"transfer", kExample, "--to", "Low", "--to", "Detailed", "--from", "Detailed", "--map",
                  "normal-tangent,ambient-occlusion,height,appearance", "--rays", "4", "--image",
                  (together / "{object}_{map}_{size}.png"), "--size", "32x16"},
                 {{"VELMORA_CACHE_DIR", (m_folder / "cache")}});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  for (const char* object : {"Low", "Detailed"})
    for (const std::string& map : maps)
    {
      const std::string name = std::string(object) + "_" + map + "_32x16.png";
      EXPECT_NE(run.m_out.find("wrote " + (together / name).string()), std::string::npos) << run.m_out;
      const CProgramRun one = RunVelmora({"transfer", kExample, "--to", object, "--from", "Detailed", "--map",
                                          map, "--rays", "4", "--image", (alone / name), "--size", "32x16"},
                                         {{"VELMORA_CACHE_DIR", (m_folder / "cache")}});
      ASSERT_EQ(one.m_exit_code, 0) << one.m_err;
      EXPECT_EQ(ReadFileBytes(together / name), ReadFileBytes(alone / name)) << name;
    }
}

TEST_F(TransferVerbTest, ATemplateThatMakesANameTwiceOrHasABadFieldIsRefusedBeforeAnyWork)
{
  const struct
  {
    std::vector<std::string> m_args;
    const char* m_reason;
  } cases[] = {
      {{"--map", "normal-tangent,height", "--image", (m_folder / "one.png")}, "makes "},
      {{"--map", "height", "--to", "Detailed", "--image", (m_folder / "{map}.png")}, "twice"},
      {{"--map", "height", "--image", (m_folder / "{tile}.png")}, "{tile} needs texture tiles"},
      {{"--map", "height", "--image", (m_folder / "{name}.png")}, "no field {name}"},
      {{"--map", "height,height", "--image", (m_folder / "{map}.png")}, "the map height is named twice"},
      {{"--map", "height,nothing", "--image", (m_folder / "{map}.png")},
       "bad --map nothing: expected one of"},
  };
  for (const auto& c : cases)
  {
    const CProgramRun run = Transfer(c.m_args);
    EXPECT_EQ(run.m_exit_code, 2) << run.m_err;
    EXPECT_EQ(run.m_err.find('\n'), run.m_err.size() - 1) << run.m_err;
    EXPECT_NE(run.m_err.find(c.m_reason), std::string::npos) << run.m_err;
  }
  // Nothing was baked or written.
  for (const char* name : {"one.png", "height.png", "normal-tangent.png"})
    EXPECT_FALSE(std::filesystem::exists(m_folder / name)) << name;
}
