// The ExportBakedGltf command as the host runs it: its prompts in order, each one's refusal,
// the file it writes and the document it leaves as it was.

#include "plugin/CommandExportBakedGltf.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "tests/rhino/ScriptedUserInterface.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Reads a stored document, selects one object in it and scripts an answer to each prompt, so that
// Run succeeds unless a test changes something.
class CommandExportBakedGltfTest : public ::testing::Test
{
protected:
  CommandExportBakedGltfTest()
  {
    std::string error;
    m_doc = CRhinoDocumentFile::Read(VELMORA_SOURCE_DIR "/tests/export/data/export.velmora", error);
    EXPECT_TRUE(m_doc) << error;
    // The application gets a plain pointer while the fixture owns the document, so the destructor
    // clears it before m_doc is freed.
    RhinoApp().SetActiveDoc(m_doc.get());
    m_doc->Select(m_doc->FindObject(L"Tile"));
    // The final 1 replaces a value already set. The variable belongs to the whole process, so each
    // fixture points it at its own folder again.
    setenv("VELMORA_CACHE_DIR", (m_folder / "cache").c_str(), 1);
    m_ui.m_bConfirm = true;
    m_ui.m_path = ON_wString((m_folder / "tile.glb").c_str());
    m_ui.m_width = m_ui.m_height = 16;
    // Answers are looked up by the prompt's text. A prompt with no entry counts as cancelled,
    // which the cancel test uses by erasing one.
    m_ui.m_strings = {{L"Bake missing textures", L"Yes"}, {L"Preview page", L""}};
  }
  ~CommandExportBakedGltfTest() override { RhinoApp().SetActiveDoc(nullptr); }

  CRhinoCommand::result Run() { return m_command.RunCommand(CRhinoCommandContext(*m_doc)); }
  bool Written() const { return std::filesystem::exists((m_folder / "tile.glb")); }

  CTestFolder m_folder;
  std::unique_ptr<CRhinoDoc> m_doc;
  CScriptedUserInterface m_ui;
  CCommandExportBakedGltf m_command;
};

TEST_F(CommandExportBakedGltfTest, ExportsThePreSelectedObjectAndLeavesTheDocument)
{
  const int materials = m_doc->m_material_table.MaterialCount();
  ASSERT_EQ(Run(), CRhinoCommand::success);
  EXPECT_TRUE(Written());
  EXPECT_EQ(m_ui.m_picks, 0);
  EXPECT_EQ(m_ui.m_prompts, 1);
  EXPECT_TRUE(m_ui.m_printed.empty());
  EXPECT_EQ(m_doc->m_material_table.MaterialCount(), materials);
  // Compared with 0 outright, since the document was freshly read for this test.
  EXPECT_EQ(m_doc->RegenCount(), 0);
}

TEST_F(CommandExportBakedGltfTest, ACancelledPromptCancelsAndABadAnswerFailsWithItsReason)
{
  m_ui.m_strings.erase(L"Preview page");
  EXPECT_EQ(Run(), CRhinoCommand::cancel);
  m_ui.m_bConfirm = false;
  EXPECT_EQ(Run(), CRhinoCommand::cancel);
  EXPECT_FALSE(Written());

  m_ui.m_bConfirm = true;
  // Puts back the entry erased above, so that the bad answer is the one thing left to stop the
  // run.
  m_ui.m_strings = {{L"Bake missing textures", L"maybe"}, {L"Preview page", L""}};
  EXPECT_EQ(Run(), CRhinoCommand::failure);
  // The reason is the host's last error, an input's, and nothing is printed.
  EXPECT_TRUE(m_ui.m_printed.empty());
  EXPECT_EQ(RhinoApp().LastError(), "Bake missing textures: answer Yes or No, not maybe");
  EXPECT_EQ(RhinoApp().LastErrorKind(), CRhinoApp::error_kind::input);
  EXPECT_FALSE(Written());
}
} // namespace
