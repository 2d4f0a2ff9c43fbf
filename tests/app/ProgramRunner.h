#pragma once
// Runs the built `velmora` program as a user would, with standard input from /dev/null
// (so never a terminal) or from a terminal that a user typed on, and collects what it printed
// and its exit code.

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

// Limits set in the child before the program starts (0: none). The CPU time is that of all
// its threads (SIGXCPU past it); the wall time ends it with SIGALRM, for a run that blocks.
struct CProgramLimits
{
  std::uint64_t m_address_space_bytes = 0; // RLIMIT_AS
  unsigned int m_cpu_seconds = 0;          // RLIMIT_CPU
  unsigned int m_wall_seconds = 0;
};

// `env` adds (or, with an empty value, removes) variables of the test's environment; `cwd`,
// when given, is the working folder the program starts in. A program ended by a signal
// gets the exit code 128 + the signal's number, as a shell reports it.
CProgramRun RunVelmora(const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env = {},
                       const std::string& cwd = {}, const CProgramLimits& limits = {});

// RunVelmora with standard input a pseudo-terminal (echo off) on which `typed` was typed before
// the program starts, then the end of input; the wall time is held to `wall_seconds`.
CProgramRun RunVelmoraOnTerminal(const std::vector<std::string>& args, const std::string& typed,
                                 const std::vector<std::pair<std::string, std::string>>& env = {},
                                 unsigned int wall_seconds = 60);

// The lines of `text`, without their line breaks.
std::vector<std::string> Lines(const std::string& text);
