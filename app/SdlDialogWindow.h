#pragma once
// A real window (SDL2) in which a dialog of the windowing layer runs: while the dialog's
// modal loop waits, the window shows what the dialog paints, pixel for pixel, and its mouse
// and keyboard become the layer's input (pointer moves and buttons over the dialog, keys,
// typed characters); the layer's clock follows the real one, so timers run in real time.
// Closing the real window closes the dialog as its close box would (Cancel).

#include "host/win/CDialog.h"
#include "host/win/WinSeams.h"

#include <string>

class CSdlDialogWindow
{
public:
  CSdlDialogWindow() = default;
  // Disconnects from the display.
  ~CSdlDialogWindow();
  CSdlDialogWindow(const CSdlDialogWindow&) = delete;
  CSdlDialogWindow& operator=(const CSdlDialogWindow&) = delete;

  // Connects to the display; false with a one-line reason when there is none.
  bool Open(std::string& error);
  // Runs dialog.DoModal() in the window and answers its result; `lastFrame` gets the dialog
  // as it was last shown. Only after Open succeeded.
  INT_PTR Run(CDialog& dialog, CWinPixels& lastFrame);

private:
  bool m_bOpen = false;
};
