// velmora: the host's front. Loads the plug-in module, opens documents and runs what the
// verbs ask; see `velmora --help` and the README for verbs, flags and exit codes.

#include "app/ExitCode.h"
#include "app/Program.h"
#include "app/Verbs.h"

#include <CLI/CLI.hpp>
#include <tbb/global_control.h>

#include <exception>
#include <optional>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
  CLI::App app("velmora: bakes render materials into bitmaps through the Velmora plug-in", "velmora");
  app.require_subcommand(1);
  app.footer("Exit codes: 0 success, 1 cancelled or nothing picked, 2 bad arguments or unreadable input, "
             "3 the command failed.");
  CProgram program;
  CLI::Option* quiet = app.add_flag("-q,--quiet", program.m_bQuiet, "Show no progress and no notes");
  app.add_flag("-v,--verbose", program.m_bVerbose, "Say what is being done")->excludes(quiet);
  int threads = 0;
  app.add_option("--threads", threads,
                 "Threads for the pixel loops and image writing (default: every core; "
                 "1: one thread)")
      ->check(CLI::PositiveNumber);

  std::vector<std::pair<CLI::App*, CVerbRunner>> runners;
  for (const CVerb& verb : ProgramVerbs())
  {
    CLI::App* sub = app.add_subcommand(verb.m_name, verb.m_summary);
    sub->fallthrough();
    runners.emplace_back(sub, verb.m_define(*sub));
  }

  try
  {
    app.parse(argc, argv);
  }
  catch (const CLI::ParseError& e)
  {
    if (e.get_exit_code() == 0) // --help
      return app.exit(e);
    return program.Fail(exit_bad_input, std::string(e.what()) + " (see velmora --help)");
  }

  // The program's pool: every core unless --threads limits it.
  std::optional<tbb::global_control> pool;
  if (threads > 0)
    pool.emplace(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));

  try
  {
    for (const auto& [sub, run] : runners)
      if (sub->parsed()) return run(program);
  }
  catch (const std::exception& e)
  {
    return program.Fail(exit_failed, e.what());
  }
  return exit_bad_input;
}
