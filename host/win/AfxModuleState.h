#pragma once
// The class library's per-module state: which module's resources (dialog templates,
// cursors) are used and which application object the module has. One state is current at a
// time; it starts as the program's own. A module switches to its own state for the length of
// a call with AFX_MANAGE_STATE(AfxGetStaticModuleState()), which restores the previous state
// on every way out of the scope. Windows of the class library (CWnd) handle each of their
// messages under the state that was current when they were attached.

#include "host/win/WinModules.h"
#include "host/win/WinTypes.h"

class CWinApp;

// Marks inline functions that must run as the copy inside the module that calls them.
#define VELMORA_AFX_MODULE_LOCAL __attribute__((visibility("hidden")))

struct AFX_MODULE_STATE
{
  explicit AFX_MODULE_STATE(HINSTANCE module)
      : m_hCurrentInstanceHandle(module), m_hCurrentResourceHandle(module)
  {
  }
  HINSTANCE m_hCurrentInstanceHandle; // the module itself
  HINSTANCE m_hCurrentResourceHandle; // where templates and cursors are looked for
  CWinApp* m_pCurrentWinApp = nullptr;
};

// The current state (never null).
AFX_MODULE_STATE* AfxGetModuleState();
// The program's own state.
AFX_MODULE_STATE* AfxGetAppModuleState();
// Makes `state` current (null: the program's) and answers the previous one.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);

// The calling module's own state: each module (program, plug-in, any shared object) that
// calls this has its own, naming that module.
VELMORA_AFX_MODULE_LOCAL inline AFX_MODULE_STATE* AfxGetStaticModuleState()
{
  static AFX_MODULE_STATE state(
      WinModuleFromAddress(reinterpret_cast<const void*>(&AfxGetStaticModuleState)));
  return &state;
}

class CAfxManageState
{
public:
  explicit CAfxManageState(AFX_MODULE_STATE* state) : m_previous(AfxSetModuleState(state)) {}
  ~CAfxManageState() { AfxSetModuleState(m_previous); }
  CAfxManageState(const CAfxManageState&) = delete;
  CAfxManageState& operator=(const CAfxManageState&) = delete;

private:
  AFX_MODULE_STATE* m_previous;
};
#define AFX_MANAGE_STATE(state) CAfxManageState afxManageState_(state)

HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
// The current module's application object, or null.
CWinApp* AfxGetApp();
// Registers the class unless it is registered for its instance already; FALSE on failure.
BOOL AfxRegisterClass(const WNDCLASSW* wc);
