// Dialogs from templates held by this test program: creation, dialog units, fonts, focus,
// tab and group order, WM_NEXTDLGCTL, and modal dialogs.

#include "tests/win/WinTestSupport.h"

namespace
{
// Creates dialogs from templates compiled into the test program and checks the controls, geometry,
// font, focus and keyboard order that result. One list of seven controls serves both a popup
// dialog and a child page, and its styles and order decide the expected tab and arrow sequences.
// The program's resource table makes the templates available by id, and a shared dialog procedure
// records each message for the tests to search. That procedure also ends a modal dialog when it
// receives IDOK.
const CWinDialogItem kItems[] = {
    {L"Static", L"&Name:", 10, 7, 7, 40, 8, SS_LEFT | WS_VISIBLE | WS_GROUP, 0},
    {L"Edit", L"first", 11, 50, 6, 60, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0},
    {L"Button", L"On", 12, 7, 22, 60, 10, BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 0},
    {L"Edit", L"", 13, 7, 36, 60, 12, WS_VISIBLE | WS_TABSTOP | WS_DISABLED, 0},
    {L"Edit", L"", 14, 7, 50, 60, 12, WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0},
    {L"Button", L"A", 15, 7, 64, 60, 10, BS_AUTOCHECKBOX | WS_VISIBLE, 0},
    {L"Button", L"B", 16, 7, 76, 60, 10, BS_AUTOCHECKBOX | WS_VISIBLE, 0},
};
// Names a window class that does not exist, so creating template 102 has to fail.
const CWinDialogItem kBadItems[] = {{L"NoSuchClass", L"", 1, 0, 0, 10, 10, WS_VISIBLE, 0}};
// The last number of each entry is the length of its item array and must change with it.
const CWinDialogTemplate kDialogs[] = {
    {100, WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT, 0, L"Test", 8, L"MS Sans Serif", 10, 10, 120, 90,
     kItems, 7},
    {101, WS_CHILD | WS_VISIBLE | DS_SETFONT, 0, L"Page", 8, L"MS Sans Serif", 0, 0, 120, 90, kItems, 7},
    {102, WS_POPUP | DS_SETFONT, 0, L"Bad", 8, L"MS Sans Serif", 0, 0, 50, 50, kBadItems, 1},
};
const CWinResourceTable kResources = {kDialogs, 3, nullptr, 0};
} // namespace

VELMORA_WIN_RESOURCES(kResources)

namespace
{
// Records each message before deciding on it, so the tests see handled ones too. IDOK ends the
// dialog with 5, the value that DialogBoxParamW then returns to its caller.
INT_PTR RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
  Recorded().push_back(CRecorded{dialog, message, wParam, lParam});
  if (message == WM_INITDIALOG) return TRUE; // the dialog manager sets the focus
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK)
  {
    EndDialog(dialog, 5);
    return TRUE;
  }
  return FALSE;
}

class WinDialogTest : public CWinTest
{
protected:
  // The final argument, 9, arrives as the lParam of WM_INITDIALOG, where a test checks it. The
  // result is null if the template or one of its controls cannot be created.
  HWND Make(WORD id, HWND parent = nullptr)
  {
    return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), parent, RecordingDialogProc,
                              9);
  }
  static int FocusId() { return GetDlgCtrlID(GetFocus()); }
};

TEST_F(WinDialogTest, ControlsComeFromTheTemplateInDialogUnitsOfTheDialogFont)
{
  HWND dialog = Make(100);
  ASSERT_NE(dialog, nullptr);
  wchar_t text[32];
  GetWindowTextW(dialog, text, 32);
  EXPECT_STREQ(text, L"Test");
  HWND edit = GetDlgItem(dialog, 11);
  ASSERT_NE(edit, nullptr);
  GetClassNameW(edit, text, 32);
  EXPECT_STREQ(text, L"Edit");
  // The template gives this item WS_BORDER but not WS_CHILD; creating the dialog adds the latter.
  EXPECT_EQ(GetWindowLongW(edit, GWL_STYLE) & (WS_CHILD | WS_BORDER), WS_CHILD | WS_BORDER);
  GetWindowTextW(edit, text, 32);
  EXPECT_STREQ(text, L"first");

  // This is the edit's template entry as a rectangle: x 50, y 6, width 60 and height 12 give right
  // 110 and bottom 18.
  RECT units{50, 6, 110, 18};
  MapDialogRect(dialog, &units);
  RECT r;
  GetWindowRect(edit, &r);
  POINT origin{0, 0};
  // GetWindowRect answers in screen coordinates, so the dialog's client origin is subtracted
  // before comparing with the mapped units.
  ClientToScreen(dialog, &origin);
  EXPECT_EQ(r.left - origin.x, units.left);
  EXPECT_EQ(r.bottom - origin.y, units.bottom);
  EXPECT_GT(units.right - units.left, 60); // a dialog unit is a quarter of a character, about 1.5 pixels

  const LRESULT font = SendMessageW(dialog, WM_GETFONT, 0, 0);
  EXPECT_NE(font, 0);
  EXPECT_EQ(SendMessageW(edit, WM_GETFONT, 0, 0), font);
  LOGFONTW lf;
  ASSERT_EQ(GetObjectW(reinterpret_cast<HGDIOBJ>(font), sizeof lf, &lf), static_cast<int>(sizeof lf));
  // 8 x 96 / 72 is 10.67, which rounds to 11; the minus sign marks a character height rather than
  // a cell height.
  EXPECT_EQ(lf.lfHeight, -11); // 8 points at 96 pixels per inch
  EXPECT_STREQ(lf.lfFaceName, L"MS Sans Serif");
}

TEST_F(WinDialogTest, InitDialogNamesTheFirstTabStopWhichGetsTheFocusWithItsTextSelected)
{
  HWND dialog = Make(100);
  auto init = std::find_if(Recorded().begin(), Recorded().end(),
                           [](const CRecorded& r) { return r.message == WM_INITDIALOG; });
  ASSERT_NE(init, Recorded().end());
  // The label comes first in the template but is not a tab stop, so the edit with id 11 is named.
  EXPECT_EQ(reinterpret_cast<HWND>(init->wParam), GetDlgItem(dialog, 11));
  EXPECT_EQ(init->lParam, 9);
  EXPECT_EQ(FocusId(), 11);
  // Starting both values at 9 makes an unanswered message visible. The expected 0 to 5 covers the
  // whole of "first".
  DWORD start = 9, end = 9;
  SendMessageW(GetFocus(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 5u);
}

TEST_F(WinDialogTest, TabOrderFollowsTheTemplateSkippingDisabledAndNonStops)
{
  HWND dialog = Make(100);
  std::vector<int> forward, backward;
  for (int i = 0; i < 4; ++i)
  {
    SendMessageW(dialog, WM_NEXTDLGCTL, 0, 0);
    forward.push_back(FocusId());
  }
  // From 11 the focus goes to 12, skips the disabled 13, reaches 14, passes 15 and 16, which are
  // not tab stops, and wraps round to 11.
  EXPECT_EQ(forward, (std::vector<int>{12, 14, 11, 12}));
  for (int i = 0; i < 3; ++i)
  {
    SendMessageW(dialog, WM_NEXTDLGCTL, 1, 0);
    backward.push_back(FocusId());
  }
  EXPECT_EQ(backward, (std::vector<int>{11, 14, 12}));
  // With a true lParam, wParam is the control to focus instead of a direction. Even 16, which is
  // not a tab stop, can be reached this way.
  EXPECT_TRUE(SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, 16)), TRUE));
  EXPECT_EQ(FocusId(), 16);

  // The Tab key goes through the dialog manager of the loop.
  SetFocus(GetDlgItem(dialog, 11));
  Key(VK_TAB);
  EXPECT_EQ(FocusId(), 12);
  // Shift is held down across the Tab key so that the dialog manager moves backwards, from 12 to
  // 11.
  WinInputKey(VK_SHIFT, true);
  Key(VK_TAB);
  WinInputKey(VK_SHIFT, false);
  EXPECT_EQ(FocusId(), 11);
}

TEST_F(WinDialogTest, ArrowKeysMoveWithinAGroupAndWrapAtItsEnd)
{
  HWND dialog = Make(100);
  SetFocus(GetDlgItem(dialog, 15));
  std::vector<int> order;
  for (UINT vk : {VK_DOWN, VK_UP, VK_UP})
  {
    Key(vk);
    order.push_back(FocusId());
  }
  EXPECT_EQ(order, (std::vector<int>{16, 15, 14})); // the group starts at 14
}

TEST_F(WinDialogTest, ChildPagesLiveInTheirParentsClientArea)
{
  HWND host = TopLevel(100, 100, 400, 300);
  HWND page = Make(101, host);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(GetParent(page), host);
  RECT r;
  GetWindowRect(page, &r);
  // The page's template position is 0,0, so its screen position equals the host's client origin.
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);
  // With no starting control, the search returns the first tab stop.
  EXPECT_EQ(GetNextDlgTabItem(page, nullptr, FALSE), GetDlgItem(page, 11));
}

TEST_F(WinDialogTest, MissingTemplatesAndUnknownControlClassesMakeNoDialog)
{
  EXPECT_EQ(Make(999), nullptr);
  EXPECT_EQ(Make(102), nullptr);
  // Template 100 exists in this program, but a null module does not lead to it.
  EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(100), nullptr, nullptr, 0), nullptr);
}

TEST_F(WinDialogTest, ModalDialogsRunTheirLoopUntilEndDialog)
{
  HWND owner = TopLevel(0, 0, 100, 100);
  int idleCalls = 0;
  // The handler runs inside the modal loop once it has nothing to do. The focus is on one of the
  // dialog's controls, so that control's parent is the dialog. The posted IDOK ends the loop
  // before a second idle call, which is why the count stays at 1.
  WinSetIdleHandler(
      [&]
      {
        ++idleCalls;
        HWND dialog = GetParent(GetFocus());
        EXPECT_FALSE(IsWindowEnabled(owner));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        return idleCalls < 5;
      });
  EXPECT_EQ(DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(100), owner, RecordingDialogProc, 0),
            5);
  // The owner was disabled while the dialog ran and must be usable again once the call returns.
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(idleCalls, 1);
}
} // namespace
