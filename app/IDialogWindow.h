#pragma once
// A real window in which a dialog of the windowing layer runs (the SDL2 one is
// app/SdlDialogWindow.h). It lives in a module of its own, VelmoraSdlWindow.so beside the
// program, loaded the first time a window must be shown, so that headless runs never load
// SDL2 and the libraries it pulls in (X11, Wayland, sound, the desktop bus).

#include "host/win/CDialog.h"
#include "host/win/WinSeams.h"

#include <memory>
#include <string>

class IDialogWindow
{
public:
  // Disconnects from the display.
  virtual ~IDialogWindow() = default;
  // Connects to the display; false with a one-line reason ("cannot open a window: ...") when
  // there is none.
  virtual bool Open(std::string& error) = 0;
  // Runs dialog.DoModal() in the window and answers its result; `lastFrame` gets the dialog
  // as it was last shown. Only after Open succeeded.
  virtual INT_PTR Run(CDialog& dialog, CWinPixels& lastFrame) = 0;
};

// The module's one entry point: a new window, not yet open, owned by the caller.
extern "C" IDialogWindow* VelmoraMakeDialogWindow();

// Loads the module on first use and makes a window; null with a one-line reason
// ("cannot open a window: cannot load VelmoraSdlWindow.so: ...") when it cannot be loaded.
std::unique_ptr<IDialogWindow> MakeDialogWindow(std::string& error);
