#include "app/InterruptScope.h"

#include "host/rhino/CRhinoApp.h"

namespace
{
// Async-signal-safe: one lock-free store. SA_RESETHAND puts the default action back for the
// next SIGINT.
void PressEscapeOnInterrupt(int)
{
  CRhinoApp::PressEscapeKey();
}
} // namespace

CInterruptScope::CInterruptScope() : m_previous{}
{
  CRhinoApp::ClearEscapeKey();
  struct sigaction action = {};
  action.sa_handler = PressEscapeOnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, &m_previous);
}

CInterruptScope::~CInterruptScope()
{
  sigaction(SIGINT, &m_previous, nullptr);
}
