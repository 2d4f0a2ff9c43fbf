// The number edit attached to a template's edit control, its value, limits and shown text, and
// the integer variant's conversions.

#include "tests/ui/controls/NumberEditFixture.h"

#include "ui/controls/WyEdit.h"

#include <climits>

namespace
{
using NumberEditAttachTest = CNumberEditTest;

// The control stops being an edit by class and behaviour but keeps its window handle, so the outer
// window is checked first and the inner edit it now hosts after that.
TEST_F(NumberEditAttachTest, TheEditBecomesASunkenControlWithAnInnerEditOverItsTextPart)
{
  CTestNumberEdit& width = m_page->m_width;
  EXPECT_FALSE(width.GetStyle() & WS_BORDER);
  EXPECT_TRUE(width.GetExStyle() & WS_EX_CLIENTEDGE);
  // No longer an edit control: the default procedure answers for it.
  EXPECT_EQ(width.SendMessage(WM_GETDLGCODE), 0);
  // An edit with a font would return its handle here. The default procedure knows nothing of fonts
  // and answers 0.
  EXPECT_EQ(width.SendMessage(WM_GETFONT), 0);

  HWND inner = Inner(width);
  ASSERT_NE(inner, nullptr);
  // FromHandlePermanent returns only objects attached to a window, never a temporary wrapper, so
  // the cast shows that a real CWyEdit stands behind the inner handle.
  EXPECT_NE(dynamic_cast<CWyEdit*>(CWnd::FromHandlePermanent(inner)), nullptr);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(inner, GWL_STYLE));
  // Masking and comparing with the whole mask demands all three bits. A plain truth test would
  // pass with just one of them set.
  EXPECT_EQ(style & (ES_MULTILINE | ES_AUTOHSCROLL | WS_VISIBLE), ES_MULTILINE | ES_AUTOHSCROLL | WS_VISIBLE);
  // Left alignment has no bit of its own, so it shows as the absence of ES_RIGHT and ES_CENTER.
  EXPECT_FALSE(style & (ES_NUMBER | ES_RIGHT | ES_CENTER));
  RECT client, r;
  width.GetClientRect(&client);
  // The one-pixel margins tested below hold for a client area higher than 14. A lower control has
  // none, so this must fail first if the template shrinks.
  ASSERT_GT(client.bottom, 14);
  GetWindowRect(inner, &r);
  width.ScreenToClient(&r);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 1);
  // Right and bottom are exclusive. In a client area 80 wide the inner edit covers columns 1 to 63
  // and leaves the last 16 free.
  EXPECT_EQ(r.right, client.right - 16);
  EXPECT_EQ(r.bottom, client.bottom - 1);
  // The dialog's font, and the value's text.
  EXPECT_EQ(SendMessageW(inner, WM_GETFONT, 0, 0), m_page->SendMessage(WM_GETFONT));
  EXPECT_EQ(TextOf(inner), L"128");
  EXPECT_EQ(TextOf(width.m_hWnd), L"128");

  WNDCLASSW wc;
  ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), L"WyOrvNumberEdit", &wc));
  // With these two styles any change of width or height invalidates the whole client area, not
  // just the newly shown strip.
  EXPECT_EQ(wc.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(wc.lpfnWndProc, &DefWindowProcW);
  // Without a class cursor and a background brush, the default procedure neither sets a pointer
  // shape nor erases the window. Both are left to the control's own message handling.
  EXPECT_EQ(wc.hCursor, nullptr);
  EXPECT_EQ(wc.hbrBackground, nullptr);
}

TEST_F(NumberEditAttachTest, OtherStylesPassAlignmentOnAndALowEditHasNoMargin)
{
  MakePage(IDD_NUMBER_STYLES);
  // Disabled when attached: no inner edit, the control shows its text itself.
  EXPECT_EQ(Inner(m_page->m_width), nullptr);
  // Enabling alone does not create the inner edit. It appears only when the pointer moves over the
  // control.
  m_page->m_width.EnableWindow(TRUE);
  EXPECT_EQ(Inner(m_page->m_width), nullptr);
  PointerTo(PointOf(m_page->m_width, COrvNumberEdit::partUp));
  ASSERT_NE(Inner(m_page->m_width), nullptr); // a mouse move makes it
  EXPECT_TRUE(GetWindowLongW(Inner(m_page->m_width), GWL_STYLE) & ES_RIGHT);
  EXPECT_EQ(TextOf(Inner(m_page->m_width)), L"128");

  HWND low = Inner(m_page->m_height);
  ASSERT_NE(low, nullptr);
  EXPECT_TRUE(GetWindowLongW(low, GWL_STYLE) & ES_CENTER);
  RECT client, r;
  m_page->m_height.GetClientRect(&client);
  // This is the other side of the height bound of 14: at or below it the inner edit takes the full
  // height, from 0 to the client's bottom.
  ASSERT_LE(client.bottom, 14);
  GetWindowRect(low, &r);
  m_page->m_height.ScreenToClient(&r);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, client.bottom);
}

TEST_F(NumberEditAttachTest, AResizeMakesANewInnerEditWithTheValueAndTheFocus)
{
  CTestNumberEdit& width = m_page->m_width;
  width.SetFocus();
  // The text goes straight into the inner edit and is not committed, so the value behind it stays
  // 128.
  SendMessageW(Inner(width), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(L"99"));
  RECT r;
  width.GetWindowRect(&r);
  // GetWindowRect gives screen coordinates, while MoveWindow on a child expects the parent's
  // client coordinates.
  m_page->ScreenToClient(&r);
  width.MoveWindow(r.left, r.top, (r.right - r.left) + 40, r.bottom - r.top);
  // The handle has to be fetched again, because the resize replaced the inner window and a handle
  // kept from before would be stale.
  HWND inner = Inner(width);
  ASSERT_NE(inner, nullptr);
  RECT client, e;
  width.GetClientRect(&client);
  GetWindowRect(inner, &e);
  width.ScreenToClient(&e);
  EXPECT_EQ(e.right, client.right - 16);
  EXPECT_EQ(TextOf(inner), L"128"); // the typed text went with the old inner edit
  // The old inner edit had the focus when it was destroyed. Without handing it on, the user would
  // lose the keyboard in the middle of an entry.
  EXPECT_EQ(GetFocus(), inner);
  EXPECT_EQ(width.GetValue(), 128);
}

TEST_F(NumberEditAttachTest, APageMadeAgainGetsItsInnerEditsAgain)
{
  // Only the windows end here. The page object and its m_width member live on, so the second
  // Create has to attach the same member to a new control.
  m_page->DestroyWindow();
  ASSERT_TRUE(m_page->Create(IDD_NUMBER_PAGE));
  ASSERT_NE(Inner(m_page->m_width), nullptr);
  EXPECT_EQ(TextOf(Inner(m_page->m_width)), L"128");
}

TEST_F(NumberEditAttachTest, DestroyingTheControlBeforeItsWindowIsSafe)
{
  HWND top = TopLevel(0, 0, 200, 40);
  HWND edit = Child(top, L"Edit", L"5", WS_BORDER | ES_NUMBER, 10, 10, 80, 20, 7);
  // The object is held by pointer so that the test can end it at a chosen moment, before its
  // window and parent are gone.
  auto number = std::make_unique<CTestNumberEdit>();
  ASSERT_TRUE(number->SubclassWindow(edit));
  number->SetFocus();
  // The typed digit leaves an unfinished entry in the focused inner edit, so the destruction below
  // runs with text pending.
  Type(L"7");
  number.reset(); // while its window and the focused inner edit still exist
  EXPECT_FALSE(IsWindow(edit));
  // The focus must end up on the parent, not on a window that no longer exists.
  EXPECT_EQ(GetFocus(), top);
}

TEST_F(NumberEditAttachTest, WithoutAParentFontTheDefaultGuiFontsDescriptionIsUsed)
{
  HWND top = TopLevel(0, 0, 200, 40);
  HWND edit = Child(top, L"Edit", L"5", WS_BORDER, 10, 10, 80, 20, 7);
  CTestNumberEdit number;
  ASSERT_TRUE(number.SubclassWindow(edit));
  auto font = reinterpret_cast<HFONT>(SendMessageW(Inner(number), WM_GETFONT, 0, 0));
  // The recorder parent has no font to pass on, so a font here must come from the control's
  // fallback.
  ASSERT_NE(font, nullptr);
  LOGFONTW used{}, stock{};
  GetObjectW(font, sizeof(used), &used);
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(stock), &stock);
  // Height and face name are compared instead of handles, so a separate font made from the stock
  // font's description also passes.
  EXPECT_EQ(used.lfHeight, stock.lfHeight);
  EXPECT_EQ(std::wstring(used.lfFaceName), std::wstring(stock.lfFaceName));
  EXPECT_EQ(TextOf(Inner(number)), L"5");
}

using NumberEditValueTest = CNumberEditTest;

TEST_F(NumberEditValueTest, SetValueClampsShowsTheRoundedValueAndSaysWhetherItWasInRange)
{
  CTestNumberEdit& width = m_page->m_width;
  struct Case
  {
    double value;
    bool inRange;
    double stored;
    const wchar_t* text;
  };
  // The limits are 8 and 4096, both inclusive. A value in range is stored as given and rounded
  // only for display: 129.6 stays 129.6 but shows 130. A value outside is replaced by the nearer
  // limit and reported as false, so 2.5 becomes 8.
  const Case cases[] = {{129.6, true, 129.6, L"130"}, {2.5, false, 8, L"8"},
                        {5000, false, 4096, L"4096"}, {8, true, 8, L"8"},
                        {4096, true, 4096, L"4096"},  {300.5, true, 300.5, L"301"}};
  for (const Case& c : cases)
  {
    EXPECT_EQ(width.SetValue(c.value), c.inRange) << c.value;
    EXPECT_DOUBLE_EQ(width.GetValue(), c.stored) << c.value;
    EXPECT_EQ(TextOf(width.m_hWnd), c.text) << c.value;
    EXPECT_EQ(TextOf(Inner(width)), c.text) << c.value;
  }
  EXPECT_TRUE(m_page->m_log.empty()); // SetValue reports nothing
}

TEST_F(NumberEditValueTest, LimitsAreNormalizedToTheIntegerRange)
{
  struct Case
  {
    double lower, upper, storedLower, storedUpper;
  };
  // A limit beyond 99999990 in magnitude is widened to 99999999: 99999991 becomes 99999999, while
  // 99999990 stays. The negative side mirrors this.
  const Case cases[] = {{-100000000, 100000000, -99999999, 99999999},
                        {-99999995, 0, -99999999, 0},
                        {-99999990, 0, -99999990, 0},
                        {0, 99999991, 0, 99999999},
                        {0, 99999990, 0, 99999990}};
  for (const Case& c : cases)
  {
    COrvIntegerNumberEdit edit;
    edit.SetLimits(c.lower, c.upper);
    // The stored limits are read indirectly: a value far outside the range is clamped, and what
    // GetValue then returns is the limit itself.
    edit.SetValue(-1e12);
    EXPECT_EQ(edit.GetValue(), c.storedLower) << c.lower;
    edit.SetValue(1e12);
    EXPECT_EQ(edit.GetValue(), c.storedUpper) << c.upper;
  }
}

TEST_F(NumberEditValueTest, ALowerLimitAboveTheUpperOneMakesEveryValueTheUpperLimit)
{
  CTestNumberEdit& width = m_page->m_width;
  width.SetLimits(500, 100);
  // SetLimits applies the new range to the current value at once, so 128 drops to 100 without a
  // call to SetValue.
  EXPECT_EQ(width.GetValue(), 100);
  // The upper limit has the last word. The result is as if 300 were first raised to 500 and then
  // cut to 100, and every value counts as out of range.
  for (double v : {0.0, 300.0, 1000.0})
  {
    EXPECT_FALSE(width.SetValue(v));
    EXPECT_EQ(width.GetValue(), 100);
    EXPECT_EQ(TextOf(width.m_hWnd), L"100");
  }
}

TEST_F(NumberEditValueTest, ZeroNeverShowsAMinusAndUnitsFollowTheNumber)
{
  COrvIntegerNumberEdit& height = m_page->m_height;
  height.SetLimits(-100, 100);
  const struct
  {
    double value;
    const wchar_t* units;
    // Rounding comes before the sign is chosen: -0.4 rounds to zero and loses its minus, while
    // -0.5 rounds away from zero to -1. Units are appended as they are, so the gap in "-3 px"
    // comes from the units text itself.
    const wchar_t* text;
  } cases[] = {{-0.0, L"", L"0"},    {-0.4, L"", L"0"},      {-0.5, L"", L"-1"},
               {12, L"px", L"12px"}, {-3, L" px", L"-3 px"}, {0, L"%", L"0%"}};
  for (const auto& c : cases)
  {
    height.SetUnits(c.units);
    height.SetValue(c.value);
    EXPECT_EQ(TextOf(height.m_hWnd), c.text);
  }
  // The last case left "%" as the units. A bare "0" shows that SetRange with a null last argument
  // drops them.
  height.SetRange(0, 10, 1, nullptr);
  EXPECT_EQ(TextOf(height.m_hWnd), L"0");
}

TEST_F(NumberEditValueTest, GetIntValueTruncatesTowardsZeroAfterANudge)
{
  COrvIntegerNumberEdit edit;
  const struct
  {
    double value;
    // The nudge absorbs floating-point noise before the cut: 2.99999999995 is 0.00000000005 short
    // of 3 and yields 3, while 2.7 is still cut to 2. Negative values are nudged away from zero in
    // the same way.
    int expected;
  } cases[] = {{2.7, 2}, {-2.7, -2}, {2.99999999995, 3}, {-2.99999999995, -3}, {0, 0}, {99999999, 99999999}};
  for (const auto& c : cases)
  {
    edit.SetValue(c.value);
    EXPECT_EQ(edit.GetIntValue(), c.expected) << c.value;
  }
}

TEST_F(NumberEditValueTest, TheIntegerVariantRoundsHalfAwayFromZeroAndReadsTextsAsAtoiDoes)
{
  // Formatting and parsing work on a const object without a window, so neither depends on the
  // shown text or changes the value.
  const COrvIntegerNumberEdit edit;
  const struct
  {
    double value;
    // The nudge also applies before rounding: 2.49999999995 counts as 2.5 and shows 3, but 2.4999
    // is too far off and shows 2.
    const wchar_t* text;
  } shown[] = {{2.5, L"3"},   {2.4999, L"2"}, {2.49999999995, L"3"},
               {-2.5, L"-3"}, {-2.4, L"-2"},  {133.1, L"133"}};
  for (const auto& s : shown)
  {
    CString out;
    edit.FormatValue(s.value, out);
    EXPECT_EQ(out, s.text) << s.value;
  }
  const struct
  {
    const wchar_t* text;
    // Leading white space and one sign are accepted, then digits up to the first other character.
    // A space after the sign, as in "- 5", ends the number before it starts and gives 0. Numbers
    // too large for an int stop at INT_MAX or INT_MIN instead of wrapping.
    double value;
  } read[] = {{L"12abc", 12},
              {L"abc", 0},
              {L"", 0},
              {L"-5", -5},
              {L"1.5", 1},
              {L"  +7", 7},
              {L"\t-0", 0},
              {L"- 5", 0},
              {L"99999999999", INT_MAX},
              {L"-99999999999", INT_MIN},
              {L"\u00e912", 0}};
  for (const auto& r : read)
    EXPECT_EQ(edit.ParseValue(r.text), r.value) << CString(r.text).Str().size();
  // Only the first 127 characters are read.
  const std::wstring longText = std::wstring(126, L' ') + L"45";
  // The text has 126 spaces and two digits, 128 characters in all. The cut after 127 keeps the 4
  // and loses the 5.
  EXPECT_EQ(edit.ParseValue(longText.c_str()), 4);
  EXPECT_EQ(edit.ParseValue(nullptr), 0);
  EXPECT_EQ(edit.NoLimitMagnitude(), 99999999.0);
  EXPECT_FALSE(edit.IsPercent());
}

TEST_F(NumberEditValueTest, TheStepIsTheIncrementUnlessItIsTooSmall)
{
  COrvIntegerNumberEdit edit;
  EXPECT_EQ(edit.StepSize(), 1.0);
  edit.SetIncrement(8);
  EXPECT_EQ(edit.StepSize(), 8.0);
  edit.SetIncrement(1e-201);
  // An increment this close to zero would make a step without effect, so 1 is used instead.
  EXPECT_EQ(edit.StepSize(), 1.0);
  edit.SetIncrement(-2);
  // A negative increment keeps its sign, so smallness is judged by magnitude. A plain "less than"
  // test would turn -2 into 1.
  EXPECT_EQ(edit.StepSize(), -2.0);
  EXPECT_FALSE(edit.GetUserFlag());
  edit.SetUserFlag(true);
  EXPECT_TRUE(edit.GetUserFlag());
}
} // namespace
