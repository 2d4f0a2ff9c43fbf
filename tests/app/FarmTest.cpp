// The program on a farm: --progress json lines as a log reader parses them, with the exit codes.

#include "tests/app/ProgramRunner.h"
#include "tests/support/TestFolder.h"

#include "tests/support/FileBytes.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
// Runs the whole program on example documents and checks what a farm's scripts rely on: JSON
// progress lines on standard error, exit codes, and shards that divide the work. The shard tests
// make all files in one run first, then repeat the job as n shards in separate folders and compare
// names and bytes. The bake set tests also hold the plan against what each shard wrote, and the
// report against files damaged on purpose. Runs within a test share one cache folder inside its
// temporary folder.
const std::string kTransferExample = VELMORA_SOURCE_DIR "/examples/transfer.velmora";
// Five maps of one target object give the five files that the shard test counts.
const std::string kAllMaps = "normal-object,normal-tangent,appearance,ambient-occlusion,height";

// The JSON lines of standard error, parsed; the other lines (messages) left out.
std::vector<nlohmann::json> ProgressLines(const std::string& err)
{
  std::vector<nlohmann::json> lines;
  // A line that begins with a brace but is not valid JSON makes parse throw, which fails the test.
  for (const std::string& line : Lines(err))
    if (!line.empty() && line[0] == '{') lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(ProgressJsonTest, ATransferSaysItsItemAndPhasesAndAFailureItsReason)
{
  CTestFolder folder;
  // The failing run below erases arguments from this list by position, so keep --map and its value
  // at indexes 6 and 7.
  const std::vector<std::string> transfer = {"transfer", kTransferExample, "--to",       "Low",
                                             "--from",   "Detailed",       "--map",      "appearance,height",
                                             "--size",   "32x16",          "--progress", "json"};
  std::vector<std::string> args = transfer;
  args.insert(args.end(), {"--image", folder / "{map}.png"});
  const CProgramRun run = RunVelmora(args, {{"VELMORA_CACHE_DIR", folder / "cache"}});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  const std::vector<nlohmann::json> lines = ProgressLines(run.m_err);
  ASSERT_GE(lines.size(), 4u) << run.m_err;
  EXPECT_EQ(lines.front()["event"], "item");
  EXPECT_EQ(lines.front()["state"], "started");
  EXPECT_EQ(lines.back()["state"], "done");
  EXPECT_EQ(lines.back()["progress"], 1.0);
  int phases_done = 0;
  for (const nlohmann::json& line : lines)
  {
    EXPECT_NE(line["state"], "failed") << line.dump();
    if (line["event"] == "phase" && line["state"] == "done")
    {
      phases_done++;
      EXPECT_GE(line["seconds"].get<double>(), 0.0);
    }
  }
  EXPECT_GE(phases_done, 2); // each map is baked, then written

  args = transfer;
  // The folder "missing" is not created, so the image cannot be written there and the run ends
  // with exit code 3.
  args.insert(args.end(), {"--image", folder / "missing/a.png", "--map", "appearance"});
  args.erase(args.begin() + 6, args.begin() + 8); // the first --map
  const CProgramRun failed = RunVelmora(args, {{"VELMORA_CACHE_DIR", folder / "cache"}});
  EXPECT_EQ(failed.m_exit_code, 3) << failed.m_err;
  const std::vector<nlohmann::json> failed_lines = ProgressLines(failed.m_err);
  ASSERT_FALSE(failed_lines.empty()) << failed.m_err;
  EXPECT_EQ(failed_lines.back()["state"], "failed");
  // The reason in the last JSON line must also appear word for word in the plain error message, so
  // a log reader and a person are told the same.
  const std::string reason = failed_lines.back()["reason"];
  EXPECT_NE(failed.m_err.find("velmora: " + reason + "\n"), std::string::npos) << failed.m_err;
}

// For N shards (one, some, more than items), each into its own folder: every file of the
// whole run is written by exactly one shard, byte for byte, and nothing else is written.
TEST(ShardTest, TheShardsTogetherWriteTheWholeRunsFilesEachOnce)
{
  CTestFolder folder;
  const std::vector<std::string> transfer = {
      "transfer", kTransferExample, "--to",  "Low",    "--from", "Detailed", "--map",
      kAllMaps,   "--size",         "32x16", "--rays", "4",      "-q"};
  // Makes the output folder before the run, adds the extra arguments and expects exit code 0, even
  // from a shard that has nothing to write.
  auto run = [&](const std::string& out, std::vector<std::string> more)
  {
    std::filesystem::create_directories(std::filesystem::path(folder / "") / out);
    std::vector<std::string> args = transfer;
    args.insert(args.end(), {"--image", folder / (out + "/{object}-{map}.png")});
    args.insert(args.end(), more.begin(), more.end());
    const CProgramRun result = RunVelmora(args, {{"VELMORA_CACHE_DIR", folder / "cache"}});
    EXPECT_EQ(result.m_exit_code, 0) << out << ": " << result.m_err;
  };
  run("whole", {});
  std::map<std::string, std::string> whole;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "whole"))
    whole[entry.path().filename()] = ReadFileBytes(entry.path());
  ASSERT_EQ(whole.size(), 5u);
  // Seven shards for five files leave at least two shards with an empty folder.
  for (int n : {1, 2, 3, 7})
  {
    SCOPED_TRACE(std::to_string(n) + " shards");
    std::map<std::string, int> written;
    for (int i = 0; i < n; i++)
    {
      const std::string out = std::to_string(n) + "-" + std::to_string(i);
      run(out, {"--shard", std::to_string(i) + "/" + std::to_string(n)});
      for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder / "") / out))
      {
        written[entry.path().filename()]++;
        EXPECT_EQ(ReadFileBytes(entry.path()), whole[entry.path().filename()]) << entry.path();
      }
    }
    // Equal sizes show that no file is missing; the loop after it shows that no two shards wrote
    // the same one.
    ASSERT_EQ(written.size(), whole.size());
    for (const auto& [name, count] : written)
      EXPECT_EQ(count, 1) << name;
  }
}

TEST(ShardTest, RefusesAShardOutOfRangeOrUnsetBeforeAnyWork)
{
  CTestFolder folder;
  struct CCase
  {
    std::vector<std::string> m_more;
    std::vector<std::pair<std::string, std::string>> m_env;
    const char* m_said;
  };
  // Shards count from 0, so 1/2 is the last of two and 2/2 is out of range. With auto the shard
  // comes from the task array's variables, where an empty value counts as unset.
  const CCase cases[] = {
      {{"--shard", "2/2"}, {}, "bad --shard 2/2"},
      {{"--shard", "auto"}, {{"SLURM_ARRAY_TASK_ID", ""}, {"SGE_TASK_ID", ""}}, "no task array's variables"},
      {{"--shard", "auto"},
       {{"SLURM_ARRAY_TASK_ID", "9"}, {"SLURM_ARRAY_TASK_COUNT", "4"}},
       "task 9 is outside"},
      {{"--shard", "0/2", "--save"}, {}, "--shard takes no --save"},
  };
  for (const CCase& c : cases)
  {
    std::vector<std::string> args = {"transfer", kTransferExample, "--to",    "Low",
                                     "--from",   "Detailed",       "--map",   "appearance",
                                     "--size",   "32x16",          "--image", folder / "a.png"};
    args.insert(args.end(), c.m_more.begin(), c.m_more.end());
    std::vector<std::pair<std::string, std::string>> env = c.m_env;
    env.emplace_back("VELMORA_CACHE_DIR", folder / "cache");
    const CProgramRun run = RunVelmora(args, env);
    EXPECT_EQ(run.m_exit_code, 2) << c.m_said;
    // A refusal is a single line, with no progress or second message around it.
    EXPECT_EQ(Lines(run.m_err).size(), 1u) << run.m_err;
    EXPECT_NE(run.m_err.find(c.m_said), std::string::npos) << run.m_err;
    EXPECT_FALSE(std::filesystem::exists(folder / "a.png"));
  }
}
// A set of three name-matched pairs (three maps each) and one bake entry: ten images.
class BakeSetFarmTest : public testing::Test
{
protected:
  BakeSetFarmTest()
  {
    // The raw string is split so that the source folder's macro can be joined into the JSON. The
    // unnamed stream closes at the end of the statement, so the set is complete on disk before a
    // test runs it.
    std::ofstream(m_folder / "set.json")
        << R"({"version": 1, "document": ")" VELMORA_SOURCE_DIR R"(/examples/parts.velmora",
 "defaults": {"size": "64x32", "maps": ["normal-tangent", "ambient-occlusion", "height"], "rays": 8,
              "occluders": "all", "image": "out/{object}_{map}.png"},
 "match_by_name": true, "bake": [{"objects": ["Lid_high"]}]})";
  }

  // The set with its outputs under `out_dir` (made, with its out/ folder).
  CProgramRun BakeSet(const std::string& out_dir, std::vector<std::string> more)
  {
    // The set's image pattern is relative and starts with out/, so that folder has to exist below
    // the output directory before the program writes.
    std::filesystem::create_directories(Path(out_dir) + "/out");
    std::vector<std::string> args = {"bake-set", m_folder / "set.json", "--out-dir", Path(out_dir)};
    args.insert(args.end(), more.begin(), more.end());
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", m_folder / "cache"}});
  }

  std::string Path(const std::string& name) { return (std::filesystem::path(m_folder / "") / name).string(); }

  // The files under `out_dir`/out by name.
  std::map<std::string, std::string> Files(const std::string& out_dir)
  {
    std::map<std::string, std::string> files;
    // A missing folder gives an empty map instead of an exception from the iterator.
    if (std::filesystem::exists(Path(out_dir) + "/out"))
      for (const auto& entry : std::filesystem::directory_iterator(Path(out_dir) + "/out"))
        files[entry.path().filename()] = ReadFileBytes(entry.path());
    return files;
  }

  CTestFolder m_folder;
};

// For N shards (one, some, more than the images), each into its own folder: every file of the
// unsharded set is written by exactly one shard, byte for byte, the one --plan names.
TEST_F(BakeSetFarmTest, TheShardsTogetherWriteTheSetsFilesEachOnceWhereThePlanSays)
{
  const CProgramRun whole = BakeSet("whole", {"-q"});
  ASSERT_EQ(whole.m_exit_code, 0) << whole.m_err;
  const std::map<std::string, std::string> expected = Files("whole");
  ASSERT_EQ(expected.size(), 10u);
  // Thirteen shards for ten images leave at least three shards with nothing to write, and these
  // must still succeed.
  for (int n : {1, 2, 3, 13})
  {
    SCOPED_TRACE(std::to_string(n) + " shards");
    // The plan is asked for as shard 0 but lists the images of every shard, so one call per n is
    // enough to know where each file belongs.
    const std::string shards = "0/" + std::to_string(n);
    const CProgramRun plan = BakeSet("plan", {"--plan", "--shard", shards, "--json"});
    ASSERT_EQ(plan.m_exit_code, 0) << plan.m_err;
    std::map<std::string, int> planned; // file name: shard
    const nlohmann::json record = nlohmann::json::parse(plan.m_out);
    for (const nlohmann::json& item : record["plan"])
      planned[std::filesystem::path(item["path"].get<std::string>()).filename()] = item["shard"];
    ASSERT_EQ(planned.size(), expected.size());
    std::map<std::string, int> written;
    for (int i = 0; i < n; i++)
    {
      const std::string out = "shard" + std::to_string(n) + "-" + std::to_string(i);
      const CProgramRun run = BakeSet(out, {"-q", "--shard", std::to_string(i) + "/" + std::to_string(n)});
      ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
      for (const auto& [name, bytes] : Files(out))
      {
        written[name]++;
        // A file that the whole set does not have makes at() throw, so an extra output fails the
        // test.
        EXPECT_EQ(bytes, expected.at(name)) << name;
        EXPECT_EQ(planned[name], i) << name;
      }
    }
    EXPECT_EQ(written.size(), expected.size());
    for (const auto& [name, count] : written)
      EXPECT_EQ(count, 1) << name;
  }
}

// The gather step: all there is exit 0; each file missing, cut short, of another size or
// not an image is named in one line, exit 3.
TEST_F(BakeSetFarmTest, TheReportNamesEachMissingOrWrongFile)
{
  ASSERT_EQ(BakeSet("set", {"-q"}).m_exit_code, 0);
  // Reads the folder that the run above filled, so both calls must name the same output directory.
  const CProgramRun good = BakeSet("set", {"--report"});
  EXPECT_EQ(good.m_exit_code, 0) << good.m_err;
  EXPECT_NE(good.m_out.find("all 10 files are there"), std::string::npos) << good.m_out;

  const std::string out = Path("set") + "/out/";
  std::filesystem::remove(out + "Body_low_height.png");
  const std::string cut = ReadFileBytes(out + "Lid_low_height.png");
  // A PNG ends with its IEND chunk, so keeping just the first half is sure to lose it.
  std::ofstream(out + "Lid_low_height.png", std::ios::binary) << cut.substr(0, cut.size() / 2);
  std::ofstream(out + "Lid_high_diffuse.png") << "not an image";
  // Another size and another depth in a whole file's header (its checksum is not read).
  auto rewrite = [&](const std::string& name, std::size_t at, char value)
  {
    // The bytes are read in full before the same file is opened for writing, which empties it.
    std::string bytes = ReadFileBytes(out + name);
    bytes[at] = value;
    std::ofstream(out + name, std::ios::binary) << bytes;
  };
  // In a PNG the height is a big-endian number in bytes 20 to 23, so byte 23 alone turns 32 into
  // 16; the bit depth follows in byte 24.
  rewrite("Handle_low_normal-tangent.png", 23, 16);  // IHDR height 32 -> 16
  rewrite("Body_low_ambient-occlusion.png", 24, 16); // bit depth 8 -> 16

  const CProgramRun bad = BakeSet("set", {"--report", "--json"});
  EXPECT_EQ(bad.m_exit_code, 3);
  const std::vector<std::string> lines = Lines(bad.m_err);
  // One reason for each of the five files spoiled above. The count of lines must match as well, so
  // a sound file named by mistake also fails.
  const std::vector<std::string> said = {
      "Body_low_height.png: missing", "Lid_low_height.png: cut short (no IEND chunk)",
      "Lid_high_diffuse.png: not a PNG file", "Handle_low_normal-tangent.png: 64x16, expected 64x32",
      "Body_low_ambient-occlusion.png: 16 bits a channel, expected 8"};
  EXPECT_EQ(lines.size(), said.size()) << bad.m_err;
  for (const std::string& reason : said)
    EXPECT_NE(bad.m_err.find(reason + "\n"), std::string::npos) << reason << "\n" << bad.m_err;
  const nlohmann::json record = nlohmann::json::parse(bad.m_out);
  int ok = 0;
  for (const nlohmann::json& file : record["report"])
    ok += file["status"] == "ok";
  // Ten files less the five spoiled ones; the JSON record lists the sound files too, unlike
  // standard error.
  EXPECT_EQ(ok, 5);
}
} // namespace
