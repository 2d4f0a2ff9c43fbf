// The options page inside the host's document properties dialog, with the system linked
// directly: what it shows, how its check box and edits behave, and what applying it writes.

#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentPropertiesDialog.h"
#include "host/win/CWnd.h"
#include "host/win/windows.h"
#include "plugin/BakingSettings.h"
#include "plugin/VelmoraPlugIn.h"
#include "ui/VelmoraOptionsDlg.h"
#include "ui/VelmoraResources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

namespace
{
// Stores baking settings, opens the document properties dialog on the Velmora page, and checks
// what the page shows and what Apply stores. SetSettings and Settings each work through a
// short-lived CBakingSettings, so the values live outside the object and carry over between tests.
// A test that needs other values sets them before Open, which builds the dialog and fills m_page
// for the control helpers. Clicks and typing go in as simulated input, and the helpers pump
// messages so the page has reacted before the next check. The template test at the end needs no
// dialog.
void SetSettings(bool bEnabled, int width, int height)
{
  CBakingSettings settings;
  settings.SetDisplayBakingEnabled(bEnabled);
  settings.SetTextureWidth(width);
  settings.SetTextureHeight(height);
}

std::tuple<bool, int, int> Settings()
{
  const CBakingSettings settings;
  return {settings.IsDisplayBakingEnabled(), settings.TextureWidth(), settings.TextureHeight()};
}

class OptionsPageTest : public testing::Test
{
protected:
  void SetUp() override
  {
    WinResetForTests();
    // The stored settings outlive a test, so without this line the values applied by one test
    // would be the start values of the next.
    SetSettings(true, 256, 256);
  }
  void TearDown() override
  {
    // The dialog goes first, while the windowing layer that its windows were made in is still in
    // place.
    m_dialog.reset();
    WinResetForTests();
  }

  // The dialog on screen, showing the Velmora page as the settings are now.
  void Open()
  {
    m_dialog = std::make_unique<CRhinoDocumentPropertiesDialog>(m_doc);
    ASSERT_TRUE(m_dialog->CreateModeless());
    const int index = m_dialog->FindPage(L"Velmora");
    // A negative index means that the dialog has no page of that name.
    ASSERT_GE(index, 0);
    ASSERT_TRUE(m_dialog->SetActivePage(index));
    m_page = m_dialog->Page(index);
    WinPumpMessages();
  }

  HWND Control(int id) const { return GetDlgItem(m_page->m_hWnd, id); }
  std::wstring Text(int id) const
  {
    // Holds up to 63 characters and the terminator; the zero fill makes an empty control read as
    // an empty string.
    wchar_t text[64] = {};
    GetWindowTextW(Control(id), text, 64);
    return text;
  }
  bool Checked() const { return SendMessageW(Control(IDC_VELMORA_DISPLAY_BAKING), BM_GETCHECK, 0, 0) != 0; }
  bool Enabled(int id) const { return IsWindowEnabled(Control(id)) != 0; }

  // A real click at a window's client point.
  static void Click(HWND hwnd, int x, int y)
  {
    // The simulated pointer takes screen coordinates, so the client point is converted first.
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    WinInputMouseMove(p.x, p.y);
    WinInputMouseButton(VK_LBUTTON, true);
    WinInputMouseButton(VK_LBUTTON, false);
    WinPumpMessages();
  }
  void ClickCheckBox() const { Click(Control(IDC_VELMORA_DISPLAY_BAKING), 5, 5); }
  void ClickApply() const
  {
    RECT r;
    GetClientRect(GetDlgItem(m_dialog->m_hWnd, IDC_RHINO_APPLY), &r);
    Click(GetDlgItem(m_dialog->m_hWnd, IDC_RHINO_APPLY), r.right / 2, r.bottom / 2);
  }
  // Replaces the edit's whole text by typing.
  void Type(int id, const std::wstring& text) const
  {
    SetFocus(Control(id));
    // Selecting from 0 to -1 marks the whole text, so the first character typed replaces it.
    SendMessageW(GetFocus(), EM_SETSEL, 0, -1);
    // With no characters to type, the old text would stay; a backspace deletes the selection
    // instead.
    if (text.empty()) WinInputChar(L'\b');
    for (wchar_t ch : text)
      WinInputChar(ch);
    WinPumpMessages();
  }

  CRhinoDoc m_doc;
  CVelmoraPlugIn m_plugin; // made directly: the host asks its page hook
  std::unique_ptr<CRhinoDocumentPropertiesDialog> m_dialog;
  // Null until Open sets it; use it only while the dialog in m_dialog lives, and call Open again
  // after resetting that.
  CRhinoOptionsDialogPage* m_page = nullptr;
};

TEST_F(OptionsPageTest, OpensWithTheStartSettingsOnAndBothSizesEnabledAt256)
{
  Open();
  EXPECT_TRUE(Checked());
  for (int id : {IDC_VELMORA_WIDTH, IDC_VELMORA_HEIGHT})
  {
    EXPECT_TRUE(Enabled(id));
    EXPECT_EQ(Text(id), L"256");
  }
}

TEST_F(OptionsPageTest, WithBakingOffTheSizesOpenDisabledAndTheCheckBoxTogglesThemWithoutWriting)
{
  SetSettings(false, 256, 256);
  Open();
  EXPECT_FALSE(Checked());
  EXPECT_FALSE(Enabled(IDC_VELMORA_WIDTH));
  EXPECT_FALSE(Enabled(IDC_VELMORA_HEIGHT));
  ClickCheckBox();
  EXPECT_TRUE(Checked());
  EXPECT_TRUE(Enabled(IDC_VELMORA_WIDTH));
  EXPECT_TRUE(Enabled(IDC_VELMORA_HEIGHT));
  // The flag is still false although the box is now checked: a click changes the page alone, and
  // storing waits for Apply.
  EXPECT_EQ(Settings(), std::make_tuple(false, 256, 256));
  ClickCheckBox();
  EXPECT_FALSE(Enabled(IDC_VELMORA_WIDTH));
  EXPECT_FALSE(Enabled(IDC_VELMORA_HEIGHT));
  EXPECT_EQ(Settings(), std::make_tuple(false, 256, 256));
  EXPECT_TRUE(Enabled(IDC_VELMORA_TITLE) && Enabled(IDC_VELMORA_WIDTH_LABEL) &&
              Enabled(IDC_VELMORA_HEIGHT_LABEL));
}

TEST_F(OptionsPageTest, ApplyingUntouchedWritesBackWhatIsShownClampedInto8To4096)
{
  // One value lies above the range and one below: 5000 is shown as 4096 and 3 as 8.
  SetSettings(true, 5000, 3);
  Open();
  EXPECT_EQ(Text(IDC_VELMORA_WIDTH), L"4096");
  EXPECT_EQ(Text(IDC_VELMORA_HEIGHT), L"8");
  EXPECT_EQ(Settings(), std::make_tuple(true, 5000, 3)); // nothing written before applying
  ClickApply();
  EXPECT_EQ(Settings(), std::make_tuple(true, 4096, 8));
}

TEST_F(OptionsPageTest, TypedSizesAreAppliedClampedAndAnEmptyTextAsTheLowerLimit)
{
  // 12 is in range and stays, 5 rises to 8, 9999 drops to 4096, and an empty edit counts as 8.
  const struct
  {
    const wchar_t* typed;
    int applied;
  } cases[] = {{L"12", 12}, {L"5", 8}, {L"9999", 4096}, {L"", 8}};
  for (const auto& c : cases)
  {
    // Each case starts again from 256 x 256, so a width applied by the case before cannot pass for
    // this one's result.
    SetSettings(true, 256, 256);
    Open();
    Type(IDC_VELMORA_WIDTH, c.typed);
    ClickApply();
    // The height must still be 256, which shows that typing a width leaves the other edit alone.
    EXPECT_EQ(Settings(), std::make_tuple(true, c.applied, 256)) << "typed \"" << c.typed << "\"";
    m_dialog.reset();
  }
}

TEST_F(OptionsPageTest, ApplyingWithOnClearedWritesTheDisabledSizesAndTheFlag)
{
  // 5000 tells the two outcomes apart: 4096 afterwards means the disabled edit was written back,
  // while 5000 would mean it was skipped.
  SetSettings(true, 5000, 64);
  Open();
  ClickCheckBox();
  ASSERT_FALSE(Enabled(IDC_VELMORA_WIDTH));
  ClickApply();
  EXPECT_EQ(Settings(), std::make_tuple(false, 4096, 64));
}

TEST_F(OptionsPageTest, IsTitledVelmoraWithTheTitleBarSayingVelmoraOptions)
{
  Open();
  EXPECT_STREQ(m_page->EnglishPageTitle(), L"Velmora");
  EXPECT_STREQ(m_page->LocalPageTitle(), L"Velmora");
  EXPECT_STREQ(m_page->PageListTitle(), L"Velmora");
  for (int argument : {0, 1, -7})
    EXPECT_EQ(m_page->HostQuery(argument), 0);
  EXPECT_EQ(Text(IDC_VELMORA_TITLE), L"Velmora options");
}

TEST_F(OptionsPageTest, AttachesEveryControlOfItsTemplate)
{
  Open();
  // FromHandlePermanent finds only windows attached to a CWnd object, whereas FromHandle would
  // make a temporary one, so a non-null result proves the attachment.
  for (int id : {IDC_VELMORA_TITLE, IDC_VELMORA_WIDTH, IDC_VELMORA_HEIGHT, IDC_VELMORA_DISPLAY_BAKING,
                 IDC_VELMORA_WIDTH_LABEL, IDC_VELMORA_HEIGHT_LABEL})
    EXPECT_NE(CWnd::FromHandlePermanent(Control(id)), nullptr) << id;
  // Tab order: the check box, then the two sizes.
  HWND first = GetNextDlgTabItem(m_page->m_hWnd, nullptr, FALSE);
  EXPECT_EQ(first, Control(IDC_VELMORA_DISPLAY_BAKING));
  EXPECT_EQ(GetNextDlgTabItem(m_page->m_hWnd, first, FALSE), Control(IDC_VELMORA_WIDTH));
}

TEST(OptionsPageTemplate, IsResource6520WithSixControlsInTemplateOrder)
{
  const CWinResourceTable& table = VelmoraResources();
  ASSERT_EQ(table.dialogCount, 1);
  const CWinDialogTemplate& t = table.dialogs[0];
  EXPECT_EQ(t.id, 6520);
  EXPECT_STREQ(t.caption, L"Property Page");
  EXPECT_EQ(t.style, 0x48C00040u);
  EXPECT_EQ(t.cx, 261);
  EXPECT_EQ(t.cy, 171);
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_STREQ(t.typeface, L"MS Sans Serif");
  // Rows follow the template's order, since they are compared by index. The items' widths have no
  // column here and are not compared.
  const struct
  {
    const wchar_t* cls;
    WORD id;
    const wchar_t* text;
    short x, y, cy;
    DWORD style;
  } rows[] = {
      {L"Static", 6519, L"Velmora options", 7, 7, 8, SS_LEFT | WS_GROUP | WS_VISIBLE},
      {L"Button", 6500, L"On", 14, 22, 8, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
      {L"Static", 7679, L"Texture width in pixels:", 13, 39, 12,
       SS_LEFT | SS_CENTERIMAGE | WS_GROUP | WS_VISIBLE},
      {L"Edit", 1020, L"", 105, 38, 12, WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL | WS_VISIBLE},
      {L"Static", 7680, L"Texture height in pixels:", 13, 55, 12,
       SS_LEFT | SS_CENTERIMAGE | WS_GROUP | WS_VISIBLE},
      {L"Edit", 1021, L"", 105, 55, 12, WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL | WS_VISIBLE},
  };
  // Stops the test on a different count, so the loop below never reads past the items.
  ASSERT_EQ(t.itemCount, 6);
  for (int i = 0; i < 6; ++i)
  {
    const CWinDialogItem& item = t.items[i];
    EXPECT_STREQ(item.className, rows[i].cls) << i;
    EXPECT_EQ(item.id, rows[i].id) << i;
    EXPECT_STREQ(item.text, rows[i].text) << i;
    EXPECT_EQ(item.x, rows[i].x) << i;
    EXPECT_EQ(item.y, rows[i].y) << i;
    EXPECT_EQ(item.cy, rows[i].cy) << i;
    EXPECT_EQ(item.style, rows[i].style) << i;
  }
}
} // namespace
