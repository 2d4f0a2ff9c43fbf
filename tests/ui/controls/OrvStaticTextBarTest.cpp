// The static text bar: layout of text and rule, the ellipsis without a rule, the empty
// text, the disabled look, one repaint on enabling, mnemonics, and parents without a brush
// or a font.

#include "tests/ui/controls/ControlsDialogs.h"
#include "tests/win/WinTestSupport.h"

#include "ui/controls/OrvStaticTextBar.h"

namespace
{
// The pixel checks compare for exact equality with these, so they depend on the face, shadow and
// highlight colours in force during the tests. Text has blended edges and is counted by ranges of
// shade instead.
const COLORREF kFace = RGB(212, 208, 200), kShadow = RGB(128, 128, 128), kHighlight = RGB(255, 255, 255);

INT_PTR BarDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
  // The message is recorded before an answer is looked up, so counts include messages that a test
  // answers itself.
  Recorded().push_back(CRecorded{dialog, message, wParam, lParam});
  if (RecorderAnswer())
    if (std::optional<LRESULT> answer = RecorderAnswer()(dialog, message, wParam, lParam)) return *answer;
  // FALSE leaves the message to the dialog's default handling. This also happens when a test's
  // answer function returns no value.
  return FALSE;
}

class OrvStaticTextBarTest : public CWinTest
{
protected:
  void SetUp() override
  {
    CWinTest::SetUp();
    m_dialog =
        CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(300), nullptr, BarDialogProc, 0);
    ASSERT_NE(m_dialog, nullptr);
    // The bar takes over a static control that the template already created, so it gets its size,
    // text and font from the dialog.
    ASSERT_TRUE(m_bar.SubclassDlgItem(ID_TITLE, CWnd::FromHandle(m_dialog)));
  }
  void TearDown() override
  {
    // The window is destroyed while m_bar is still a complete object, and before the base class
    // clears up the test's surroundings.
    m_bar.DestroyWindow();
    CWinTest::TearDown();
  }
  // The bar's size and the extent of `text` in the dialog's font.
  RECT Bar() const
  {
    RECT r;
    GetClientRect(m_bar.m_hWnd, &r);
    return r;
  }
  // DT_CALCRECT only measures. The result's right edge is the text's width, and without a font
  // argument the dialog's font is used. The device context comes from m_bar, so its window must
  // still exist.
  RECT Extent(const wchar_t* text, HFONT font = nullptr) const
  {
    HDC dc = GetDC(m_bar.m_hWnd);
    SelectObject(dc, font ? font : reinterpret_cast<HFONT>(SendMessageW(m_dialog, WM_GETFONT, 0, 0)));
    std::wstring copy(text);
    RECT m = Bar();
    DrawTextW(dc, copy.data(), -1, &m, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER);
    ReleaseDC(m_bar.m_hWnd, dc);
    return m;
  }
  // Row of the rule's dark line; the light line lies one row below. For a bar 13 high this gives
  // (13 - 2) / 2 - 1 = 4, so the rule covers rows 4 and 5.
  int RuleRow() const { return (Bar().bottom - 2) / 2 - 1; }
  CWinPixels Paint()
  {
    m_bar.Invalidate();
    return Pixels(m_bar.m_hWnd);
  }
  HWND m_dialog = nullptr;
  COrvStaticTextBar m_bar;
};

TEST_F(OrvStaticTextBarTest, TextSitsLeftAndCentredWithTheEtchedRuleFiveAfterItToTheEdge)
{
  const CWinPixels p = Paint();
  const RECT bar = Bar(), m = Extent(L"Velmora options");
  const int y = RuleRow(), left = m.right + 5, width = bar.right;
  // The rule must be long enough for its two ends to be told apart. A template with too narrow a
  // bar fails here and not in the pixel checks.
  ASSERT_GT(width, left + 20);
  EXPECT_EQ(p.At(left - 1, y), kFace);
  EXPECT_EQ(p.At(left, y), kShadow);
  EXPECT_EQ(p.At(width - 2, y), kShadow);
  EXPECT_EQ(p.At(width - 1, y), kFace); // a line leaves out its end point
  EXPECT_EQ(p.At(left, y + 1), kFace);
  // The light line is the dark one moved one pixel right and one down, which gives the etched
  // look. It therefore starts at left + 1 and reaches the last column.
  EXPECT_EQ(p.At(left + 1, y + 1), kHighlight);
  EXPECT_EQ(p.At(width - 1, y + 1), kHighlight);
  // With left at 100 and a width of 300, the dark line covers columns 100 to 298, which is 300 - 1
  // - 100 = 199 pixels.
  EXPECT_EQ(CountColor(p, RECT{left, y, width, y + 1}, kShadow), width - 1 - left);
  EXPECT_EQ(CountColor(p, bar, kShadow), width - 1 - left); // the rule's only

  // The text lies within its measured box, which is centred on the bar's height.
  const int textTop = (bar.bottom - (m.bottom - m.top)) / 2;
  EXPECT_GT(CountShade(p, RECT{0, textTop, m.right, textTop + m.bottom - m.top}, 0, 80), 20);
  // The upper bound of 80 keeps the rule's grey of 128 out of the count, so only stray text could
  // fail this.
  EXPECT_EQ(CountShade(p, RECT{m.right, 0, width, bar.bottom}, 0, 80), 0);
  EXPECT_EQ(CountShade(p, RECT{0, 0, width, textTop}, 0, 80), 0);
}

TEST_F(OrvStaticTextBarTest, TooLongATextEndsInAnEllipsisAndHasNoRule)
{
  const RECT m = Extent(L"Velmora options");
  // Half the text's width forces the shortening, whatever the font measures.
  m_bar.MoveWindow(0, 0, m.right / 2, Bar().bottom);
  const CWinPixels p = Paint();
  EXPECT_EQ(CountColor(p, Bar(), kShadow), 0);
  EXPECT_EQ(CountColor(p, Bar(), kHighlight), 0);
  // What shows is the shortened text: the same picture as drawing it by hand.
  HDC dc = GetDC(m_bar.m_hWnd);
  SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(m_dialog, WM_GETFONT, 0, 0)));
  wchar_t shortened[32] = L"Velmora options";
  RECT fit{0, 0, m.right / 2, Bar().bottom};
  // The count 15 is the length of the text without its terminator. DT_MODIFYSTRING writes the
  // shortened text back into the buffer, which is larger than the text because DrawText may add
  // characters.
  DrawTextW(dc, shortened, 15, &fit, DT_MODIFYSTRING | DT_END_ELLIPSIS | DT_CALCRECT | DT_SINGLELINE);
  ReleaseDC(m_bar.m_hWnd, dc);
  EXPECT_EQ(std::wstring(shortened).substr(std::wcslen(shortened) - 3), L"...");
  EXPECT_LE(fit.right, m.right / 2);
  EXPECT_GT(CountShade(p, RECT{fit.right - 6, 0, fit.right, Bar().bottom}, 0, 120), 0); // the dots
}

TEST_F(OrvStaticTextBarTest, AnEmptyTextLeavesOnlyTheRuleAlongTheTopEdge)
{
  m_bar.SetWindowText(L"");
  const CWinPixels p = Paint();
  const int width = Bar().right;
  // Without text there is neither a gap of five nor vertical centring: the dark line starts at
  // column 0 in row 0 and again stops one pixel short of the edge.
  EXPECT_EQ(CountColor(p, RECT{0, 0, width, 1}, kShadow), width - 1);
  EXPECT_EQ(p.At(width - 1, 0), kFace);
  EXPECT_EQ(p.At(0, 1), kFace);
  EXPECT_EQ(CountColor(p, RECT{1, 1, width, 2}, kHighlight), width - 1);
  // All rows below the two lines must be plain face colour, which rules out a second rule at the
  // usual height.
  EXPECT_EQ(CountColor(p, RECT{0, 2, width, Bar().bottom}, kFace), width * (Bar().bottom - 2));
}

TEST_F(OrvStaticTextBarTest, ADisabledBarEmbossesItsTextKeepsItsRuleAndRepaintsOncePerChange)
{
  const CWinPixels enabled = Paint();
  // Paints still pending from the set-up are worked off and forgotten here, or they would be
  // counted as repaints caused by EnableWindow.
  WinPumpMessages();
  Recorded().clear();
  m_bar.EnableWindow(FALSE);
  WinPumpMessages();
  EXPECT_EQ(Count(WM_CTLCOLORSTATIC, m_dialog), 1); // each paint asks the parent once
  const CWinPixels disabled = Pixels(m_bar.m_hWnd);
  const RECT m = Extent(L"Velmora options");
  // An embossed text has a light copy shifted by one pixel, so the box is one column wider than
  // the measured text.
  const RECT text{0, 0, m.right + 1, Bar().bottom};
  EXPECT_EQ(CountShade(disabled, text, 0, 100), 0);
  EXPECT_GT(CountShade(disabled, text, 120, 175), 10); // the shadow grey
  const int y = RuleRow();
  for (int x = m.right + 5; x < Bar().right; ++x)
  {
    // The rule is compared with the enabled picture pixel by pixel, from its start five after the
    // text to the bar's edge.
    EXPECT_EQ(disabled.At(x, y), enabled.At(x, y)) << x;
    EXPECT_EQ(disabled.At(x, y + 1), enabled.At(x, y + 1)) << x;
  }
  Recorded().clear();
  m_bar.EnableWindow(TRUE);
  WinPumpMessages();
  EXPECT_EQ(Count(WM_CTLCOLORSTATIC, m_dialog), 1);
  EXPECT_EQ(Pixels(m_bar.m_hWnd).rgb, enabled.rgb);
}

TEST_F(OrvStaticTextBarTest, AnAmpersandUnderlinesTheNextCharacterAndIsNotShown)
{
  m_bar.SetWindowText(L"&Save");
  const CWinPixels marked = Paint();
  m_bar.SetWindowText(L"Save");
  const CWinPixels plain = Paint();
  const RECT m = Extent(L"Save");
  // The rule starts five after the width of plain "Save", so the ampersand adds nothing to the
  // measured text.
  EXPECT_EQ(CountColor(marked, RECT{m.right + 5, RuleRow(), m.right + 6, RuleRow() + 1}, kShadow), 1);

  HDC dc = GetDC(m_bar.m_hWnd);
  SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(m_dialog, WM_GETFONT, 0, 0)));
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  SIZE s;
  GetTextExtentPoint32W(dc, L"S", 1, &s);
  ReleaseDC(m_bar.m_hWnd, dc);
  // The centred text's top plus the ascent gives the baseline, and the underline lies one row
  // below it.
  const int row = (Bar().bottom - tm.tmHeight) / 2 + tm.tmAscent + 1;
  const RECT under{0, row, s.cx, row + 1};
  EXPECT_EQ(CountShade(marked, under, 0, 60), s.cx);
  // The plain text may touch this row with a few dark pixels, so the test asks only that it is not
  // dark across the whole width of the S.
  EXPECT_LT(CountShade(plain, under, 0, 60), s.cx);
}

TEST_F(OrvStaticTextBarTest, AParentWithoutBrushOrFontLeavesTheBackgroundAndUsesTheDefaultFont)
{
  // A plain window as the parent: it has no font, and its brush answer is set here.
  HWND parent = TopLevel(0, 100, 400, 40);
  HWND label = Child(parent, L"Static", L"Velmora options", SS_LEFT, 0, 0, 300, 13);
  COrvStaticTextBar bar;
  ASSERT_TRUE(bar.SubclassWindow(label));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HBRUSH answer = red;
  // The function captures `answer` by reference, so setting it to null later changes the reply
  // without installing a new function.
  RecorderAnswer() = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT>
  {
    if (message == WM_CTLCOLORSTATIC) return reinterpret_cast<LRESULT>(answer);
    return std::nullopt;
  };
  bar.Invalidate();
  // Column 299 of row 12 is the last pixel of the 300 by 13 label, far from text and rule, so it
  // shows the background alone.
  EXPECT_EQ(Pixels(label).At(299, 12), RGB(255, 0, 0));
  answer = nullptr;
  bar.Invalidate();
  const CWinPixels bare = Pixels(label);
  EXPECT_EQ(bare.At(299, 12), RGB(255, 0, 0)); // not filled this time

  HDC dc = GetDC(label); // the default font of a device context
  wchar_t text[] = L"Velmora options";
  // No font is selected into this fresh device context, so the measurement uses the same default
  // font the bar falls back to.
  RECT m{0, 0, 300, 13};
  DrawTextW(dc, text, -1, &m, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER);
  ReleaseDC(label, dc);
  const int row = (13 - 2) / 2 - 1;
  EXPECT_EQ(bare.At(m.right + 5, row), kShadow);
  EXPECT_NE(bare.At(m.right + 4, row), kShadow);
  EXPECT_GT(m.right, Extent(L"Velmora options").right); // wider than the dialog font
  // The answer function refers to locals of this test and must go before they do, since later
  // messages would still call it. The bar's window then ends before the brush it was painted with
  // is deleted.
  RecorderAnswer() = nullptr;
  bar.DestroyWindow();
  DeleteObject(red);
}
} // namespace
