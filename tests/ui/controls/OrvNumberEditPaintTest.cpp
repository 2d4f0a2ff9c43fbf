// What the number edit paints: its text part and spin buttons with visual styles and in the
// classic look, in each button state; its own text when it has no inner edit; the gallery.

#include "tests/ui/controls/NumberEditFixture.h"
#include "tests/ui/controls/NumberEditGallery.h"

#include <filesystem>

namespace
{
// A window's picture addressed in its client coordinates.
struct CClientPicture
{
  // The pixels cover the whole window with its border, so the offset from the window's corner to
  // the client origin is kept. With a one-pixel border dx and dy are 1, and At(0, 0) reads pixel
  // (1, 1) of the picture.
  explicit CClientPicture(HWND hwnd)
  {
    EXPECT_TRUE(WinReadWindowPixels(hwnd, pixels));
    RECT w;
    GetWindowRect(hwnd, &w);
    POINT o{0, 0};
    ClientToScreen(hwnd, &o);
    dx = o.x - w.left;
    dy = o.y - w.top;
  }
  COLORREF At(int x, int y) const { return pixels.At(x + dx, y + dy); }
  int Shade(RECT r, int low, int high) const
  {
    return CountShade(pixels, RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}, low, high);
  }
  int Color(RECT r, COLORREF c) const
  {
    return CountColor(pixels, RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}, c);
  }
  CWinPixels pixels;
  int dx = 0, dy = 0;
};

// Brings the width edit into a state with simulated input, then compares single pixels and colour
// counts of its picture with the expected colours.
class NumberEditPaintTest : public CNumberEditTest
{
protected:
  enum EState
  {
    normal,
    hotUp,
    pressedDown,
    disabled
  };
  void Show(EState state)
  {
    CTestNumberEdit& width = m_page->m_width;
    // The pointer is parked away from the control first, so that no button is hot unless the state
    // asks for it.
    PointerTo(POINT{1000, 700});
    if (state == hotUp) PointerTo(PointOf(width, COrvNumberEdit::partUp));
    if (state == pressedDown)
    {
      PointerTo(PointOf(width, COrvNumberEdit::partDown));
      // The press is left held, since a release would end the state before the picture is taken.
      Left(true);
    }
    if (state == disabled) width.EnableWindow(FALSE);
    WinPumpMessages();
  }
  // The buttons share a strip 15 pixels wide at the right edge. With an odd height the lower one
  // gets the extra row: a client height of 19 gives rows 0 to 8 and 9 to 18.
  RECT Button(bool up)
  {
    RECT c;
    m_page->m_width.GetClientRect(&c);
    return up ? RECT{c.right - 15, 0, c.right, c.bottom / 2}
              : RECT{c.right - 15, c.bottom / 2, c.right, c.bottom};
  }
};

TEST_F(NumberEditPaintTest, ThemedSpinButtonsShowEachState)
{
  // In order: the face of a normal, a hot, a pressed and a disabled button.
  const COLORREF faces[] = {RGB(240, 240, 240), RGB(229, 241, 251), RGB(204, 228, 247), RGB(244, 244, 244)};
  const struct
  {
    EState state;
    int up, down; // indices into faces
    COLORREF text;
  } cases[] = {{normal, 0, 0, GetSysColor(COLOR_WINDOW)},
               {hotUp, 1, 0, GetSysColor(COLOR_WINDOW)},
               {pressedDown, 0, 2, GetSysColor(COLOR_WINDOW)},
               {disabled, 3, 3, GetSysColor(COLOR_BTNFACE)}};
  for (const auto& c : cases)
  {
    // A new page for each case keeps a disabled edit from carrying over into the next one.
    MakePage(IDD_NUMBER_PAGE);
    Show(c.state);
    const CClientPicture picture(m_page->m_width.m_hWnd);
    const RECT up = Button(true), down = Button(false);
    // One pixel in from the corner is past the button's outline and still clear of the arrow.
    EXPECT_EQ(picture.At(up.left + 1, up.top + 1), faces[c.up]) << c.state;
    EXPECT_EQ(picture.At(down.left + 1, down.top + 1), faces[c.down]) << c.state;
    EXPECT_EQ(picture.At(0, 0), c.text) << c.state;
  }
}

TEST_F(NumberEditPaintTest, TheArrowsPointUpAndDown)
{
  const struct
  {
    bool classic;
    COLORREF glyph;
  } looks[] = {{false, RGB(64, 64, 64)}, {true, GetSysColor(COLOR_BTNTEXT)}};
  for (const auto& look : looks)
  {
    WinSetClassicLook(look.classic);
    MakePage(IDD_NUMBER_PAGE);
    const CClientPicture picture(m_page->m_width.m_hWnd);
    for (const bool up : {true, false})
    {
      const RECT b = Button(up);
      std::vector<int> rows; // glyph pixels of each row that has some
      for (LONG y = b.top; y < b.bottom; ++y)
        if (const int n = picture.Color(RECT{b.left, y, b.right, y + 1}, look.glyph)) rows.push_back(n);
      // A single row would be compared with itself, and the down button would then pass without
      // having any shape.
      ASSERT_GE(rows.size(), 2u) << look.classic;
      // Row widths such as 1, 3, 5 mean a tip at the top, so the first is smaller than the last
      // just for the up arrow.
      EXPECT_EQ(rows.front() < rows.back(), up) << look.classic << up; // narrow at the tip
    }
  }
}

TEST_F(NumberEditPaintTest, TheHotStateFollowsThePointerOut)
{
  Show(hotUp);
  const RECT up = Button(true);
  EXPECT_EQ(CClientPicture(m_page->m_width.m_hWnd).At(up.left + 1, up.top + 1), RGB(229, 241, 251));
  PointerTo(POINT{1000, 700});
  // A new picture is needed here, because the one above holds the pixels from before the pointer
  // left.
  EXPECT_EQ(CClientPicture(m_page->m_width.m_hWnd).At(up.left + 1, up.top + 1), RGB(240, 240, 240));
}

TEST_F(NumberEditPaintTest, ClassicSpinButtonsArePushedWhilePressedAndGreyWhileDisabled)
{
  // The hot row expects the same as the normal one: the classic look does not mark a button under
  // the pointer.
  const struct
  {
    EState state;
    bool upPushed, downPushed, active;
  } cases[] = {{normal, false, false, true},
               {hotUp, false, false, true},
               {pressedDown, false, true, true},
               {disabled, false, false, false}};
  for (const auto& c : cases)
  {
    WinSetClassicLook(true);
    MakePage(IDD_NUMBER_PAGE);
    Show(c.state);
    const CClientPicture picture(m_page->m_width.m_hWnd);
    const struct
    {
      RECT rect;
      bool pushed;
    } buttons[] = {{Button(true), c.upPushed}, {Button(false), c.downPushed}};
    for (const auto& b : buttons)
    {
      // A raised button has a light outer edge with a highlight inside it; a pushed one has a
      // shadow edge with the plain face directly inside.
      EXPECT_EQ(picture.At(b.rect.left + 1, b.rect.top + 1),
                GetSysColor(b.pushed ? COLOR_BTNFACE : COLOR_BTNHIGHLIGHT))
          << c.state;
      EXPECT_EQ(picture.At(b.rect.left, b.rect.top), GetSysColor(b.pushed ? COLOR_BTNSHADOW : COLOR_3DLIGHT));
      // Two pixels are taken off each side to leave out the edges, so text-coloured pixels found
      // here belong to the arrow. A disabled arrow has none in that colour.
      const RECT inside{b.rect.left + 2, b.rect.top + 2, b.rect.right - 2, b.rect.bottom - 2};
      EXPECT_EQ(picture.Color(inside, GetSysColor(COLOR_BTNTEXT)) > 0, c.active) << c.state; // the arrow
    }
    EXPECT_EQ(picture.At(0, 0), GetSysColor(c.active ? COLOR_WINDOW : COLOR_BTNFACE));
  }
}

TEST_F(NumberEditPaintTest, WithoutAnInnerEditTheControlDrawsItsTextItself)
{
  for (const bool classic : {true, false})
  {
    WinSetClassicLook(classic);
    MakePage(IDD_NUMBER_STYLES);
    COrvNumberEdit& width = m_page->m_width; // disabled when attached, right-aligned
    ASSERT_EQ(Inner(width), nullptr);
    const CClientPicture picture(width.m_hWnd);
    RECT c;
    width.GetClientRect(&c);
    // The 16 pixels left out on the right are the 15 of the buttons and one more. The rest is
    // halved: a client width of 81 gives columns 1 to 31 and 32 to 64.
    const RECT left{1, 1, (c.right - 16) / 2, c.bottom - 1},
        right{(c.right - 16) / 2, 1, c.right - 16, c.bottom - 1};
    // Grey text in the classic look; the visual style draws the "edit" text in its normal state.
    const int low = classic ? 100 : 0, high = classic ? 180 : 100;
    // Right-aligned text must leave dark pixels in the right half and nothing darker than the
    // background in the left.
    EXPECT_GT(picture.Shade(right, low, high), 5) << classic;
    EXPECT_EQ(picture.Shade(left, 0, 200), 0) << classic;
    EXPECT_EQ(picture.At(0, 0), GetSysColor(COLOR_BTNFACE));
  }
}

TEST_F(NumberEditPaintTest, TheGalleryShowsBothLooksInEveryStateAndIsWrittenAsAPng)
{
  const CWinPixels gallery = NumberEditGallery();
  ASSERT_GT(gallery.width, 1000);
  ASSERT_GT(gallery.height, 1000);
  const RECT all{0, 0, gallery.width, gallery.height};
  // The first three are the themed hot, pressed and disabled faces, then come the flash and the
  // classic shadow colour, so a panel that missed its state shows up as a missing colour.
  const COLORREF seen[] = {RGB(229, 241, 251), RGB(204, 228, 247), RGB(244, 244, 244),
                           COrvNumberEdit::kHighlightColor, GetSysColor(COLOR_BTNSHADOW)};
  for (COLORREF c : seen)
    EXPECT_GT(CountColor(gallery, all, c), 16) << std::hex << c;
  const std::string file = (std::filesystem::current_path() / "number-edit.png").string();
  EXPECT_TRUE(WriteTestPng(gallery, file));
  EXPECT_GT(std::filesystem::file_size(file), 10000u);
}
} // namespace
