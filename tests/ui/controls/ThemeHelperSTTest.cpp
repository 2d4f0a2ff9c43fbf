// The visual-style wrapper with and without "UxTheme.dll".

#include "tests/win/WinTestSupport.h"

#include "ui/controls/ThemeHelperST.h"

namespace
{
// Gives each test one top-level window to draw on. Drawing goes straight into the window's device
// context, outside a paint message, and the result is read back as pixels for comparison.
class ThemeHelperSTTest : public CWinTest
{
protected:
  void SetUp() override
  {
    CWinTest::SetUp();
    m_top = TopLevel(0, 0, 100, 40);
  }
  // The picture of `draw` painted into the window.
  CWinPixels Draw(const std::function<void(HDC)>& draw)
  {
    // The window is erased and its paint messages are handled first. Every picture thus starts
    // from the same background, and no late repaint wipes out what `draw` paints.
    InvalidateRect(m_top, nullptr, TRUE);
    WinPumpMessages();
    HDC dc = GetDC(m_top);
    draw(dc);
    ReleaseDC(m_top, dc);
    return Pixels(m_top);
  }
  HWND m_top = nullptr;
};

TEST_F(ThemeHelperSTTest, WithTheLibraryTheSpinAndEditPartsAreDrawnInEveryState)
{
  CThemeHelperST theme;
  EXPECT_TRUE(theme.IsThemeActive());
  HTHEME spin = theme.OpenThemeData(m_top, L"spin");
  ASSERT_NE(spin, nullptr);
  std::vector<std::vector<BYTE>> pictures;
  // The down part is run through the up part's state constants, which works because both parts
  // number their four states alike. Two parts with four states give eight pictures.
  for (int part : {SPNP_UP, SPNP_DOWN})
    for (int state = UPS_NORMAL; state <= UPS_DISABLED; ++state)
      pictures.push_back(Draw(
                             [&](HDC dc)
                             {
                               RECT r{0, 0, 15, 10};
                               EXPECT_EQ(theme.DrawThemeBackground(spin, m_top, dc, part, state, &r, nullptr),
                                         S_OK);
                             })
                             .rgb);
  // Each pair is compared once, 28 for eight pictures, so no two states of either button may look
  // the same.
  for (size_t i = 0; i < pictures.size(); ++i)
    for (size_t j = i + 1; j < pictures.size(); ++j)
      EXPECT_NE(pictures[i], pictures[j]) << i << " " << j;
  EXPECT_EQ(theme.CloseThemeData(spin), S_OK);

  HTHEME edit = theme.OpenThemeData(m_top, L"edit");
  ASSERT_NE(edit, nullptr);
  const CWinPixels text = Draw(
      [&](HDC dc)
      {
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        RECT r{0, 0, 100, 40};
        // The length -1 means that the text ends at its null character.
        EXPECT_EQ(theme.DrawThemeText(edit, dc, EP_EDITTEXT, ETS_NORMAL, L"256", -1, DT_SINGLELINE | DT_RIGHT,
                                      0, &r),
                  S_OK);
      });
  // Right alignment puts the dark pixels in the last 30 columns and none in the first 60. The ten
  // between are left unchecked, so the exact text width does not matter.
  EXPECT_GT(CountShade(text, RECT{70, 0, 100, 40}, 0, 80), 5);
  EXPECT_EQ(CountShade(text, RECT{0, 0, 60, 40}, 0, 80), 0);
  theme.CloseThemeData(edit);
  EXPECT_EQ(theme.OpenThemeData(m_top, L"NoSuchClass"), nullptr);
  // A null handle, such as the failed open above returns, is answered with an error code.
  EXPECT_EQ(theme.CloseThemeData(nullptr), E_FAIL);
}

TEST_F(ThemeHelperSTTest, EachHelperHoldsTheLibraryForItsOwnLife)
{
  {
    CThemeHelperST a;
    {
      CThemeHelperST b;
      // GetModuleHandleW only looks the library up and adds no reference, so the check itself
      // cannot keep it loaded.
      EXPECT_NE(GetModuleHandleW(L"UxTheme.dll"), nullptr);
    }
    // The end of `b` released one reference only. The one held by `a` must keep the library and
    // its functions usable.
    EXPECT_NE(GetModuleHandleW(L"UxTheme.dll"), nullptr);
    EXPECT_TRUE(a.IsThemeActive());
  }
  // With both helpers gone the library is unloaded. This also fails if anything else in the
  // process holds it.
  EXPECT_EQ(GetModuleHandleW(L"UxTheme.dll"), nullptr);
}

TEST_F(ThemeHelperSTTest, WithoutTheLibraryEveryOperationAnswersItsFallback)
{
  // The classic look is switched on before the helper is constructed, so the helper never finds
  // the library.
  WinSetClassicLook(true);
  CThemeHelperST theme;
  EXPECT_FALSE(theme.IsThemeActive());
  EXPECT_EQ(theme.OpenThemeData(m_top, L"spin"), nullptr);
  // The made-up non-null handle shows that the error comes from the absent library and not from a
  // check for null.
  EXPECT_EQ(theme.CloseThemeData(reinterpret_cast<HTHEME>(1)), E_FAIL);
  // An empty drawing gives the reference picture. Its equality with the second one shows that the
  // failed calls left no pixel behind.
  const CWinPixels before = Draw([](HDC) {});
  const CWinPixels after = Draw(
      [&](HDC dc)
      {
        RECT r{0, 0, 15, 10};
        EXPECT_EQ(theme.DrawThemeBackground(reinterpret_cast<HTHEME>(1), m_top, dc, 1, 1, &r, nullptr),
                  E_FAIL);
        EXPECT_EQ(theme.DrawThemeText(reinterpret_cast<HTHEME>(1), dc, 1, 1, L"x", 1, 0, 0, &r), E_FAIL);
      });
  EXPECT_EQ(before.rgb, after.rgb);
}
} // namespace
