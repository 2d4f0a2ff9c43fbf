#pragma once
// What every verb shares: the --quiet and --verbose choice and the program's messages.
// Errors are one line on standard error ("velmora: cannot open a.velmora: ..."); notes go
// to standard error only with --verbose; reports go to standard output, or to standard error
// with --json, whose record alone goes to standard output.

#include <cstdio>
#include <string>

class CRunReport;

class CProgram
{
public:
  bool m_bQuiet = false;
  bool m_bJson = false; // the run's record is printed as JSON on standard output at the end
  // The run's record (borrowed; null: none kept): Fail records its reasons there, and the
  // verbs what they wrote.
  CRunReport* m_report = nullptr;
  bool m_bVerbose = false;
  bool m_bStrict = false; // a warning makes a successful verb end with exit_bad_input

  // The exit code of a verb that ended with `code`: with --strict, a success after
  // warnings becomes exit_bad_input, with one line saying so.
  int Finish(int code) const;

  // Writes the error line and returns `exit_code`, so that verbs can `return Fail(...)`.
  int Fail(int exit_code, const std::string& message) const;
  // A note for --verbose.
  void Note(const std::string& message) const;
  // A short result for the user, left out with --quiet (on standard error with --json).
  void Say(const std::string& message) const;

  // Whether prompts can be answered: standard input is a terminal.
  bool CanAsk() const;
  // Whether progress is drawn: standard error is a terminal and --quiet is off.
  bool ShowsProgress() const;
};
