// Ctrl-C on a terminal: the program is run with its standard error on a pseudo-terminal, so
// that it shows its progress bar; once the bar is there (the command's work has begun) it is
// sent SIGINT. The bake stops, says "velmora: cancelled", exits with the cancelled code, and
// leaves neither its image nor a cache entry behind; a bake set stops there too.

#include "app/ExitCode.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
const std::string kExamples = VELMORA_SOURCE_DIR "/examples/";

struct CInterruptedRun
{
  int m_exit_code = -1;
  bool m_bSignalled = false; // the bar was seen and SIGINT sent
  std::string m_terminal;    // what the program wrote on its terminal
};

// Runs velmora with `args`, its standard error a terminal; sends SIGINT when its output first
// shows a percentage, then reads to the end.
CInterruptedRun RunAndInterrupt(const std::vector<std::string>& args)
{
  CInterruptedRun run;
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const std::string program = VELMORA_BIN_DIR "/velmora";
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0)
  {
    if (dup2(in, 0) < 0 || dup2(in, 1) < 0 || dup2(slave, 2) < 0) _exit(127);
    alarm(600); // a run that ignores the signal ends anyway
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(slave);
  close(in);
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
  {
    run.m_terminal.append(buffer, static_cast<std::size_t>(n));
    if (!run.m_bSignalled && run.m_terminal.find('%') != std::string::npos)
      run.m_bSignalled = kill(pid, SIGINT) == 0;
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  run.m_exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

struct CInterruptCase
{
  const char* m_name;
  std::vector<std::string> m_args; // before --image; sized to run for seconds
};

class InterruptTest : public ::testing::TestWithParam<CInterruptCase>
{
};

TEST_P(InterruptTest, CtrlCStopsTheBakeWithNothingWritten)
{
  const CTestFolder folder;
  const std::string cache = folder / "cache", image = folder / "out.png";
  setenv("VELMORA_CACHE_DIR", cache.c_str(), 1);
  std::vector<std::string> args = GetParam().m_args;
  args.insert(args.end(), {"--image", image});
  const CInterruptedRun run = RunAndInterrupt(args);
  unsetenv("VELMORA_CACHE_DIR");

  ASSERT_TRUE(run.m_bSignalled) << run.m_terminal;
  EXPECT_EQ(run.m_exit_code, exit_cancelled) << run.m_terminal;
  EXPECT_NE(run.m_terminal.find("velmora: cancelled\r\n"), std::string::npos) << run.m_terminal;
  EXPECT_FALSE(std::filesystem::exists(image));
  std::error_code ec;
  EXPECT_TRUE(!std::filesystem::exists(cache) || std::filesystem::is_empty(cache, ec))
      << "a cache entry was stored";
}

TEST(InterruptSetTest, CtrlCStopsABakeSetBeforeItsNextItem)
{
  const CTestFolder folder;
  const std::string recipe = folder / "set.json";
  std::ofstream(recipe) << R"({"version": 1, "document": ")" << kExamples << R"(transfer.velmora",
    "groups": [{"target": "Low", "sources": ["Detailed"], "maps": ["ambient-occlusion"], "rays": 256,
                "size": "2048x2048", "image": "ao.png"}],
    "bake": [{"objects": ["Detailed"], "size": "8x8", "image": "detailed.png"}]})";
  setenv("VELMORA_CACHE_DIR", (folder / "cache").c_str(), 1);
  const CInterruptedRun run = RunAndInterrupt({"bake-set", recipe});
  unsetenv("VELMORA_CACHE_DIR");

  ASSERT_TRUE(run.m_bSignalled) << run.m_terminal;
  EXPECT_EQ(run.m_exit_code, exit_cancelled) << run.m_terminal;
  // The set's failure line names its item.
  EXPECT_NE(run.m_terminal.find("velmora: " + recipe + ": $.groups[0] Low: cancelled\r\n"), std::string::npos)
      << run.m_terminal;
  EXPECT_FALSE(std::filesystem::exists(folder / "ao.png"));
  EXPECT_FALSE(std::filesystem::exists(folder / "detailed.png")) << "the set went on after Ctrl-C";
}

INSTANTIATE_TEST_SUITE_P(
    EveryBake, InterruptTest,
    ::testing::Values(
        CInterruptCase{"bake",
                       {"bake", kExamples + "bake.velmora", "Ball", "--size", "4096x4096", "--samples", "4"}},
        CInterruptCase{
            "normalmap",
            {"normalmap", kExamples + "bake.velmora", "Ball", "--size", "4096x4096", "--samples", "4"}},
        CInterruptCase{"transfer",
                       {"transfer", kExamples + "transfer.velmora", "--to", "Low", "--from", "Detailed",
                        "--map", "ambient-occlusion", "--rays", "256", "--size", "2048x2048"}}),
    [](const ::testing::TestParamInfo<CInterruptCase>& param) { return std::string(param.param.m_name); });
} // namespace
