/*
 * Carries a verb's messages to the terminal and its result to the exit code. Fail both reports and
 * returns the code, so a verb can end with one return statement, and Finish has the last word on
 * that code once the work is over.
 */
#include "app/Program.h"

#include "app/ExitCode.h"
#include "app/RunReport.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/RhinoPrintableBytes.h"

#include <unistd.h>

int CProgram::Fail(int exit_code, const std::string& message) const
{
  // The last guard of the one-line form: a message that echoes outside bytes stays one line.
  std::fprintf(stderr, "velmora: %s\n", RhinoPrintableBytes(message).c_str());
  if (m_report) m_report->Failed(RhinoPrintableBytes(message));
  return exit_code;
}

void CProgram::Note(const std::string& message) const
{
  if (m_bVerbose) std::fprintf(stderr, "velmora: %s\n", RhinoPrintableBytes(message).c_str());
}

void CProgram::Say(const std::string& message) const
{
  // With --json, stdout is kept for the run's record, so these lines move to stderr.
  if (!m_bQuiet) std::fprintf(m_bJson ? stderr : stdout, "%s\n", message.c_str());
}

bool CProgram::CanAsk() const
{
  return isatty(STDIN_FILENO) == 1;
}

bool CProgram::ShowsProgress() const
{
  return !m_bQuiet && isatty(STDERR_FILENO) == 1;
}

int CProgram::Finish(int code) const
{
  const int warnings = RhinoApp().WarningCount();
  // Only a success can be turned into a failure here; a run that already failed keeps its own code
  // and message.
  if (code != exit_success || !m_bStrict || warnings == 0) return code;
  return Fail(exit_bad_input,
              std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings") + " with --strict");
}
