// Input: focus, capture, the keyboard state, the pointer with its routing of mouse messages,
// double-clicks and mouse-leave tracking, and the input that devices (tests, a front) feed in.

#include "host/win/WinInternal.h"
#include "host/win/WinUser.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Turns raw pointer, button and key events into window messages and keeps the focus, capture and
// leave tracking they depend on. Everything lives in the shared WinState: a device call updates
// the pointer or key table first, then picks a target and passes a message to WinPostInput. Mouse
// input goes to the capture window if there is one, otherwise to the window found by hit testing,
// while keys go to the focus window. Handlers run during many of these calls and may destroy
// windows, so handles are looked up again before use.
struct CButtonRow
{
  int button;
  UINT down, up, dblclk;
  WPARAM flag;
};
const CButtonRow kButtons[] = {
    {VK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, MK_LBUTTON},
    {VK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, MK_RBUTTON},
    {VK_MBUTTON, 0x0207, 0x0208, 0x0209, MK_MBUTTON},
};

// Reads the key table as it stands, so a caller must record a button change before asking for the
// flags.
WPARAM MouseKeyFlags()
{
  const CWinState& s = WinState();
  WPARAM flags = 0;
  for (const CButtonRow& b : kButtons)
    if (s.keys[b.button]) flags |= b.flag;
  if (s.keys[VK_SHIFT]) flags |= MK_SHIFT;
  if (s.keys[VK_CONTROL]) flags |= MK_CONTROL;
  return flags;
}

// With capture the point may lie left of or above the client area. Each half is cut to 16 bits, so
// -5 travels as 0xFFFB and the receiver must read it as signed.
LPARAM ClientPoint(HWND hwnd, POINT screen)
{
  ScreenToClient(hwnd, &screen);
  return MAKELPARAM(screen.x, screen.y);
}

// A null `hwnd` is in no subtree, so an absent focus or capture does not match.
bool InSubtree(HWND root, HWND hwnd)
{
  return hwnd && (hwnd == root || IsChild(root, hwnd));
}

HWND ChildAt(HWND parent, POINT screen)
{
  // A copy: the hit-test messages may change the children.
  const std::vector<HWND> children = WinWindowOf(parent)->children;
  // The first match wins, so children are searched from front to back, and then the search goes on
  // inside the match.
  for (HWND child : children)
  {
    const CWinWindow* c = WinWindowOf(child);
    if (!c) continue;
    RECT r;
    GetWindowRect(child, &r);
    if (!(c->style & WS_VISIBLE) || !WinPointIn(r, screen)) continue;
    // A disabled child still covers what lies behind it, so the search ends here and the parent
    // gets the input.
    if (c->style & WS_DISABLED) return parent;
    // A transparent child lets the search go on to the siblings behind it.
    if (SendMessageW(child, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT) continue;
    return ChildAt(child, screen);
  }
  return parent;
}

// Must be called once per button press, as it also records the press for the next comparison. A
// press after a double-click starts afresh: quick presses at 0, 200 and 400 ms give single,
// double, single.
bool IsDoubleClick(HWND target, int button, POINT p)
{
  CWinState& s = WinState();
  const CWinWindow* w = WinWindowOf(target);
  bool dbl = w && (w->cls->style & CS_DBLCLKS) && !s.lastClickWasDouble && s.lastClickWindow == target &&
             s.lastClickButton == static_cast<UINT>(button) &&
             s.now - s.lastClickTime <= GetDoubleClickTime() &&
             std::abs(p.x - s.lastClickPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
             std::abs(p.y - s.lastClickPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  s.lastClickWindow = target;
  s.lastClickButton = static_cast<UINT>(button);
  s.lastClickTime = s.now;
  s.lastClickPoint = p;
  s.lastClickWasDouble = dbl;
  return dbl;
}
} // namespace

HWND SetFocus(HWND hwnd)
{
  CWinState& s = WinState();
  const CWinWindow* w = WinWindowOf(hwnd);
  if (hwnd && (!w || w->destroying)) return nullptr;
  HWND old = s.focus;
  if (old == hwnd) return old;
  // The old window is told while it still holds the focus. Its handler may destroy the new window,
  // hence the second lookup on the next step.
  if (old && WinWindowOf(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  s.focus = WinWindowOf(hwnd) ? hwnd : nullptr;
  if (s.focus) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus()
{
  CWinState& s = WinState();
  // A focus window that has gone is cleared when someone asks, so callers get a live handle or
  // null.
  if (!WinWindowOf(s.focus)) s.focus = nullptr;
  return s.focus;
}

HWND SetCapture(HWND hwnd)
{
  CWinState& s = WinState();
  if (!WinWindowOf(hwnd)) return nullptr;
  HWND old = s.capture;
  // The new owner is stored before the old one is told, so a handler that calls GetCapture sees
  // the new state.
  s.capture = hwnd;
  if (old && old != hwnd) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture()
{
  CWinState& s = WinState();
  HWND old = s.capture;
  // Cleared before the message, so the handler already finds the capture free.
  s.capture = nullptr;
  if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture()
{
  CWinState& s = WinState();
  if (!WinWindowOf(s.capture)) s.capture = nullptr;
  return s.capture;
}

// Takes capture, focus and leave tracking away from a window and everything below it. The window
// must still be known, as its parent is looked up to inherit the focus.
void WinForgetInput(HWND hwnd)
{
  CWinState& s = WinState();
  if (InSubtree(hwnd, s.capture)) ReleaseCapture();
  if (InSubtree(hwnd, s.focus))
  {
    const CWinWindow* w = WinWindowOf(hwnd);
    // A parent that is itself being destroyed cannot take the focus, so nobody gets it.
    HWND parent = w && w->parent && !WinWindowOf(w->parent)->destroying ? w->parent : nullptr;
    SetFocus(parent);
    // A focus handler may have put the focus back into the subtree; this last step clears it
    // without further messages.
    if (InSubtree(hwnd, s.focus)) s.focus = nullptr;
  }
  if (InSubtree(hwnd, s.tracking)) s.tracking = nullptr;
}

SHORT GetKeyState(int virtualKey)
{
  // A held key sets the high bit, which makes the SHORT negative; an index outside 0 to 255 counts
  // as not pressed.
  return (virtualKey >= 0 && virtualKey < 256 && WinState().keys[virtualKey]) ? static_cast<SHORT>(0x8000)
                                                                              : 0;
}
SHORT GetAsyncKeyState(int virtualKey)
{
  return GetKeyState(virtualKey);
}
void WinSetKeyState(UINT virtualKey, bool down)
{
  if (virtualKey < 256) WinState().keys[virtualKey] = down;
}

BOOL GetCursorPos(POINT* point)
{
  if (!point) return FALSE;
  *point = WinState().pointer;
  return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
  // Takes the same path as a device move, so it also clamps the point and can cause hit tests and
  // a WM_MOUSEMOVE.
  WinInputMouseMove(x, y);
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor)
{
  HCURSOR old = WinState().cursor;
  WinState().cursor = cursor;
  return old;
}
HCURSOR GetCursor()
{
  return WinState().cursor;
}
UINT GetDoubleClickTime()
{
  return 500;
}

HWND WindowFromPoint(POINT screen)
{
  for (HWND top : WinState().topLevel)
  {
    const CWinWindow* w = WinWindowOf(top);
    RECT r;
    GetWindowRect(top, &r);
    // A disabled top-level window is returned itself, without asking its children.
    if ((w->style & WS_VISIBLE) && WinPointIn(r, screen))
      return (w->style & WS_DISABLED) ? top : ChildAt(top, screen);
  }
  return nullptr;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* request)
{
  CWinState& s = WinState();
  if (!request || !WinWindowOf(request->hwndTrack)) return FALSE;
  if (request->dwFlags & TME_CANCEL)
  {
    if (s.tracking == request->hwndTrack) s.tracking = nullptr;
    return TRUE;
  }
  if (!(request->dwFlags & TME_LEAVE)) return TRUE;
  s.tracking = request->hwndTrack;
  // Checked at once: if the pointer is already elsewhere, the leave message is posted now and not
  // at the next move.
  WinUpdatePointerTracking();
  return TRUE;
}

// Sends at most one WM_MOUSELEAVE per request, then forgets the window. Moving onto a child or
// onto the frame counts as leaving too.
void WinUpdatePointerTracking()
{
  CWinState& s = WinState();
  if (!s.tracking) return;
  if (!WinWindowOf(s.tracking))
  {
    s.tracking = nullptr;
    return;
  }
  POINT client = s.pointer;
  ScreenToClient(s.tracking, &client);
  RECT rc;
  GetClientRect(s.tracking, &rc);
  if (WindowFromPoint(s.pointer) != s.tracking || !WinPointIn(rc, client))
  {
    PostMessageW(s.tracking, WM_MOUSELEAVE, 0, 0);
    s.tracking = nullptr;
  }
}

void WinInputMouseMove(int x, int y)
{
  CWinState& s = WinState();
  s.pointer =
      POINT{std::clamp(x, 0, std::max(0, s.screen.cx - 1)), std::clamp(y, 0, std::max(0, s.screen.cy - 1))};
  HWND target = GetCapture();
  // Capture skips the hit test and the cursor message, so a drag keeps getting moves outside its
  // window.
  if (!target)
  {
    target = WindowFromPoint(s.pointer);
    if (target)
    {
      LRESULT hit = SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(s.pointer.x, s.pointer.y));
      SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, WM_MOUSEMOVE));
      // Outside the client area no WM_MOUSEMOVE is posted, though tracking is still updated below.
      if (hit != HTCLIENT) target = nullptr;
    }
  }
  if (target && WinWindowOf(target))
    WinPostInput(
        MSG{target, WM_MOUSEMOVE, MouseKeyFlags(), ClientPoint(target, s.pointer), s.now, s.pointer});
  WinUpdatePointerTracking();
}

void WinInputMouseButton(int button, bool down)
{
  CWinState& s = WinState();
  const CButtonRow* row = nullptr;
  for (const CButtonRow& b : kButtons)
    if (b.button == button) row = &b;
  if (!row) return;
  // Set before the flags are built, so a press carries its own button flag and a release does not.
  // It is recorded even when no window gets the message.
  s.keys[button] = down;
  HWND target = GetCapture();
  if (!target) target = WindowFromPoint(s.pointer);
  if (!target) return;
  UINT message = down ? row->down : row->up;
  if (down && IsDoubleClick(target, button, s.pointer)) message = row->dblclk;
  WinPostInput(MSG{target, message, MouseKeyFlags(), ClientPoint(target, s.pointer), s.now, s.pointer});
}

void WinInputKey(UINT virtualKey, bool down)
{
  CWinState& s = WinState();
  if (virtualKey >= 256) return;
  const bool wasDown = s.keys[virtualKey];
  s.keys[virtualKey] = down;
  if (HWND focus = GetFocus())
  {
    // Bit 0 is a repeat count of 1, bit 30 says the key was already down, and bit 31 marks a
    // release. A first press gives 1, a repeat 0x40000001 and a release 0xC0000001.
    LPARAM flags = 1 | (wasDown ? (1 << 30) : 0) | (down ? 0 : static_cast<LPARAM>(0xC0000000u));
    WinPostInput(MSG{focus, down ? static_cast<UINT>(WM_KEYDOWN) : static_cast<UINT>(WM_KEYUP), virtualKey,
                     flags, s.now, s.pointer});
  }
}

// Characters arrive apart from keys: this neither changes the key table nor follows from
// WinInputKey, and without a focus window the character is dropped.
void WinInputChar(wchar_t ch)
{
  CWinState& s = WinState();
  if (HWND focus = GetFocus())
    WinPostInput(MSG{focus, WM_CHAR, static_cast<WPARAM>(ch), 1, s.now, s.pointer});
}
