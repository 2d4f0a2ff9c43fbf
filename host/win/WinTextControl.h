#pragma once
// Inside the windowing layer: what the button and static controls share. Both show their
// window text in a font set by WM_SETFONT, on the brush their parent answers to a
// WM_CTLCOLOR* message.

#include "host/win/WinInternal.h"

class CWinTextControlData : public CWinControlData
{
public:
  HFONT m_font = nullptr; // not owned; null: the device context's own font

  // Paints the whole control into `dc` (client coordinates) during WM_PAINT.
  virtual void Paint(HWND hwnd, HDC dc) const = 0;
};

// The messages the text controls answer alike: WM_PAINT, WM_ERASEBKGND, WM_ENABLE,
// WM_SETTEXT, WM_SETFONT and WM_GETFONT. Returns false, `result` untouched, for others.
bool WinTextControlMessage(HWND hwnd, CWinTextControlData& data, UINT message, WPARAM wParam, LPARAM lParam,
                           LRESULT& result);

// First step of painting a text control: fills `client` (set to the client area) with the
// brush the parent answers to `colorMessage`, the button face when it answers none, selects
// the control's font and a transparent text background. Returns the object to select back
// into `dc` when done, or null.
HGDIOBJ WinBeginTextControlPaint(HWND hwnd, HDC dc, UINT colorMessage, const CWinTextControlData& data,
                                 RECT& client);
