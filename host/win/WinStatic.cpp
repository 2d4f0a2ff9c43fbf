// The standard static control ("Static"): text painted on the parent's static brush.

#include "host/win/WinGdi.h"
#include "host/win/WinInternal.h"
#include "host/win/WinTextControl.h"
#include "host/win/WinUser.h"

namespace
{
class CWinStaticData : public CWinTextControlData
{
public:
  void Paint(HWND hwnd, HDC dc) const override;
};

struct CFormatRow
{
  DWORD type;
  UINT format;
};
const CFormatRow kFormats[] = {
    {SS_LEFT, DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS},
    {SS_CENTER, DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS},
    {SS_RIGHT, DT_RIGHT | DT_WORDBREAK | DT_EXPANDTABS},
    {SS_SIMPLE, DT_LEFT | DT_SINGLELINE},
    {SS_LEFTNOWORDWRAP, DT_LEFT | DT_EXPANDTABS},
};

// Looks up the SS_ type in kFormats, then applies the modifier bits; a type without a row keeps
// left-aligned, word-broken text. SS_CENTER with SS_CENTERIMAGE starts as DT_CENTER, DT_WORDBREAK
// and DT_EXPANDTABS and ends as DT_CENTER, DT_EXPANDTABS, DT_VCENTER and DT_SINGLELINE.
UINT FormatOf(DWORD style)
{
  UINT format = DT_LEFT | DT_WORDBREAK;
  for (const CFormatRow& r : kFormats)
    if (r.type == (style & SS_TYPEMASK)) format = r.format;
  // DrawTextW centres vertically in single-line mode alone, so word breaking has to go.
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_VCENTER | DT_SINGLELINE;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  return format;
}

void CWinStaticData::Paint(HWND hwnd, HDC dc) const
{
  RECT client;
  HGDIOBJ old = WinBeginTextControlPaint(hwnd, dc, WM_CTLCOLORSTATIC, *this, client);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  // Comes after the parent has answered WM_CTLCOLORSTATIC, since a text colour set there would
  // otherwise replace the grey.
  if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  std::wstring text = WinWindowOf(hwnd)->text;
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &client, FormatOf(style));
  if (old) SelectObject(dc, old);
}
} // namespace

LRESULT WinStaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  // Attached here so that the lookup below finds it for this same message. A message that finds no
  // data gets the default handling.
  if (message == WM_NCCREATE) WinSetControlData(hwnd, std::make_unique<CWinStaticData>());
  auto* data = WinControlData<CWinStaticData>(hwnd);
  if (!data) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (LRESULT result; WinTextControlMessage(hwnd, *data, message, wParam, lParam, result)) return result;
  switch (message)
  {
  case WM_NCHITTEST:
    // Without SS_NOTIFY the control lets the mouse through to the window beneath it.
    return (GetWindowLongW(hwnd, GWL_STYLE) & SS_NOTIFY) ? DefWindowProcW(hwnd, message, wParam, lParam)
                                                         : HTTRANSPARENT;
  case WM_GETDLGCODE:
    return DLGC_STATIC;
  default:
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}
