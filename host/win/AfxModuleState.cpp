// The current module state and the applications of the modules.

#include "host/win/AfxModuleState.h"
#include "host/win/CWinApp.h"
#include "host/win/WinUser.h"

#include <map>

namespace
{
// Null stands for the program's own state, so nothing has to be set up before the first query.
AFX_MODULE_STATE* g_current = nullptr;

std::map<HINSTANCE, CWinApp*>& Apps()
{
  static auto* apps = new std::map<HINSTANCE, CWinApp*>; // applications end after this file's statics
  return *apps;
}
} // namespace

AFX_MODULE_STATE* AfxGetAppModuleState()
{
  // Made on the first call, so it can be used while other statics are still being constructed.
  static AFX_MODULE_STATE state(GetModuleHandleW(nullptr));
  return &state;
}

AFX_MODULE_STATE* AfxGetModuleState()
{
  return g_current ? g_current : AfxGetAppModuleState();
}

AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state)
{
  // Taken through the getter, so the answer is never null and can be handed back later to restore
  // it.
  AFX_MODULE_STATE* previous = AfxGetModuleState();
  g_current = state;
  return previous;
}

HINSTANCE AfxGetInstanceHandle()
{
  return AfxGetModuleState()->m_hCurrentInstanceHandle;
}
HINSTANCE AfxGetResourceHandle()
{
  return AfxGetModuleState()->m_hCurrentResourceHandle;
}
void AfxSetResourceHandle(HINSTANCE module)
{
  AfxGetModuleState()->m_hCurrentResourceHandle = module;
}
CWinApp* AfxGetApp()
{
  return AfxGetModuleState()->m_pCurrentWinApp;
}

BOOL AfxRegisterClass(const WNDCLASSW* wc)
{
  WNDCLASSW existing;
  if (!wc) return FALSE;
  // The lookup may answer with a class of another instance; comparing the handles keeps that from
  // counting as this module's registration.
  if (GetClassInfoW(wc->hInstance, wc->lpszClassName, &existing) && existing.hInstance == wc->hInstance)
    return TRUE;
  return RegisterClassW(wc) != 0;
}

void AfxRegisterApp(CWinApp* app, HINSTANCE module)
{
  // A second application for the same module replaces the first.
  Apps()[module] = app;
}
void AfxUnregisterApp(CWinApp* app)
{
  // Removes by application, not by module, so a row since taken over by another application stays.
  std::erase_if(Apps(), [app](const auto& row) { return row.second == app; });
}
CWinApp* AfxFindApp(HINSTANCE module)
{
  // Uses find because operator[] would add an empty row for an unknown module.
  auto it = Apps().find(module);
  return it == Apps().end() ? nullptr : it->second;
}
