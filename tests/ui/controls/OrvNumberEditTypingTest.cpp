// Typing into the number edit: the stepping keys, the character filter and its flash, committed
// and pasted texts, Enter and Tab, the notifications to the parent.

#include "tests/ui/controls/NumberEditFixture.h"

namespace
{
// Drives a number edit with simulated keys, pointer and clipboard, then checks its value, its
// shown text, the selection and the page's log of notifications. Keys go to the inner edit window,
// while the value is read from the outer control. Typed or pasted text becomes the value only when
// it is committed by Enter, Tab or leaving the field; a step key changes the value at once. Tests
// that count notifications rely on when the log was last cleared, and the simulated clock shows
// whether a refused character flashed.
class NumberEditTypingTest : public CNumberEditTest
{
protected:
  CTestNumberEdit& Width() { return m_page->m_width; }
  HWND WidthInner() { return Inner(m_page->m_width); }
  // EM_GETSEL writes both ends through the pointers. Equal ends mean a bare caret with nothing
  // selected.
  std::pair<int, int> Selection(HWND edit)
  {
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
  }
  // Pastes `text` over the whole text of the focused width edit.
  void Paste(const wchar_t* text)
  {
    Width().SetFocus();
    WinSetClipboardText(text);
    // Selecting 0 to -1 covers the whole text, so the paste replaces it instead of being inserted
    // at the caret.
    SendMessageW(WidthInner(), EM_SETSEL, 0, -1);
    SendMessageW(WidthInner(), WM_PASTE, 0, 0);
    WinPumpMessages();
  }
};

TEST_F(NumberEditTypingTest, StepKeysFrom128WithShiftAndCtrl)
{
  struct Case
  {
    UINT key;
    bool shift, ctrl;
    double value;
    const wchar_t* text;
  };
  // The step is 8. Up and Down move one step, Page Up and Page Down ten; Shift multiplies that by
  // five and Ctrl divides it by five, so both together cancel out. Shift with Page Up gives 128 +
  // 5 * 80 = 528, and Ctrl with Up gives 128 + 8 / 5 = 129.6, shown as 130. Shift with Page Down
  // would reach -272 and stops at the lower limit 8.
  const Case cases[] = {
      {VK_UP, false, false, 136, L"136"},    {VK_UP, true, false, 168, L"168"},
      {VK_UP, false, true, 129.6, L"130"},   {VK_UP, true, true, 136, L"136"},
      {VK_PRIOR, false, false, 208, L"208"}, {VK_PRIOR, true, false, 528, L"528"},
      {VK_DOWN, false, false, 120, L"120"},  {VK_NEXT, false, false, 48, L"48"},
      {VK_NEXT, true, false, 8, L"8"},       {VK_NEXT, false, true, 112, L"112"},
  };
  for (const Case& c : cases)
  {
    Width().SetInitialValue(128);
    Width().SetFocus();
    // Cleared after the focus is set, so that only what the key press itself reports is counted
    // below.
    m_page->m_log.clear();
    WinSetKeyState(VK_SHIFT, c.shift);
    WinSetKeyState(VK_CONTROL, c.ctrl);
    Press(c.key);
    // The simulated key state stays until it is changed, so a modifier left down would alter the
    // following cases.
    WinSetKeyState(VK_SHIFT, false);
    WinSetKeyState(VK_CONTROL, false);
    EXPECT_DOUBLE_EQ(Width().GetValue(), c.value) << c.key << c.shift << c.ctrl;
    EXPECT_EQ(TextOf(WidthInner()), c.text) << c.key << c.shift << c.ctrl;
    EXPECT_EQ(m_page->Changed(ID_NUMBER_WIDTH), 1);
    // A step also sends EN_KILLFOCUS although the focus stays in the edit: the page sees each step
    // as a finished entry.
    EXPECT_EQ(m_page->Commands(ID_NUMBER_WIDTH, EN_KILLFOCUS), 1);
    EXPECT_EQ(GetFocus(), WidthInner());
    EXPECT_EQ(Selection(WidthInner()), std::make_pair(0, TextOf(WidthInner()).GetLength()));
  }
}

TEST_F(NumberEditTypingTest, AStepShownRoundedBecomesTheValueWhenTheFieldIsLeft)
{
  Width().SetFocus();
  WinSetKeyState(VK_CONTROL, true);
  Press(VK_UP);
  WinSetKeyState(VK_CONTROL, false);
  EXPECT_DOUBLE_EQ(Width().GetValue(), 129.6);
  Leave();
  // Leaving reads the shown text back, so the hidden fraction is lost and 129.6 becomes 130.
  EXPECT_EQ(Width().GetValue(), 130);
  // 130 was reported with the step already: leaving commits without a change.
  EXPECT_EQ(m_page->Changed(ID_NUMBER_WIDTH), 1);
  // One EN_KILLFOCUS came from the step and one from really leaving.
  EXPECT_EQ(m_page->Commands(ID_NUMBER_WIDTH, EN_KILLFOCUS), 2);
}

TEST_F(NumberEditTypingTest, ALetterIsRefusedWithAFiftyMillisecondOrangeFlash)
{
  Width().SetFocus();
  m_page->m_log.clear();
  RECT before, after;
  GetWindowRect(WidthInner(), &before);
  const CWinPixels shown = Pixels(WidthInner());
  std::vector<std::pair<DWORD, COLORREF>> paints;
  // Runs after every paint of the edit and notes the clock time with one background pixel, which
  // gives the flash as a sequence of colours over time.
  Width().m_afterPaint = [&](HWND hwnd)
  {
    HDC dc = GetDC(hwnd);
    paints.emplace_back(WinClockNow(), GetPixel(dc, 4, 4));
    ReleaseDC(hwnd, dc);
  };
  const DWORD start = WinClockNow();
  Type(L"a");
  // The hook refers to local variables of this test and would also record the paints that follow,
  // so it is removed before anything else is checked.
  Width().m_afterPaint = nullptr;
  // The refusal takes 100 ms of simulated time in all: the highlight is painted at once, the
  // normal background returns after 50 ms, and another 50 ms pass before typing goes on.
  EXPECT_EQ(WinClockNow() - start, 100u);
  EXPECT_EQ(TextOf(WidthInner()), L"128");
  EXPECT_EQ(Width().GetValue(), 128);
  ASSERT_GE(paints.size(), 2u);
  EXPECT_EQ(paints[0], std::make_pair(start, COrvNumberEdit::kHighlightColor));
  EXPECT_EQ(paints[1].first, start + 50);
  EXPECT_EQ(paints[1].second, GetSysColor(COLOR_WINDOW));
  GetWindowRect(WidthInner(), &after);
  EXPECT_EQ(std::make_pair(before.left, before.right), std::make_pair(after.left, after.right));
  EXPECT_EQ(std::make_pair(before.top, before.bottom), std::make_pair(after.top, after.bottom));
  EXPECT_TRUE(m_page->m_log.empty());
  EXPECT_EQ(Pixels(WidthInner()).rgb, shown.rgb); // the text shows again as it was
}

TEST_F(NumberEditTypingTest, AMinusInTheMiddleIsAcceptedAndTheTextReadsAsTheDigitsBeforeIt)
{
  Width().SetInitialValue(2048);
  Width().SetFocus();
  // Puts the caret between "20" and "48" without a selection, so the minus is inserted and
  // replaces nothing.
  SendMessageW(WidthInner(), EM_SETSEL, 2, 2);
  const DWORD start = WinClockNow();
  Type(L"-");
  // An unmoved clock proves that there was no flash, so the digits-only filter let the minus
  // through.
  EXPECT_EQ(WinClockNow(), start);
  EXPECT_EQ(TextOf(WidthInner()), L"20-48");
  Leave();
  EXPECT_EQ(Width().GetValue(), 20);
  EXPECT_EQ(TextOf(Width().m_hWnd), L"20");
}

TEST_F(NumberEditTypingTest, WithoutTheDigitsOnlyStyleEveryCharacterIsTyped)
{
  MakePage(IDD_NUMBER_STYLES);
  // In this template the height edit is the one without ES_NUMBER.
  COrvNumberEdit& free = m_page->m_height;
  free.SetFocus();
  const DWORD start = WinClockNow();
  Type(L"x+");
  EXPECT_EQ(WinClockNow(), start);
  EXPECT_EQ(TextOf(Inner(free)), L"x+");
  Leave();
  EXPECT_EQ(free.GetValue(), 8); // not a number: 0, clamped
}

TEST_F(NumberEditTypingTest, PastedTextsAndArithmeticEntriesAreCommittedWhenTheFieldIsLeft)
{
  struct Case
  {
    const wchar_t* text;
    double value;
    bool reported;
    double operand; // < 0: not checked
  };
  // Entries such as "+=8" work on the current value 128; others replace it. Results are rounded
  // and then kept within 8..4096: "/=3" gives 42.67 and so 43, "*=100" gives 12800 and so 4096.
  // Reading stops at a comma, so "-=1,9" subtracts 1, and "1,5" reads as 1 and is raised to 8.
  // Text without a number counts as 0 and also ends at 8. Division by zero leaves the value alone
  // and reports nothing.
  const Case cases[] = {
      {L"+=8", 136, true, 8},  {L"-=28", 100, true, 28},    {L"*=2", 256, true, 2},
      {L"/=4", 32, true, 4},   {L" /= 0 ", 128, false, -1}, {L"+", 8, true, -1},
      {L" 12 ", 12, true, -1}, {L"*=100", 4096, true, 100}, {L"1,5", 8, true, -1},
      {L"abc", 8, true, -1},   {L"-=1,9", 127, true, 1},    {L"9999", 4096, true, -1},
      {L"/=3", 43, true, 3},   {L"/=5", 26, true, 5},
  };
  for (const Case& c : cases)
  {
    Width().SetInitialValue(128);
    m_page->m_log.clear();
    Paste(c.text);
    Leave();
    // The value kept is the value shown: OK stores what the field showed.
    EXPECT_EQ(Width().GetValue(), c.value) << CString(c.text).Str().size() << c.value;
    EXPECT_EQ(Width().GetIntValue(), static_cast<int>(c.value)) << c.value;
    ASSERT_EQ(m_page->Changed(ID_NUMBER_WIDTH), c.reported ? 1 : 0) << c.value;
    const CPageNotification& last = m_page->m_log.back();
    EXPECT_EQ(last.code, EN_KILLFOCUS);
    if (!c.reported) continue;
    // The changed message comes directly before the closing EN_KILLFOCUS, hence the last entry but
    // one.
    const CPageNotification& changed = m_page->m_log[m_page->m_log.size() - 2];
    EXPECT_EQ(changed.message, COrvNumberEdit::ChangedMessage());
    EXPECT_EQ(changed.value, c.value);
    // The pending operation is already cleared when the page is told, while its operand can still
    // be read.
    EXPECT_EQ(changed.op, 0);
    if (c.operand >= 0)
    {
      EXPECT_EQ(changed.operand, c.operand);
    }
  }
}

TEST_F(NumberEditTypingTest, TheEditsOwnContextMenuPastes)
{
  Width().SetFocus();
  WinSetClipboardText(L"*=2");
  SendMessageW(WidthInner(), EM_SETSEL, 0, -1);
  std::vector<std::wstring> offered;
  WinSetMenuChooser(
      [&](const std::vector<CWinMenuItem>& items, POINT)
      {
        for (const CWinMenuItem& item : items)
          offered.push_back(item.text);
        // Answers the menu as if the user had picked Paste; the chosen command is the message
        // itself.
        return static_cast<UINT>(WM_PASTE);
      });
  RECT r;
  GetWindowRect(WidthInner(), &r);
  WinInputMouseMove(r.left + 5, r.top + 5);
  WinInputMouseButton(VK_RBUTTON, true);
  WinInputMouseButton(VK_RBUTTON, false);
  WinPumpMessages();
  EXPECT_FALSE(offered.empty());
  EXPECT_EQ(TextOf(WidthInner()), L"*=2");
  EXPECT_EQ(Width().GetValue(), 128); // right-clicks in the text part do not jump to a limit
  Press(VK_RETURN, L'\r');
  EXPECT_EQ(Width().GetValue(), 256);
}

TEST_F(NumberEditTypingTest, EnterCommitsAndKeepsTheFocusWithTheWholeTextSelected)
{
  Width().SetFocus();
  Type(L"12");
  // Taking the focus selected "128", so "1" replaces it and "2" is appended: one EN_CHANGE for
  // each character.
  EXPECT_EQ(m_page->Commands(ID_NUMBER_WIDTH, EN_CHANGE), 2);
  Press(VK_RETURN, L'\r');
  EXPECT_EQ(Width().GetValue(), 12);
  EXPECT_EQ(TextOf(WidthInner()), L"12");
  EXPECT_EQ(GetFocus(), WidthInner());
  EXPECT_EQ(Selection(WidthInner()), std::make_pair(0, 2));
  EXPECT_EQ(m_page->Changed(ID_NUMBER_WIDTH), 1);
  EXPECT_EQ(m_page->Commands(ID_NUMBER_WIDTH, EN_KILLFOCUS), 1);
}

TEST_F(NumberEditTypingTest, TabAndShiftTabAskTheDialogForTheNextAndPreviousControl)
{
  Width().SetFocus();
  Press(VK_TAB, L'\t');
  EXPECT_EQ(GetFocus(), Inner(m_page->m_height));
  EXPECT_EQ(Selection(Inner(m_page->m_height)), std::make_pair(0, 3));
  EXPECT_EQ(TextOf(WidthInner()), L"128");
  EXPECT_EQ(m_page->Commands(ID_NUMBER_WIDTH, EN_KILLFOCUS), 1); // the width edit committed on leaving
  WinSetKeyState(VK_SHIFT, true);
  Press(VK_TAB, L'\t');
  EXPECT_EQ(GetFocus(), WidthInner());
  // Shift is still down, so this goes back once more, from the width edit to the check box before
  // it.
  Press(VK_TAB, L'\t');
  WinSetKeyState(VK_SHIFT, false);
  EXPECT_EQ(GetFocus(), m_page->m_on.m_hWnd);
  EXPECT_EQ(TextOf(WidthInner()), L"128");
  EXPECT_EQ(TextOf(Inner(m_page->m_height)), L"256");
}

TEST_F(NumberEditTypingTest, AfterSetInitialValueLeavingUnchangedReportsNoChange)
{
  Width().SetInitialValue(300);
  Width().SetFocus();
  EXPECT_EQ(m_page->Commands(ID_NUMBER_WIDTH, EN_SETFOCUS), 1);
  Leave();
  EXPECT_EQ(Width().GetValue(), 300);
  EXPECT_EQ(m_page->Changed(ID_NUMBER_WIDTH), 0);
  EXPECT_EQ(m_page->Commands(ID_NUMBER_WIDTH, EN_KILLFOCUS), 1);
  // A stored value outside the limits shows clamped, and that is what counts as reported.
  Width().SetInitialValue(5000);
  Width().SetFocus();
  Leave();
  EXPECT_EQ(Width().GetValue(), 4096);
  EXPECT_EQ(m_page->Changed(ID_NUMBER_WIDTH), 0);
}

TEST_F(NumberEditTypingTest, TheParentCannotChangeTheValueWhileItIsBeingTold)
{
  Width().SetFocus();
  std::vector<bool> answers;
  m_page->m_onNotification = [&](const CPageNotification&) { answers.push_back(Width().SetValue(4000)); };
  Press(VK_UP);
  // Called twice, for the changed message and for EN_KILLFOCUS. SetValue answers true both times,
  // yet the value stays 136; a true result therefore does not prove that the value was taken.
  EXPECT_EQ(answers, (std::vector<bool>{true, true}));
  EXPECT_EQ(Width().GetValue(), 136);
  m_page->m_onNotification = nullptr;
  EXPECT_TRUE(Width().SetValue(4000));
  EXPECT_EQ(Width().GetValue(), 4000);
}

TEST_F(NumberEditTypingTest, ADoubleClickInTheTextSelectsItAll)
{
  RECT r;
  GetWindowRect(WidthInner(), &r);
  const POINT p{r.left + 4, r.top + 4};
  WinInputMouseMove(p.x, p.y);
  WinInputMouseButton(VK_LBUTTON, true);
  WinInputMouseButton(VK_LBUTTON, false);
  WinPumpMessages();
  EXPECT_EQ(GetFocus(), WidthInner());
  const auto single = Selection(WidthInner());
  // A single click only places the caret, unlike focus by keyboard or SetFocus, which selects
  // everything.
  EXPECT_EQ(single.first, single.second);
  // The pointer has not moved since the first click, so this press completes a double click.
  WinInputMouseButton(VK_LBUTTON, true);
  WinInputMouseButton(VK_LBUTTON, false);
  WinPumpMessages();
  EXPECT_EQ(Selection(WidthInner()), std::make_pair(0, 3));
}
} // namespace
