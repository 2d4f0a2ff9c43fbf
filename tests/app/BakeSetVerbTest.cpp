// velmora bake-set, --json and bake --objects end to end on the bundled three-part asset
// (examples/parts.velmora), copied into the test's folder with the recipe beside it.

#include "tests/app/ProgramRunner.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Runs the velmora program on a recipe and holds the result against exit codes, messages and the
// files written. The constructor lays out a folder with the document, a skew map and the empty
// folders set, cli and out; BakeSet writes the recipe there and runs it through Velmora. The
// equivalence tests send recipe output to set and the output of matching single commands to cli,
// then compare them byte for byte under the same file names. The refusal tests expect exit code 2
// and nothing in out, while an item that fails during its run gives 3.
class BakeSetVerbTest : public ::testing::Test
{
protected:
  BakeSetVerbTest()
  {
    // GoogleTest builds a new fixture for each TEST_F, so these copies and folders are made afresh
    // and a test may overwrite or delete them without touching another test.
    fs::copy_file(VELMORA_SOURCE_DIR "/examples/parts.velmora", m_folder / "parts.velmora");
    // The checker image serves as the skew map. kRecipe and some of the malformed recipes name it
    // skew.png, relative to the recipe, so it must lie beside r.json.
    fs::copy_file(VELMORA_SOURCE_DIR "/examples/images/checker.png", m_folder / "skew.png");
    for (const char* folder : {"set", "cli", "out"})
      fs::create_directory(m_folder / folder);
  }

  CProgramRun Velmora(const std::vector<std::string>& args)
  {
    // The cache folder lies inside the test's folder, so the runs of one test share it and no
    // cache from elsewhere on the machine can affect the bytes compared. The last argument is the
    // folder that relative names such as r.json and cli/... are resolved from.
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", m_folder / "cache"}}, m_folder.Path());
  }
  // Writes `text` as the recipe r.json and runs it with `more`.
  CProgramRun BakeSet(const std::string& text, const std::vector<std::string>& more = {})
  {
    // The stream is a temporary, destroyed at the end of this statement, so the recipe is flushed
    // and closed before the program opens it. Each call replaces the previous r.json.
    std::ofstream(m_folder / "r.json") << text;
    std::vector<std::string> args = {"bake-set", "r.json"};
    args.insert(args.end(), more.begin(), more.end());
    return Velmora(args);
  }
  // The files below `folder` of the test's folder, sorted.
  std::vector<std::string> Files(const std::string& folder)
  {
    std::vector<std::string> names;
    // directory_iterator throws on a folder that does not exist; returning early makes a missing
    // folder count as one without files.
    if (!fs::exists(m_folder / folder)) return names;
    for (const auto& entry : fs::directory_iterator(m_folder / folder))
      names.push_back(entry.path().filename().string());
    // The order in which directory_iterator yields entries is unspecified. Sorting lets the tests
    // compare with a literal list, which must itself be in byte order: upper case before lower, so
    // Handle_low comes before lid_.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Bytes(const std::string& file) { return ReadFileBytes(m_folder / file); }

  // Constructed before the constructor's body runs, which already copies files into it.
  CTestFolder m_folder;
};

// Two groups with their own overrides and a bake of two objects: each file the bytes of the
// CLI run it stands for.
const char* const kRecipe = R"({
  "version": 1,
  "document": "parts.velmora",
  "defaults": { "size": "32x32", "maps": ["normal-tangent", "height"], "padding": 2,
                "image": "set/{object}_{map}.png" },
  "groups": [
    { "target": "Body_low", "sources": ["Body_high"], "udim": true, "tile_size": "1001=16x16",
      "skew_map": "skew.png" },
    { "target": "Lid_low", "sources": ["Lid_high"], "maps": ["ambient-occlusion", "height"], "rays": 4,
      "occluders": ["Body_high"], "size": "16x16", "image": "set/lid_{map}_{size}.png",
      "front": 1, "rear": 1, "ignore_backfaces": true }
  ],
  "bake": [ { "objects": ["Handle_low", "Body_low"], "image": "set/{object}_diffuse.png", "seams": false,
              "udim": true, "tiles": "1001" } ]
})";

// Each of the three runs below spells out one entry of kRecipe with the defaults merged in. The
// Lid_low group, for example, replaces size 32x32 by 16x16 and both maps by its own, but inherits
// padding 2, so its command line carries --padding 2 and --size 16x16.
TEST_F(BakeSetVerbTest, ARecipeWritesTheBytesOfTheRunsItStandsFor)
{
  const CProgramRun set = BakeSet(kRecipe);
  ASSERT_EQ(set.m_exit_code, 0) << set.m_err;
  // Two maps for Body_low, two for Lid_low and one diffuse image for each of the two baked objects
  // make six files. The entries with udim get the tile number before the extension, Handle_low
  // included; the Lid_low group has no udim, so its names end in the expanded {size}. The exact
  // list also keeps the comparison loop below from passing on an empty folder.
  EXPECT_EQ(Files("set"),
            (std::vector<std::string>{"Body_low_diffuse.1001.png", "Body_low_height.1001.png",
                                      "Body_low_normal-tangent.1001.png", "Handle_low_diffuse.1001.png",
                                      "lid_ambient-occlusion_16x16.png", "lid_height_16x16.png"}));
  // clang-format off
  const std::vector<std::vector<std::string>> runs = {
      {"transfer", "parts.velmora", "--to", "Body_low", "--from", "Body_high", "--map",
       "normal-tangent,height", "--padding", "2", "--image", "cli/{object}_{map}.png", "--size", "32x32",
       "--udim", "--tile-size", "1001=16x16", "--skew-map", "skew.png"},
      {"transfer", "parts.velmora", "--to", "Lid_low", "--from", "Lid_high", "--map",
       "ambient-occlusion,height", "--rays", "4", "--occluders", "Body_high", "--padding", "2", "--image",
       "cli/lid_{map}_{size}.png", "--size", "16x16", "--front", "1", "--rear", "1", "--ignore-backfaces"},
      {"bake", "parts.velmora", "--objects", "Handle_low", "Body_low", "--seams", "off", "--padding", "2",
       "--image", "cli/{object}_diffuse.png", "--size", "32x32", "--udim", "--tiles", "1001"},
  };
  // clang-format on
  for (const auto& run : runs)
  {
    const CProgramRun cli = Velmora(run);
    ASSERT_EQ(cli.m_exit_code, 0) << cli.m_err;
  }
  // Both sides use the same name patterns apart from the folder, so a file's name in set is also
  // its name in cli.
  for (const std::string& file : Files("set"))
    EXPECT_EQ(Bytes("set/" + file), Bytes("cli/" + file)) << file;
  // The summary: a row per target, a column per map.
  const std::vector<std::string> lines = Lines(set.m_err);
  // The indices below count back from the end in unsigned arithmetic, so fewer than four lines
  // would wrap around to a huge index; the assertion stops the test first.
  ASSERT_GE(lines.size(), 4u) << set.m_err;
  // The table closes the output: one heading and three rows, as Body_low, named by both a group
  // and the bake entry, has a single row. The heading is therefore fourth from the end and
  // Body_low, the first target, third. rfind with position 0 can match only at the start, which
  // makes it a prefix test.
  EXPECT_EQ(lines[lines.size() - 4].rfind("target", 0), 0u) << set.m_err;
  // The trailing spaces belong to the check: they show the name padded to a column, and not merely
  // mentioned in a message.
  EXPECT_NE(lines[lines.size() - 3].find("Body_low    "), std::string::npos) << set.m_err;
}

TEST_F(BakeSetVerbTest, MatchByNameInARecipeIsTheTransferVerbsMatchByName)
{
  // No groups are given; the pairs come from the object names alone. One map per target lets the
  // image pattern do without {map}.
  const CProgramRun set = BakeSet(R"({"version": 1, "document": "parts.velmora", "match_by_name": true,
    "defaults": {"size": "16x16", "maps": ["normal-object"], "image": "set/{object}.png"}})");
  ASSERT_EQ(set.m_exit_code, 0) << set.m_err;
  const CProgramRun cli = Velmora({"transfer", "parts.velmora", "--match-by-name", "--map", "normal-object",
                                   "--image", "cli/{object}.png", "--size", "16x16"});
  ASSERT_EQ(cli.m_exit_code, 0) << cli.m_err;
  ASSERT_EQ(Files("set"), (std::vector<std::string>{"Body_low.png", "Handle_low.png", "Lid_low.png"}));
  for (const std::string& file : Files("set"))
    EXPECT_EQ(Bytes("set/" + file), Bytes("cli/" + file)) << file;
}

// Each malformed recipe is refused in one line naming the place, before any file is written.
TEST_F(BakeSetVerbTest, AMalformedRecipeIsRefusedWithItsJsonPathBeforeAnyWork)
{
  // The fragments are joined between braces. `head` and `defaults` end in a comma and `group` does
  // not, so `group` must come last or be followed by text that brings its own comma, as in the
  // "extra" case.
  const std::string group = R"("groups": [{"target": "Body_low", "sources": ["Body_high"]}])";
  const std::string head = R"("version": 1, "document": "parts.velmora", )";
  const std::string defaults =
      R"("defaults": {"size": "16x16", "maps": ["height"], "image": "out/{object}.png"}, )";
  // Each expected line is only a prefix, so it may stop before text that varies, such as the list
  // of known maps. An empty one leaves just the exit code and the single line to be checked. In
  // the first case the recipe is 14 characters long and the error is placed at column 15, just
  // past its end.
  const struct
  {
    std::string m_recipe;
    std::string m_line; // the message after "velmora: r.json: "
  } cases[] = {
      {"{\"version\": 1,", "line 1, column 15: "},
      {R"({"version": 2, "document": "parts.velmora"})", "$.version: expected 1"},
      {"{" + head + defaults + group + R"(, "extra": 1})", "$.extra: unknown field"},
      {"{" + head + R"("defaults": {"size": 16}, )" + group + "}", "$.defaults.size: expected \"WxH\""},
      {"{" + head + R"("defaults": {"padding": [1]}, )" + group + "}",
       "$.defaults.padding: expected a string or a number"},
      {"{" + head + R"("defaults": {"samples": 99}, )" + group + "}", "$.defaults.samples: bad --samples 99"},
      {"{" + head + R"("defaults": {"rays": 0}, )" + group + "}", "$.defaults.rays: bad Rays 0"},
      {"{" + head + defaults +
           R"("groups": [{"target": "Body_low", "sources": ["Body_high"]},
                         {"target": "Lid_low", "sources": ["Lid_high"], "maps": ["curvatur"]}]})",
       "$.groups[1].maps[0]: no map \"curvatur\" (maps: "},
      {"{" + head + defaults + R"("groups": [{"target": "Body_low", "sources": ["Body_high"], "cage": 3}]})",
       "$.groups[0].cage: expected a string"},
      {"{" + head + R"("defaults": {"size": "16x16", "maps": ["height"], "image": "/tmp/x/{object}.png"}, )" +
           group + "}",
       "$.defaults.image: /tmp/x/{object}.png leaves the output folder (an absolute path)"},
      {"{" + head +
           R"("defaults": {"size": "16x16", "maps": ["height"], "image": "out/../../{object}.png"}, )" +
           group + "}",
       "$.defaults.image: out/../../{object}.png leaves the output folder (a .. in it)"},
      {"{" + head + R"("groups": [{"target": "Body_low", "sources": ["Body_high"], "size": "8x8"}]})",
       "$.groups[0].image: expected a value here or in $.defaults.image"},
      {"{" + head + defaults + R"("groups": [{"target": "Body_low", "sources": ["Nobody"]}]})",
       "$.groups[0].sources[0]: no object named Nobody in "},
      // Two items that would write one file.
      {"{" + head + R"("defaults": {"size": "16x16", "maps": ["height"], "image": "out/same.png"}, )" +
           R"("groups": [{"target": "Body_low", "sources": ["Body_high"]},
                         {"target": "Lid_low", "sources": ["Lid_high"]}]})",
       ""},
      {"{" + head + R"("defaults": {"udim": "maybe"}, )" + group + "}",
       "$.defaults.udim: bad --udim maybe: expected on or off"},
      {"{" + head + R"("defaults": {"tile_size": "1001=0x4"}, )" + group + "}",
       "$.defaults.tile_size: bad --tile-size 1001=0x4: expected TILE=WxH"},
      {"{" + head + defaults +
           R"("groups": [{"target": "Body_low", "sources": ["Body_high"], "tiles": "1001"}]})",
       "$.groups[0]: --tiles 1001 needs --udim"},
      {"{" + head + R"("defaults": {"ignore_backfaces": "yes"}, )" + group + "}",
       "$.defaults.ignore_backfaces: expected true or false"},
      {"{" + head + defaults +
           R"("groups": [{"target": "Body_low", "sources": ["Body_high"], "skew_map": "none.png"}]})",
       "$.groups[0].skew_map: cannot read none.png: no such file"},
      {"{" + head + defaults +
           R"("groups": [{"target": "Body_low", "sources": ["Body_high"], "skew_map": "skew.png",
                          "skew": 0.5}]})",
       "$.groups[0]: Skew 0.5 and SkewMap skew.png exclude each other"},
      // An output over the skew map the set reads.
      {"{" + head + defaults +
           R"("groups": [{"target": "Body_low", "sources": ["Body_high"], "skew_map": "out/../skew.png",
                          "image": "skew.png"}]})",
       "$.groups[0].skew_map: out/../skew.png is read by the set, and the set also writes it"},
      {std::string(300, '[') + std::string(300, ']'), "$"},
      {"{}", "$.version: expected an integer"},
  };
  for (const auto& c : cases)
  {
    const CProgramRun run = BakeSet(c.m_recipe);
    EXPECT_EQ(run.m_exit_code, 2) << c.m_recipe << "\n" << run.m_err;
    // One line even for a recipe with several things wrong: "{}" lacks the document as well as the
    // version, yet only $.version is reported.
    EXPECT_EQ(Lines(run.m_err).size(), 1u) << run.m_err;
    if (!c.m_line.empty())
    {
      EXPECT_EQ(run.m_err.rfind("velmora: r.json: " + c.m_line, 0), 0u) << run.m_err;
    }
    // The folder is not emptied between cases, so a file written by one case also fails the cases
    // after it; the first failure reported is the one to look at.
    EXPECT_TRUE(Files("out").empty()) << c.m_recipe;
  }
  // Tiles are not shared out: a plan of them is refused.
  const CProgramRun plan = BakeSet(R"({"version": 1, "document": "parts.velmora",
    "bake": [{"objects": ["Body_low"], "size": "8x8", "image": "out/{object}.png", "udim": true}]})",
                                   {"--plan"});
  EXPECT_EQ(plan.m_exit_code, 2);
  EXPECT_NE(plan.m_err.find("UDIM tiles are not shared out yet"), std::string::npos) << plan.m_err;
  // Too big: refused by its size before it is read.
  std::ofstream(m_folder / "big.json") << std::string(4 * 1024 * 1024 + 1, ' ');
  // The file is 4 * 1024 * 1024 + 1 = 4194305 bytes, all of them spaces. Parsing it would end in a
  // JSON error with a position, so the "larger than" message shows that the size was checked
  // instead. It is run through Velmora because BakeSet would write r.json.
  const CProgramRun big = Velmora({"bake-set", "big.json"});
  EXPECT_EQ(big.m_exit_code, 2);
  EXPECT_EQ(big.m_err.rfind("velmora: cannot read big.json: larger than ", 0), 0u) << big.m_err;
}

// The items share one read of the document, yet each finds it as read: the second bake of a
// textured ball does not bake the image material the first gave it.
TEST_F(BakeSetVerbTest, EachItemFindsTheDocumentAsRead)
{
  fs::copy_file(VELMORA_SOURCE_DIR "/examples/bake.velmora", m_folder / "bake.velmora");
  // Without options, fs::copy creates the folder and copies the files directly inside it, but does
  // not descend into subfolders.
  fs::copy(VELMORA_SOURCE_DIR "/examples/images", m_folder / "images");
  const CProgramRun set = BakeSet(R"({"version": 1, "document": "bake.velmora", "bake": [
    {"objects": ["Ball"], "image": "set/first.png", "size": "32x32"},
    {"objects": ["Ball"], "image": "set/again.png", "size": "24x24"}]})");
  ASSERT_EQ(set.m_exit_code, 0) << set.m_err;
  // A run of its own reads the document anew, with no earlier bake of Ball before it. Only the
  // second image needs comparing, since the first item has no predecessor that could have changed
  // the document.
  const CProgramRun alone =
      Velmora({"bake", "bake.velmora", "Ball", "--image", "cli/again.png", "--size", "24x24"});
  ASSERT_EQ(alone.m_exit_code, 0) << alone.m_err;
  EXPECT_EQ(Bytes("set/again.png"), Bytes("cli/again.png"));
}

TEST_F(BakeSetVerbTest, OutputsOutsideTheFolderNeedAllowOutsideAndOutDirMovesThem)
{
  // The image path is relative to the recipe's folder, not to the working folder: from a/b,
  // ../up/{object}.png becomes a/up/Body_low.png. That is still inside the test's folder but
  // outside the recipe's, which is what calls for --allow-outside.
  const std::string recipe = R"({"version": 1, "document": "parts.velmora",
    "bake": [{"objects": ["Body_low"], "size": "8x8", "image": "../up/{object}.png"}]})";
  fs::create_directories(m_folder / "a/b");
  fs::create_directories(m_folder / "a/up");
  std::ofstream(m_folder / "a/b/r.json") << recipe;
  fs::copy_file(m_folder / "parts.velmora", m_folder / "a/b/parts.velmora");
  EXPECT_EQ(Velmora({"bake-set", "a/b/r.json"}).m_exit_code, 2);
  const CProgramRun allowed = Velmora({"bake-set", "a/b/r.json", "--allow-outside", "-q"});
  ASSERT_EQ(allowed.m_exit_code, 0) << allowed.m_err;
  EXPECT_TRUE(fs::exists(m_folder / "a/up/Body_low.png"));
  // --out-dir: the outputs below it, whatever folder the recipe is in.
  std::ofstream(m_folder / "a/b/r.json") << R"({"version": 1, "document": "parts.velmora",
    "bake": [{"objects": ["Body_low"], "size": "8x8", "image": "here/{object}.png"}]})";
  fs::create_directories(m_folder / "elsewhere/here");
  // The output folder is given relative to the working folder, and the recipe's here/{object}.png
  // is then placed below it, giving elsewhere/here/Body_low.png instead of a/b/here/Body_low.png.
  ASSERT_EQ(Velmora({"bake-set", "a/b/r.json", "--out-dir", "elsewhere", "-q"}).m_exit_code, 0);
  EXPECT_TRUE(fs::exists(m_folder / "elsewhere/here/Body_low.png"));
}

// The failing group stands between two good ones, so the files left behind tell the two modes
// apart: Body_low and Handle_low when the run goes on, Body_low alone when it stops. Moving the
// failing group to either end would lose that distinction.
TEST_F(BakeSetVerbTest, AFailedItemDoesNotStopTheOthersUnlessAsked)
{
  // Lid_low's cage is Body_high, of another topology: that group fails when it runs (exit 3).
  const std::string recipe = R"({"version": 1, "document": "parts.velmora",
    "defaults": {"size": "16x16", "maps": ["height"], "image": "out/{object}.png"},
    "groups": [{"target": "Body_low", "sources": ["Body_high"]},
               {"target": "Lid_low", "sources": ["Lid_high"], "cage": "Body_high"},
               {"target": "Handle_low", "sources": ["Handle_high"]}]})";
  const CProgramRun going = BakeSet(recipe);
  EXPECT_EQ(going.m_exit_code, 3) << going.m_err;
  EXPECT_EQ(Files("out"), (std::vector<std::string>{"Body_low.png", "Handle_low.png"}));
  EXPECT_NE(going.m_err.find("failed: Lid_low: "), std::string::npos) << going.m_err;
  // The leading newline pins the message to the start of a line that is not the first of the
  // output. The index counts from 0, so $.groups[1] is the second group.
  EXPECT_NE(going.m_err.find("\nvelmora: r.json: $.groups[1] Lid_low: the cage object "), std::string::npos)
      << going.m_err;

  // Handle_low.png from the first run would otherwise still be there and make the stopped run look
  // as if it had gone on.
  fs::remove_all(m_folder / "out");
  fs::create_directory(m_folder / "out");
  const CProgramRun stopped = BakeSet(recipe, {"--stop-on-error"});
  EXPECT_EQ(stopped.m_exit_code, 3) << stopped.m_err;
  EXPECT_EQ(Files("out"), (std::vector<std::string>{"Body_low.png"}));
}

TEST_F(BakeSetVerbTest, JsonIsOneObjectOnStandardOutputListingWhatWasWritten)
{
  const CProgramRun set = BakeSet(kRecipe, {"--json"});
  ASSERT_EQ(set.m_exit_code, 0) << set.m_err;
  // parse throws on anything but white space after the object, so this also proves that no
  // progress text is mixed into standard output.
  const nlohmann::json record = nlohmann::json::parse(set.m_out);
  EXPECT_EQ(record["command"], "bake-set");
  EXPECT_EQ(record["status"], "ok");
  EXPECT_EQ(record["exit_code"], 0);
  // Must stop the test on a mismatch: the record is const, and indexing a const JSON array past
  // its end is undefined behaviour.
  ASSERT_EQ(record["outputs"].size(), 6u) << set.m_out;
  for (const nlohmann::json& output : record["outputs"])
  {
    EXPECT_TRUE(fs::exists(m_folder / output["path"].get<std::string>())) << output;
    EXPECT_EQ(output["format"], "png");
  }
  // Outputs follow the recipe, with maps in the order listed: 0 and 1 are Body_low's, 2 and 3
  // Lid_low's ambient occlusion and height, 4 and 5 the diffuse bakes. Reordering kRecipe changes
  // what indices 2 and 4 refer to.
  const nlohmann::json& lid = record["outputs"][2];
  EXPECT_EQ(lid["object"], "Lid_low");
  EXPECT_EQ(lid["map"], "ambient-occlusion");
  EXPECT_EQ(lid["width"], 16);
  EXPECT_GT(lid["coverage"].get<double>(), 0.5);
  EXPECT_GT(lid["hits"].get<double>(), 0.5);
  EXPECT_TRUE(record["outputs"][4]["hits"].is_null()) << "a bake casts no rays";
  EXPECT_EQ(record["items"].size(), 3u); // a bake entry is one item

  // A failure is a record too, with its reason; the message stays on standard error.
  const CProgramRun bad =
      Velmora({"bake", "parts.velmora", "Nobody", "--image", "x.png", "--size", "8x8", "--json"});
  EXPECT_EQ(bad.m_exit_code, 2);
  const nlohmann::json failed = nlohmann::json::parse(bad.m_out);
  EXPECT_EQ(failed["status"], "failed");
  EXPECT_EQ(failed["exit_code"], 2);
  EXPECT_EQ(failed["error"], "no object named Nobody in parts.velmora");
  EXPECT_EQ(Lines(bad.m_err).size(), 1u);
  // info's record holds the document's facts; export's lists its glTF file.
  const CProgramRun info = Velmora({"info", "parts.velmora", "--json"});
  ASSERT_EQ(info.m_exit_code, 0) << info.m_err;
  const nlohmann::json facts = nlohmann::json::parse(info.m_out);
  ASSERT_EQ(facts["objects"].size(), 6u);
  EXPECT_EQ(facts["objects"][1]["name"], "Body_high");
  EXPECT_EQ(facts["objects"][1]["faces"], 32768);
  const CProgramRun exported =
      Velmora({"export", "parts.velmora", "--out", "a.glb", "--bake-missing", "--json"});
  ASSERT_EQ(exported.m_exit_code, 0) << exported.m_err;
  // Held by value on purpose: the parsed document is a temporary, and a reference to its "outputs"
  // would dangle after this statement.
  const nlohmann::json files = nlohmann::json::parse(exported.m_out)["outputs"];
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]["path"], "a.glb");
  EXPECT_EQ(files[0]["format"], "glb");
  // Verbs without a record refuse it.
  EXPECT_EQ(Velmora({"render", "parts.velmora", "--image", "r.png", "--json"}).m_exit_code, 2);
}

TEST_F(BakeSetVerbTest, BakeObjectsWritesTheBytesOfSingleBakes)
{
  const CProgramRun several = Velmora({"bake", "parts.velmora", "--objects", "Body_low", "Lid_low", "--image",
                                       "{object}_all.png", "--size", "24x24"});
  ASSERT_EQ(several.m_exit_code, 0) << several.m_err;
  // The list holds string literals; the loop variable is a std::string so that the names below can
  // be built with +.
  for (const std::string object : {"Body_low", "Lid_low"})
  {
    const CProgramRun one =
        Velmora({"bake", "parts.velmora", object, "--image", object + "_one.png", "--size", "24x24"});
    ASSERT_EQ(one.m_exit_code, 0) << one.m_err;
    EXPECT_EQ(Bytes(object + "_all.png"), Bytes(object + "_one.png")) << object;
  }
  // The plug-in's command takes several pre-selected objects alike (it returned success
  // with nothing baked).
  const CProgramRun run = Velmora({"run", "parts.velmora", "BakeTextures", "--select", "Body_low", "--select",
                                   "Lid_low", "--image", "{object}_run.png", "--size", "24x24"});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  // The whole text is compared, so the objects must be reported in the order they were selected,
  // with nothing else on standard output.
  EXPECT_EQ(run.m_out, "wrote Body_low_run.png\nwrote Lid_low_run.png\n");
  // Lid_low is the second selection, the one a command handling only the first would miss. The
  // file compared with comes from the loop above.
  EXPECT_EQ(Bytes("Lid_low_run.png"), Bytes("Lid_low_one.png"));

  // A plain path for several objects is refused with the fix, before any work.
  const CProgramRun plain =
      Velmora({"bake", "parts.velmora", "--all", "--image", "all.png", "--size", "8x8"});
  EXPECT_EQ(plain.m_exit_code, 2);
  EXPECT_NE(plain.m_err.find("put {object} in it"), std::string::npos) << plain.m_err;
  EXPECT_FALSE(fs::exists(m_folder / "all.png"));
  const CProgramRun all =
      Velmora({"bake", "parts.velmora", "--all", "--image", "set/{object}.png", "--size", "8x8", "--json"});
  ASSERT_EQ(all.m_exit_code, 0) << all.m_err;
  // --all takes the high objects as well as the low ones: three of each make six outputs. The
  // folder set starts empty and {object} gives each its own name, so the file count must agree.
  EXPECT_EQ(nlohmann::json::parse(all.m_out)["outputs"].size(), 6u);
  EXPECT_EQ(Files("set").size(), 6u);
}
} // namespace
