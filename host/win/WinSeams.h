#pragma once
// What the layer has in place of a display, a clock and input devices, for tests and for a
// thin front that shows the screen in a real window: the in-memory screen and its pixels,
// pointer and keyboard input in screen coordinates, the virtual clock, the clipboard, the
// choice made in a popup menu, and the switch that hides the visual-style library.

#include "host/win/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

// RGB pixels, three bytes each, rows top first.
struct CWinPixels
{
  int width = 0;
  int height = 0;
  std::vector<BYTE> rgb;
  COLORREF At(int x, int y) const
  {
    const BYTE* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return RGB(p[0], p[1], p[2]);
  }
};

// The screen: 1024 x 768 at the start. Top-level windows keep their own pictures; the screen
// shows them over the desktop colour.
void WinSetScreenSize(int width, int height);
SIZE WinScreenSize();
// Paints what is pending, then composes the screen.
CWinPixels WinReadScreen();
// The window's pixels, frame and children included, after painting what is pending. False
// for a stale or hidden window.
bool WinReadWindowPixels(HWND hwnd, CWinPixels& pixels);

// Input, as from devices: queued like real input (WinPumpMessages dispatches it).
// Buttons: VK_LBUTTON, VK_RBUTTON, VK_MBUTTON.
void WinInputMouseMove(int x, int y);
void WinInputMouseButton(int button, bool down);
void WinInputKey(UINT virtualKey, bool down);
void WinInputChar(wchar_t ch);
// Sets a key's state without a message (for Shift and Ctrl around a call).
void WinSetKeyState(UINT virtualKey, bool down);

// Dispatches posted messages and input, then paints and due timers, until nothing is left.
// Messages for a window inside a dialog go through IsDialogMessageW of that dialog first, as
// a host's message loop does. Answers the number of messages dispatched.
int WinPumpMessages();
// The virtual clock in milliseconds since the start; it moves only by WinAdvanceClock and Sleep.
DWORD WinClockNow();
// Lets `ms` pass: every timer due on the way fires at its due time, and the queue is pumped
// after each tick and at the end.
void WinAdvanceClock(DWORD ms);
// Called by GetMessageW when nothing is pending; it may queue input or advance the clock.
// Answer false to end the wait (GetMessageW then answers -1). Null removes it.
void WinSetIdleHandler(std::function<bool()> handler);

// The clipboard of the layer: one text.
void WinSetClipboardText(const std::wstring& text);
std::wstring WinGetClipboardText();

// A popup menu: items with command ids (0 is a separator) and enabled states; the chooser
// answers the chosen id or 0 (dismissed). Without a chooser every menu is dismissed.
struct CWinMenuItem
{
  UINT id;
  std::wstring text;
  bool enabled;
};
using CWinMenuChooser = std::function<UINT(const std::vector<CWinMenuItem>& items, POINT screenPoint)>;
void WinSetMenuChooser(CWinMenuChooser chooser);
// Shows a menu at a screen point and answers the chosen id or 0.
UINT WinTrackPopupMenu(const std::vector<CWinMenuItem>& items, POINT screenPoint);

// A pointer shape as RGBA pixels (rows top first) with its hot spot, for a front that shows
// the pointer. False for an unknown cursor.
struct CWinCursorPicture
{
  int width = 0, height = 0;
  POINT hot;
  std::vector<BYTE> rgba;
};
bool WinGetCursorPicture(HCURSOR cursor, CWinCursorPicture& picture);

// The classic look: "UxTheme.dll" cannot be loaded. On when the environment has
// VELMORA_CLASSIC=1 or after WinSetClassicLook(true).
void WinSetClassicLook(bool classic);
bool WinIsClassicLook();

// Back to the start: every window destroyed, timers, queue, focus, capture, keys, clock and
// pointer reset (for tests; registered classes, modules and objects stay).
void WinResetForTests();
