#pragma once
// Runs the built `velmora` program as a user would, with standard input from /dev/null
// (so never a terminal), and collects what it printed and its exit code.

#include <string>
#include <utility>
#include <vector>

struct CProgramRun
{
  int m_exit_code = -1;
  std::string m_out;
  std::string m_err;
};

// `env` adds (or, with an empty value, removes) variables of the test's environment; `cwd`,
// when given, is the working folder the program starts in.
CProgramRun RunVelmora(const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env = {},
                       const std::string& cwd = {});

// The lines of `text`, without their line breaks.
std::vector<std::string> Lines(const std::string& text);
