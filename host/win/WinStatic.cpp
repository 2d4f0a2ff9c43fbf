// The standard static control ("Static"): text painted on the parent's static brush.

#include "host/win/WinGdi.h"
#include "host/win/WinInternal.h"
#include "host/win/WinUser.h"

namespace
{
class CWinStaticData : public CWinControlData
{
public:
  HFONT m_font = nullptr;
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

UINT FormatOf(DWORD style)
{
  UINT format = DT_LEFT | DT_WORDBREAK;
  for (const CFormatRow& r : kFormats)
    if (r.type == (style & SS_TYPEMASK)) format = r.format;
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_VCENTER | DT_SINGLELINE;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  return format;
}

void Paint(HWND hwnd, HDC dc, const CWinStaticData& data)
{
  RECT client;
  GetClientRect(hwnd, &client);
  auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
      GetParent(hwnd), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old = data.m_font ? SelectObject(dc, data.m_font) : nullptr;
  const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  std::wstring text = WinWindowOf(hwnd)->text;
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &client, FormatOf(style));
  if (old) SelectObject(dc, old);
}
} // namespace

LRESULT WinStaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  auto* data = WinControlData<CWinStaticData>(hwnd);
  if (message == WM_NCCREATE)
    WinSetControlData(hwnd, std::make_unique<CWinStaticData>());
  else if (!data)
    return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message)
  {
  case WM_PAINT:
  {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    Paint(hwnd, dc, *data);
    EndPaint(hwnd, &ps);
    return 0;
  }
  case WM_ERASEBKGND:
    return 1;
  case WM_ENABLE:
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case WM_SETTEXT:
    DefWindowProcW(hwnd, message, wParam, lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  case WM_SETFONT:
    data->m_font = reinterpret_cast<HFONT>(wParam);
    if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case WM_GETFONT:
    return reinterpret_cast<LRESULT>(data->m_font);
  case WM_NCHITTEST:
    return (GetWindowLongW(hwnd, GWL_STYLE) & SS_NOTIFY) ? DefWindowProcW(hwnd, message, wParam, lParam)
                                                         : HTTRANSPARENT;
  case WM_GETDLGCODE:
    return DLGC_STATIC;
  default:
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}
