#pragma once
// Ctrl-C while a command runs: while a CInterruptScope lives, the first SIGINT presses the
// host's escape key (CRhinoApp::PressEscapeKey), so the bake stops within a row band and
// the command fails as "cancelled" with nothing written; a second SIGINT ends the process as
// usual. The escape key is cleared when the scope begins; the handler before it is put back
// when it ends. One scope at a time, on the main thread.

#include <csignal>

class CInterruptScope
{
public:
  CInterruptScope();
  ~CInterruptScope();
  CInterruptScope(const CInterruptScope&) = delete;
  CInterruptScope& operator=(const CInterruptScope&) = delete;

private:
  struct sigaction m_previous;
};
