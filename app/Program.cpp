#include "app/Program.h"

#include <unistd.h>

int CProgram::Fail(int exit_code, const std::string& message) const
{
  std::fprintf(stderr, "velmora: %s\n", message.c_str());
  return exit_code;
}

void CProgram::Note(const std::string& message) const
{
  if (m_bVerbose) std::fprintf(stderr, "velmora: %s\n", message.c_str());
}

void CProgram::Say(const std::string& message) const
{
  if (!m_bQuiet) std::printf("%s\n", message.c_str());
}

bool CProgram::CanAsk() const
{
  return isatty(STDIN_FILENO) == 1;
}

bool CProgram::ShowsProgress() const
{
  return !m_bQuiet && isatty(STDERR_FILENO) == 1;
}
