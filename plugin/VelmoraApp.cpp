/*
 * Hands start-up to CWinApp, whose result does not affect the TRUE returned.
 */
#include "plugin/VelmoraApp.h"

CVelmoraApp::CVelmoraApp() : CWinApp(nullptr) {}

BOOL CVelmoraApp::InitInstance()
{
  CWinApp::InitInstance();
  return TRUE;
}
