/*
 * Runs the bake command on a small document, with a scripted interface giving the answers a user
 * would, and checks the image file, the material, the attributes and the progress calls. The
 * fixture builds the scene and a set of answers that succeeds; a test changes what it needs, calls
 * Run and compares the document with counts taken beforehand. Images and the bake cache lie in the
 * fixture's folder, so runs within one test share cached bakes. The bake counter is static, so it
 * is read as a difference.
 */
#include "plugin/CommandBakeTextures.h"

#include "host/rdk/CRhRdkTextureCache.h"
#include "host/rhino/CRhinoProgressJob.h"
#include "tests/baking/BakeScene.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
namespace fs = std::filesystem;

ON_Texture Typed(ON_Texture::TYPE type, const ON_wString& file)
{
  ON_Texture texture = BitmapTexture(file, 2);
  texture.m_type = type;
  return texture;
}

// Gives the objects channels under a second renderer's id, so a test can tell clearing the current
// renderer's channels from clearing them all.
const ON_UUID kOtherRenderer = ON_UuidFromLiteral("0dd0dd00-0000-4000-8000-000000000042");

// One object whose material holds two adjacent bitmap textures between textures of the
// other types, with mapping channels for the current renderer and another one; a second
// object shares the material.
class CommandBakeTexturesTest : public ::testing::Test
{
protected:
  CommandBakeTexturesTest()
  {
    const ON_wString red = WriteSolidImage(m_folder / "red.png", CRhRdkColor(1, 0, 0));
    for (ON_Texture::TYPE type :
         {ON_Texture::bump_texture, ON_Texture::bitmap_texture, ON_Texture::bitmap_texture,
          ON_Texture::transparency_texture, ON_Texture::emap_texture})
      m_recipe.m_material.AddTexture(Typed(type, red));
    m_recipe.m_mappings = {PlaneMapping(1)};
    m_recipe.m_channels = {MappingChannel(2, 1), MappingChannel(3, 1)};
    // Built only now because the scene is made from the recipe, which has to be complete first.
    m_scene = std::make_unique<CBakeScene>(m_recipe, m_folder / "cache");

    CRhinoObjectAttributes attributes = Object().Attributes();
    attributes.m_rendering_attributes.AddMappingRef(kOtherRenderer)
        ->m_mapping_channels.Append(MappingChannel(2, 1));
    Doc().ModifyObjectAttributes(CRhinoObjRef(&Object()), attributes);
    m_other = Doc().AddObject(RhinoCreateBuiltInSurfaceObject(m_scene->m_object->GeometrySource()));
    // Copied after the other renderer's channel was added, so both objects start with the same
    // material index, two channels for the current renderer and one for the other.
    m_other->SetAttributes(attributes);

    // These answers lead to a successful run. Width and height differ, so an image with the two
    // swapped would be noticed.
    m_ui.m_pick_result = CRhinoGet::object;
    m_ui.m_pick = {&Object()};
    m_ui.m_bConfirm = true;
    m_ui.m_path = ON_wString((m_folder / "baked.png").c_str());
    m_ui.m_width = 16;
    m_ui.m_height = 8;
  }

  CRhinoDoc& Doc() { return m_scene->m_doc; }
  const CRhinoObject& Object() { return *m_scene->m_object; }
  CRhinoCommand::result Run() { return m_command.RunCommand(CRhinoCommandContext(Doc())); }

  // Declared first, so it is destroyed last: the scene keeps its cache in this folder.
  CTestFolder m_folder;
  CSceneRecipe m_recipe;
  std::unique_ptr<CBakeScene> m_scene;
  CRhinoObject* m_other = nullptr;
  CScriptedUserInterface m_ui;
  CCommandVelmora m_command;
};

TEST_F(CommandBakeTexturesTest, WritesTheImageAndGivesTheObjectAMaterialThatShowsIt)
{
  const int old_index = Object().Attributes().m_material_index;
  const int materials = Doc().m_material_table.MaterialCount();
  const int regens = Doc().RegenCount();
  ASSERT_EQ(Run(), CRhinoCommand::success);

  const CRhinoDib image = ReadImage(m_ui.m_path);
  EXPECT_EQ(image.Width(), 16);
  EXPECT_EQ(image.Height(), 8);
  EXPECT_EQ(PixelOf(image, 0, 0), CRhRdkColor::white) << "the seam lines are drawn";
  EXPECT_EQ(PixelOf(image, 5, 5), CRhRdkColor(1, 0, 0)) << "the second bitmap texture replaces the first";

  ASSERT_EQ(Doc().m_material_table.MaterialCount(), materials + 1);
  // Table indices start at 0, so the count before the run is the index of the material the run
  // added.
  const CRhinoMaterial& baked = Doc().m_material_table[materials];
  // Five textures less two bitmaps plus the baked one make four. The others keep their order and
  // the new one goes last. The two bitmaps were neighbours, so a removal loop that skipped the
  // entry sliding into the gap would leave one behind.
  const ON_Texture::TYPE types[] = {ON_Texture::bump_texture, ON_Texture::transparency_texture,
                                    ON_Texture::emap_texture, ON_Texture::bitmap_texture};
  ASSERT_EQ(baked.m_textures.Count(), 4);
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(baked.m_textures[i].m_type, types[i]) << i;
  const ON_Texture& added = baked.m_textures[3];
  EXPECT_EQ(added.m_filename, m_ui.m_path);
  EXPECT_EQ(added.m_mapping_channel_id, -2);
  EXPECT_TRUE(added.m_bOn);
  EXPECT_EQ(added.m_blend_RGB[1], ON_Texture().m_blend_RGB[1]);

  const CRhinoObjectAttributes& attributes = Object().Attributes();
  EXPECT_EQ(attributes.m_material_index, materials);
  EXPECT_EQ(attributes.MaterialSource(), ON::material_from_object);
  const ON_MappingRef* current =
      attributes.m_rendering_attributes.MappingRef(RhinoApp().GetDefaultRenderApp());
  // The current renderer's entry has to remain with its channels emptied, while the other renderer
  // keeps its own channel.
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->m_mapping_channels.Count(), 0);
  EXPECT_EQ(attributes.m_rendering_attributes.MappingRef(kOtherRenderer)->m_mapping_channels.Count(), 1);

  // The material was shared, so the run has to add one instead of editing it: the second object
  // still shows all five textures and both channels.
  EXPECT_EQ(m_other->Attributes().m_material_index, old_index);
  EXPECT_EQ(m_other->ObjectMaterial().m_textures.Count(), 5);
  EXPECT_EQ(m_other->Attributes()
                .m_rendering_attributes.MappingRef(RhinoApp().GetDefaultRenderApp())
                ->m_mapping_channels.Count(),
            2);
  // The whole run, with its new material and changed attributes, costs a single regen.
  EXPECT_EQ(Doc().RegenCount(), regens + 1);
}

TEST_F(CommandBakeTexturesTest, RunsAgainKeepTheMaterialTheFirstRunMadeWhileNoOtherObjectUsesIt)
{
  const int materials = Doc().m_material_table.MaterialCount();
  ASSERT_EQ(Run(), CRhinoCommand::success);
  const int made = Object().Attributes().m_material_index;
  const ON_UUID id = Object().ObjectMaterial().m_material_id;
  const std::string folder = m_folder.Path().string();
  const ON_wString again((m_folder / "again.png").c_str());
  // The same file by a detour: for a folder /a/b this gives /a/b/./../b/again.png, which is
  // /a/b/again.png.
  const ON_wString again_spelt(
      (folder + "/./../" + fs::path(folder).filename().string() + "/again.png").c_str());
  // The first pass changes the file name, the second repeats it and the third spells it
  // differently. Each has to keep the material's index and id, and store the plain spelling.
  for (const ON_wString& path : {again, again, again_spelt})
  {
    m_ui.m_path = path;
    ASSERT_EQ(Run(), CRhinoCommand::success);
    const CRhinoMaterial& material = Object().ObjectMaterial();
    EXPECT_EQ(material.MaterialIndex(), made);
    EXPECT_EQ(material.m_material_id, id);
    EXPECT_EQ(Doc().m_material_table.MaterialCount(), materials + 1);
    ASSERT_EQ(material.m_textures.Count(), 4);
    EXPECT_EQ(material.m_textures[3].m_filename, again);
  }
  // Once another object shows it, it stays as it is and the run adds a material.
  CRhinoObjectAttributes attributes = m_other->Attributes();
  attributes.m_material_index = made;
  m_other->SetAttributes(attributes);
  m_ui.m_path = ON_wString((m_folder / "third.png").c_str());
  ASSERT_EQ(Run(), CRhinoCommand::success);
  EXPECT_EQ(Object().Attributes().m_material_index, materials + 1);
  EXPECT_EQ(Doc().m_material_table.MaterialCount(), materials + 2);
  // The material now shared still names the earlier image; only the newly added one names
  // third.png.
  EXPECT_EQ(Doc().m_material_table[made].m_textures[3].m_filename, again);
  EXPECT_EQ(Object().ObjectMaterial().m_textures[3].m_filename, m_ui.m_path);
}

TEST_F(CommandBakeTexturesTest, APreSelectedObjectGoesStraightToTheImagePrompt)
{
  Doc().Select(&Object());
  EXPECT_EQ(Run(), CRhinoCommand::success);
  // The fixture's scripted pick would succeed too, so only this count shows that the pick was
  // skipped.
  EXPECT_EQ(m_ui.m_picks, 0);
  EXPECT_EQ(m_ui.m_prompts, 1);
}

std::string FileBytes(const ON_wString& path)
{
  // Binary mode keeps the bytes as they are on disk, with no line-end translation, so two files
  // can be compared exactly.
  std::ifstream in(path.ToUtf8(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(CommandBakeTexturesTest, ACacheHitWritesTheColdRunsFileWithoutBaking)
{
  // Each run starts from the object as it was, so that every run after the first finds its bake.
  const CRhinoObjectAttributes original = Object().Attributes();
  const auto run = [&](const char* name)
  {
    // Undoes the material the previous run assigned; the baked image would otherwise become the
    // input of the next bake.
    Doc().ModifyObjectAttributes(CRhinoObjRef(&Object()), original);
    m_ui.m_path = ON_wString((m_folder / name).c_str());
    return Run();
  };
  const int bakes = CRhRdkTextureCache::BakeCount();
  ASSERT_EQ(run("cold.png"), CRhinoCommand::success);
  ASSERT_EQ(run("hit.png"), CRhinoCommand::success);
  ASSERT_EQ(run("hit.tga"), CRhinoCommand::success);
  // Three runs, one bake: the file format is no part of what the cache looks up, so the .tga run
  // finds the .png run's bake.
  EXPECT_EQ(CRhRdkTextureCache::BakeCount(), bakes + 1);

  const std::string cold = FileBytes(ON_wString((m_folder / "cold.png").c_str()));
  EXPECT_EQ(FileBytes(ON_wString((m_folder / "hit.png").c_str())), cold);
  EXPECT_EQ(cold.find(CRhRdkTextureCache::DigestKeyword), std::string::npos)
      << "the cache's chunk stays in the cache";
  const CRhinoDib png = ReadImage(ON_wString((m_folder / "cold.png").c_str()));
  const CRhinoDib tga = ReadImage(ON_wString((m_folder / "hit.tga").c_str()));
  ASSERT_EQ(tga.Width(), png.Width());
  ASSERT_EQ(tga.Height(), png.Height());
  // Compared row by row over the pixels alone, 16 * 3 = 48 bytes each, so bytes a row may hold
  // after its last pixel do not matter.
  for (int y = 0; y < png.Height(); y++)
    EXPECT_EQ(std::memcmp(tga.Row(y), png.Row(y), std::size_t(png.Width()) * 3), 0)
        << "a hit written in another format shows the same pixels, row " << y;
}

TEST_F(CommandBakeTexturesTest, FailuresChangeNothing)
{
  const CRhinoObject* bare = Doc().AddObject(CRhinoObject::CreateSurfaceObject({}));
  // The folder "missing" is never created, so the file cannot be opened for writing.
  const ON_wString unwritable((m_folder / "missing/baked.png").c_str());
  struct Case
  {
    const char* m_what;
    std::function<void(CScriptedUserInterface& ui)> m_setup;
    CRhinoCommand::result m_result;
    int m_regens;
  } const cases[] = {
      {"picking cancelled", [](auto& ui) { ui.m_pick_result = CRhinoGet::cancel; }, CRhinoCommand::cancel, 0},
      {"nothing picked", [](auto& ui) { ui.m_pick.clear(); }, CRhinoCommand::cancel, 0},
      // Two objects need a name template: one path for both is refused before any work.
      {"two picked for one path", [&](auto& ui) { ui.m_pick.push_back(m_other); }, CRhinoCommand::failure, 0},
      {"a reference without an object", [](auto& ui) { ui.m_pick = {nullptr}; }, CRhinoCommand::failure, 0},
      {"the image prompt cancelled", [](auto& ui) { ui.m_bConfirm = false; }, CRhinoCommand::cancel, 0},
      {"a bake that gives no image", [&](auto& ui) { ui.m_pick = {bare}; }, CRhinoCommand::failure, 0},
      {"a path that cannot be written", [&](auto& ui) { ui.m_path = unwritable; }, CRhinoCommand::failure, 0},
  };
  const std::vector<const CRhinoObject*> pick = m_ui.m_pick;
  const ON_wString path = m_ui.m_path;
  for (const Case& c : cases)
  {
    // Each setup overwrites some answers, so all four are put back first; otherwise one case's
    // cancelled pick would carry over into the next.
    m_ui.m_pick_result = CRhinoGet::object;
    m_ui.m_pick = pick;
    m_ui.m_bConfirm = true;
    m_ui.m_path = path;
    c.m_setup(m_ui);
    const int materials = Doc().m_material_table.MaterialCount();
    const int regens = Doc().RegenCount();
    const int material_index = Object().Attributes().m_material_index;

    EXPECT_EQ(Run(), c.m_result) << c.m_what;
    EXPECT_EQ(Doc().RegenCount(), regens + c.m_regens) << c.m_what;
    EXPECT_EQ(Doc().m_material_table.MaterialCount(), materials) << c.m_what;
    EXPECT_EQ(Object().Attributes().m_material_index, material_index) << c.m_what;
    EXPECT_FALSE(fs::exists(m_ui.m_path.ToUtf8())) << c.m_what;
    if (c.m_result == CRhinoCommand::cancel)
    {
      // The cases share one cache folder, so the cancelled ones have to stand before those that
      // get as far as baking and may create it.
      EXPECT_FALSE(fs::exists(m_folder / "cache")) << c.m_what << ": nothing is baked";
    }
  }
}
} // namespace

TEST_F(CommandBakeTexturesTest, TheProgressMeterReachesItsEndOnlyOnceTheImageIsWritten)
{
  // The meter as the user sees it: one start, rising positions, the phases' labels.
  struct CWatchingInterface : CScriptedUserInterface
  {
    std::string m_file;
    std::vector<std::wstring> m_labels;
    bool m_bWrittenAtEnd = false;
    void ProgressStart(int lower, int upper, const wchar_t* label) override
    {
      CScriptedUserInterface::ProgressStart(lower, upper, label);
      m_labels.push_back(label);
    }
    void ProgressLabel(const wchar_t* label) override { m_labels.push_back(label); }
    void ProgressPos(int pos) override
    {
      CScriptedUserInterface::ProgressPos(pos);
      // Looks for the file at the moment the meter fills. After Run it would be there whichever
      // came first, the write or the last position.
      if (pos == CRhinoProgressJob::Scale) m_bWrittenAtEnd = fs::exists(m_file);
    }
  } ui;
  // The command is handed no interface, and the fixture's m_ui is still alive: the test relies on
  // the host calling the one constructed last.
  ui.m_pick_result = CRhinoGet::object;
  ui.m_pick = {&Object()};
  ui.m_bConfirm = true;
  ui.m_file = m_folder / "watched.png";
  ui.m_path = ON_wString(ui.m_file.c_str());
  ui.m_width = 16;
  ui.m_height = 8;
  ASSERT_EQ(Run(), CRhinoCommand::success);

  EXPECT_EQ(ui.m_labels, (std::vector<std::wstring>{L"Baking", L"Writing"}));
  ASSERT_GE(ui.m_progress.size(), 5u);
  // The record opens with the start mark -1 and the two bounds, so positions begin at index 3.
  // With one position and the closing -2 that makes the minimum of five checked above.
  EXPECT_EQ(std::vector<int>(ui.m_progress.begin(), ui.m_progress.begin() + 3),
            (std::vector<int>{-1, 0, CRhinoProgressJob::Scale}));
  EXPECT_EQ(ui.m_progress.back(), -2); // one end, after the last position
  EXPECT_EQ(ui.m_progress[ui.m_progress.size() - 2], CRhinoProgressJob::Scale);
  EXPECT_TRUE(ui.m_bWrittenAtEnd);
  // Starts at 4 to compare the first two positions, at 3 and 4, and stops before the closing -2,
  // which is lower than them all.
  for (std::size_t i = 4; i + 1 < ui.m_progress.size(); i++)
    EXPECT_LT(ui.m_progress[i - 1], ui.m_progress[i]) << i; // never back, never repeated
  EXPECT_EQ(std::count(ui.m_progress.begin(), ui.m_progress.end(), -1), 1);
}
