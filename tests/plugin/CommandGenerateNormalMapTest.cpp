/*
 * Runs the normal map command by name through the application's command table and checks its
 * prompts, its result codes and the image it writes. The fixture supplies a flat square, whose map
 * is known in advance, and an object without meshes. Each test scripts the user interface first,
 * then calls Run, then looks at the file and at the prompt counters. Unlike a command that edits
 * materials, this one must leave the document as it found it, which is checked by counts, indices
 * and a checksum.
 */
#include "plugin/CommandGenerateNormalMap.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"
#include "tests/geometry/NormalMapExpectation.h"
#include "tests/rhino/ScriptedUserInterface.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The unit square of texture space as one flat quad facing +z.
ON_Mesh Square()
{
  // Every corner has its texture coordinate as its x and y position, and the corners run
  // counterclockwise seen from +z, which makes the face point up. Vertices and m_S are appended in
  // step, so one index serves both.
  ON_Mesh mesh;
  const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& c : uv)
  {
    mesh.AddVertex(ON_3fPoint(static_cast<float>(c[0]), static_cast<float>(c[1]), 0));
    mesh.m_S.Append(ON_2dPoint(c[0], c[1]));
  }
  mesh.AddQuad(0, 1, 2, 3);
  return mesh;
}

class CommandGenerateNormalMapTest : public testing::Test
{
protected:
  void SetUp() override
  {
    m_square = m_doc.AddObject(CRhinoObject::CreateSurfaceObject({Square()}));
    m_meshless = m_doc.AddObject(CRhinoObject::CreateSurfaceObject({}));
    // The scripted size of 4 by 2 is unequal on purpose of checking: swapped width and height
    // would show in the image.
    m_ui.m_path = ON_wString((m_dir / "map.png").c_str());
    m_ui.m_width = 4;
    m_ui.m_height = 2;
  }
  // Clears the application's active document before the fixture's m_doc is destroyed.
  void TearDown() override { RhinoApp().SetActiveDoc(nullptr); }

  // The lookup result is dereferenced directly, so the command must already be in the table;
  // m_command as a fixture member sees to that.
  CRhinoCommand::result Run() { return *RhinoApp().CommandTable().RunCommand(L"GenerateNormalMap", m_doc); }
  bool MapWritten() const { return fs::exists(m_dir / "map.png"); }

  CCommandGenerateNormalMap m_command;
  CRhinoDoc m_doc;
  CRhinoObject* m_square = nullptr;
  CRhinoObject* m_meshless = nullptr;
  CScriptedUserInterface m_ui;
  CTestFolder m_dir;
};
} // namespace

TEST_F(CommandGenerateNormalMapTest, IdentityAndRegistration)
{
  EXPECT_EQ(m_command.CommandUUID(), ON_UuidFromLiteral("467cf23e-66b1-489c-aa49-c883725dc054"));
  EXPECT_STREQ(m_command.EnglishCommandName(), L"GenerateNormalMap");
  // The table must hold this very instance, since no other line here adds it.
  EXPECT_EQ(RhinoApp().CommandTable().FindCommand(L"GenerateNormalMap"), &m_command);
}

TEST_F(CommandGenerateNormalMapTest, PickedObjectIsWrittenAndTheDocumentLeftAlone)
{
  m_ui.m_pick_result = CRhinoGet::object;
  m_ui.m_pick = {m_square};
  m_ui.m_bConfirm = true;
  const int materials = m_doc.m_material_table.MaterialCount();
  const int material_index = m_square->Attributes().m_material_index;
  // A checksum of the object catches changes that the material count and index would miss.
  const ON__UINT32 crc = m_square->DataCRC(0);

  EXPECT_EQ(Run(), CRhinoCommand::success);
  EXPECT_EQ(m_ui.m_picks, 1);
  EXPECT_EQ(m_ui.m_pick_prompt, ON_wString(L"Select object"));
  // Minimum and maximum of one limit the pick to a single object.
  EXPECT_EQ(m_ui.m_pick_min, 1);
  EXPECT_EQ(m_ui.m_pick_max, 1);
  CRhinoDib image;
  ASSERT_EQ(image.ReadFromFile(m_ui.m_path), 1);
  EXPECT_EQ(image.Width(), 4);
  EXPECT_EQ(image.Height(), 2);
  // The square is flat and faces +z, so its normal does not deviate and the texel must hold the
  // straight-up value.
  EXPECT_EQ(NormalMapTexel(image, 0, 0), kNormalUp);

  EXPECT_EQ(m_doc.m_material_table.MaterialCount(), materials);
  EXPECT_EQ(m_square->Attributes().m_material_index, material_index);
  EXPECT_EQ(m_square->DataCRC(0), crc);
  EXPECT_EQ(m_doc.RegenCount(), 0);
}

TEST_F(CommandGenerateNormalMapTest, PreSelectedObjectGoesStraightToTheImagePrompt)
{
  m_doc.Select(m_square);
  m_ui.m_bConfirm = true;
  EXPECT_EQ(Run(), CRhinoCommand::success);
  // No pick result is scripted in this test; the selection alone has to supply the object.
  EXPECT_EQ(m_ui.m_picks, 0);
  EXPECT_EQ(m_ui.m_prompts, 1);
  EXPECT_TRUE(MapWritten());
}

TEST_F(CommandGenerateNormalMapTest, ResultCodes)
{
  struct Case
  {
    const char* what;
    CRhinoGet::result pick_result;
    std::vector<const CRhinoObject*> pick;
    bool confirm;
    CRhinoCommand::result expected;
    // Expected number of image prompts, which shows how far the command got before it ended.
    int prompts;
  };
  // Picking none or two objects ends in success without reaching the image prompt. An object
  // without meshes is found out later, after one prompt, and ends in failure.
  const Case cases[] = {
      {"picking cancelled", CRhinoGet::cancel, {}, true, CRhinoCommand::cancel, 0},
      {"picking ended with enter", CRhinoGet::nothing, {}, true, CRhinoCommand::cancel, 0},
      {"two objects picked", CRhinoGet::object, {m_square, m_meshless}, true, CRhinoCommand::success, 0},
      {"no object picked", CRhinoGet::object, {}, true, CRhinoCommand::success, 0},
      {"reference without an object", CRhinoGet::object, {nullptr}, true, CRhinoCommand::failure, 0},
      {"image prompt cancelled", CRhinoGet::object, {m_square}, false, CRhinoCommand::cancel, 1},
      {"object without meshes", CRhinoGet::object, {m_meshless}, true, CRhinoCommand::failure, 1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    m_ui.m_pick_result = c.pick_result;
    m_ui.m_pick = c.pick;
    m_ui.m_bConfirm = c.confirm;
    // The counter adds up over runs, so it is reset to count this case alone.
    m_ui.m_prompts = 0;
    EXPECT_EQ(Run(), c.expected);
    EXPECT_EQ(m_ui.m_prompts, c.prompts);
    // None of the cases writes the map, so no file from an earlier case can disturb this check.
    EXPECT_FALSE(MapWritten());
  }
}

TEST_F(CommandGenerateNormalMapTest, UnwritableFileOrBadSizeFails)
{
  m_ui.m_pick_result = CRhinoGet::object;
  m_ui.m_pick = {m_square};
  m_ui.m_bConfirm = true;
  // The folders in this path are not created, so the write has nowhere to go.
  m_ui.m_path = ON_wString((m_dir / "no/such/map.png").c_str());
  EXPECT_EQ(Run(), CRhinoCommand::failure);

  // The valid path is restored, which leaves the zero width as the one cause of the second
  // failure.
  m_ui.m_path = ON_wString((m_dir / "map.png").c_str());
  m_ui.m_width = 0;
  EXPECT_EQ(Run(), CRhinoCommand::failure);
  EXPECT_FALSE(MapWritten());
}
