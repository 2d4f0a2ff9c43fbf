// A page made from a template with static text bars, edits and a check box, as a person sees
// it: written as a PNG file (win-dialog.png in the test's folder).

#include "tests/ui/controls/ControlsDialogs.h"
#include "tests/win/WinTestSupport.h"

#include "host/win/CButton.h"
#include "host/win/CDialog.h"
#include "host/win/CEdit.h"
#include "ui/controls/OrvStaticTextBar.h"

#include <filesystem>

namespace
{
class CPage : public CDialog
{
public:
  CPage() : CDialog(400) {}
  COrvStaticTextBar m_title, m_widthLabel, m_heightLabel;
  CEdit m_width, m_height;
  CButton m_on;

protected:
  void DoDataExchange(CDataExchange* dx) override
  {
    DDX_Control(dx, ID_TITLE, m_title);
    DDX_Control(dx, ID_WIDTH, m_width);
    DDX_Control(dx, ID_HEIGHT, m_height);
    DDX_Control(dx, ID_ON, m_on);
    DDX_Control(dx, ID_WIDTH_LABEL, m_widthLabel);
    DDX_Control(dx, ID_HEIGHT_LABEL, m_heightLabel);
  }
  BOOL OnInitDialog() override
  {
    CDialog::OnInitDialog();
    m_on.SetCheck(BST_CHECKED);
    return TRUE;
  }
};

using DialogScreenshotTest = CWinTest;

TEST_F(DialogScreenshotTest, APageWithTextBarsEditsAndACheckBoxReadsAsAScreenshot)
{
  CPage page;
  ASSERT_TRUE(page.Create(400));
  page.m_height.SetFocus();
  page.m_height.SetSel(0, -1);
  CWinPixels pixels;
  ASSERT_TRUE(WinReadWindowPixels(page.m_hWnd, pixels));
  RECT r;
  page.GetWindowRect(&r);
  EXPECT_EQ(pixels.width, r.right - r.left);
  EXPECT_EQ(pixels.height, r.bottom - r.top);
  EXPECT_GT(CountColor(pixels, RECT{0, 0, pixels.width, pixels.height}, RGB(128, 128, 128)),
            100); // the rules
  const std::string file = (std::filesystem::current_path() / "win-dialog.png").string();
  EXPECT_TRUE(WriteTestPng(pixels, file));
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
}
} // namespace
