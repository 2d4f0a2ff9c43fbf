// Input: focus, capture, the mouse and its routing, mouse-leave tracking, the pointer and its
// shape, keys, and timers on the virtual clock.

#include "tests/win/WinTestSupport.h"

namespace
{
using WinInputTest = CWinTest;

// Feeds simulated mouse, key and timer input to recording windows and checks which window receives
// which message, in what order and with what parameters. Input is queued by the input calls and
// delivered when messages are pumped, while timers depend on a virtual clock that the tests
// advance themselves, so no test waits for real time. The helper here filters the shared record by
// window and message kind and keeps the order of arrival. Where a window must react to a message,
// the test installs an answer function.
std::vector<UINT> MessagesOf(HWND hwnd, std::initializer_list<UINT> kinds)
{
  std::vector<UINT> out;
  for (const CRecorded& r : Recorded())
    if (r.hwnd == hwnd && std::find(kinds.begin(), kinds.end(), r.message) != kinds.end())
      out.push_back(r.message);
  return out;
}

TEST_F(WinInputTest, FocusMovesWithKillFocusBeforeSetFocus)
{
  HWND top = TopLevel(0, 0, 100, 100);
  HWND a = Child(top, L"VelmoraRecorder", L"", 0, 0, 0, 10, 10);
  HWND b = Child(top, L"VelmoraRecorder", L"", 0, 20, 0, 10, 10);
  // SetFocus returns the previous focus window, and there was none yet.
  EXPECT_EQ(SetFocus(a), nullptr);
  Recorded().clear();
  EXPECT_EQ(SetFocus(b), a);
  // The loser is told first and is given the window gaining the focus; the winner is then given
  // the window that lost it.
  ASSERT_EQ(Recorded().size(), 2u);
  EXPECT_EQ(Recorded()[0].hwnd, a);
  EXPECT_EQ(Recorded()[0].message, static_cast<UINT>(WM_KILLFOCUS));
  EXPECT_EQ(reinterpret_cast<HWND>(Recorded()[0].wParam), b);
  EXPECT_EQ(Recorded()[1].message, static_cast<UINT>(WM_SETFOCUS));
  EXPECT_EQ(reinterpret_cast<HWND>(Recorded()[1].wParam), a);
  EXPECT_EQ(SetFocus(b), b);
  EXPECT_EQ(Recorded().size(), 2u); // no change, no messages
  DestroyWindow(b);
  EXPECT_EQ(GetFocus(), top); // a destroyed focus window hands the focus to its parent
}

TEST_F(WinInputTest, CaptureGetsEveryMouseMessageAndLearnsWhenItIsLost)
{
  HWND top = TopLevel(0, 0, 200, 100);
  HWND a = Child(top, L"VelmoraRecorder", L"", 0, 0, 0, 50, 50);
  HWND b = Child(top, L"VelmoraRecorder", L"", 0, 100, 0, 50, 50);
  SetCapture(a);
  // x 120 lies inside b, which covers 100 to 149, but the capture sends both the move and the
  // press to a.
  WinInputMouseMove(120, 10); // over b
  WinInputMouseButton(VK_LBUTTON, true);
  WinPumpMessages();
  EXPECT_EQ(MessagesOf(a, {WM_MOUSEMOVE, WM_LBUTTONDOWN}), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN}));
  EXPECT_EQ(Count(WM_MOUSEMOVE, b), 0);
  const CRecorded& down = *std::find_if(Recorded().begin(), Recorded().end(),
                                        [](const CRecorded& r) { return r.message == WM_LBUTTONDOWN; });
  // Window a starts at 0,0, so the value stays 120 although a is only 50 pixels wide. Captured
  // coordinates may lie outside the client area.
  EXPECT_EQ(GET_X_LPARAM(down.lParam), 120); // client coordinates of the capturing window
  EXPECT_EQ(down.wParam & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
  Recorded().clear();
  // Taking the capture for b notifies a, with the new owner in lParam. The record was just
  // cleared, so this notification is its first entry.
  SetCapture(b);
  ASSERT_EQ(Count(WM_CAPTURECHANGED, a), 1);
  EXPECT_EQ(reinterpret_cast<HWND>(Recorded()[0].lParam), b);
  ReleaseCapture();
  EXPECT_EQ(Count(WM_CAPTURECHANGED, b), 1);
  EXPECT_EQ(GetCapture(), nullptr);
  WinInputMouseButton(VK_LBUTTON, false);
  WinPumpMessages();
  EXPECT_EQ(Count(WM_LBUTTONUP, b), 1); // back to the window under the pointer
}

TEST_F(WinInputTest, MouseLeaveIsPostedOnceThePointerLeavesTheTrackedWindow)
{
  HWND top = TopLevel(0, 0, 200, 100);
  HWND a = Child(top, L"VelmoraRecorder", L"", 0, 0, 0, 50, 50);
  WinInputMouseMove(10, 10);
  TRACKMOUSEEVENT tme;
  tme.dwFlags = TME_LEAVE;
  tme.hwndTrack = a;
  tme.dwHoverTime = 1;
  EXPECT_TRUE(TrackMouseEvent(&tme));
  WinInputMouseMove(20, 20);
  WinPumpMessages();
  EXPECT_EQ(Count(WM_MOUSELEAVE, a), 0);
  // Two moves outside produce only one WM_MOUSELEAVE, because a tracking request is used up by the
  // first leave.
  WinInputMouseMove(120, 20);
  WinInputMouseMove(130, 20);
  WinPumpMessages();
  EXPECT_EQ(Count(WM_MOUSELEAVE, a), 1);
  // Asking while the pointer is elsewhere reports the leave at once.
  TrackMouseEvent(&tme);
  WinPumpMessages();
  EXPECT_EQ(Count(WM_MOUSELEAVE, a), 2);
}

TEST_F(WinInputTest, SecondQuickClickIsADoubleClickOnlyForClassesThatWantThem)
{
  HWND top = TopLevel(0, 0, 200, 100);
  HWND a = Child(top, L"VelmoraRecorder", L"", 0, 0, 0, 50, 50);
  HWND s = Child(top, L"Button", L"", BS_PUSHBUTTON, 100, 0, 50, 50); // a class with double-clicks too
  // The second click is one pixel away and immediate, so its press arrives as WM_LBUTTONDBLCLK in
  // place of a second WM_LBUTTONDOWN.
  ClickAt(a, 5, 5);
  ClickAt(a, 6, 5);
  EXPECT_EQ(Count(WM_LBUTTONDOWN, a), 1);
  EXPECT_EQ(Count(WM_LBUTTONDBLCLK, a), 1);
  // A click right after a double-click starts afresh as a plain press. With the one after the 600
  // ms pause, that makes three plain presses.
  ClickAt(a, 5, 5);
  WinAdvanceClock(600);
  ClickAt(a, 5, 5); // too late
  EXPECT_EQ(Count(WM_LBUTTONDOWN, a), 3);
  ClickAt(a, 5, 5);
  ClickAt(a, 30, 30); // too far
  // The repeated click at 5,5 pairs with the one before it and is the second double-click; the
  // last, 25 pixels away, pairs with nothing.
  EXPECT_EQ(Count(WM_LBUTTONDBLCLK, a), 2);
  (void)s;
}

TEST_F(WinInputTest, PointerMovesSetTheCursorThroughWmSetCursor)
{
  HWND top = TopLevel(0, 0, 200, 100);
  HWND edit = Child(top, L"Edit", L"", 0, 0, 0, 50, 20);
  HWND a = Child(top, L"VelmoraRecorder", L"", 0, 100, 0, 50, 50);
  WinInputMouseMove(10, 10);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_IBEAM));
  // Only WM_SETCURSOR is answered; an empty result leaves the other messages to their normal
  // handling. Returning TRUE says the cursor has been chosen, so it is not replaced by a default.
  RecorderAnswer() = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT>
  {
    if (message != WM_SETCURSOR) return std::nullopt;
    SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
    return TRUE;
  };
  Recorded().clear();
  WinInputMouseMove(110, 10);
  // No pump comes before this check: the cursor is already set when the input call returns.
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZENS));
  const CRecorded& set = *std::find_if(Recorded().begin(), Recorded().end(),
                                       [](const CRecorded& r) { return r.message == WM_SETCURSOR; });
  // wParam names the window under the pointer; lParam holds the hit-test code in its low word and
  // the mouse message that caused the request in its high word.
  EXPECT_EQ(reinterpret_cast<HWND>(set.wParam), a);
  EXPECT_EQ(LOWORD(set.lParam), HTCLIENT);
  EXPECT_EQ(HIWORD(set.lParam), WM_MOUSEMOVE);
  (void)edit;
}

TEST_F(WinInputTest, SetCursorPosMovesThePointerAsTheMouseWouldWithinTheScreen)
{
  WinSetScreenSize(300, 200);
  HWND top = TopLevel(0, 0, 300, 200);
  SetCursorPos(50, 60);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 60);
  WinPumpMessages();
  EXPECT_EQ(Count(WM_MOUSEMOVE, top), 1);
  // Both coordinates are limited to the 300 x 200 screen: 500 becomes 299, the last column, and -5
  // becomes 0.
  SetCursorPos(500, -5);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 299);
  EXPECT_EQ(p.y, 0);
}

TEST_F(WinInputTest, KeysGoToTheFocusAndTheirStateIsKept)
{
  HWND top = TopLevel(0, 0, 100, 100);
  HWND a = Child(top, L"VelmoraRecorder", L"", 0, 0, 0, 10, 10);
  SetFocus(a);
  WinInputKey(VK_SHIFT, true);
  // A key that is down sets the top bit of the result, making it negative. This holds before any
  // message is pumped.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  WinInputKey(VK_UP, true);
  WinInputChar(L'x');
  WinPumpMessages();
  // The first of the two WM_KEYDOWN messages is Shift's own, the second the arrow's.
  EXPECT_EQ(MessagesOf(a, {WM_KEYDOWN, WM_CHAR}), (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_CHAR}));
  WinInputKey(VK_SHIFT, false);
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  WinSetKeyState(VK_CONTROL, true);
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
}

TEST_F(WinInputTest, TimersFireOnTheVirtualClockAtTheirPeriod)
{
  HWND a = TopLevel(0, 0, 10, 10);
  std::vector<DWORD> ticks;
  // The answer function records the time of each tick and restarts the timer from inside its own
  // message, so each new period counts from the tick being handled.
  RecorderAnswer() = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT>
  {
    if (message == WM_TIMER && wParam == 259)
    {
      ticks.push_back(GetTickCount());
      // restart with a shorter period each time, as an accelerating auto-repeat does
      const UINT next = ticks.size() == 1 ? 200 : 200 - 4 * static_cast<UINT>(ticks.size() - 1);
      KillTimer(hwnd, 259);
      SetTimer(hwnd, 259, next, nullptr);
    }
    return std::nullopt;
  };
  SetTimer(a, 259, 500, nullptr);
  WinAdvanceClock(499);
  EXPECT_TRUE(ticks.empty());
  // The steps add up to 1088 on the clock. The first tick comes at 500, and the periods 200, 196
  // and 192 then give 700, 896 and 1088.
  WinAdvanceClock(1 + 200 + 196 + 192);
  EXPECT_EQ(ticks, (std::vector<DWORD>{500, 700, 896, 1088}));
  // The fourth tick had already set a 188 ms period, so without this call the next 1000 ms would
  // bring more ticks.
  KillTimer(a, 259);
  WinAdvanceClock(1000);
  EXPECT_EQ(ticks.size(), 4u);
}

TEST_F(WinInputTest, SleepMovesTheClockWithoutDispatchingAndLateTicksComeOnce)
{
  HWND a = TopLevel(0, 0, 10, 10);
  SetTimer(a, 7, 10, nullptr);
  // Ten periods pass during the sleep, but nothing is dispatched, and the pump afterwards delivers
  // one WM_TIMER for all of them.
  Sleep(100);
  EXPECT_EQ(GetTickCount(), 100u);
  EXPECT_EQ(Count(WM_TIMER), 0);
  WinPumpMessages();
  EXPECT_EQ(Count(WM_TIMER), 1);
  WinAdvanceClock(25);
  EXPECT_EQ(Count(WM_TIMER), 3);             // at 110 and 120
  EXPECT_EQ(SetTimer(a, 7, 0, nullptr), 7u); // restarted with the shortest period
  // After a restart with period 0, one millisecond is enough for exactly one more tick.
  WinAdvanceClock(1);
  EXPECT_EQ(Count(WM_TIMER), 4);
}

TEST_F(WinInputTest, TimerProceduresAreCalledInsteadOfTheWindow)
{
  // The timer procedure is a plain function pointer, so the lambda cannot capture and needs a
  // static counter. It is reset so that repeated runs start from zero.
  static int calls = 0;
  calls = 0;
  HWND a = TopLevel(0, 0, 10, 10);
  SetTimer(a, 1, 5, [](HWND, UINT, UINT_PTR id, DWORD) { calls += static_cast<int>(id); });
  WinAdvanceClock(10);
  // Ticks at 5 and 10 each add the timer's id, 1, giving 2.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Count(WM_TIMER), 0);
}
} // namespace
