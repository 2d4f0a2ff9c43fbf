#pragma once
// A real window (SDL2) in which a dialog of the windowing layer runs: while the dialog's
// modal loop waits, the window shows what the dialog paints, pixel for pixel, and its mouse
// and keyboard become the layer's input (pointer moves and buttons over the dialog, keys,
// typed characters); the layer's clock follows the real one, so timers run in real time.
// Closing the real window closes the dialog as its close box would (Cancel). Built into the
// module VelmoraSdlWindow.so only, whose entry point VelmoraMakeDialogWindow makes one.

#include "app/IDialogWindow.h"

class CSdlDialogWindow : public IDialogWindow
{
public:
  CSdlDialogWindow() = default;
  ~CSdlDialogWindow() override;
  CSdlDialogWindow(const CSdlDialogWindow&) = delete;
  CSdlDialogWindow& operator=(const CSdlDialogWindow&) = delete;

  bool Open(std::string& error) override;
  INT_PTR Run(CDialog& dialog, CWinPixels& lastFrame) override;

private:
  bool m_bOpen = false;
};
