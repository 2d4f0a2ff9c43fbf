// The dialog manager: dialogs made from templates, dialog units, the default dialog
// procedure, tab and group navigation, and modal dialogs.

#include "host/win/WinGdi.h"
#include "host/win/WinInternal.h"
#include "host/win/WinModules.h"
#include "host/win/WinResources.h"
#include "host/win/WinUser.h"

#include <algorithm>

namespace
{
// Builds dialog windows from templates and runs their keyboard and focus behaviour.
// CreateFromTemplate makes the window hidden, attaches this state, adds the controls, sends
// WM_INITDIALOG and then shows it; DialogBoxParamW adds a message loop that ends once EndDialog
// has set m_ended. IsDialogMessageW turns keys into commands or focus moves. A window counts as a
// dialog here when it carries this state, so messages that arrive while CreateWindowExW is still
// running find none.
class CWinDialogData : public CWinControlData
{
public:
  ~CWinDialogData() override
  {
    if (m_ownsFont) DeleteObject(m_font);
  }
  HFONT m_font = nullptr;
  // True while m_font is the one made by CreateFromTemplate; a stock font or one received by
  // WM_SETFONT is not deleted here.
  bool m_ownsFont = false;
  // Pixel size of 4 horizontal and 8 vertical dialog units, measured from the template's font.
  SIZE m_base{6, 13};
  // May name a control that has since been destroyed, so WM_SETFOCUS checks it before use.
  HWND m_lastFocus = nullptr;
  bool m_ended = false;
  INT_PTR m_result = 0;
};

int MulDiv(int a, int b, int c)
{
  // The product is formed in 64 bits, and adding c / 2 rounds non-negative values to the nearest:
  // 7 * 6 / 4 = 10.5 gives 11. A zero divisor gives -1.
  return c ? static_cast<int>((static_cast<long long>(a) * b + c / 2) / c) : -1;
}

RECT ToPixels(SIZE base, int x, int y, int cx, int cy)
{
  // Edges are scaled, not sizes, so controls that touch in dialog units touch in pixels. With a
  // base width of 6, x 3 and cx 3 give edges 5 and 9, a width of 4, where scaling cx alone would
  // give 5.
  return RECT{MulDiv(x, base.cx, 4), MulDiv(y, base.cy, 8), MulDiv(x + cx, base.cx, 4),
              MulDiv(y + cy, base.cy, 8)};
}

bool IsDialog(HWND hwnd)
{
  return WinControlData<CWinDialogData>(hwnd) != nullptr;
}

bool ContainsControls(const CWinWindow& w)
{
  return (w.exStyle & WS_EX_CONTROLPARENT) || ((w.style & DS_CONTROL) && IsDialog(w.handle));
}

// The dialog's controls in tab order, looking into control parents.
void Controls(HWND parent, std::vector<HWND>& out)
{
  for (HWND child : WinWindowOf(parent)->children)
  {
    const CWinWindow* c = WinWindowOf(child);
    if (ContainsControls(*c))
      Controls(child, out);
    else
      out.push_back(child);
  }
}

// Visible and enabled by its own style: the dialog itself may still be hidden.
bool Reachable(HWND hwnd)
{
  const CWinWindow* w = WinWindowOf(hwnd);
  return (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// The control of the list that holds `hwnd` (hwnd itself or an ancestor).
std::ptrdiff_t IndexOf(const std::vector<HWND>& list, HWND hwnd)
{
  for (HWND h = hwnd; h; h = GetParent(h))
  {
    auto it = std::find(list.begin(), list.end(), h);
    if (it != list.end()) return it - list.begin();
    // Above a window without WS_CHILD, GetParent gives the owner, which is not part of this
    // dialog.
    if (!(GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) break;
  }
  return -1;
}

void DialogSetFocus(HWND dialog, HWND control)
{
  if (!control) return;
  if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
  SetFocus(control);
  if (auto* data = WinControlData<CWinDialogData>(dialog)) data->m_lastFocus = control;
}

bool ReturnsDirectly(UINT message)
{
  // For these messages the dialog procedure's return value is itself the answer, such as a brush
  // for the WM_CTLCOLOR messages; for others it means "handled" and the answer lies in
  // DWLP_MSGRESULT.
  return message == WM_INITDIALOG || (message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC);
}

HWND CreateFromTemplate(const CWinDialogTemplate& t, HINSTANCE instance, HWND parent, DLGPROC proc,
                        LPARAM param)
{
  auto data = std::make_unique<CWinDialogData>();
  if (t.style & DS_SETFONT)
  {
    LOGFONTW lf{};
    // Points to pixels at 96 per inch; the minus sign asks for character height rather than cell
    // height. 8 points give -11.
    lf.lfHeight = -MulDiv(t.pointSize, 96, 72);
    lf.lfWeight = FW_NORMAL;
    if (t.typeface) std::wcsncpy(lf.lfFaceName, t.typeface, LF_FACESIZE - 1);
    data->m_font = CreateFontIndirectW(&lf);
    data->m_ownsFont = true;
  }
  else
    data->m_font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  data->m_base = WinFontBaseUnits(data->m_font);
  const SIZE base = data->m_base;
  RECT r = ToPixels(base, t.x, t.y, t.cx, t.cy);
  // Kept hidden until WM_INITDIALOG has been handled, so the filling in is not seen.
  const DWORD style = t.style & ~WS_VISIBLE;
  AdjustWindowRectEx(&r, style, FALSE, t.exStyle);
  if (parent && !(style & WS_CHILD) && !(t.style & DS_ABSALIGN))
  {
    POINT o = WinClientOrigin(parent);
    r = WinOffset(r, o.x, o.y);
  }
  // Copied out because data is moved into the window below. If the window cannot be created, data
  // is still held here and its destructor deletes a font made above.
  HFONT font = data->m_font;
  HWND dialog =
      CreateWindowExW(t.exStyle, L"#32770", t.caption ? t.caption : L"", style, r.left, r.top, Width(r),
                      Height(r), parent, nullptr, instance, reinterpret_cast<void*>(param));
  if (!dialog) return nullptr;
  WinSetControlData(dialog, std::move(data));
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  // The same handle as m_font, which DefDlgProcW leaves alone, so ownership of the font is kept.
  SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (int i = 0; i < t.itemCount; ++i)
  {
    const CWinDialogItem& item = t.items[i];
    RECT c = ToPixels(base, item.x, item.y, item.cx, item.cy);
    HWND control =
        CreateWindowExW(item.exStyle, item.className, item.text ? item.text : L"", item.style | WS_CHILD,
                        c.left, c.top, Width(c), Height(c), dialog,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance, nullptr);
    if (!control)
    {
      DestroyWindow(dialog);
      return nullptr;
    }
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  // A nonzero answer asks for focus on the first tab stop; zero leaves the focus to the dialog
  // procedure. The handler may have destroyed windows, hence the IsWindow tests.
  if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(first))
    DialogSetFocus(dialog, first);
  if (IsWindow(dialog) && (t.style & WS_VISIBLE)) ShowWindow(dialog, SW_SHOW);
  return IsWindow(dialog) ? dialog : nullptr;
}
} // namespace

HWND WinDialogOf(HWND hwnd)
{
  for (HWND h = hwnd; h; h = GetParent(h))
  {
    if (IsDialog(h)) return h;
    if (!(GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) break;
  }
  return nullptr;
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param)
{
  const CWinDialogTemplate* t = WinFindDialogTemplate(instance, templateName);
  return t ? CreateFromTemplate(*t, instance, parent, proc, param) : nullptr;
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, const CWinDialogTemplate* t, HWND parent, DLGPROC proc,
                                LPARAM param)
{
  return t ? CreateFromTemplate(*t, instance, parent, proc, param) : nullptr;
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param)
{
  const CWinDialogTemplate* t = WinFindDialogTemplate(instance, templateName);
  if (!t) return -1;
  CWinDialogTemplate popup = *t;
  popup.style = (popup.style & ~WS_CHILD) | WS_POPUP | WS_VISIBLE;
  // An owner that was disabled beforehand stays disabled afterwards.
  const bool ownerWasEnabled = parent && IsWindowEnabled(parent);
  if (ownerWasEnabled) EnableWindow(parent, FALSE);
  HWND dialog = CreateFromTemplate(popup, instance, parent, proc, param);
  INT_PTR result = -1;
  MSG msg;
  // Looked up anew each time round, because a dispatched message may destroy the dialog; the
  // result is then -1. m_ended is tested before waiting, so EndDialog during WM_INITDIALOG ends
  // the loop at once.
  while (auto* data = WinControlData<CWinDialogData>(dialog))
  {
    if (data->m_ended)
    {
      result = data->m_result;
      break;
    }
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0)
    {
      // Puts WM_QUIT back for the outer message loop, which would otherwise miss it.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (!IsDialogMessageW(dialog, &msg)) DispatchMessageW(&msg);
  }
  if (ownerWasEnabled) EnableWindow(parent, TRUE);
  DestroyWindow(dialog);
  return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
  auto* data = WinControlData<CWinDialogData>(dialog);
  if (!data) return FALSE;
  // Marks the end and no more: DialogBoxParamW destroys the window when its loop sees the flag. A
  // dialog without that loop is just hidden.
  data->m_ended = true;
  data->m_result = result;
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC)))
  {
    // Cleared first, so a procedure that sets no result answers 0 and not a value left from an
    // earlier message.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
    if (INT_PTR handled = proc(dialog, message, wParam, lParam))
      return ReturnsDirectly(message) ? handled : GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
  }
  auto* data = WinControlData<CWinDialogData>(dialog);
  switch (message)
  {
  case WM_GETFONT:
    return data ? reinterpret_cast<LRESULT>(data->m_font) : 0;
  case WM_SETFONT:
    if (data && reinterpret_cast<HFONT>(wParam) != data->m_font)
    {
      if (data->m_ownsFont) DeleteObject(data->m_font);
      data->m_font = reinterpret_cast<HFONT>(wParam);
      data->m_ownsFont = false;
    }
    return 0;
  case WM_ERASEBKGND:
  {
    HDC dc = reinterpret_cast<HDC>(wParam);
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
    RECT client;
    GetClientRect(dialog, &client);
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
    return 1;
  }
  case WM_NEXTDLGCTL:
  {
    // A nonzero low word means wParam is the control's handle; otherwise a nonzero wParam means
    // backwards.
    HWND target =
        LOWORD(lParam) ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
    DialogSetFocus(dialog, target);
    return TRUE;
  }
  case WM_SETFOCUS:
  {
    HWND target = data && IsWindow(data->m_lastFocus) && IsChild(dialog, data->m_lastFocus)
                      ? data->m_lastFocus
                      : GetNextDlgTabItem(dialog, nullptr, FALSE);
    DialogSetFocus(dialog, target);
    return 0;
  }
  case WM_CLOSE:
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return 0;
  case WM_INITDIALOG:
    return FALSE;
  default:
    return DefWindowProcW(dialog, message, wParam, lParam);
  }
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
  if (!IsWindow(dialog)) return nullptr;
  std::vector<HWND> list;
  Controls(dialog, list);
  const auto n = static_cast<std::ptrdiff_t>(list.size());
  auto stop = [](HWND h) { return Reachable(h) && (GetWindowLongW(h, GWL_STYLE) & WS_TABSTOP); };
  const std::ptrdiff_t at = control ? IndexOf(list, control) : -1;
  for (std::ptrdiff_t step = 1; step <= n; ++step)
  {
    // Without a start the scan begins at either end. Otherwise n * 2 keeps the sum positive going
    // backwards: with n 3, at 0 and step 1, (0 - 1 + 6) % 3 = 2. Step n comes back to the starting
    // control.
    std::ptrdiff_t i =
        at < 0 ? (previous ? n - step : step - 1) : (at + (previous ? -step : step) + n * 2) % n;
    if (stop(list[i])) return list[i];
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
  if (!IsWindow(dialog)) return nullptr;
  std::vector<HWND> list;
  Controls(dialog, list);
  std::ptrdiff_t at = IndexOf(list, control);
  if (at < 0) return nullptr;
  auto starts = [&](std::ptrdiff_t i) { return (GetWindowLongW(list[i], GWL_STYLE) & WS_GROUP) != 0; };
  // The group runs from the nearest WS_GROUP control at or before this one up to, not including,
  // the next. With WS_GROUP at 1 and 4, index 3 lies in 1 to 3 and its successor is 1 + (2 + 1 +
  // 6) % 3 = 1.
  std::ptrdiff_t first = at;
  while (first > 0 && !starts(first))
    --first;
  std::ptrdiff_t last = at + 1;
  while (last < static_cast<std::ptrdiff_t>(list.size()) && !starts(last))
    ++last;
  const std::ptrdiff_t n = last - first;
  for (std::ptrdiff_t step = 1; step < n; ++step)
  {
    std::ptrdiff_t i = first + ((at - first) + (previous ? -step : step) + n * 2) % n;
    if (Reachable(list[i])) return list[i];
  }
  return control;
}

// TRUE means the message has been dealt with, by acting on the key, dropping it or dispatching it
// here, so the caller must not dispatch it again. A key the control claims through WM_GETDLGCODE
// breaks out of the switch and reaches the dispatch at the end.
BOOL IsDialogMessageW(HWND dialog, MSG* msg)
{
  if (!IsWindow(dialog) || !msg || !(msg->hwnd == dialog || IsChild(dialog, msg->hwnd))) return FALSE;
  const auto code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  if (msg->message == WM_KEYDOWN && !(code & DLGC_WANTALLKEYS)) switch (msg->wParam)
    {
    case VK_TAB:
      if (code & DLGC_WANTTAB) break;
      SendMessageW(dialog, WM_NEXTDLGCTL, shift ? 1 : 0, 0);
      return TRUE;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (code & DLGC_WANTARROWS) break;
      DialogSetFocus(dialog,
                     GetNextDlgGroupItem(dialog, GetFocus(), msg->wParam == VK_LEFT || msg->wParam == VK_UP));
      return TRUE;
    case VK_RETURN:
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return TRUE;
    case VK_ESCAPE:
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return TRUE;
    default:
      break;
    }
  // Drops the character that belongs to a key handled above. A control with DLGC_WANTCHARS still
  // gets it; a single-line edit then ignores it in Char.
  if (msg->message == WM_CHAR && !(code & (DLGC_WANTALLKEYS | DLGC_WANTCHARS)) &&
      (msg->wParam == L'\t' || msg->wParam == L'\r' || msg->wParam == 27))
    return TRUE;
  DispatchMessageW(msg);
  return TRUE;
}

// Converts in place, edge by edge: with a base of 6 by 13, {0, 0, 4, 8} becomes {0, 0, 6, 13}.
BOOL MapDialogRect(HWND dialog, RECT* rect)
{
  auto* data = WinControlData<CWinDialogData>(dialog);
  if (!data || !rect) return FALSE;
  *rect = ToPixels(data->m_base, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  return TRUE;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
  return SetWindowTextW(GetDlgItem(dialog, id), text);
}
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int count)
{
  return static_cast<UINT>(GetWindowTextW(GetDlgItem(dialog, id), buffer, count));
}
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
  return SendMessageW(GetDlgItem(dialog, id), message, wParam, lParam);
}
BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
  HWND button = GetDlgItem(dialog, id);
  if (!button) return FALSE;
  SendMessageW(button, BM_SETCHECK, check, 0);
  return TRUE;
}
UINT IsDlgButtonChecked(HWND dialog, int id)
{
  return static_cast<UINT>(SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0));
}
