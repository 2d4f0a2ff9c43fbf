// Messages: sending, the posted queue, the loop, timers on the virtual clock, registered
// message numbers, and the pump that tests and fronts drive.

#include "host/win/WinInternal.h"
#include "host/win/WinUser.h"

#include <algorithm>
#include <cwctype>

namespace
{
// Hands out messages from one posted queue and a virtual clock, both held in WinState().
// PeekMessageW makes WM_QUIT, WM_PAINT and WM_TIMER on demand from the quit flag, the pending
// windows and the timer records. GetMessageW waits by calling the idle handler or by moving the
// clock to the next timer, while WinPumpMessages takes what is ready without waiting.
// DispatchMessageW passes a message to a timer procedure, the paint cycle or the window's
// procedure.
bool Matches(const MSG& m, HWND hwnd, UINT first, UINT last)
{
  if (hwnd && m.hwnd != hwnd) return false;
  return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
}

// Timers due at the same moment go in the order they were set. The pointer goes stale once the
// timer list changes, so use it at once.
CWinTimer* EarliestDueTimer(DWORD until, HWND hwnd = nullptr)
{
  CWinTimer* best = nullptr;
  for (CWinTimer& t : WinState().timers)
    if (t.due <= until && (!hwnd || t.hwnd == hwnd) &&
        (!best || t.due < best->due || (t.due == best->due && t.order < best->order)))
      best = &t;
  return best;
}

// Keys and characters go to the dialog manager of the dialog that holds the window.
bool ForDialog(MSG& msg)
{
  if (msg.message != WM_KEYDOWN && msg.message != WM_CHAR) return false;
  HWND dialog = WinDialogOf(msg.hwnd);
  return dialog && IsDialogMessageW(dialog, &msg);
}
} // namespace

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  CWinWindow* w = WinWindowOf(hwnd);
  return w ? w->proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  CWinState& s = WinState();
  // A null window is accepted and queued as it is; a stale handle is refused.
  if (hwnd && !WinWindowOf(hwnd)) return FALSE;
  s.queue.push_back(MSG{hwnd, message, wParam, lParam, s.now, s.pointer});
  return TRUE;
}

void WinPostInput(const MSG& msg)
{
  // The caller's own time and pointer position are kept, where PostMessageW stamps the current
  // ones.
  WinState().queue.push_back(msg);
}

void WinRemoveWindowFromQueues(HWND hwnd)
{
  std::erase_if(WinState().queue, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

void PostQuitMessage(int exitCode)
{
  WinState().quit = true;
  WinState().quitCode = exitCode;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove)
{
  CWinState& s = WinState();
  auto it = std::find_if(s.queue.begin(), s.queue.end(),
                         [&](const MSG& m) { return Matches(m, hwnd, first, last); });
  if (it != s.queue.end())
  {
    *msg = *it;
    if (remove & PM_REMOVE) s.queue.erase(it);
    return TRUE;
  }
  // Quit comes after the matching posted messages and is held back from calls that ask for one
  // window; the number range does not filter it.
  if (s.quit && !hwnd)
  {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, s.now, s.pointer};
    if (remove & PM_REMOVE) s.quit = false;
    return TRUE;
  }
  MSG paint{nullptr, WM_PAINT, 0, 0, s.now, s.pointer};
  if (Matches(paint, nullptr, first, last))
    if (HWND p = WinNextWindowToPaint(); p && (!hwnd || p == hwnd))
    {
      paint.hwnd = p;
      *msg = paint;
      // PM_REMOVE takes nothing away here: the window is reported again until it has been painted
      // or validated.
      return TRUE;
    }
  MSG timer{nullptr, WM_TIMER, 0, 0, s.now, s.pointer};
  if (!Matches(timer, nullptr, first, last)) return FALSE;
  if (CWinTimer* t = EarliestDueTimer(s.now, hwnd))
  {
    timer.hwnd = t->hwnd;
    timer.wParam = t->id;
    timer.lParam = reinterpret_cast<LPARAM>(t->proc);
    *msg = timer;
    // Counts from now, so missed ticks merge into one: with elapse 100 and due 100, a timer taken
    // at 350 is next due at 450.
    if (remove & PM_REMOVE) t->due = s.now + t->elapse;
    return TRUE;
  }
  return FALSE;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT first, UINT last)
{
  CWinState& s = WinState();
  for (;;)
  {
    if (PeekMessageW(msg, hwnd, first, last, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
    if (s.idle)
    {
      // With a handler installed the clock is not moved here; true means look again, false ends
      // the wait with -1.
      if (!s.idle()) return -1;
      continue;
    }
    CWinTimer* next = EarliestDueTimer(0xFFFFFFFFu);
    if (!next) return -1;
    s.now = std::max(s.now, next->due);
  }
}

BOOL TranslateMessage(const MSG*)
{
  return FALSE;
}

LRESULT DispatchMessageW(const MSG* msg)
{
  if (msg->message == WM_TIMER && msg->lParam)
  {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (msg->message == WM_PAINT)
  {
    // Goes through WinPaintNow rather than straight to the procedure, so a pending frame is drawn
    // before the client area.
    WinPaintNow(msg->hwnd);
    return 0;
  }
  return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

int WinPumpMessages()
{
  int count = 0;
  MSG msg;
  // A window that never stops asking for messages must not hang the caller.
  for (; count < 1000000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++count)
  {
    if (msg.message == WM_QUIT)
    {
      PostQuitMessage(static_cast<int>(msg.wParam)); // left for the loop that waits for it
      break;
    }
    if (!ForDialog(msg)) DispatchMessageW(&msg);
  }
  return count;
}

UINT RegisterWindowMessageW(LPCWSTR name)
{
  static std::vector<std::wstring> names;
  if (!name || !*name) return 0;
  std::wstring key(name);
  for (wchar_t& c : key)
    c = static_cast<wchar_t>(std::towlower(c));
  auto it = std::find(names.begin(), names.end(), key);
  if (it == names.end()) it = names.insert(names.end(), key);
  // Names stay in the list for the whole run, so numbers hold: the first gets 0xC000, the second
  // 0xC001, and a repeat in other letter case its old number.
  return 0xC000 + static_cast<UINT>(it - names.begin());
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
  CWinState& s = WinState();
  if (hwnd && !WinWindowOf(hwnd)) return 0;
  // Without a window the caller's id is ignored and a new one made from the counter; KillTimer
  // needs the id returned here.
  if (!hwnd) id = 0x7FFF0000 + (++s.timerOrder);
  elapse = std::max(1u, elapse);
  for (CWinTimer& t : s.timers)
    if (t.hwnd == hwnd && t.id == id)
    {
      t = CWinTimer{hwnd, id, elapse, proc, s.now + elapse, ++s.timerOrder};
      return id ? id : 1;
    }
  s.timers.push_back(CWinTimer{hwnd, id, elapse, proc, s.now + elapse, ++s.timerOrder});
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
  auto& timers = WinState().timers;
  auto n = std::erase_if(timers, [&](const CWinTimer& t) { return t.hwnd == hwnd && t.id == id; });
  std::erase_if(WinState().queue,
                [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id; });
  return n ? TRUE : FALSE;
}

DWORD GetTickCount()
{
  return WinState().now;
}
DWORD WinClockNow()
{
  return WinState().now;
}
void Sleep(DWORD milliseconds)
{
  // Nothing is dispatched; timers that come due meanwhile wait until messages are next looked for.
  WinState().now += milliseconds;
}

void WinAdvanceClock(DWORD ms)
{
  CWinState& s = WinState();
  const DWORD target = s.now + ms;
  for (;;)
  {
    // Pumping at each due time lets repeating timers run as often as they should: from 0 with ms
    // 250 and a timer of 100, it pumps at 0, 100, 200 and 250, and the timer runs twice.
    WinPumpMessages();
    CWinTimer* next = EarliestDueTimer(target);
    if (!next) break;
    s.now = std::max(s.now, next->due);
  }
  s.now = std::max(s.now, target);
  WinPumpMessages();
}

void WinSetIdleHandler(std::function<bool()> handler)
{
  WinState().idle = std::move(handler);
}
