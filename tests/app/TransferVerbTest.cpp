// velmora transfer end to end on the bundled example: the program loads the plug-in module,
// opens examples/transfer.velmora and runs TransferTextures from the detailed torus onto the
// low one.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Runs the velmora program as a child process and judges it by its exit code, its two output
// streams and the files it leaves. Most tests go through the fixture's Transfer, which supplies
// the bundled example with one target and one source, while tests needing other documents or no
// source build their own command line. Two text builders, GridObj and GridDocument, make small
// scenes with hostile numbers, and PairsDocument makes a scene of low and detailed pairs. Results
// are compared with exact messages, with the bytes of a second run, or pixel by pixel after
// decoding.
const std::string kExample = VELMORA_SOURCE_DIR "/examples/transfer.velmora";

class TransferVerbTest : public ::testing::Test
{
protected:
  // Puts `more` after a fixed command line, so a test names only what it varies. The fixed part
  // already holds --to Low and --from Detailed: a --to in `more` adds a second target instead of
  // replacing Low, and a test without sources can't use this method.
  CProgramRun Transfer(const std::vector<std::string>& more)
  {
    std::vector<std::string> args = {"transfer", kExample,   "--to",   "Low",
                                     "--from",   "Detailed", "--size", "64x32"};
    args.insert(args.end(), more.begin(), more.end());
    // The cache lies in the test's own folder, so runs within one test share it and nothing is
    // written to the cache of the user running the tests.
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", (m_folder / "cache")}});
  }

  // GoogleTest builds a new fixture for each test, so this member is constructed anew each time.
  // It holds the images, the written documents and the cache.
  CTestFolder m_folder;
};

TEST_F(TransferVerbTest, WritesBothMapsIntoOneDocumentAndSaysHowManyPixelsWereHit)
{
  const std::string document = (m_folder / "low.velmora");
  const CProgramRun normals =
      Transfer({"--map", "normal-tangent", "--image", (m_folder / "n.png"), "--save", document});
  ASSERT_EQ(normals.m_exit_code, 0) << normals.m_err;
  // 64 x 32 is 2,048 pixels, and the report groups digits with a comma. Both numbers being equal
  // means that no pixel of the target missed the source.
  EXPECT_NE(normals.m_err.find("2,048 of 2,048 pixels hit, "), std::string::npos) << normals.m_err;
  CRhinoDib image;
  ASSERT_EQ(image.ReadFromFile(ON_wString((m_folder / "n.png").c_str())), 1);
  EXPECT_EQ(image.Width(), 64);

  // Works on the document the first run saved, not on the example. The bare --save at the end
  // names no file and writes back to that same document, which is why the info run below must find
  // both n.png and c.png in it.
  const CProgramRun colours =
      RunVelmora({"transfer", document, "--to", "Low", "--from", "Detailed", "--map", "appearance", "--image",
                  (m_folder / "c.png"), "--size", "64x32", "--save"},
                 {{"VELMORA_CACHE_DIR", (m_folder / "cache")}});
  ASSERT_EQ(colours.m_exit_code, 0) << colours.m_err;
  const CProgramRun info = RunVelmora({"info", document});
  EXPECT_NE(info.m_out.find("n.png"), std::string::npos) << info.m_out;
  EXPECT_NE(info.m_out.find("c.png"), std::string::npos) << info.m_out;
}

// Both runs end with exit code 0; what differs is standard error, which is empty for a full bake
// and holds exactly one line when nothing was hit.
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
  // rfind with position 0 can match only at the very start, so this is a test for a prefix. The
  // text after the prefix is left open.
  EXPECT_EQ(missed.m_err.rfind("warning: no ray hit a source: ", 0), 0u) << missed.m_err;
}

// Calls RunVelmora directly because Transfer always adds --from. The normal map can be made from
// the target alone, while ambient occlusion is refused as an argument error with exit code 2.
TEST_F(TransferVerbTest, WithoutSourcesTheTargetBakesItsOwnNormalsAndRefusesMapsThatNeedRays)
{
  const std::string image = m_folder / "own.png";
  const CProgramRun own = RunVelmora({"transfer", kExample, "--to", "Low", "--map", "normal-tangent",
                                      "--size", "16x8", "--image", image, "--own-normals", "flat"});
  ASSERT_EQ(own.m_exit_code, 0) << own.m_err;
  CRhinoDib written;
  ASSERT_EQ(written.ReadFromFile(ON_wString(image.c_str())), 1);
  EXPECT_EQ(written.Width(), 16);
  const CProgramRun refused = RunVelmora({"transfer", kExample, "--to", "Low", "--map", "ambient-occlusion",
                                          "--size", "16x8", "--image", image});
  EXPECT_EQ(refused.m_exit_code, 2);
  EXPECT_NE(refused.m_err.find("the map ambient-occlusion needs --from"), std::string::npos) << refused.m_err;
}

TEST_F(TransferVerbTest, TakesTheImageOptionsOfTheOtherBakesAndWritesSixteenBitsAndExr)
{
  const std::string png = m_folder / "n16.png", exr = m_folder / "h.exr";
  const CProgramRun fine = Transfer({"--map", "normal-tangent", "--image", png, "--samples", "4",
                                     "--sample-at", "centre", "--bits", "16", "--padding", "4"});
  ASSERT_EQ(fine.m_exit_code, 0) << fine.m_err;
  const std::string bytes = ReadFileBytes(png);
  // Guards the index below: a file of 24 bytes or fewer would be read past its end.
  ASSERT_GT(bytes.size(), 24u);
  // A PNG starts with an 8-byte signature, then the IHDR chunk's length (4), type (4), width (4)
  // and height (4). That makes 24 bytes, so the byte at offset 24 is the bit depth.
  EXPECT_EQ(static_cast<unsigned char>(bytes[24]), 16) << "the PNG's bit depth";
  const CProgramRun floats = Transfer({"--map", "height", "--image", exr, "--rays", "8"});
  ASSERT_EQ(floats.m_exit_code, 0) << floats.m_err;
  // The four bytes are the magic number at the start of an OpenEXR file. compare with a length
  // accepts a shorter file too and then reports a difference, so an empty file fails the
  // expectation without an exception.
  EXPECT_EQ(ReadFileBytes(exr).compare(0, 4, "\x76\x2f\x31\x01"), 0) << "an OpenEXR file";
}

// The output and the skew map are given as the same path. The refusal has to come before the
// output is opened, since opening it for writing could already destroy the input; comparing the
// bytes before and after shows that.
TEST_F(TransferVerbTest, NoImageIsWrittenOverTheSkewMapItReads)
{
  const std::string skew = m_folder / "skew.png";
  // Works on a copy, so that a failing run can't overwrite the example's own image.
  std::filesystem::copy_file(VELMORA_SOURCE_DIR "/examples/images/logo.png", skew);
  const std::string before = ReadFileBytes(skew);
  const CProgramRun run = Transfer({"--map", "height", "--image", skew, "--skew-map", skew});
  EXPECT_EQ(run.m_exit_code, 2) << run.m_err;
  EXPECT_EQ(run.m_err, "velmora: cannot write " + skew + ": it is an image this run reads\n");
  EXPECT_EQ(ReadFileBytes(skew), before);
}

TEST_F(TransferVerbTest, BadArgumentsAndFailuresAreOneLineWithTheirCodes)
{
  struct
  {
    std::vector<std::string> m_args;
    // 2 is for arguments or input that are refused, 3 for a well-formed command whose work fails,
    // as in the last row, where the folder to write to doesn't exist.
    int m_exit_code;
    const char* m_error; // a part of the one line on standard error
  } const rows[] = {
      {{"--map", "shiny", "--image", "x.png"}, 2, "bad --map shiny: expected one of normal-object"},
      {{"--map", "height", "--image", "x.png", "--front", "-1"}, 2, "--front"},
      {{"--map", "height", "--image", "x.png", "--normal-y", "sideways"}, 2, "--normal-y"},
      {{"--map", "height", "--image", "x.png", "--cage", "Nowhere"}, 2, "no cage object Nowhere"},
      {{"--map", "height", "--image", "x.png", "--uv-background", "transparent"},
       2,
       "--uv-background transparent needs the map uv-layout, which is not baked"},
      {{"--map", "uv-layout", "--image", "x.jpg", "--uv-background", "transparent"},
       2,
       "x.jpg: a transparent uv-layout is written as an 8-bit .png or an .svg"},
      {{"--map", "uv-layout", "--image", "x.png", "--line-width", "65"},
       2,
       "bad LineWidth 65: expected a whole number of pixels from 1 to 64"},
      {{"--map", "normal-tangent", "--image", "x.png", "--own-normals", "flat"},
       2,
       "velmora: --own-normals is for a target without --from"},
      {{"--map", "height", "--image", "x.png", "--skew", "1.5"}, 2, "--skew"},
      {{"--map", "height", "--image", "x.png", "--skew", "0.5", "--skew-map", "s.png"},
       2,
       "velmora: Skew 0.5 and SkewMap s.png exclude each other"},
      {{"--map", "height", "--image", "x.png", "--skew-map", "/nonexistent/s.png"},
       2,
       "cannot read /nonexistent/s.png"},
      {{"--map", "height", "--image", "x.png", "--id", "material"},
       2,
       "velmora: --id material needs the map id, which is not baked"},
      {{"--map", "position", "--image", "x.png", "--position-range", "raw"},
       2,
       "PositionRange raw needs an .exr"},
      {{"--map", "height", "--image", "/nonexistent-folder/x.png"},
       3,
       "cannot write /nonexistent-folder/x.png"},
  };
  // Each row's arguments follow the defaults of Transfer. A wrong exit code prints the row's
  // expected text, which identifies the row; a wrong message prints what the program really said.
  for (const auto& row : rows)
  {
    const CProgramRun run = Transfer(row.m_args);
    EXPECT_EQ(run.m_exit_code, row.m_exit_code) << row.m_error;
    EXPECT_NE(run.m_err.find(row.m_error), std::string::npos) << run.m_err;
  }
}

// Bakes the same layout twice, on black and on transparent, and uses the black one as the
// reference: a pixel's grey there must be the alpha of the transparent one. The transparent file
// is read with libpng directly, because the test needs its alpha channel and its stored format.
TEST_F(TransferVerbTest, ATransparentUvLayoutIsItsBlackLayoutWithTheLinesAsAlpha)
{
  const std::string black = m_folder / "black.png", clear = m_folder / "clear.png";
  ASSERT_EQ(Transfer({"--map", "uv-layout", "--image", black}).m_exit_code, 0);
  const CProgramRun run =
      Transfer({"--map", "uv-layout", "--image", clear, "--uv-background", "transparent"});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  CRhinoDib lines;
  ASSERT_EQ(lines.ReadFromFile(ON_wString(black.c_str())), 1);
  // libpng's simplified reader needs the structure zeroed and its version set before the first
  // call. begin_read then fills in the width, height and format from the file's header, and
  // finish_read decodes the pixels.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, clear.c_str()), 0);
  // Has to look at the format before the next line replaces it. Asking for RGBA makes libpng add
  // an alpha channel even to a file without one, so a later check would prove nothing.
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, static_cast<unsigned>(PNG_FORMAT_FLAG_ALPHA));
  image.format = PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE depends on the format, so the buffer is sized after RGBA is chosen: 64 x 32 x 4
  // = 8,192 bytes.
  std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
  // The row stride 0 asks for tightly packed rows from the top down, which the index in the loop
  // relies on. No background is needed as alpha is kept, and no colour map as the format has none.
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr), 0);
  // The loops below use 64 and 32 as fixed bounds, so a file of another size must stop the test
  // here, before the buffer is indexed.
  ASSERT_EQ(image.width, 64u);
  ASSERT_EQ(image.height, 32u);
  int lit = 0;
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 64; x++)
    {
      // Four bytes per pixel, top row first: pixel (3, 2) starts at byte (2 * 64 + 3) * 4 = 524.
      const unsigned char* pixel = rgba.data() + (static_cast<std::size_t>(y) * 64 + x) * 4;
      // CRhinoDib counts its rows from the bottom, so the top row y = 0 of the PNG is Row(31). It
      // holds three bytes per pixel, and one of them is enough for a grey line.
      const unsigned char line = lines.Row(31 - y)[3 * x];
      EXPECT_EQ(pixel[3], line) << x << ", " << y;
      EXPECT_EQ(pixel[0], line) << x << ", " << y;
      lit += line == 255;
    }
  // Two images without any lines would agree everywhere, so a minimum of fully white pixels proves
  // that a layout was drawn.
  EXPECT_GT(lit, 64);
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
      // `corner` replaces all three coordinates of the first vertex and so must be a full "x y z"
      // text. The UV written after it stays regular, so the faces keep their places in texture
      // space even when the point is out of range.
      text += "v " + (j * 3 + i == 0 && !corner.empty() ? corner : x + " " + y + " " + z) + "\n";
      text += "vt " + x + " " + y + "\n";
    }
  for (int j = 0; j < 2; j++)
    for (int i = 0; i < 2; i++)
    {
      // OBJ indices start at 1 and a row has three vertices. For i = 1, j = 1 this gives a = 5,
      // and the face line becomes "f 5/5 6/6 9/9 8/8", anticlockwise seen from above. Position and
      // UV share an index because they are written in pairs.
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
  // The order matters: High is the second object, and the test below expects its error under
  // objects[1]. The mesh files are named without a folder, so they are written next to the
  // document.
  return R"({ "format": "velmora", "version": 1, "objects": [
    { "id": "0f3a6c2e-8d41-4b7a-9e25-6c1d3b8a4f01", "name": "Low", "kind": "mesh", "geometry": { "file": "low.obj" } },
    { "id": "0f3a6c2e-8d41-4b7a-9e25-6c1d3b8a4f02", "name": "High", "kind": "surface", "geometry": )" +
         high + R"( },
    { "id": "0f3a6c2e-8d41-4b7a-9e25-6c1d3b8a4f03", "name": "Cage", "kind": "mesh", "geometry": { "file": "cage.obj" } }
  ] })";
}

// Covers four ways to bring in huge numbers: a distance option, a target vertex, a cage and a
// source's radius. The size 2.82887 in the messages is the diagonal of the scene's box: the plane
// is 2 x 2 and lies 0.05 above the grid, so sqrt(4 + 4 + 0.0025) = 2.82887, and the limit is about
// 2,829.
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
    // Compared whole for exit code 3, and with the first line only for exit code 0. It stays empty
    // for the row with exit code 2, whose message is checked by a part of it.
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
    // Adds the row's name to any failure below, since the expectations are shared by all rows.
    SCOPED_TRACE(row.m_name);
    for (const auto& [name, text] : {std::pair{"low.obj", row.m_low}, std::pair{"cage.obj", row.m_cage},
                                     std::pair{"grid.velmora", GridDocument(row.m_high)}})
      std::ofstream(m_folder / name) << text;
    // The rows append their own arguments to these. None of them repeats --rear, which is fixed at
    // 0.1 here.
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
      // The 8 x 8 image has 64 pixels, 16 for each of the grid's four quads. The quad with the bad
      // corner is left out, so 48 remain and are also the total reported. The 25 characters
      // compared end just after "0.0 ", before text the test leaves open.
      EXPECT_EQ(lines[1].substr(0, 25), "48 of 48 pixels hit, 0.0 ") << lines[1];
    }
    // An image may exist only after success. It is then removed, or the next row would find this
    // row's file and fail.
    EXPECT_EQ(std::filesystem::exists(m_folder / "h.png"), row.m_exit_code == 0);
    std::filesystem::remove(m_folder / "h.png");
  }
}
} // namespace

// Two targets and four maps give eight files from one run. Each is then baked by a run of its own
// and must match byte for byte, so sharing work between maps or targets may not change a result.
// Detailed is both a target and the source.
TEST_F(TransferVerbTest, SeveralMapsAndTargetsInOneRunGiveTheFilesOfTheirRunsAlone)
{
  const std::filesystem::path together = m_folder / "together", alone = m_folder / "alone";
  std::filesystem::create_directories(together);
  std::filesystem::create_directories(alone);
  // Must name the same maps as the comma-separated list in the command below, because the loop
  // builds the expected file names from it.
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
      // Spells out by hand what the template {object}_{map}_{size}.png should give, for example
      // Low_height_32x16.png.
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
  // The second row relies on Transfer's own --to Low: with --to Detailed added, both targets would
  // be written to height.png, as the template has no {object}.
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
    // The first line break must also be the last character, so the message is a single line that
    // ends properly.
    EXPECT_EQ(run.m_err.find('\n'), run.m_err.size() - 1) << run.m_err;
    EXPECT_NE(run.m_err.find(c.m_reason), std::string::npos) << run.m_err;
  }
  // Nothing was baked or written.
  for (const char* name : {"one.png", "height.png", "normal-tangent.png"})
    EXPECT_FALSE(std::filesystem::exists(m_folder / name)) << name;
}

namespace
{
// A plate, a block standing on it (its detailed box just above the plate, the low one
// touching it) and a ball through the plate, each a _low/_high pair; `names` picks the
// objects the document keeps.
std::string PairsDocument(const std::vector<std::string>& names)
{
  // The detailed shapes are slightly larger than the low ones or lie slightly above them. The
  // block spans 0.3 to 0.7 in its low form and 0.29 to 0.71 in its detailed one, whose underside
  // at 0.008 is 0.003 above the detailed plate at 0.005.
  const std::vector<std::pair<std::string, std::string>> objects = {
      {"Plate_low", R"({ "surface": "plane", "segments": [4, 4] })"},
      {"Plate_high", R"({ "surface": "plane", "origin": [0, 0, 0.005], "segments": [8, 8] })"},
      {"Block_low",
       R"({ "surface": "box", "origin": [0.3, 0.3, 0], "width": 0.4, "depth": 0.4, "height": 0.4 })"},
      {"Block_high",
       R"({ "surface": "box", "origin": [0.29, 0.29, 0.008], "width": 0.42, "depth": 0.42, "height": 0.42 })"},
      {"Ball_low",
       R"({ "surface": "sphere", "origin": [0.85, 0.85, 0], "radius": 0.1, "segments": [16, 8] })"},
      {"Ball_high.001",
       R"({ "surface": "sphere", "origin": [0.85, 0.85, 0], "radius": 0.11, "segments": [32, 16] })"},
  };
  std::string text = R"({ "format": "velmora", "version": 1, "objects": [)";
  int n = 0;
  // Goes through the table, not through `names`, so the document keeps the table's order whatever
  // order is asked for, and a name that isn't in the table is ignored.
  for (const auto& [name, geometry] : objects)
    if (std::find(names.begin(), names.end(), name) != names.end())
    {
      char id[40];
      // Ids count the objects kept, so the same object can have another id in another document:
      // Ball_low ends in 04 among all six and in 00 in its pair alone. The id has 36 characters,
      // which fit the buffer with their terminator.
      std::snprintf(id, sizeof id, "0f3a6c2e-8d41-4b7a-9e25-6c1d3b8a4f%02d", n++);
      // n has already been raised for this object, so n > 1 means that one came before it and a
      // comma is due.
      text += std::string(n > 1 ? "," : "") + R"({ "id": ")" + id + R"(", "name": ")" + name +
              R"(", "kind": "surface", "geometry": )" + geometry + "}";
    }
  return text + "] }";
}
} // namespace

// Works in three steps: pairs matched by name must equal separate bakes, a deliberate mix of two
// sources must differ, and occluders must darken the plate only around the block.
TEST_F(TransferVerbTest, PairsMatchedByNameGiveTheBytesOfEachPairAloneAndOccludersDarkenOnlyNearThem)
{
  const std::vector<std::vector<std::string>> pairs = {
      {"Plate_low", "Plate_high"}, {"Block_low", "Block_high"}, {"Ball_low", "Ball_high.001"}};
  std::vector<std::string> all;
  for (const auto& pair : pairs)
    all.insert(all.end(), pair.begin(), pair.end());
  const auto write = [&](const std::string& file, const std::string& text)
  {
    std::ofstream(m_folder / file) << text;
    return m_folder / file;
  };
  const std::string document = write("all.velmora", PairsDocument(all));
  std::filesystem::create_directories(m_folder / "set");
  std::filesystem::create_directories(m_folder / "alone");
  // Rays start above the block, so that a neighbour seen would change the plate's maps.
  const std::vector<std::string> common = {"--map",   "normal-tangent,height,ambient-occlusion",
                                           "--size",  "32x32",
                                           "--front", "0.5",
                                           "--rear",  "0.1",
                                           "--rays",  "4"};
  const auto transfer = [&](std::vector<std::string> args)
  {
    args.insert(args.begin(), "transfer");
    args.insert(args.end(), common.begin(), common.end());
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", (m_folder / "cache")}});
  };
  // Names neither targets nor sources. Ball_low has to find Ball_high.001, so the match must look
  // past the number at the end of the name.
  const CProgramRun set =
      transfer({document, "--match-by-name", "--image", (m_folder / "set/{object}_{map}.png")});
  ASSERT_EQ(set.m_exit_code, 0) << set.m_err;
  for (const auto& pair : pairs)
  {
    const std::string alone = write(pair[0] + ".velmora", PairsDocument(pair));
    const CProgramRun run = transfer({alone, "--to", pair[0], "--from", pair[1], "--image",
                                      (m_folder / ("alone/" + pair[0] + "_{map}.png"))});
    ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
    for (const char* map : {"normal-tangent", "height", "ambient-occlusion"})
    {
      const std::string name = pair[0] + "_" + map + ".png";
      EXPECT_EQ(ReadFileBytes(m_folder / ("set/" + name)), ReadFileBytes(m_folder / ("alone/" + name)))
          << name;
    }
  }
  // The test sees a leak: the plate's height map from both detailed objects differs.
  const CProgramRun leaky = transfer({document, "--to", "Plate_low", "--from", "Plate_high", "--from",
                                      "Block_high", "--image", (m_folder / "{object}_{map}.png")});
  ASSERT_EQ(leaky.m_exit_code, 0) << leaky.m_err;
  EXPECT_NE(ReadFileBytes(m_folder / "Plate_low_height.png"),
            ReadFileBytes(m_folder / "set/Plate_low_height.png"));

  // Contact shadows: with every source as an occluder, the plate darkens under the block
  // and within the occlusion rays' reach of it, and nowhere else (the ball left out).
  const std::string plate_and_block =
      write("plate-and-block.velmora", PairsDocument({"Plate_low", "Plate_high", "Block_low", "Block_high"}));
  // The unshadowed reference for the plate. Its rays, occlusion distance and size must stay the
  // same as in the run below, because pixels far from the block are compared for equality.
  const CProgramRun plain = RunVelmora({"transfer", document, "--to", "Plate_low", "--from", "Plate_high",
                                        "--map", "ambient-occlusion", "--ao-distance", "0.05", "--rays", "16",
                                        "--size", "32x32", "--image", (m_folder / "plain.png")});
  const CProgramRun shadowed =
      RunVelmora({"transfer", plate_and_block, "--match-by-name", "--occluders", "all", "--map",
                  "ambient-occlusion", "--ao-distance", "0.05", "--rays", "16", "--size", "32x32", "--image",
                  (m_folder / "{object}_shadowed.png")});
  ASSERT_EQ(plain.m_exit_code, 0) << plain.m_err;
  ASSERT_EQ(shadowed.m_exit_code, 0) << shadowed.m_err;
  CRhinoDib a, b;
  ASSERT_EQ(a.ReadFromFile(ON_wString((m_folder / "plain.png").c_str())), 1);
  ASSERT_EQ(b.ReadFromFile(ON_wString((m_folder / "Plate_low_shadowed.png").c_str())), 1);
  int darker_under = 0, under = 0;
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++)
    {
      // Texture space is the plate's [0, 1]^2; pixel (x, y) samples its corner (x/32, y/32).
      const double u = x / 32.0, v = y / 32.0;
      // Tells whether t lies strictly between lo and hi after both ends are moved outwards by
      // margin; a negative margin shrinks the range.
      const auto near = [&](double lo, double hi, double margin, double t)
      { return t > lo - margin && t < hi + margin; };
      const int plain_grey = a.Row(y)[3 * x], shadowed_grey = b.Row(y)[3 * x];
      // The margin -0.01 keeps pixels clearly under the block, from 0.30 to 0.70. The margin 0.06
      // is the occlusion distance 0.05 plus a little room, giving 0.23 to 0.77. Pixels in the ring
      // between the two may be partly shadowed and aren't checked.
      if (near(0.29, 0.71, -0.01, u) && near(0.29, 0.71, -0.01, v))
      {
        under++;
        darker_under += shadowed_grey < plain_grey - 100;
      }
      else if (!(near(0.29, 0.71, 0.06, u) && near(0.29, 0.71, 0.06, v)))
      {
        EXPECT_EQ(shadowed_grey, plain_grey) << x << ", " << y;
      }
    }
  // Keeps the next check from passing on no pixels. With 32 steps, x = 10 to 22 fall between 0.30
  // and 0.70, so 13 x 13 = 169 pixels are expected.
  EXPECT_GT(under, 100);
  EXPECT_EQ(darker_under, under);
  // Under the occluders' run the other pairs still stand alone.
  EXPECT_TRUE(std::filesystem::exists(m_folder / "Block_low_shadowed.png"));
}

// The scene has one complete pair, a target without its source, a source without its target, and a
// pair whose suffixes are in capitals. The default run bakes what it can and warns of the rest;
// --strict turns the same warnings into exit code 2.
TEST_F(TransferVerbTest, ATargetWithoutSourcesAndASourceOfNoTargetAreWarnedOfAndErrorsUnderStrict)
{
  std::string objects;
  int n = 0;
  for (const char* name :
       {"Plate_low", "Plate_high", "Lonely_low", "Stray_high.002", "Case_LOW", "Case_HIGH"})
  {
    // The id ends in a single digit, so this loop can number at most ten objects. It reads n
    // before the next statement raises it.
    const std::string id = "0f3a6c2e-8d41-4b7a-9e25-6c1d3b8a4f1" + std::to_string(n);
    objects += std::string(n++ > 0 ? "," : "") + R"({ "id": ")" + id + R"(", "name": ")" + name +
               R"(", "kind": "surface", "geometry": { "surface": "plane" } })";
  }
  std::ofstream(m_folder / "odd.velmora")
      << R"({ "format": "velmora", "version": 1, "objects": [)" + objects + "] }";
  const auto run = [&](std::vector<std::string> more)
  {
    std::vector<std::string> args = {"transfer", m_folder / "odd.velmora", "--map", "height", "--size", "8x8",
                                     "--image",  m_folder / "{object}.png"};
    args.insert(args.end(), more.begin(), more.end());
    return RunVelmora(args);
  };
  // Suffixes match case and all: Case_LOW is no target by default.
  const CProgramRun matched = run({"--match-by-name"});
  EXPECT_EQ(matched.m_exit_code, 0) << matched.m_err;
  EXPECT_NE(matched.m_err.find("warning: Lonely_low has no source (no object named Lonely_high)"),
            std::string::npos)
      << matched.m_err;
  EXPECT_NE(
      matched.m_err.find("warning: Stray_high.002 is the source of no target (no object named Stray_low)"),
      std::string::npos)
      << matched.m_err;
  EXPECT_TRUE(std::filesystem::exists(m_folder / "Plate_low.png"));
  EXPECT_FALSE(std::filesystem::exists(m_folder / "Lonely_low.png"));
  EXPECT_FALSE(std::filesystem::exists(m_folder / "Case_LOW.png"));
  EXPECT_EQ(run({"--match-by-name", "--strict"}).m_exit_code, 2);

  // Changing both suffixes makes the pair in capitals match, so the file that was absent after the
  // first run appears now.
  const CProgramRun upper = run({"--match-by-name", "--low-suffix", "_LOW", "--high-suffix", "_HIGH"});
  EXPECT_EQ(upper.m_exit_code, 0) << upper.m_err;
  EXPECT_TRUE(std::filesystem::exists(m_folder / "Case_LOW.png"));

  // The third row sets only the high suffix, to the default low one, so both would be equal. The
  // fourth leaves out --match-by-name and names a target without a source, which a height map
  // can't do without.
  const struct
  {
    std::vector<std::string> m_more;
    const char* m_reason;
  } refusals[] = {
      {{"--match-by-name", "--low-suffix", "_x", "--high-suffix", "_y"},
       "no object named X_x with a source named X_y"},
      {{"--match-by-name", "--to", "Plate_low"}, "--match-by-name takes no --to or --from"},
      {{"--match-by-name", "--high-suffix", "_low"}, "expected two different suffixes"},
      {{"--to", "Plate_low"}, "the map height needs --from (without sources: normal-object, "},
      {{"--match-by-name", "--occluders", "Nothing"}, "no object named Nothing"},
  };
  for (const auto& refusal : refusals)
  {
    const CProgramRun refused = run(refusal.m_more);
    EXPECT_EQ(refused.m_exit_code, 2) << refused.m_err;
    EXPECT_NE(refused.m_err.find(refusal.m_reason), std::string::npos) << refused.m_err;
  }
}
