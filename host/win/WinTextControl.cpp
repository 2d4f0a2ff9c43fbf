/*
 * Handles the window messages that text controls share and prepares their painting. A control's
 * window procedure offers each message here first and goes on itself when the answer is false. On
 * WM_PAINT control passes to the control's own Paint, which can call WinBeginTextControlPaint for
 * its background and font.
 */
#include "host/win/WinTextControl.h"

#include "host/win/WinGdi.h"
#include "host/win/WinUser.h"

bool WinTextControlMessage(HWND hwnd, CWinTextControlData& data, UINT message, WPARAM wParam, LPARAM lParam,
                           LRESULT& result)
{
  switch (message)
  {
  case WM_PAINT:
  {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    data.Paint(hwnd, dc);
    EndPaint(hwnd, &ps);
    result = 0;
    return true;
  }
  // Reports the background as erased, because Paint fills it; erasing separately would flicker.
  case WM_ERASEBKGND:
    result = 1;
    return true;
  case WM_ENABLE:
    InvalidateRect(hwnd, nullptr, TRUE);
    result = 0;
    return true;
  case WM_SETTEXT:
    DefWindowProcW(hwnd, message, wParam, lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    result = TRUE;
    return true;
  case WM_SETFONT:
    data.m_font = reinterpret_cast<HFONT>(wParam);
    if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
    result = 0;
    return true;
  case WM_GETFONT:
    result = reinterpret_cast<LRESULT>(data.m_font);
    return true;
  default:
    return false;
  }
}

HGDIOBJ WinBeginTextControlPaint(HWND hwnd, HDC dc, UINT colorMessage, const CWinTextControlData& data,
                                 RECT& client)
{
  GetClientRect(hwnd, &client);
  auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
      GetParent(hwnd), colorMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  // Set after the parent's answer, so a background mode chosen there does not last.
  SetBkMode(dc, TRANSPARENT);
  return data.m_font ? SelectObject(dc, data.m_font) : nullptr;
}
