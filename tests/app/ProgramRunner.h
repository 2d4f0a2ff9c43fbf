#pragma once
// Runs the built `velmora` program as a user would, with standard input from /dev/null
// (so never a terminal), and collects what it printed and its exit code.

#include <cstdint>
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
// when given, is the working folder the program starts in; `address_space`, when not 0, is
// the program's RLIMIT_AS in bytes (set by prlimit(1); a program built with AddressSanitizer
// cannot start under one).
CProgramRun RunVelmora(const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env = {},
                       const std::string& cwd = {}, std::uint64_t address_space = 0);

// The lines of `text`, without their line breaks.
std::vector<std::string> Lines(const std::string& text);
