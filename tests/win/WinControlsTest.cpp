// The standard controls: an edit control's typing, selection, keys, clipboard, context menu,
// scrolling and notifications; a check box's click; a static control's text.

#include "tests/win/WinTestSupport.h"

namespace
{
// Drives the edit, button and static controls through window messages and simulated input, then
// checks what a program could observe: text, selection, notifications sent to the parent, focus,
// capture and painted pixels. The edit tests share one top-level window and one edit control,
// which a helper creates and stores for the other helpers to query. Notifications are counted from
// the shared message record, so a test clears that record just before the action it measures. The
// painting tests count pixels of a shade or colour inside rectangles instead of comparing whole
// pictures.
class WinEditTest : public CWinTest
{
protected:
  // Builds a new parent and edit and overwrites both handles, so a test that calls it again
  // destroys the earlier parent first. The edit has id 42, which Notifications() matches, and an
  // explicit font, so that text is measured and painted with a known one.
  HWND Edit(DWORD style, LPCWSTR text = L"", int width = 120, int height = 20)
  {
    m_top = TopLevel(0, 0, 300, 200);
    m_edit = Child(m_top, L"Edit", text, style, 10, 10, width, height, 42);
    SendMessageW(m_edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return m_edit;
  }
  // Reads at most 255 characters plus the terminator; longer text would be cut.
  std::wstring Text() const
  {
    wchar_t buffer[256];
    GetWindowTextW(m_edit, buffer, 256);
    return buffer;
  }
  std::pair<DWORD, DWORD> Selection() const
  {
    DWORD start = 0, end = 0;
    SendMessageW(m_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }
  // Counts the WM_COMMAND messages recorded at the parent whose low word is the edit's id, whose
  // high word is the code and whose lParam is the edit itself. The count covers everything since
  // the record was last cleared.
  int Notifications(WORD code) const
  {
    int n = 0;
    for (const CRecorded& r : Recorded())
      n += r.hwnd == m_top && r.message == WM_COMMAND && HIWORD(r.wParam) == code && LOWORD(r.wParam) == 42 &&
           reinterpret_cast<HWND>(r.lParam) == m_edit;
    return n;
  }
  HWND m_top = nullptr, m_edit = nullptr;
};

TEST_F(WinEditTest, TypingInsertsAtTheCaretAndReportsEachChange)
{
  Edit(ES_AUTOHSCROLL);
  SetFocus(m_edit);
  Recorded().clear();
  Type(L"12a");
  EXPECT_EQ(Text(), L"12a");
  EXPECT_EQ(Notifications(EN_CHANGE), 3);
  Type(L"\b");
  EXPECT_EQ(Text(), L"12");
  Key(VK_LEFT);
  Type(L"x");
  EXPECT_EQ(Text(), L"1x2");
  Key(VK_HOME);
  Key(VK_DELETE);
  EXPECT_EQ(Text(), L"x2");
  Type(L"\r\t\x1b"); // neither a single-line edit's text nor a change
  EXPECT_EQ(Text(), L"x2");
  // Three typed characters, the backspace, the "x" and the Delete make six; the Left and Home keys
  // and the refused characters add nothing.
  EXPECT_EQ(Notifications(EN_CHANGE), 6);
}

TEST_F(WinEditTest, NumberEditsRefuseAnythingButDigits)
{
  Edit(ES_NUMBER);
  SetFocus(m_edit);
  Type(L"4a-2");
  // The "a" and the "-" are dropped one by one, and the digits around them still go in.
  EXPECT_EQ(Text(), L"42");
}

TEST_F(WinEditTest, SelectionIsSetByMessageByShiftArrowsAndReplacedByTyping)
{
  Edit(0, L"hello world");
  // An end of -1 means the end of the text, so all 11 characters are selected.
  SendMessageW(m_edit, EM_SETSEL, 0, -1);
  EXPECT_EQ(Selection(), std::make_pair(0u, 11u));
  SendMessageW(m_edit, EM_SETSEL, 6, 8);
  EXPECT_EQ(Selection(), std::make_pair(6u, 8u));
  SendMessageW(m_edit, EM_SETSEL, static_cast<WPARAM>(-1), 0); // no selection, the caret stays
  EXPECT_EQ(Selection(), std::make_pair(8u, 8u));
  SetFocus(m_edit);
  // The caret stands at 8 and Shift keeps that end fixed while two steps left move the other end
  // to 6. EM_GETSEL reports the smaller position first, so the result reads 6 to 8.
  WinSetKeyState(VK_SHIFT, true);
  Key(VK_LEFT);
  Key(VK_LEFT);
  WinSetKeyState(VK_SHIFT, false);
  EXPECT_EQ(Selection(), std::make_pair(6u, 8u));
  // Characters 6 and 7, "wo", are replaced by the typed letter.
  Type(L"W");
  EXPECT_EQ(Text(), L"hello Wrld");
  WinSetKeyState(VK_CONTROL, true);
  Type(L"\x1a"); // Ctrl+Z
  WinSetKeyState(VK_CONTROL, false);
  // One undo takes back the whole replacement: the typed "W" goes and the removed "wo" returns.
  EXPECT_EQ(Text(), L"hello world");
}

TEST_F(WinEditTest, CutCopyAndPasteUseTheLayersClipboard)
{
  Edit(0, L"abc");
  SetFocus(m_edit);
  SendMessageW(m_edit, EM_SETSEL, 1, 3);
  SendMessageW(m_edit, WM_CUT, 0, 0);
  EXPECT_EQ(Text(), L"a");
  EXPECT_EQ(WinGetClipboardText(), L"bc");
  // The cut left the caret at 1, behind the "a", so pasting there restores the original text.
  Type(L"\x16"); // Ctrl+V
  EXPECT_EQ(Text(), L"abc");
  WinSetClipboardText(L"+=8\r\nx");
  SendMessageW(m_edit, EM_SETSEL, 0, -1);
  SendMessageW(m_edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(), L"+=8x"); // a single line drops the line break
}

TEST_F(WinEditTest, TheContextMenuOffersWhatTheTextAllowsAndDoesTheChoice)
{
  Edit(0, L"abc");
  std::vector<CWinMenuItem> shown;
  // The chooser plays the user's part: it receives the menu's items and returns the id of the
  // chosen one. The ids are the numbers of the edit messages, so returning EM_SETSEL picks the
  // entry that selects everything.
  WinSetMenuChooser(
      [&](const std::vector<CWinMenuItem>& items, POINT)
      {
        shown = items;
        return static_cast<UINT>(EM_SETSEL); // "Select All"
      });
  SendMessageW(m_edit, EM_SETSEL, 1, 1);
  // The point is in the parent's client area and lies inside the edit, which starts at 10,10.
  // WM_CONTEXTMENU carries screen coordinates, hence the conversion.
  POINT p{20, 15};
  ClientToScreen(m_top, &p);
  SendMessageW(m_edit, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_edit), MAKELPARAM(p.x, p.y));
  ASSERT_EQ(shown.size(), 8u);
  auto enabled = [&](UINT id)
  {
    for (const CWinMenuItem& item : shown)
      if (item.id == id) return item.enabled;
    return false;
  };
  EXPECT_FALSE(enabled(WM_COPY));  // nothing was selected
  EXPECT_FALSE(enabled(WM_PASTE)); // the clipboard is empty
  EXPECT_TRUE(enabled(EM_SETSEL));
  // The chosen command ran, widening the empty selection at 1 to all three characters. The edit
  // also took the focus, which the test never set itself.
  EXPECT_EQ(Selection(), std::make_pair(0u, 3u));
  EXPECT_EQ(GetFocus(), m_edit);
}

TEST_F(WinEditTest, FocusChangesAreReportedToTheParent)
{
  Edit(0);
  HWND other = Child(m_top, L"Edit", L"", 0, 10, 50, 50, 20, 43);
  Recorded().clear();
  SetFocus(m_edit);
  SetFocus(other);
  // The first SetFocus gives the edit the focus and the second takes it away. The other edit
  // reports under id 43, so its own notification is not counted here.
  EXPECT_EQ(Notifications(EN_SETFOCUS), 1);
  EXPECT_EQ(Notifications(EN_KILLFOCUS), 1);
}

TEST_F(WinEditTest, SettingTheTextReportsAChangeOnlyForSingleLineEdits)
{
  Edit(0);
  Recorded().clear();
  SetWindowTextW(m_edit, L"1");
  EXPECT_EQ(Notifications(EN_CHANGE), 1);
  // The second Edit() call replaces both handles, so the first window tree is destroyed while its
  // handle is still known.
  DestroyWindow(m_top);
  Edit(ES_MULTILINE);
  Recorded().clear();
  SetWindowTextW(m_edit, L"1");
  EXPECT_EQ(Notifications(EN_CHANGE), 0);
}

TEST_F(WinEditTest, AClickPlacesTheCaretAndADragSelects)
{
  Edit(0, L"wide text here", 200);
  // EM_POSFROMCHAR returns x in the low word and y in the high word. Asking for the position of
  // character 5 keeps the test independent of the font's character widths.
  const LRESULT at = SendMessageW(m_edit, EM_POSFROMCHAR, 5, 0);
  ClickAt(m_edit, LOWORD(at), 5);
  EXPECT_EQ(GetFocus(), m_edit);
  EXPECT_EQ(Selection(), std::make_pair(5u, 5u));
  POINT p{static_cast<LONG>(LOWORD(SendMessageW(m_edit, EM_POSFROMCHAR, 9, 0))), 5};
  ClientToScreen(m_edit, &p);
  // The pointer is still where the click left it, at character 5, so the drag starts there. Moving
  // to character 9 before the release selects "text".
  WinInputMouseButton(VK_LBUTTON, true);
  WinInputMouseMove(p.x, p.y);
  WinInputMouseButton(VK_LBUTTON, false);
  WinPumpMessages();
  EXPECT_EQ(Selection(), std::make_pair(5u, 9u));
  // The edit must give up the capture on release, or later mouse input would keep going to it.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WinEditTest, MultiLineEditsScrollByLinesAndCharacters)
{
  Edit(ES_MULTILINE | ES_AUTOHSCROLL, L"one\r\ntwo\r\nthree", 60, 16);
  EXPECT_EQ(SendMessageW(m_edit, EM_GETLINECOUNT, 0, 0), 3);
  // Lines count from 0, so scrolling down by two puts "three" at the top.
  EXPECT_TRUE(SendMessageW(m_edit, EM_LINESCROLL, 0, 2));
  EXPECT_EQ(SendMessageW(m_edit, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
  SendMessageW(m_edit, EM_LINESCROLL, static_cast<WPARAM>(-1000), static_cast<LPARAM>(-5));
  EXPECT_EQ(SendMessageW(m_edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  SetFocus(m_edit);
  SendMessageW(m_edit, EM_SETSEL, 3, 3);
  // Enter at the end of "one" inserts a two-character line break and leaves the caret at 5, on the
  // new empty line. That line's own break takes 5 and 6, so Down lands at 7.
  Type(L"\r");
  EXPECT_EQ(Text(), L"one\r\n\r\ntwo\r\nthree");
  Key(VK_DOWN);
  EXPECT_EQ(Selection().first, 7u); // the start of "two"
}

TEST_F(WinEditTest, TextCaretAndSelectionArePainted)
{
  Edit(0, L"MM", 120, 20);
  const CWinPixels plain = Pixels(m_edit);
  // Equal counts for the whole field and its left 40 pixels show that no dark pixel lies further
  // right.
  EXPECT_EQ(CountShade(plain, RECT{0, 0, 120, 20}, 0, 60), CountShade(plain, RECT{0, 0, 40, 20}, 0, 60));
  EXPECT_GT(CountShade(plain, RECT{0, 0, 40, 20}, 0, 60), 10);
  SetFocus(m_edit);
  SendMessageW(m_edit, EM_SETSEL, 0, -1);
  const CWinPixels selected = Pixels(m_edit);
  EXPECT_GT(CountColor(selected, RECT{0, 0, 40, 20}, GetSysColor(COLOR_HIGHLIGHT)), 20);
  EnableWindow(m_edit, FALSE);
  const CWinPixels disabled = Pixels(m_edit);
  // The field has 120 x 20 = 2400 pixels, so well over a third must show the button face colour.
  EXPECT_GT(CountColor(disabled, RECT{0, 0, 120, 20}, GetSysColor(COLOR_BTNFACE)), 1000);
}

TEST_F(WinEditTest, AlignmentStylesPlaceTheTextLeftCentredOrRight)
{
  struct Row
  {
    DWORD style;
    int darkFrom, darkTo; // the part of the 120-pixel-wide field that holds the text
  } rows[] = {{ES_LEFT, 0, 30}, {ES_CENTER, 45, 75}, {ES_RIGHT, 90, 120}};
  for (const Row& r : rows)
  {
    Edit(r.style | ES_MULTILINE, L"MM");
    const CWinPixels p = Pixels(m_edit);
    const int all = CountShade(p, RECT{0, 0, 120, 20}, 0, 60);
    EXPECT_GT(all, 10) << r.style;
    // If the band holds as many dark pixels as the whole field, nothing was drawn outside it.
    EXPECT_EQ(CountShade(p, RECT{r.darkFrom, 0, r.darkTo, 20}, 0, 60), all) << r.style;
    DestroyWindow(m_top);
  }
}

using WinButtonTest = CWinTest;

TEST_F(WinButtonTest, AnAutomaticCheckBoxTogglesOnAClickAndReportsIt)
{
  HWND top = TopLevel(0, 0, 200, 100);
  HWND box = Child(top, L"Button", L"On", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 10, 80, 16, 6500);
  Recorded().clear();
  ClickAt(box, 5, 8);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(GetFocus(), box);
  // The notification must reach the parent with the box's id, the click code and the box's handle,
  // exactly once for a press and release.
  auto clicked = std::count_if(Recorded().begin(), Recorded().end(),
                               [&](const CRecorded& r)
                               {
                                 return r.hwnd == top && r.message == WM_COMMAND &&
                                        LOWORD(r.wParam) == 6500 && HIWORD(r.wParam) == BN_CLICKED &&
                                        reinterpret_cast<HWND>(r.lParam) == box;
                               });
  EXPECT_EQ(clicked, 1);
  ClickAt(box, 5, 8);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);

  // Released outside: no click.
  POINT inside{5, 8}, outside{150, 80};
  ClientToScreen(box, &inside);
  ClientToScreen(box, &outside);
  // The press falls inside the 80 x 16 box and the release outside it, though still over the
  // parent. The check state must therefore stay as it was.
  WinInputMouseMove(inside.x, inside.y);
  WinInputMouseButton(VK_LBUTTON, true);
  WinInputMouseMove(outside.x, outside.y);
  WinInputMouseButton(VK_LBUTTON, false);
  WinPumpMessages();
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);

  // The box still has the focus from the earlier clicks, so the space bar reaches it and toggles
  // it.
  Key(VK_SPACE);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(WinButtonTest, TheCheckMarkIsPaintedWhenChecked)
{
  HWND top = TopLevel(0, 0, 200, 100);
  HWND box = Child(top, L"Button", L"On", BS_AUTOCHECKBOX, 10, 10, 80, 16);
  // An 8 x 8 area in which the mark appears; it holds no pure black until the box is checked, so
  // counting colour 0 isolates the mark.
  const RECT mark{3, 4, 11, 12};
  EXPECT_EQ(CountColor(Pixels(box), mark, 0), 0);
  SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_GT(CountColor(Pixels(box), mark, 0), 10);
}

using WinStaticTest = CWinTest;

TEST_F(WinStaticTest, StaticTextIsTransparentToTheMouseAndGreyWhenDisabled)
{
  HWND top = TopLevel(0, 0, 200, 100);
  HWND label = Child(top, L"Static", L"Label", SS_LEFT, 0, 0, 100, 20);
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  // The point lies inside both windows, yet the hit test passes through the label to its parent.
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), top);
  EXPECT_GT(CountShade(Pixels(label), RECT{0, 0, 100, 20}, 0, 60), 5);
  EnableWindow(label, FALSE);
  // The upper limit rises from 60 to 100 here, so the disabled text must be clearly lighter than
  // the enabled text, not just a little less dark.
  EXPECT_EQ(CountShade(Pixels(label), RECT{0, 0, 100, 20}, 0, 100), 0);
}
} // namespace
