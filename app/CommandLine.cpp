#include "app/CommandLine.h"

#include "app/ExitCode.h"
#include "app/Program.h"
#include "app/Verbs.h"

#include <CLI/CLI.hpp>

#include <algorithm>

int RunThroughRunVerb(const CProgram& program, const std::vector<std::string>& arguments)
{
  CLI::App run;
  const CVerbRunner runner = DefineRunVerb(run);
  std::vector<std::string> argv(arguments.rbegin(), arguments.rend()); // CLI11 takes the last first
  try
  {
    run.parse(argv);
  }
  catch (const CLI::ParseError& e)
  {
    return program.Fail(exit_bad_input, e.what());
  }
  return runner(program);
}
