// The image commands' progress bars: one wording for the phases, the bar at the bake's
// measured share when writing begins, and 100 % once, at the end, only when the file exists.

#include "host/rhino/CRhinoProgressJob.h"
#include "plugin/CommandBakeTextures.h"
#include "plugin/CommandChecks.h"
#include "plugin/CommandGenerateNormalMap.h"
#include "plugin/CommandTransferTextures.h"
#include "tests/baking/BakeScene.h"
#include "tests/rhino/ScriptedUserInterface.h"
#include "tests/support/TestFolder.h"
#include "tests/transfer/TransferScenes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The bar as the user sees it: the labels with the position each began at, the positions,
// and whether the file was there when the bar was full.
struct CWatchingInterface : CScriptedUserInterface
{
  std::string m_file;
  std::vector<std::pair<std::wstring, int>> m_labels;
  std::vector<int> m_positions;
  int m_full = 0; // positions at 100 %
  bool m_bWrittenWhenFull = false;

  void ProgressStart(int lower, int upper, const wchar_t* label) override
  {
    CScriptedUserInterface::ProgressStart(lower, upper, label);
    m_labels.emplace_back(label, 0);
  }
  void ProgressLabel(const wchar_t* label) override
  {
    m_labels.emplace_back(label, m_positions.empty() ? 0 : m_positions.back());
  }
  void ProgressPos(int pos) override
  {
    CScriptedUserInterface::ProgressPos(pos);
    m_positions.push_back(pos);
    if (pos != CRhinoProgressJob::Scale) return;
    m_full++;
    m_bWrittenWhenFull = fs::exists(m_file);
  }
};

// A source plane with a bitmap texture and a target plane above it ("Low").
class CommandProgressTest : public ::testing::Test
{
protected:
  CommandProgressTest()
  {
    m_recipe.m_material.AddTexture(
        BitmapTexture(WriteSolidImage(m_folder / "red.png", CRhRdkColor(1, 0, 0))));
    m_scene = std::make_unique<CBakeScene>(m_recipe, (m_folder / "cache"));
    auto target = RhinoCreateBuiltInSurfaceObject(Plane(0.01));
    ON_3dmObjectAttributes attributes = m_scene->m_object->Attributes();
    attributes.m_uuid = ON_UuidFromLiteral("0b1ec700-0000-4000-8000-000000000003");
    attributes.m_name = L"Low";
    target->SetAttributes(attributes);
    m_target = m_scene->m_doc.AddObject(std::move(target));
  }

  CTestFolder m_folder;
  CSceneRecipe m_recipe;
  std::unique_ptr<CBakeScene> m_scene;
  const CRhinoObject* m_target = nullptr;
};

TEST_F(CommandProgressTest, EveryImageCommandsBarIsFullOnceAtTheEndWithTheFileWritten)
{
  CCommandVelmora bake;
  CCommandGenerateNormalMap normal_map;
  CCommandTransferTextures transfer;
  const struct
  {
    const char* m_what;
    CRhinoCommand* m_command;
    const char* m_file;
    bool m_bTransfer;                                   // picks the source second
    std::vector<std::pair<std::wstring, int>> m_labels; // the phases and where each begins
  } cases[] = {
      {"bake to PNG", &bake, "b.png", false, {{kBakingPhase, 0}, {kWritingPhase, 950}}},
      {"bake to JPEG", &bake, "b.jpg", false, {{kBakingPhase, 0}, {kWritingPhase, 500}}},
      {"bake to EXR", &bake, "b.exr", false, {{kBakingPhase, 0}, {kWritingPhase, 200}}},
      {"normal map", &normal_map, "n.png", false, {{kBakingPhase, 0}}},
      {"transfer", &transfer, "t.png", true, {{kBakingPhase, 0}, {kWritingPhase, 850}}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_what);
    CWatchingInterface ui;
    ui.m_pick_answers = {{m_target}};
    if (c.m_bTransfer) ui.m_pick_answers.push_back({m_scene->m_object});
    ui.m_bConfirm = true;
    ui.m_file = m_folder / c.m_file;
    ui.m_path = ON_wString(ui.m_file.c_str());
    ui.m_width = 16;
    ui.m_height = 8;
    ASSERT_EQ(c.m_command->RunCommand(CRhinoCommandContext(m_scene->m_doc)), CRhinoCommand::success)
        << RhinoApp().LastError();

    EXPECT_EQ(ui.m_labels, c.m_labels);
    EXPECT_EQ(ui.m_full, 1);
    EXPECT_TRUE(ui.m_bWrittenWhenFull);
    ASSERT_FALSE(ui.m_positions.empty());
    EXPECT_EQ(ui.m_positions.back(), CRhinoProgressJob::Scale);
    for (std::size_t i = 1; i < ui.m_positions.size(); i++)
      EXPECT_LT(ui.m_positions[i - 1], ui.m_positions[i]) << i; // never back, never repeated
    EXPECT_EQ(ui.m_progress.back(), -2);                        // the bar ends after its last position
  }
}
} // namespace
