// A loadable module for the module tests: its own module state, application object and
// resources, reached through plain exported functions.

#include "host/win/CWinApp.h"
#include "host/win/WinResources.h"

namespace
{
class CTestModuleApp : public CWinApp
{
public:
  CTestModuleApp() : CWinApp(L"test module") {}
  BOOL InitInstance() override
  {
    ++m_started;
    return TRUE;
  }
  int m_started = 0;
};
CTestModuleApp g_app;

const char* const kRows[] = {"#.", ".#"};
const CWinCursorResource kCursors[] = {{77, 2, 2, 1, 1, kRows}};
const CWinResourceTable kResources = {nullptr, 0, kCursors, 1};
} // namespace

VELMORA_WIN_RESOURCES(kResources)

extern "C"
{
  __attribute__((visibility("default"))) AFX_MODULE_STATE* TestModuleState()
  {
    return AfxGetStaticModuleState();
  }
  __attribute__((visibility("default"))) int TestModuleStarted()
  {
    return g_app.m_started;
  }
  // The resource module seen inside a call that switches to this module's state.
  __attribute__((visibility("default"))) HINSTANCE TestModuleResourcesDuringCall()
  {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxGetResourceHandle();
  }
}
