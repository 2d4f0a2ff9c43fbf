// Windows and messages: classes, creation, the parent chain, properties, procedures and their
// replacement, sending, posting and the loop, registered messages, destruction.

#include "tests/win/WinTestSupport.h"

namespace
{
using WinWindowTest = CWinTest;

// Answers WM_USER + 1 with 41 plus wParam, so the result of a send shows which procedure handled
// it: wParam 1 gives 42.
LRESULT CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_USER + 1) return 41 + static_cast<LRESULT>(wParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Must hold the replaced procedure before the next message reaches ReplacementProc, which passes
// everything on through it.
WNDPROC g_previous = nullptr;
// Adds 1000 to the previous answer, so 42 becomes 1042 and proves that both procedures ran.
LRESULT ReplacementProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_USER + 1) return 1000 + CallWindowProcW(g_previous, hwnd, message, wParam, lParam);
  return CallWindowProcW(g_previous, hwnd, message, wParam, lParam);
}

TEST_F(WinWindowTest, ClassesAreFoundByNameForTheirModuleAndNotRegisteredTwice)
{
  WNDCLASSW wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = L"CountingClass";
  const ATOM atom = RegisterClassW(&wc);
  EXPECT_NE(atom, 0);
  // The name is taken now, so the second registration returns atom 0.
  EXPECT_EQ(RegisterClassW(&wc), 0);
  WNDCLASSW found;
  // Looked up in lower case on purpose: class names are compared without regard to case.
  ASSERT_TRUE(GetClassInfoW(nullptr, L"countingclass", &found));
  EXPECT_EQ(found.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(found.lpfnWndProc, &CountingProc);
  EXPECT_FALSE(GetClassInfoW(nullptr, L"NoSuchClass", &found));
  EXPECT_TRUE(GetClassInfoW(nullptr, L"Edit", &found)); // the standard classes are there
  EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);
}

TEST_F(WinWindowTest, ChildWindowsKeepStylesIdsTextAndTheirParentChain)
{
  HWND top = TopLevel(10, 20, 200, 100);
  HWND child = Child(top, L"VelmoraRecorder", L"hello", WS_TABSTOP, 5, 6, 50, 40, 77, WS_EX_CLIENTEDGE);
  HWND grandchild = Child(child, L"Static", L"x", 0, 1, 2, 10, 10, 78);
  // Stops the test here if a creation failed, since the checks below use both handles.
  ASSERT_TRUE(child && grandchild);
  EXPECT_EQ(GetParent(grandchild), child);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetParent(top), nullptr);
  EXPECT_TRUE(IsChild(top, grandchild));
  EXPECT_EQ(GetDlgCtrlID(child), 77);
  EXPECT_EQ(GetDlgItem(top, 77), child);
  EXPECT_EQ(GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP, WS_TABSTOP);
  EXPECT_EQ(GetWindowLongW(child, GWL_EXSTYLE), WS_EX_CLIENTEDGE);
  wchar_t text[16];
  EXPECT_EQ(GetWindowTextW(child, text, 16), 5);
  EXPECT_STREQ(text, L"hello");
  // The size counts the terminator, so 3 leaves room for two characters.
  EXPECT_EQ(GetWindowTextW(child, text, 3), 2); // cut to the buffer
  EXPECT_STREQ(text, L"he");

  // A client edge takes two pixels on each side; positions are relative to the parent.
  RECT r;
  GetClientRect(child, &r);
  // 50 - 2 * 2 across, and 40 - 2 * 2 = 36 down.
  EXPECT_EQ(r.right, 46);
  EXPECT_EQ(r.bottom, 36);
  GetWindowRect(grandchild, &r);
  // The top window's position, the child's, the child's edge and the grandchild's own offset: 18
  // across and 30 down.
  EXPECT_EQ(r.left, 10 + 5 + 2 + 1);
  EXPECT_EQ(r.top, 20 + 6 + 2 + 2);
  POINT p{r.left, r.top};
  // Takes the child's client origin, (17, 28) on the screen, off again, which leaves the offset
  // the grandchild was created with.
  ScreenToClient(child, &p);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 2);
}

TEST_F(WinWindowTest, EnablingSendsWmEnableAndDisablingTakesTheFocusAway)
{
  HWND top = TopLevel(0, 0, 100, 100);
  HWND child = Child(top, L"VelmoraRecorder", L"", 0, 0, 0, 10, 10);
  // Gives the child the focus, so that disabling it has something to take away.
  SetFocus(child);
  Recorded().clear();
  // The result tells whether the window was disabled before the call, not whether the call worked.
  EXPECT_FALSE(EnableWindow(child, FALSE)); // was enabled
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_EQ(GetFocus(), nullptr);
  ASSERT_EQ(Count(WM_ENABLE, child), 1);
  // Reads the last entry of the log, so WM_ENABLE has to come after any message about the lost
  // focus.
  EXPECT_EQ(Recorded().back().wParam, static_cast<WPARAM>(FALSE));
  EXPECT_TRUE(EnableWindow(child, TRUE));
  EXPECT_EQ(Count(WM_ENABLE, child), 2);
  EnableWindow(child, TRUE); // no change, no message
  EXPECT_EQ(Count(WM_ENABLE, child), 2);
}

TEST_F(WinWindowTest, MovingAndShowingReportSizeAndVisibility)
{
  HWND top = TopLevel(0, 0, 100, 100);
  HWND child = Child(top, L"VelmoraRecorder", L"", WS_BORDER, 0, 0, 10, 10);
  Recorded().clear();
  MoveWindow(child, 3, 4, 30, 20, TRUE);
  ASSERT_EQ(Count(WM_SIZE, child), 1);
  // The count asserted above guarantees a hit, so the iterator can be dereferenced.
  auto size = std::find_if(Recorded().begin(), Recorded().end(),
                           [](const CRecorded& r) { return r.message == WM_SIZE; });
  EXPECT_EQ(LOWORD(size->lParam), 28); // client size inside the one-pixel border
  EXPECT_EQ(HIWORD(size->lParam), 18);
  MoveWindow(child, 5, 5, 30, 20, TRUE); // moved, not resized
  EXPECT_EQ(Count(WM_SIZE, child), 1);
  // The first MoveWindow changed both place and size, the second only the place: two WM_MOVE, one
  // WM_SIZE.
  EXPECT_EQ(Count(WM_MOVE, child), 2);
  ShowWindow(child, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(child));
  ShowWindow(top, SW_HIDE);
  // Sets the child's own visible state, but IsWindowVisible also asks the parents.
  ShowWindow(child, SW_SHOW);
  EXPECT_FALSE(IsWindowVisible(child)); // its parent is hidden
  // One for hiding and one for showing the child; hiding the parent sends the child none.
  EXPECT_EQ(Count(WM_SHOWWINDOW, child), 2);
}

TEST_F(WinWindowTest, ReplacedProceduresCanPassMessagesToThePreviousOne)
{
  WNDCLASSW wc;
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = L"CountingClass2";
  RegisterClassW(&wc);
  HWND w =
      CreateWindowExW(0, L"CountingClass2", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(SendMessageW(w, WM_USER + 1, 1, 0), 42);
  // SetWindowLongPtrW returns the procedure it replaces, which ReplacementProc needs for its
  // chain.
  g_previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReplacementProc)));
  EXPECT_EQ(g_previous, &CountingProc);
  EXPECT_EQ(SendMessageW(w, WM_USER + 1, 1, 0), 1042);
  // The default procedure answers an unknown message with 0, so the result shows that neither test
  // procedure is called any more.
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
  EXPECT_EQ(SendMessageW(w, WM_USER + 1, 1, 0), 0);
  // The default procedure keeps no font of its own.
  EXPECT_EQ(SendMessageW(w, WM_GETFONT, 0, 0), 0);
}

TEST_F(WinWindowTest, PostedMessagesWaitForTheLoopAndQuitEndsIt)
{
  HWND w = TopLevel(0, 0, 10, 10);
  WinPumpMessages();
  Recorded().clear();
  PostMessageW(w, WM_USER + 5, 1, 2);
  PostMessageW(w, WM_USER + 6, 3, 4);
  EXPECT_EQ(Count(WM_USER + 5), 0);
  // Quit is requested before anything has been fetched, yet the two posted messages still come out
  // first.
  PostQuitMessage(7);
  MSG msg;
  ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
  // Only dispatching calls the window procedure; fetching alone records nothing.
  DispatchMessageW(&msg);
  EXPECT_EQ(Count(WM_USER + 5), 1);
  ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.wParam, 3u);
  // FALSE marks the quit message, and its wParam carries the exit code 7.
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.wParam, 7u);
  // With the quit message consumed and the queue empty, the call returns -1 instead of waiting.
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), -1); // nothing can ever come
  EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0));
}

TEST_F(WinWindowTest, RegisteredMessagesAreStablePerName)
{
  const UINT a = RegisterWindowMessageW(L"Orv number edit changed message");
  // Registered messages start at 0xC000, above the ranges of WM_USER and WM_APP.
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageW(L"ORV NUMBER EDIT CHANGED MESSAGE"), a);
  EXPECT_NE(RegisterWindowMessageW(L"another"), a);
  EXPECT_EQ(RegisterWindowMessageW(nullptr), 0u);
}

TEST_F(WinWindowTest, DestroyingSendsDestroyBeforeChildrenAndRefusesStaleHandles)
{
  HWND top = TopLevel(0, 0, 100, 100);
  HWND child = Child(top, L"VelmoraRecorder", L"", 0, 0, 0, 10, 10);
  // The timer and the posted message are left pending on purpose; the end of the test checks that
  // they die with the window.
  SetTimer(child, 1, 10, nullptr);
  PostMessageW(child, WM_USER, 0, 0);
  Recorded().clear();
  EXPECT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> order;
  for (const CRecorded& r : Recorded())
    if (r.message == WM_DESTROY || r.message == WM_NCDESTROY) order.emplace_back(r.hwnd, r.message);
  // WM_DESTROY goes from the parent down, WM_NCDESTROY from the child up, so a parent can still
  // reach its children while it handles WM_DESTROY.
  const std::vector<std::pair<HWND, UINT>> expected = {
      {top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(DestroyWindow(child));
  EXPECT_EQ(GetParent(child), nullptr);
  EXPECT_EQ(SendMessageW(child, WM_USER, 0, 0), 0);
  // Ten periods of the 10 ms timer, so one that had survived would have fired.
  WinAdvanceClock(100); // neither the timer nor the posted message reaches a dead window
  // This covers the SendMessageW to the stale handle too, which would have been recorded had it
  // been delivered.
  EXPECT_EQ(Count(WM_USER), 0);
  EXPECT_EQ(Count(WM_TIMER), 0);
}

TEST_F(WinWindowTest, TheDesktopHasTheScreenAsItsClientArea)
{
  WinSetScreenSize(640, 480);
  RECT r;
  GetClientRect(GetDesktopWindow(), &r);
  // A client rectangle starts at (0, 0), so right and bottom are the screen's width and height.
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 480);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
}
} // namespace

// A window asked to be huge (a template of 32767 dialog units) gets at most 8192 pixels a
// side, so its painting surface stays bounded; positions far away are brought within reach.
TEST_F(WinWindowTest, SizesAndPositionsAreBounded)
{
  HWND top = TopLevel(2000000000, -5, 100000, 70);
  ASSERT_TRUE(top);
  RECT r;
  ASSERT_TRUE(GetWindowRect(top, &r));
  // The x of 2000000000 is brought down to 1048576. The width is cut to 8192, while the height of
  // 70 is within the limit and stays.
  EXPECT_EQ(r.left, 1 << 20);
  EXPECT_EQ(r.right - r.left, 8192);
  EXPECT_EQ(r.bottom - r.top, 70);
  // The limit holds for resizing as well as for creation: 9000 becomes 8192.
  SetWindowPos(top, nullptr, 0, 0, 9000, 9000, SWP_NOZORDER);
  ASSERT_TRUE(GetWindowRect(top, &r));
  EXPECT_EQ(r.right - r.left, 8192);
  DestroyWindow(top);
}
