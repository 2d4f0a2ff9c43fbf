// The standard button control ("Button"): check boxes (BS_CHECKBOX, BS_AUTOCHECKBOX) and push
// buttons, each painting itself and reporting BN_CLICKED to its parent.

#include "host/win/WinGdi.h"
#include "host/win/WinInternal.h"
#include "host/win/WinTextControl.h"
#include "host/win/WinUser.h"

namespace
{
class CWinButtonData : public CWinTextControlData
{
public:
  // BM_SETCHECK stores its argument here as given.
  UINT m_check = BST_UNCHECKED;
  // m_pressing lasts from mouse press to capture loss, while m_pushed is the look: dragging off
  // the button clears m_pushed but leaves m_pressing set.
  bool m_pushed = false, m_pressing = false, m_focused = false;

  void Paint(HWND hwnd, HDC dc) const override;
};

const int kBoxSize = 13;

DWORD TypeOf(HWND hwnd)
{
  // The type is a number within the masked bits, not a set of flags, so it is compared as a whole.
  return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & BS_TYPEMASK;
}
bool IsCheckBox(HWND hwnd)
{
  return TypeOf(hwnd) == BS_CHECKBOX || TypeOf(hwnd) == BS_AUTOCHECKBOX;
}

// Only BS_AUTOCHECKBOX toggles itself; a BS_CHECKBOX leaves its mark to the parent. The toggle
// precedes the notification, so a parent asking BM_GETCHECK in its handler gets the new value. The
// notification comes last, as that handler may destroy the window and `data` with it.
void Click(HWND hwnd, CWinButtonData& data)
{
  if (TypeOf(hwnd) == BS_AUTOCHECKBOX)
    data.m_check = data.m_check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  InvalidateRect(hwnd, nullptr, TRUE);
  WinNotifyParent(hwnd, BN_CLICKED);
}

void CWinButtonData::Paint(HWND hwnd, HDC dc) const
{
  const bool disabled = !IsWindowEnabled(hwnd);
  const bool check = IsCheckBox(hwnd);
  RECT client;
  HGDIOBJ old = WinBeginTextControlPaint(hwnd, dc, check ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN, *this, client);
  std::wstring text = WinWindowOf(hwnd)->text;
  RECT area = client;
  UINT format = DT_SINGLELINE | DT_VCENTER;
  if (check)
  {
    // Centres the box: a client height of 21 gives top 4, so the box spans 4 to 17.
    const int top = (Height(client) - kBoxSize) / 2;
    RECT box{0, top, kBoxSize, top + kBoxSize};
    DrawFrameControl(dc, &box, DFC_BUTTON,
                     DFCS_BUTTONCHECK | (m_check == BST_CHECKED ? DFCS_CHECKED : 0) |
                         (m_pushed ? DFCS_PUSHED : 0) | (disabled ? DFCS_INACTIVE : 0));
    area.left = kBoxSize + 4;
  }
  else
  {
    DrawFrameControl(dc, &area, DFC_BUTTON, DFCS_BUTTONPUSH | (m_pushed ? DFCS_PUSHED : 0));
    format |= DT_CENTER;
  }
  RECT measured = area;
  // DT_CALCRECT only measures, shrinking `measured` to the text; the drawing is done by DrawStateW
  // below.
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &measured, format | DT_CALCRECT);
  const int width = Width(measured), height = Height(measured);
  // A push button centres its text: an area 100 wide and text 40 wide give an offset of 30. A
  // check box starts right after the gap beside its box.
  int x = (format & DT_CENTER) ? area.left + (Width(area) - width) / 2 : area.left;
  int y = area.top + (Height(area) - height) / 2;
  // The text of a push button moves with its sunken face; a check box shows the push in its box
  // alone.
  if (m_pushed && !check) ++x, ++y;
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(text.c_str()), text.size(), x, y, 0, 0,
             DST_PREFIXTEXT | (disabled ? DSS_DISABLED : DSS_NORMAL));
  if (m_focused && !text.empty())
  {
    RECT focus{x - 1, y, x + width + 1, y + height};
    // A check box frames its text, a push button the inside of its face.
    if (!check) focus = RECT{client.left + 3, client.top + 3, client.right - 3, client.bottom - 3};
    DrawFocusRect(dc, &focus);
  }
  if (old) SelectObject(dc, old);
}

void SetPushed(HWND hwnd, CWinButtonData& data, bool pushed)
{
  // Repaints only on a change, so a stream of mouse moves causes no needless painting.
  if (data.m_pushed != pushed)
  {
    data.m_pushed = pushed;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
}

bool Inside(HWND hwnd, LPARAM lParam)
{
  RECT client;
  GetClientRect(hwnd, &client);
  return WinPointIn(client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
}
} // namespace

LRESULT WinButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  // The state exists from WM_NCCREATE on; messages that find none get default processing.
  if (message == WM_NCCREATE) WinSetControlData(hwnd, std::make_unique<CWinButtonData>());
  auto* data = WinControlData<CWinButtonData>(hwnd);
  if (!data) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (LRESULT result; WinTextControlMessage(hwnd, *data, message, wParam, lParam, result)) return result;
  switch (message)
  {
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
    SetFocus(hwnd);
    SetCapture(hwnd);
    // Set after SetCapture, so that a WM_CAPTURECHANGED sent meanwhile cannot clear it.
    data->m_pressing = true;
    SetPushed(hwnd, *data, true);
    return 0;
  case WM_MOUSEMOVE:
    if (data->m_pressing) SetPushed(hwnd, *data, Inside(hwnd, lParam));
    return 0;
  case WM_LBUTTONUP:
  {
    // Decided before ReleaseCapture, whose WM_CAPTURECHANGED resets m_pressing. The data is then
    // fetched again, as it may be gone by that time.
    const bool click = data->m_pressing && Inside(hwnd, lParam);
    ReleaseCapture();
    if (click && (data = WinControlData<CWinButtonData>(hwnd)) != nullptr) Click(hwnd, *data);
    return 0;
  }
  case WM_CAPTURECHANGED:
    // Losing the capture for whatever reason ends the press without a click.
    data->m_pressing = false;
    SetPushed(hwnd, *data, false);
    return 0;
  case WM_KEYDOWN:
    if (wParam == VK_SPACE) SetPushed(hwnd, *data, true);
    return 0;
  case WM_KEYUP:
    // Needs the pushed state, so a space bar pressed in another window and released here does not
    // click.
    if (wParam == VK_SPACE && data->m_pushed)
    {
      SetPushed(hwnd, *data, false);
      Click(hwnd, *data);
    }
    return 0;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    data->m_focused = message == WM_SETFOCUS;
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case BM_GETCHECK:
    return data->m_check;
  case BM_SETCHECK:
    data->m_check = static_cast<UINT>(wParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case BM_GETSTATE:
    return data->m_check | (data->m_pushed ? BST_PUSHED : 0) | (data->m_focused ? BST_FOCUS : 0);
  case BM_CLICK:
    // Clicks at once, without passing through the pushed look.
    Click(hwnd, *data);
    return 0;
  case WM_GETDLGCODE:
    if (IsCheckBox(hwnd)) return DLGC_BUTTON;
    return DLGC_BUTTON | (TypeOf(hwnd) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
  default:
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}
