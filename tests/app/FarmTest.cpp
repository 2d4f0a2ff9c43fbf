// The program on a farm: --progress json lines as a log reader parses them, with the exit codes.

#include "tests/app/ProgramRunner.h"
#include "tests/support/TestFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const std::string kTransferExample = VELMORA_SOURCE_DIR "/examples/transfer.velmora";

// The JSON lines of standard error, parsed; the other lines (messages) left out.
std::vector<nlohmann::json> ProgressLines(const std::string& err)
{
  std::vector<nlohmann::json> lines;
  for (const std::string& line : Lines(err))
    if (!line.empty() && line[0] == '{') lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(ProgressJsonTest, ATransferSaysItsItemAndPhasesAndAFailureItsReason)
{
  CTestFolder folder;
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
  args.insert(args.end(), {"--image", folder / "missing/a.png", "--map", "appearance"});
  args.erase(args.begin() + 6, args.begin() + 8); // the first --map
  const CProgramRun failed = RunVelmora(args, {{"VELMORA_CACHE_DIR", folder / "cache"}});
  EXPECT_EQ(failed.m_exit_code, 3) << failed.m_err;
  const std::vector<nlohmann::json> failed_lines = ProgressLines(failed.m_err);
  ASSERT_FALSE(failed_lines.empty()) << failed.m_err;
  EXPECT_EQ(failed_lines.back()["state"], "failed");
  const std::string reason = failed_lines.back()["reason"];
  EXPECT_NE(failed.m_err.find("velmora: " + reason + "\n"), std::string::npos) << failed.m_err;
}
} // namespace
