// The host's document properties dialog with the built plug-in module loaded as the host
// loads it: the pages it gathers through the page hooks, and what OK, Apply and Cancel leave
// in the document that is saved afterwards.

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/CRhinoDocumentPropertiesDialog.h"
#include "host/rhino/CRhinoPlugIn.h"
#include "host/rhino/CRhinoPlugInManager.h"
#include "host/win/CWnd.h"
#include "host/win/windows.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace
{
const std::string module_path = VELMORA_BIN_DIR "/Velmora.rhp";
const char* const velmora_id = "34ef4274-e82b-4dc1-b6ce-11642fe700a8";
// Settings records in base64: version 1, flag, width, height.
const char* const record_on_256_256 = "AQAAAAEAAQAAAAEAAA==";
const char* const record_off_1000_64 = "AQAAAADoAwAAQAAAAA==";
const char* const record_off_512_256 = "AQAAAAAAAgAAAAEAAA==";

// Ids of the plug-in's page controls.
const int id_display_baking = 6500, id_width = 1020;

// A plug-in made directly whose page hook adds one page that counts its releases.
int g_released = 0;
// Must be created with new, because Release deletes the object; neither a local variable nor a
// unique_ptr may hold one.
class CCountingPage : public CRhinoOptionsDialogPage
{
public:
  CCountingPage() : CRhinoOptionsDialogPage(1, nullptr) {}
  const wchar_t* EnglishPageTitle() override { return L"Counting"; }
  const wchar_t* LocalPageTitle() override { return L"Counting"; }
  void Release() override
  {
    // Counts before deleting, so g_released also shows a page that was released twice or not at
    // all.
    ++g_released;
    delete this;
  }
  BOOL Apply() override { return TRUE; }
  int HostQuery(int) override { return 0; }
  const wchar_t* PageListTitle() override { return L"Counting"; }
};
// The test only constructs this plug-in and never passes it to LoadPlugIn, yet expects the dialog
// to gather its page. The object must therefore be alive when the dialog is built.
class CCountingPlugIn : public CRhinoUtilityPlugIn
{
public:
  ON_UUID PlugInID() const override
  {
    ON_UUID id;
    ON_UuidFromString("9d3c2f50-0000-4000-8000-000000000001", id);
    return id;
  }
  const wchar_t* PlugInName() const override { return L"Counting"; }
  const wchar_t* PlugInVersion() const override { return L"1"; }
  void AddPagesToDocumentPropertiesDialog(CRhinoDoc&, HWND,
                                          ON_SimpleArray<CRhinoOptionsDialogPage*>& pages) override
  {
    // Each call makes a new page and hands it over with the array: the plug-in keeps no pointer,
    // and the dialog has to end the page through Release.
    pages.Append(new CCountingPage);
  }
};

class PropertiesDialogTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // Clears the simulated window state before the module loads, so nothing left by an earlier
    // test reaches this one. If the load then fails, the test body is skipped but TearDown still
    // runs.
    WinResetForTests();
    std::string error;
    ASSERT_TRUE(RhinoApp().PlugIns().LoadPlugIn(module_path, error)) << error;
  }
  void TearDown() override
  {
    // The order matters. The dialog refers to the document and holds pages made by the module, so
    // it goes first; the document goes next, while the plug-in that read its record is still
    // loaded; only then are the modules unloaded.
    m_dialog.reset();
    m_doc.reset();
    RhinoApp().PlugIns().UnloadAll();
    WinResetForTests();
  }

  // Opens a document whose record holds the plug-in's settings, which the plug-in then uses.
  void OpenDocument(const char* record_base64)
  {
    // The outer pair of braces around the record makes "plugin_data" an array with one object in
    // it, the same shape that SavedRecord walks after saving.
    const nlohmann::json doc = {{"format", "velmora"},
                                {"version", 1},
                                {"plugin_data", {{{"plugin", velmora_id}, {"data", record_base64}}}}};
    std::string error;
    // The text comes from memory; the path only tells the document its name, which the document
    // page later shows as "properties.velmora".
    m_doc = CRhinoDocumentFile::ReadText(doc.dump(), "/tmp/properties.velmora", error);
    ASSERT_TRUE(m_doc) << error;
  }
  // The dialog on screen showing `page`.
  void ShowDialog(const wchar_t* page)
  {
    // The dialog keeps working on *m_doc, so m_doc must not be replaced while m_dialog exists.
    m_dialog = std::make_unique<CRhinoDocumentPropertiesDialog>(*m_doc);
    ASSERT_TRUE(m_dialog->CreateModeless());
    ASSERT_TRUE(m_dialog->SetActivePage(m_dialog->FindPage(page)));
    // Lets the messages queued by creating and switching pages run before a test sends input.
    WinPumpMessages();
  }
  HWND PageControl(int id) const
  {
    // Finds the page by its title at each call, so the helper does not depend on the page's
    // position. It needs an open dialog whose plug-in page already has its window.
    return GetDlgItem(m_dialog->Page(m_dialog->FindPage(L"Velmora"))->m_hWnd, id);
  }
  // The plug-in's record that saving the document now writes.
  std::string SavedRecord() const
  {
    std::string text, error;
    // EXPECT rather than ASSERT, since ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(CRhinoDocumentFile::WriteText(*m_doc, "/tmp/properties.velmora", text, error)) << error;
    const nlohmann::json saved = nlohmann::json::parse(text);
    for (const nlohmann::json& record : saved.at("plugin_data"))
      if (record.at("plugin") == velmora_id) return record.at("data");
    return "";
  }

  static void Click(HWND hwnd)
  {
    RECT r;
    GetClientRect(hwnd, &r);
    // Five pixels from the left edge at half height: in a control 20 pixels high this is (5, 10),
    // which falls near the box of a check box and inside a button alike.
    POINT p{5, r.bottom / 2};
    ClientToScreen(hwnd, &p);
    // The button input carries no position, so the pointer has to be moved first; the press and
    // release then go to the control under it.
    WinInputMouseMove(p.x, p.y);
    WinInputMouseButton(VK_LBUTTON, true);
    WinInputMouseButton(VK_LBUTTON, false);
    WinPumpMessages();
  }
  void ClickButton(int id) const { Click(GetDlgItem(m_dialog->m_hWnd, id)); }
  // Types 512 as the width and clears "On".
  void ChangeThePage() const
  {
    SetFocus(PageControl(id_width));
    // Selects the whole text, so that the first typed character replaces the old width. Without it
    // 512 would be inserted into the existing 256.
    SendMessageW(GetFocus(), EM_SETSEL, 0, -1);
    // Walks a std::wstring and not the literal itself, whose terminating zero would be typed as a
    // fourth character.
    for (wchar_t ch : std::wstring(L"512"))
      WinInputChar(ch);
    WinPumpMessages();
    // A click toggles the box. It clears it here because the tests that call this start from
    // record_on_256_256; from an "off" record it would set it.
    Click(PageControl(id_display_baking));
  }

  // Declared before m_dialog so that the dialog, which refers to the document, is also destroyed
  // first by default.
  std::unique_ptr<CRhinoDoc> m_doc;
  std::unique_ptr<CRhinoDocumentPropertiesDialog> m_dialog;
};

TEST_F(PropertiesDialogTest, ListsTheDocumentPageFirstThenThePagesOfThePlugInsInLoadOrder)
{
  OpenDocument(record_on_256_256);
  {
    // Constructed after SetUp has loaded the module, hence its page comes last, at index 2.
    CCountingPlugIn counting;
    // The counter is global and keeps its value between tests, so it starts from zero here.
    g_released = 0;
    {
      CRhinoDocumentPropertiesDialog dialog(*m_doc);
      ASSERT_EQ(dialog.PageCount(), 3);
      EXPECT_STREQ(dialog.Page(0)->EnglishPageTitle(), L"Document");
      EXPECT_STREQ(dialog.Page(1)->EnglishPageTitle(), L"Velmora");
      EXPECT_STREQ(dialog.Page(2)->EnglishPageTitle(), L"Counting");
      // The lookup ignores case, "velmora" finding "Velmora" at index 1, and gives -1 for a title
      // that no page has.
      EXPECT_EQ(dialog.FindPage(L"velmora"), 1);
      EXPECT_EQ(dialog.FindPage(L"Layers"), -1);
    }
    EXPECT_EQ(g_released, 1); // the dialog ended the page through its release
  }
}

TEST_F(PropertiesDialogTest, ThePageHookMakesANewPageForTheParentUnderTheModulesStateAndRestoresTheState)
{
  OpenDocument(record_on_256_256);
  // Declared before the dialogs, so the parent window outlives the pages that point to it.
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, L"Static", L"owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, 0));
  AFX_MODULE_STATE* const before = AfxGetModuleState();
  // Two dialogs over one document run the hook twice; a page object shared between them would be
  // released twice, which is why the pages must differ.
  CRhinoDocumentPropertiesDialog first(*m_doc, &owner), second(*m_doc, &owner);
  // The hook has to switch to the module's state to find its own resources. If it did not switch
  // back, the host would go on looking up resources in the plug-in.
  EXPECT_EQ(AfxGetModuleState(), before);
  ASSERT_EQ(first.PageCount(), 2);
  EXPECT_NE(first.Page(1), second.Page(1));
  EXPECT_EQ(first.Page(1)->m_pParentWnd, &owner);
  // The template is the module's: this program publishes none.
  ASSERT_TRUE(first.CreateModeless());
  EXPECT_TRUE(first.SetActivePage(1));
  EXPECT_TRUE(IsWindowVisible(first.Page(1)->m_hWnd));
  EXPECT_EQ(AfxGetModuleState(), before);
}

TEST_F(PropertiesDialogTest, OkAppliesThePageSoThatSavingWritesTheNewSettings)
{
  OpenDocument(record_on_256_256);
  ShowDialog(L"Velmora");
  ChangeThePage();
  // Saving while the edits are only in the controls still writes the old record, so the change
  // seen after OK comes from applying the page.
  EXPECT_EQ(SavedRecord(), record_on_256_256); // nothing applied yet
  ClickButton(IDOK);
  // OK hides the window, but the dialog object stays in m_dialog until TearDown, so its handle can
  // still be asked.
  EXPECT_FALSE(IsWindowVisible(m_dialog->m_hWnd));
  EXPECT_EQ(SavedRecord(), record_off_512_256);
}

TEST_F(PropertiesDialogTest, ApplyAppliesAndKeepsTheDialogOpen)
{
  OpenDocument(record_on_256_256);
  ShowDialog(L"Velmora");
  ChangeThePage();
  ClickButton(IDC_RHINO_APPLY);
  EXPECT_TRUE(IsWindowVisible(m_dialog->m_hWnd));
  EXPECT_EQ(SavedRecord(), record_off_512_256);
}

TEST_F(PropertiesDialogTest, CancelChangesNothing)
{
  OpenDocument(record_on_256_256);
  ShowDialog(L"Velmora");
  ChangeThePage();
  ClickButton(IDCANCEL);
  EXPECT_FALSE(IsWindowVisible(m_dialog->m_hWnd));
  // Destroys the dialog before saving, so the check also covers a page that would write its
  // settings while being torn down.
  m_dialog.reset();
  EXPECT_EQ(SavedRecord(), record_on_256_256);
}

TEST_F(PropertiesDialogTest, EnterAndEscapeInsideThePageAreTheDialogsOkAndCancel)
{
  const struct
  {
    UINT key;
    const char* saved;
  } cases[] = {{VK_RETURN, record_off_512_256}, {VK_ESCAPE, record_on_256_256}};
  // Each round opens a fresh document, because Enter in the first round has changed the settings
  // that Escape in the second must leave alone.
  for (const auto& c : cases)
  {
    OpenDocument(record_on_256_256);
    ShowDialog(L"Velmora");
    ChangeThePage(); // leaves the focus on the check box
    WinInputKey(c.key, true);
    WinInputKey(c.key, false);
    WinPumpMessages();
    EXPECT_FALSE(IsWindowVisible(m_dialog->m_hWnd)) << c.key;
    EXPECT_EQ(SavedRecord(), c.saved) << c.key;
    // The next round replaces m_doc, which this dialog still refers to.
    m_dialog.reset();
  }
}

TEST_F(PropertiesDialogTest, OkLeavesAPageThatWasNeverShownAsItWas)
{
  OpenDocument(record_off_1000_64);
  // Only the document page is shown, so the plug-in's controls are never filled from the settings;
  // applying them on OK would overwrite 1000 by 64 with whatever they hold.
  ShowDialog(L"Document");
  ClickButton(IDOK);
  EXPECT_EQ(SavedRecord(), record_off_1000_64);
}

TEST_F(PropertiesDialogTest, TheListSwitchesPagesAndTheDocumentPageNamesTheFile)
{
  OpenDocument(record_on_256_256);
  ShowDialog(L"Document");
  wchar_t name[64] = {};
  GetWindowTextW(GetDlgItem(m_dialog->Page(0)->m_hWnd, 12220), name, 64);
  EXPECT_STREQ(name, L"properties.velmora");
  HWND list = GetDlgItem(m_dialog->m_hWnd, IDC_RHINO_PAGE_LIST);
  // Keyboard input goes to the focused window, so the list needs the focus for Down to move its
  // selection from page 0 to page 1.
  SetFocus(list);
  WinInputKey(VK_DOWN, true);
  WinInputKey(VK_DOWN, false);
  WinPumpMessages();
  EXPECT_EQ(m_dialog->ActivePage(), 1);
  EXPECT_TRUE(IsWindowVisible(PageControl(id_width)));
  EXPECT_FALSE(IsWindowVisible(m_dialog->Page(0)->m_hWnd));
}
} // namespace
