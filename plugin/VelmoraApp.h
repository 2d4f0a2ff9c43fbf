#pragma once
// The module's window-class-library application object, a module-wide object made last at
// load. It carries no behaviour of the plug-in: it exists so that the library knows the
// module as one of its applications.

#include "host/win/CWinApp.h"

class CVelmoraApp : public CWinApp
{
public:
  // Without an application name.
  CVelmoraApp();

  // Runs the base start-up and reports success (TRUE).
  BOOL InitInstance() override;
};
