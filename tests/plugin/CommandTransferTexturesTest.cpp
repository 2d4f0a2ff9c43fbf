/*
 * Runs the texture transfer command against a scripted user interface and checks what it leaves
 * behind in the document and on disk. The fixture builds a scene with a source plane, adds a
 * target plane, and scripts the picks, the confirmation, the output path and an 8 by 8 image size.
 * A test may adjust that script before it calls Run, and then inspects the target's material, the
 * printed summary, the written image or the host's last error. The document and the script are
 * shared within one test, so tests that run the command repeatedly set the script again before
 * each run.
 */
#include "plugin/CommandTransferTextures.h"

#include "tests/baking/BakeScene.h"
#include "tests/support/TestFolder.h"
#include "tests/transfer/TransferScenes.h"
#include "transfer/TransferMaps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace
{
// A source plane whose material holds a bitmap and a bump texture, with a mapping channel,
// and a target plane above it that shares nothing with it.
class CommandTransferTexturesTest : public ::testing::Test
{
public:
  CommandTransferTexturesTest()
  {
    const ON_wString red = WriteSolidImage(m_folder / "red.png", CRhRdkColor(1, 0, 0));
    // The bitmap goes in first and the bump second; the tests rely on this order when they check
    // which slot was kept and which was replaced.
    m_recipe.m_material.AddTexture(BitmapTexture(red));
    ON_Texture bump = BitmapTexture(red, 2);
    bump.m_type = ON_Texture::bump_texture;
    m_recipe.m_material.AddTexture(bump);
    m_recipe.m_mappings = {PlaneMapping(1)};
    m_recipe.m_channels = {MappingChannel(2, 1)};
    m_scene = std::make_unique<CBakeScene>(m_recipe, (m_folder / "cache"));
    // The target: a copy of the source object's plane with the same material and channels.
    auto target = RhinoCreateBuiltInSurfaceObject(Plane(0.01));
    target->SetAttributes(
        [&]
        {
          // The copied attributes carry the source's material index, so both planes begin on one
          // material. The command must therefore give the target a material of its own, or the
          // source would change with it. Only the id and the name are made different here.
          ON_3dmObjectAttributes attributes = Source().Attributes();
          attributes.m_uuid = ON_UuidFromLiteral("0b1ec700-0000-4000-8000-000000000002");
          attributes.m_name = L"Low";
          return attributes;
        }());
    m_target = m_scene->m_doc.AddObject(std::move(target));
    // The first answer is the target and the second the sources, in the order the command asks for
    // them.
    m_ui.m_pick_answers = {{m_target}, {&Source()}};
    m_ui.m_bConfirm = true;
    m_ui.m_path = ON_wString((m_folder / "out.png").c_str());
    m_ui.m_width = m_ui.m_height = 8;
  }

  const CRhinoObject& Source() const { return *m_scene->m_object; }
  CRhinoCommand::result Run() { return m_command.RunCommand(CRhinoCommandContext(m_scene->m_doc)); }
  // Looks the material up through the target's current index on each call, because a successful
  // run moves the target to a newly added material. An index taken before a run would still lead
  // to the earlier one.
  const ON_Material& TargetMaterial() const
  {
    return m_scene->m_doc.m_material_table[m_target->Attributes().m_material_index];
  }

  CTestFolder m_folder;
  CSceneRecipe m_recipe;
  std::unique_ptr<CBakeScene> m_scene;
  const CRhinoObject* m_target = nullptr;
  CScriptedUserInterface m_ui;
  CCommandTransferTextures m_command;
};

TEST_F(CommandTransferTexturesTest, ANormalMapGoesIntoTheTargetsBumpSlotAndTheSummaryIsPrinted)
{
  const int materials = m_scene->m_doc.m_material_table.MaterialCount();
  ASSERT_EQ(Run(), CRhinoCommand::success);
  EXPECT_TRUE(std::filesystem::exists((m_folder / "out.png")));
  EXPECT_EQ(m_ui.m_printed.size(), 1u);
  // An 8 by 8 image has 64 pixels. The 23 characters compared end just after the decimal point, so
  // the digits of the measured figure are left free.
  EXPECT_EQ(m_ui.m_printed.at(0).substr(0, 23), "64 of 64 pixels hit, 0.");
  ASSERT_EQ(m_scene->m_doc.m_material_table.MaterialCount(), materials + 1);
  const ON_Material& material = TargetMaterial();
  ASSERT_EQ(material.m_textures.Count(), 2);
  EXPECT_EQ(material.m_textures[0].m_type, ON_Texture::bitmap_texture); // kept
  EXPECT_EQ(material.m_textures[1].m_type, ON_Texture::bump_texture);
  EXPECT_EQ(material.m_textures[1].m_filename, m_ui.m_path);
  EXPECT_EQ(material.m_textures[1].m_mapping_channel_id, -2);
  // The kept texture still reaches its mapping channel; the source is unchanged.
  const ON_MappingRef* ref =
      m_target->Attributes().m_rendering_attributes.MappingRef(RhinoApp().GetDefaultRenderApp());
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->m_mapping_channels.Count(), 1);
  EXPECT_EQ(Source().Attributes().m_material_index, 0);
}

// The display and the export read a bump image as a normal map only when it is marked so.
TEST_F(CommandTransferTexturesTest, ATangentSpaceNormalMapIsMarkedWithItsGreenConvention)
{
  const struct
  {
    std::vector<std::pair<ON_wString, ON_wString>> m_options;
    ON_Texture::NORMAL_MAP m_mark;
  } rows[] = {
      {{}, ON_Texture::tangent_space_normal_map},
      {{{L"NormalY", L"down"}}, ON_Texture::tangent_space_normal_map_y_down},
      {{{L"Map", L"normal-object"}}, ON_Texture::no_normal_map},
  };
  // The rows run on one target in turn, so from the second row on the bump being replaced is the
  // one the row before wrote. The count of two shows that these do not pile up.
  for (const auto& row : rows)
  {
    m_ui.m_options = row.m_options;
    m_ui.m_pick_answers = {{m_target}, {&Source()}};
    ASSERT_EQ(Run(), CRhinoCommand::success);
    const ON_Material& material = TargetMaterial();
    ASSERT_EQ(material.m_textures.Count(), 2);
    EXPECT_EQ(material.m_textures[1].m_normal_map, row.m_mark);
  }
}

TEST_F(CommandTransferTexturesTest, AnAppearanceReplacesTheTargetsBitmapTexturesAsBakeTexturesDoes)
{
  m_ui.m_options = {{L"Map", L"appearance"}};
  ASSERT_EQ(Run(), CRhinoCommand::success);
  const ON_Material& material = TargetMaterial();
  ASSERT_EQ(material.m_textures.Count(), 2);
  // The old bitmap is removed and the new one appended, so the kept bump moves from index 1 to
  // index 0.
  EXPECT_EQ(material.m_textures[0].m_type, ON_Texture::bump_texture);
  EXPECT_EQ(material.m_textures[1].m_type, ON_Texture::bitmap_texture);
  EXPECT_EQ(material.m_textures[1].m_filename, m_ui.m_path);
  const ON_MappingRef* ref =
      m_target->Attributes().m_rendering_attributes.MappingRef(RhinoApp().GetDefaultRenderApp());
  EXPECT_TRUE(!ref || ref->m_mapping_channels.Count() == 0);
  CRhinoDib image;
  ASSERT_EQ(image.ReadFromFile(m_ui.m_path), 1);
  float r, g, b, a;
  image.GetPixel(3, 3, r, g, b, a);
  EXPECT_EQ(r, 1.0f); // the source's red
}

TEST_F(CommandTransferTexturesTest, FailuresSayWhyAndChangeNothing)
{
  struct
  {
    const char* m_name;
    // Applied to the fixture after the loop has restored a working script, so each row states only
    // its departure from a run that would succeed.
    std::function<void(CommandTransferTexturesTest& test)> m_setup;
    CRhinoCommand::result m_result;
    std::string m_error; // the host's last error; empty: none, or (writing) any
  } const rows[] = {
      {"nothing picked", [](auto& t) { t.m_ui.m_pick_answers.clear(); }, CRhinoCommand::cancel, ""},
      {"no sources picked", [](auto& t) { t.m_ui.m_pick_answers.pop_back(); }, CRhinoCommand::cancel, ""},
      {"image prompt cancelled", [](auto& t) { t.m_ui.m_bConfirm = false; }, CRhinoCommand::cancel, ""},
      {"unknown map",
       [](auto& t) {
         t.m_ui.m_options = {{L"Map", L"shiny"}};
       },
       CRhinoCommand::failure, "no map shiny (maps: " + TransferMapNames() + ")"},
      {"bad front",
       [](auto& t) {
         t.m_ui.m_options = {{L"Front", L"-1"}};
       },
       CRhinoCommand::failure, "bad Front -1: expected a distance of 0 or more, or auto"},
      {"an option of a map not baked",
       [](auto& t) {
         t.m_ui.m_options = {{L"Id", L"material"}};
       },
       CRhinoCommand::failure, "Id material needs the map id, which is not baked"},
      {"raw positions to a PNG",
       [](auto& t) {
         t.m_ui.m_options = {{L"Map", L"position"}, {L"PositionRange", L"raw"}};
       },
       CRhinoCommand::failure, ""},
      {"skew beyond 1",
       [](auto& t) {
         t.m_ui.m_options = {{L"Skew", L"1.5"}};
       },
       CRhinoCommand::failure, "bad Skew 1.5: expected a number from 0 (smooth normals) to 1 (face normals)"},
      {"bad id kind",
       [](auto& t) {
         t.m_ui.m_options = {{L"Map", L"id"}, {L"Id", L"colour"}};
       },
       CRhinoCommand::failure, "bad Id colour: expected object, material, shell, mesh"},
      {"target without texture coordinates",
       [](auto& t)
       {
         ON_Mesh bare;
         bare.AddVertex(ON_3fPoint(0, 0, 0));
         bare.AddVertex(ON_3fPoint(1, 0, 0));
         bare.AddVertex(ON_3fPoint(0, 1, 0));
         bare.AddTriangle(0, 1, 2);
         t.m_ui.m_pick_answers[0] = {t.m_scene->m_doc.AddObject(CRhinoObject::CreateMeshObject(bare))};
       },
       CRhinoCommand::failure, "the target has no texture coordinates"},
      {"write fails", [](auto& t) { t.m_ui.m_path = ON_wString((t.m_folder / "missing/out.png").c_str()); },
       CRhinoCommand::failure, ""},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.m_name);
    CommandTransferTexturesTest& test = *this;
    m_ui.m_pick_answers = {{m_target}, {&Source()}};
    m_ui.m_options.clear();
    m_ui.m_printed.clear();
    // Clears the message of the row before, which could otherwise pass for this row's.
    RhinoApp().SetLastError({});
    m_ui.m_bConfirm = true;
    m_ui.m_path = ON_wString((m_folder / "out.png").c_str());
    row.m_setup(test);
    // Counted after the setup, so that whatever the setup adds to the document is not taken for
    // the command's work.
    const int materials = m_scene->m_doc.m_material_table.MaterialCount();
    EXPECT_EQ(Run(), row.m_result);
    EXPECT_EQ(m_scene->m_doc.m_material_table.MaterialCount(), materials);
    EXPECT_FALSE(std::filesystem::exists((m_folder / "out.png")));
    EXPECT_TRUE(m_ui.m_printed.empty());
    // A stated text must match exactly. Without one, a cancel must leave no error at all, while a
    // failure must leave some text, whose wording is not fixed here.
    if (!row.m_error.empty())
      EXPECT_EQ(RhinoApp().LastError(), row.m_error);
    else if (row.m_result == CRhinoCommand::cancel)
      EXPECT_EQ(RhinoApp().LastError(), "");
    else
      EXPECT_NE(RhinoApp().LastError(), "") << "the write failure says why";
  }
}
} // namespace
