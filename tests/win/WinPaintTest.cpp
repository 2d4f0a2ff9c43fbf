// Painting and drawing: update areas and the paint cycle, WM_SETREDRAW, clipping to the
// window and its children, lines, the classic palette, frame controls and text.

#include "tests/win/WinTestSupport.h"

namespace
{
using WinPaintTest = CWinTest;

// The grey behind unpainted recording windows. SystemColoursAreTheClassicPalette pins it to
// COLOR_BTNFACE, the colour the recording class erases with.
const COLORREF kFace = RGB(212, 208, 200);

// A window whose painting is done by `paint` with the paint device context.
HWND g_painted = nullptr;
// Called on each WM_PAINT of the painted window, so whatever a lambda captures by reference must
// live until it is replaced or cleared in TearDown.
std::function<void(HDC)> g_paint;
// WM_PAINT is answered here and never gets to RecordingProc, so Count(WM_PAINT, g_painted) stays
// 0; the other messages are recorded as usual.
LRESULT PaintingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_PAINT)
  {
    PAINTSTRUCT ps;
    // BeginPaint also validates the update area. It has to run even when g_paint is empty, or the
    // window would stay invalid and WM_PAINT would keep coming.
    HDC dc = BeginPaint(hwnd, &ps);
    if (g_paint) g_paint(dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return RecordingProc(hwnd, message, wParam, lParam);
}

class WinDrawTest : public CWinTest
{
protected:
  void SetUp() override
  {
    // The base resets the layer, so the class and the windows can only be made after it.
    CWinTest::SetUp();
    WNDCLASSW wc;
    wc.lpfnWndProc = PaintingProc;
    // White, unlike the face grey of the parent. Pixels that a test leaves unpainted therefore
    // read RGB(255, 255, 255).
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = L"VelmoraPainted";
    RegisterClassW(&wc);
    m_top = TopLevel(0, 0, 200, 100);
    // Covers columns 10..129 and rows 10..49 of the parent.
    g_painted = Child(m_top, L"VelmoraPainted", L"", 0, 10, 10, 120, 40);
  }
  void TearDown() override
  {
    // Cleared before the layer is reset, because the locals a lambda captured are already gone
    // when the test body has ended.
    g_paint = nullptr;
    CWinTest::TearDown();
  }
  // Erases and repaints the whole client area with `paint`, then reads it back. No messages are
  // pumped here: the tests rely on the pixel read to carry out the pending paint. `paint` stays
  // installed afterwards, so later paints run it again.
  CWinPixels Draw(std::function<void(HDC)> paint)
  {
    g_paint = std::move(paint);
    InvalidateRect(g_painted, nullptr, TRUE);
    return Pixels(g_painted);
  }
  HWND m_top = nullptr;
};

TEST_F(WinPaintTest, InvalidatedWindowsPaintOnceWithTheirBackgroundErased)
{
  HWND top = TopLevel(0, 0, 50, 50);
  // Gets the paint due after creation out of the way, so the counts below belong to the two
  // invalidations alone.
  WinPumpMessages();
  Recorded().clear();
  InvalidateRect(top, nullptr, TRUE);
  InvalidateRect(top, nullptr, TRUE);
  WinPumpMessages();
  EXPECT_EQ(Count(WM_PAINT, top), 1);
  EXPECT_EQ(Count(WM_ERASEBKGND, top), 1);
  EXPECT_EQ(Pixels(top).At(25, 25), kFace); // the class background
  // The paint has validated the window, so another run of the loop finds nothing to do.
  WinPumpMessages();
  EXPECT_EQ(Count(WM_PAINT, top), 1);
}

TEST_F(WinPaintTest, RedrawOffIgnoresInvalidationUntilSwitchedOn)
{
  HWND top = TopLevel(0, 0, 50, 50);
  WinPumpMessages();
  Recorded().clear();
  SendMessageW(top, WM_SETREDRAW, FALSE, 0);
  // This area is dropped, not saved up: after redraw is switched on again the loop still has
  // nothing to paint.
  InvalidateRect(top, nullptr, TRUE);
  WinPumpMessages();
  EXPECT_EQ(Count(WM_PAINT, top), 0);
  SendMessageW(top, WM_SETREDRAW, TRUE, 0);
  WinPumpMessages();
  EXPECT_EQ(Count(WM_PAINT, top), 0); // switching on does not repaint by itself
  // RDW_UPDATENOW sends WM_PAINT before the call returns, which is why no pump stands before the
  // count.
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(Count(WM_PAINT, top), 1); // at once, without the loop
}

TEST_F(WinDrawTest, FillsAreClippedToTheWindowAndLeaveChildrenAlone)
{
  HWND child = Child(g_painted, L"Static", L"", 0, 10, 10, 20, 20);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // Draw would return the pixels of g_painted only. The parent's picture is needed here to see
  // what lies beyond the window's edges.
  const CWinPixels top = [&]
  {
    g_paint = [&](HDC dc)
    {
      RECT everything{-50, -50, 500, 500};
      FillRect(dc, &everything, red);
    };
    InvalidateRect(g_painted, nullptr, TRUE);
    return Pixels(m_top);
  }();
  // This and (129, 49) are the first and last pixels of the painted window, and (130, 50) is one
  // past its corner.
  EXPECT_EQ(top.At(10, 10), RGB(255, 0, 0));
  EXPECT_EQ(top.At(129, 49), RGB(255, 0, 0));
  EXPECT_EQ(top.At(130, 50), kFace); // outside the window
  // The child starts at (10, 10) inside a window at (10, 10), so it covers 20..39 both ways in the
  // parent's picture.
  EXPECT_EQ(top.At(25, 25), kFace);  // the child's static background
  EXPECT_TRUE(DeleteObject(red));
  (void)child;
}

TEST_F(WinDrawTest, LinesLeaveOutTheirEndPoint)
{
  const CWinPixels p = Draw(
      [](HDC dc)
      {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, 5, 5, nullptr);
        LineTo(dc, 15, 5);
        MoveToEx(dc, 20, 5, nullptr);
        LineTo(dc, 20, 9);
        // A pen must not be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(dc, old);
        DeleteObject(pen);
      });
  EXPECT_EQ(CountColor(p, RECT{0, 5, 120, 6}, RGB(0, 0, 255)), 11); // 5..14 and the vertical's start
  EXPECT_EQ(p.At(14, 5), RGB(0, 0, 255));
  // The end point given to LineTo keeps the white class background.
  EXPECT_EQ(p.At(15, 5), RGB(255, 255, 255));
  EXPECT_EQ(CountColor(p, RECT{20, 0, 21, 40}, RGB(0, 0, 255)), 4); // rows 5..8
}

TEST_F(WinDrawTest, SystemColoursAreTheClassicPalette)
{
  struct Row
  {
    int index;
    COLORREF color;
  } rows[] = {{COLOR_BTNFACE, kFace},
              {COLOR_BTNSHADOW, RGB(128, 128, 128)},
              {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
              {COLOR_WINDOW, RGB(255, 255, 255)},
              {COLOR_WINDOWTEXT, 0},
              {COLOR_GRAYTEXT, RGB(128, 128, 128)},
              {COLOR_HIGHLIGHT, RGB(10, 36, 106)}};
  for (const Row& r : rows)
    EXPECT_EQ(GetSysColor(r.index), r.color) << r.index;
  const CWinPixels p = Draw(
      [](HDC dc)
      {
        RECT r{0, 0, 10, 10};
        // A system colour can stand in for a brush as its index plus one; the one keeps index 0
        // apart from a null brush.
        FillRect(dc, &r, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1));
      });
  EXPECT_EQ(p.At(5, 5), RGB(10, 36, 106));
}

TEST_F(WinDrawTest, ScrollFrameControlsShowPushedAndInactiveStates)
{
  auto frame = [&](UINT state)
  {
    // `state` is captured by value because g_paint keeps the lambda after this call has returned.
    return Draw(
        [state](HDC dc)
        {
          RECT r{0, 0, 15, 12};
          DrawFrameControl(dc, &r, DFC_SCROLL, state);
        });
  };
  const CWinPixels up = frame(DFCS_SCROLLUP), down = frame(DFCS_SCROLLDOWN);
  const CWinPixels pushed = frame(DFCS_SCROLLUP | DFCS_PUSHED),
                   inactive = frame(DFCS_SCROLLUP | DFCS_INACTIVE);
  const RECT button{0, 0, 15, 12};
  EXPECT_GT(CountColor(up, button, 0), 0); // a black arrow
  EXPECT_EQ(CountColor(inactive, button, 0), 0);
  // Counts only from two pixels inside the button, so that grey in the frame itself cannot pass
  // for the arrow.
  EXPECT_GT(CountColor(inactive, RECT{2, 2, 13, 10}, RGB(128, 128, 128)), 0); // greyed arrow
  EXPECT_EQ(up.At(0, 0), kFace);                                              // raised: light outer corner
  EXPECT_EQ(pushed.At(0, 0), RGB(128, 128, 128));                             // pushed: flat shadow frame
  EXPECT_NE(up.rgb, down.rgb);
}

TEST_F(WinDrawTest, DrawTextMeasuresAlignsAndShortensWithAnEllipsis)
{
  HDC dc = GetDC(g_painted);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  wchar_t text[] = L"Velmora options";
  RECT m{0, 0, 1000, 1000};
  // DT_CALCRECT draws nothing. It shrinks the rectangle to the text, so m.right falls from 1000 to
  // the text width and the return value is the height.
  EXPECT_GT(DrawTextW(dc, text, -1, &m, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER), 0);
  EXPECT_EQ(m.top, 0);
  EXPECT_GT(m.right, 50);
  EXPECT_LT(m.right, 120);
  const int full = m.right;

  // Shortening writes the text back, never longer than the text and three dots.
  wchar_t buffer[32] = L"Velmora options";
  // Half the measured width cannot hold the text, which forces the ellipsis.
  RECT narrow{0, 0, full / 2, 20};
  // DT_MODIFYSTRING writes into the buffer. The 15 characters, three dots and a terminator need at
  // most 19 of its 32 places.
  DrawTextW(dc, buffer, 15, &narrow, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  const std::wstring shortened(buffer);
  EXPECT_LE(narrow.right, full / 2);
  ASSERT_GE(shortened.size(), 3u);
  EXPECT_EQ(shortened.substr(shortened.size() - 3), L"...");
  // What stands before the dots must be an unchanged beginning of the text, hence a match at
  // position 0.
  EXPECT_EQ(std::wstring(L"Velmora options").find(shortened.substr(0, shortened.size() - 3)), 0u);

  // "&&" shows one ampersand; "&x" shows x only.
  RECT a{0, 0, 1000, 20}, b{0, 0, 1000, 20};
  wchar_t prefixed[] = L"&Save", plain[] = L"Save";
  DrawTextW(dc, prefixed, -1, &a, DT_CALCRECT | DT_SINGLELINE);
  DrawTextW(dc, plain, -1, &b, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(a.right, b.right);
  ReleaseDC(g_painted, dc);

  const CWinPixels right = Draw(
      [](HDC d)
      {
        SelectObject(d, GetStockObject(DEFAULT_GUI_FONT));
        wchar_t t[] = L"x";
        RECT r{0, 0, 120, 40};
        DrawTextW(d, t, -1, &r, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
      });
  // The limit of 200 also catches faint smoothed pixels left of the text, while the next check
  // wants really dark ones near the right edge and around the middle rows.
  EXPECT_EQ(CountShade(right, RECT{0, 0, 100, 40}, 0, 200), 0);
  EXPECT_GT(CountShade(right, RECT{100, 10, 120, 30}, 0, 100), 0);
}

TEST_F(WinDrawTest, DrawStateUnderlinesTheMnemonicAndEmbossesDisabledText)
{
  auto state = [&](const wchar_t* text, UINT flags)
  {
    return Draw(
        [text, flags](HDC dc)
        {
          SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
          SetTextColor(dc, 0);
          SetBkMode(dc, TRANSPARENT);
          DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(text), 0, 2, 2, 0, 0, flags);
        });
  };
  TEXTMETRICW tm;
  HDC dc = GetDC(g_painted);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  GetTextMetricsW(dc, &tm);
  SIZE s;
  GetTextExtentPoint32W(dc, L"S", 1, &s);
  ReleaseDC(g_painted, dc);
  // The text starts at y = 2 and its baseline lies tmAscent lower; the underline is one row below
  // that. An ascent of 11 would give row 14.
  const int underline = 2 + tm.tmAscent + 1;
  const CWinPixels marked = state(L"&Save", DST_PREFIXTEXT);
  // A count equal to the width of "S" means an unbroken line under the whole letter. Without an
  // ampersand, or with DST_TEXT, the same row must stay empty.
  EXPECT_EQ(CountColor(marked, RECT{2, underline, 2 + s.cx, underline + 1}, 0), s.cx);
  EXPECT_EQ(CountColor(state(L"Save", DST_PREFIXTEXT), RECT{2, underline, 2 + s.cx, underline + 1}, 0), 0);
  EXPECT_EQ(CountColor(state(L"&Save", DST_TEXT), RECT{2, underline, 2 + s.cx, underline + 1}, 0), 0);

  const CWinPixels disabled = state(L"Save", DST_PREFIXTEXT | DSS_DISABLED);
  const RECT box{0, 0, 60, 30};
  EXPECT_EQ(CountShade(disabled, box, 0, 120), 0);   // nothing dark
  // A white highlight would not show on the white background, so only the grey of the text, 128 in
  // each channel, is looked for.
  EXPECT_GT(CountShade(disabled, box, 121, 170), 0); // shadow grey
}

TEST_F(WinDrawTest, ScreenshotsShowTheWindowWhereverItIs)
{
  WinSetScreenSize(100, 100);
  // The painted window now starts at (70, 70), so the point checked at (110, 35) falls on (180,
  // 105), outside the 100 by 100 screen.
  MoveWindow(m_top, 60, 60, 200, 100, TRUE); // mostly off the screen
  const CWinPixels p = Draw(
      [](HDC dc)
      {
        RECT r{100, 30, 120, 40};
        FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
      });
  EXPECT_EQ(p.width, 120);
  EXPECT_EQ(p.height, 40);
  EXPECT_EQ(p.At(110, 35), RGB(10, 36, 106));
  const CWinPixels screen = WinReadScreen();
  EXPECT_EQ(screen.width, 100);
  EXPECT_EQ(screen.At(10, 10), RGB(58, 110, 165)); // the desktop
  // Inside the parent but before the painted window, which begins at 70.
  EXPECT_EQ(screen.At(65, 65), kFace);
  // Hiding the parent is enough to make reading the child fail.
  ShowWindow(m_top, SW_HIDE);
  CWinPixels hidden;
  EXPECT_FALSE(WinReadWindowPixels(g_painted, hidden));
}
} // namespace
