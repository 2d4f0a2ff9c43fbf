// The static text bar.

#include "ui/controls/OrvStaticTextBar.h"

#include "host/win/WinGdi.h"

#include <algorithm>

namespace
{
// The text as DrawText may shorten it: at most 259 characters, with room for the ellipsis
// that DT_MODIFYSTRING may add beyond them.
const int kMaxText = 259;
const int kEllipsisRoom = 4;
} // namespace

const CMessageMapEntry<COrvStaticTextBar> COrvStaticTextBar::s_messageMap[2] = {
    {WM_PAINT, &COrvStaticTextBar::OnPaint},
    {WM_ENABLE, &COrvStaticTextBar::OnEnable},
};

COrvStaticTextBar::~COrvStaticTextBar() {}

LRESULT COrvStaticTextBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  LRESULT result = 0;
  // Messages with an entry in the map end here with the handler's result; the rest go on to the
  // static control.
  if (AfxDispatchMessage(this, s_messageMap, message, wParam, lParam, result)) return result;
  return CStatic::WindowProc(message, wParam, lParam);
}

LRESULT COrvStaticTextBar::OnPaint(WPARAM, LPARAM)
{
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT r;
  GetWindowRect(&r);
  // GetWindowRect answers in screen coordinates, while the paint DC draws in client coordinates.
  ScreenToClient(&r);

  HWND parent = ::GetParent(m_hWnd);
  // The parent may also set the text colour in the DC while answering, so this comes before any
  // text is drawn. The brush stays the parent's and is not deleted here.
  auto brush = reinterpret_cast<HBRUSH>(::SendMessageW(
      parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hWnd)));
  if (brush) FillRect(dc, &r, brush);

  CString text;
  GetWindowText(text);
  const int oldMode = GetBkMode(dc);
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(parent, WM_GETFONT, 0, 0)));

  bool ruleWanted = true;
  if (!text.IsEmpty())
  {
    SetBkMode(dc, TRANSPARENT);
    RECT m = r;
    std::wstring whole = text.Str();
    DrawTextW(dc, whole.data(), static_cast<int>(whole.size()), &m, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER);
    if (m.right > r.right)
    {
      m.right = r.right;
      ruleWanted = false;
    }

    // The zero fill keeps the text terminated after the copy and after an ellipsis is added;
    // DrawStateW below gets length 0 and so relies on the terminator.
    wchar_t shown[kMaxText + 1 + kEllipsisRoom] = {};
    const int length = std::min(text.GetLength(), kMaxText);
    std::copy_n(text.GetString(), length, shown);
    // Measured in a copy, so that m keeps the width and height used for placing the text and the
    // rule.
    RECT fit = m;
    DrawTextW(dc, shown, length, &fit,
              DT_MODIFYSTRING | DT_END_ELLIPSIS | DT_CALCRECT | DT_SINGLELINE | DT_VCENTER);

    RECT k;
    GetClientRect(&k);
    // A client height of 20 and a text height of 14 give y = 3.
    const int y = k.top + ((k.bottom - k.top) - (m.bottom - m.top)) / 2;
    DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(shown), 0, k.left, y, m.right - m.left,
               k.bottom - y, DST_PREFIXTEXT | ((GetStyle() & WS_DISABLED) ? DSS_DISABLED : DSS_NORMAL));

    // With top 0 and height 20 this gives 0 + 9 - 1 = 8, so the rule covers rows 8 and 9.
    r.top = r.top + (r.bottom - r.top - 2) / 2 - 1;
    r.left = m.right + 5;
    if (!ruleWanted)
    {
      EndPaint(m_hWnd, &ps);
      return 0;
    }
  }

  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HGDIOBJ oldPen = SelectObject(dc, shadow);
  // LineTo leaves out its end pixel, so the shadow stops one pixel short of the right edge and the
  // highlight, shifted by one, reaches it.
  MoveToEx(dc, r.left, r.top, nullptr);
  LineTo(dc, r.right - 1, r.top);
  SelectObject(dc, highlight);
  MoveToEx(dc, r.left + 1, r.top + 1, nullptr);
  LineTo(dc, r.right, r.top + 1);
  // The pens must be out of the DC before they are deleted.
  SelectObject(dc, oldPen);
  if (oldFont) SelectObject(dc, oldFont);
  SetBkMode(dc, oldMode);
  DeleteObject(shadow);
  DeleteObject(highlight);
  EndPaint(m_hWnd, &ps);
  return 0;
}

LRESULT COrvStaticTextBar::OnEnable(WPARAM wParam, LPARAM lParam)
{
  // With redraw off, the static control cannot paint its own look over the bar while it handles
  // the change.
  SetRedraw(FALSE);
  const LRESULT result = DefWindowProc(WM_ENABLE, wParam, lParam);
  SetRedraw(TRUE);
  Invalidate(TRUE);
  return result;
}
