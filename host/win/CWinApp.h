#pragma once
// The class library's application object. A module makes at most one, as a module-wide
// object; constructing it makes it the application of the module whose code constructs it.
// The host starts it after loading the module (InitInstance; FALSE means the start failed)
// and ends it before unloading (ExitInstance), finding it with AfxFindApp.

#include "host/win/AfxModuleState.h"

class CWinApp;
// Registration with the layer, so that AfxFindApp knows the module's application.
void AfxRegisterApp(CWinApp* app, HINSTANCE module);
void AfxUnregisterApp(CWinApp* app);
// The application object of a module, or null.
CWinApp* AfxFindApp(HINSTANCE module);

class CWinApp
{
public:
  // `appName` may be null; it is borrowed and must outlive the object.
  VELMORA_AFX_MODULE_LOCAL explicit CWinApp(const wchar_t* appName = nullptr)
      : m_pszAppName(appName), m_pModuleState(AfxGetStaticModuleState())
  {
    m_hInstance = m_pModuleState->m_hCurrentInstanceHandle;
    m_pModuleState->m_pCurrentWinApp = this;
    AfxRegisterApp(this, m_hInstance);
  }
  VELMORA_AFX_MODULE_LOCAL virtual ~CWinApp()
  {
    if (m_pModuleState->m_pCurrentWinApp == this) m_pModuleState->m_pCurrentWinApp = nullptr;
    AfxUnregisterApp(this);
  }
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }

  const wchar_t* m_pszAppName;
  HINSTANCE m_hInstance = nullptr;
  AFX_MODULE_STATE* m_pModuleState;
};
