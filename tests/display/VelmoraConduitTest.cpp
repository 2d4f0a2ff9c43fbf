// The display conduit: the channel operation's guards, the texture swap, the render
// meshes' texture coordinates, the cache across redraws, and a drawing through the host's
// pipeline.

#include "display/VelmoraConduit.h"
#include "baking/BakingNeedChecker.h"
#include "host/rhino/CDisplayPipelineAttributes.h"
#include "host/rhino/CRhinoDisplayPipeline.h"
#include "plugin/VelmoraPlugIn.h"
#include "tests/baking/DisplayTestDoc.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using T = ON_Texture;

// The display records are members, so what one run of the conduit leaves in them can be checked by
// the test and fed to the next run. Exec refills them from the object first; ExecWithRecords takes
// them as they stand, which lets a test null one of them.
class VelmoraConduitTest : public ::testing::Test
{
protected:
  // Runs the conduit on `object` with fresh records, as the pipeline would.
  bool Exec(const CRhinoObject* object, unsigned int channel = CSupportChannels::SC_SETUPDISPLAYATTRIBUTES)
  {
    // Undoes the swap of an earlier run: without a fresh copy of the object's material, a second
    // Exec would start from the baked texture and find nothing left to bake.
    m_material.m_FrontMaterial = object->ObjectMaterial();
    m_material.m_bModified = false;
    m_display.m_pMaterial = &m_material;
    // Must be true going in: a cleared flag keeps the conduit from baking, and a successful run
    // clears it.
    m_display.m_bDisplayMaterial = true;
    m_channel.m_pObject = object;
    m_channel.m_nChannel = channel;
    return ExecWithRecords(channel);
  }
  bool ExecWithRecords(unsigned int channel = CSupportChannels::SC_SETUPDISPLAYATTRIBUTES)
  {
    return ExecWith(m_conduit, channel);
  }
  bool ExecWith(CVelmoraConduit& conduit, unsigned int channel = CSupportChannels::SC_SETUPDISPLAYATTRIBUTES)
  {
    // Sets the three pointers by hand, on every call. A test that wants one of the two attribute
    // pointers null therefore has to call ExecConduit itself.
    conduit.m_pDisplayAttrs = &m_display;
    conduit.m_pChannelAttrs = &m_channel;
    conduit.m_pDoc = &m_test.m_doc;
    CRhinoDisplayPipeline pipeline(m_test.m_doc);
    bool bTerminate = false;
    return conduit.ExecConduit(pipeline, channel, bTerminate);
  }

  // The display material's textures as (type, mapping channel) pairs.
  std::vector<std::pair<int, int>> Textures() const
  {
    // Keeps the material's own order, so comparing the list checks positions as well as contents.
    // As the tests below show, type 1 is bitmap, 2 bump, 3 transparency and 86 environment.
    std::vector<std::pair<int, int>> list;
    for (const ON_Texture& t : m_material.m_FrontMaterial.m_textures)
      list.emplace_back(t.m_type, t.m_mapping_channel_id);
    return list;
  }

  static const ON_Mesh& RenderMesh(const CRhinoObject* object)
  {
    // The array holds pointers to the object's meshes, so the reference returned stays good after
    // the array is gone. The object must have at least one render mesh, since the first is taken
    // unchecked.
    ON_SimpleArray<const ON_Mesh*> meshes;
    object->GetMeshes(ON::render_mesh, meshes);
    return *meshes[0];
  }

  // A surface object whose environment channel needs baking (two mapping channels).
  CRhinoObject* EnvironmentObject()
  {
    // The lone bitmap texture is the control: on one channel and with no mapping of its own it
    // needs no bake, so it must come through every run untouched.
    ON_Material material;
    material.m_textures.Append(CDisplayTestDoc::Texture(T::bitmap_texture, 1, m_red));
    material.m_textures.Append(CDisplayTestDoc::Texture(T::emap_texture, 1, m_red));
    material.m_textures.Append(CDisplayTestDoc::Texture(T::emap_texture, 2, m_red));
    return m_test.AddObject(material);
  }

  CDisplayTestDoc m_test;
  CVelmoraConduit m_conduit;
  CDisplayPipelineMaterial m_material;
  CDisplayPipelineAttributes m_display;
  CChannelAttributes m_channel;
  // Has to stay declared after m_test, because its initializer writes the image through m_test and
  // members are initialized in order of declaration.
  const std::string m_red = m_test.ImageFile("red.png", 1, 0, 0);
};

TEST_F(VelmoraConduitTest, IsMadeForBothChannelsAndNotEnabled)
{
  // 0x4200 is 0x4000 plus 0x0200, one bit for each of the two channels.
  EXPECT_EQ(m_conduit.ChannelMask(), 0x4200u);
  EXPECT_FALSE(m_conduit.IsEnabled());
}

TEST(VelmoraPlugInConduitTest, ThePlugInEnablesItsConduitForItsWholeLife)
{
  const auto conduits = [] { return RhinoApp().EnabledConduits(); };
  // Compared with the list before rather than with an empty one, so conduits enabled elsewhere do
  // not matter. The plug-in's own is expected at the back, and gone once the inner scope destroys
  // the plug-in.
  const auto before = conduits();
  {
    CVelmoraPlugIn plugin;
    ASSERT_EQ(conduits().size(), before.size() + 1);
    EXPECT_EQ(conduits().back()->ChannelMask(), 0x4200u);
    EXPECT_TRUE(conduits().back()->IsEnabled());
  }
  EXPECT_EQ(conduits(), before);
}

TEST_F(VelmoraConduitTest, OtherChannelsAndDisplayBakingOffChangeNothing)
{
  const CRhinoObject* object = EnvironmentObject();
  EXPECT_TRUE(Exec(object, CSupportChannels::SC_DRAWOBJECT));
  CBakingSettings().SetDisplayBakingEnabled(false);
  EXPECT_TRUE(Exec(object));
  // The first pass checks what the set-up channel left with baking off. The end of that pass turns
  // baking on and runs the draw channel, which the second pass checks. The last pass also leaves
  // baking on for later tests.
  for (int i = 0; i < 2; i++)
  {
    EXPECT_EQ(Textures(), (std::vector<std::pair<int, int>>{{1, 1}, {86, 1}, {86, 2}}));
    EXPECT_FALSE(m_material.m_bModified);
    EXPECT_TRUE(m_display.m_bDisplayMaterial);
    EXPECT_FALSE(RenderMesh(object).HasTextureCoordinates());
    CBakingSettings().SetDisplayBakingEnabled(true);
    Exec(object, CSupportChannels::SC_DRAWOBJECT);
  }
}

TEST_F(VelmoraConduitTest, MissingRecordsFailAndChangeNothing)
{
  const CRhinoObject* object = EnvironmentObject();
  // Fills the records without a swap, as the draw channel bakes nothing. From here on Exec cannot
  // be used, since it would put the nulled pointers back.
  Exec(object, CSupportChannels::SC_DRAWOBJECT);
  const auto expect_refused = [&](const char* what)
  {
    EXPECT_FALSE(ExecWithRecords()) << what;
    EXPECT_EQ(Textures().size(), 3u) << what;
    EXPECT_FALSE(RenderMesh(object).HasTextureCoordinates()) << what;
  };
  m_channel.m_pObject = nullptr;
  expect_refused("object");
  m_channel.m_pObject = object;
  m_display.m_pMaterial = nullptr;
  expect_refused("display material");
  m_display.m_pMaterial = &m_material;

  // These calls use the draw channel, where complete records give true, so the false shows that
  // missing records are refused before the channel is looked at.
  CRhinoDisplayPipeline pipeline(m_test.m_doc);
  bool bTerminate = false;
  m_conduit.m_pChannelAttrs = &m_channel;
  m_conduit.m_pDisplayAttrs = nullptr;
  EXPECT_FALSE(m_conduit.ExecConduit(pipeline, CSupportChannels::SC_DRAWOBJECT, bTerminate));
  m_conduit.m_pDisplayAttrs = &m_display;
  m_conduit.m_pChannelAttrs = nullptr;
  EXPECT_FALSE(m_conduit.ExecConduit(pipeline, CSupportChannels::SC_DRAWOBJECT, bTerminate));
}

TEST_F(VelmoraConduitTest, EnvironmentOnlyGetsOneBakedTextureAndSurfaceCoordinates)
{
  const CRhinoObject* object = EnvironmentObject();
  ASSERT_TRUE(Exec(object));
  // The two environment textures, on channels 1 and 2, have become one on channel 1, behind the
  // untouched bitmap.
  EXPECT_EQ(Textures(), (std::vector<std::pair<int, int>>{{1, 1}, {86, 1}}));
  const ON_Texture& baked = m_material.m_FrontMaterial.m_textures[1];
  EXPECT_TRUE(baked.m_bOn);
  EXPECT_NE(baked.m_filename.Str().find(L"32x32-"), std::wstring::npos);
  EXPECT_TRUE(std::filesystem::exists(baked.m_filename.ToUtf8()));
  // These two marks go together and come last: a run that fails at the mesh sets neither.
  EXPECT_TRUE(m_material.m_bModified);
  EXPECT_FALSE(m_display.m_bDisplayMaterial);

  const ON_Mesh& mesh = RenderMesh(object);
  ASSERT_TRUE(mesh.HasTextureCoordinates());
  for (int i = 0; i < mesh.VertexCount(); i++)
  {
    // Texture coordinates are floats and surface parameters doubles, hence the cast before
    // comparing.
    EXPECT_FLOAT_EQ(mesh.m_T[i].x, static_cast<float>(mesh.m_S[i].x));
    EXPECT_FLOAT_EQ(mesh.m_T[i].y, static_cast<float>(mesh.m_S[i].y));
  }
}

// The channel table with a row added as a new channel is added: a texture type of its own,
// a child slot that no basic material has, its key seed, no decals.
constexpr CBakeChannel kAddedRow{static_cast<ON_Texture::TYPE>(7), L"added-texture", 0x51A7E5EDu, false, -1};

TEST_F(VelmoraConduitTest, EveryRowOfTheChannelTableIsCheckedAndBaked)
{
  std::vector<CBakeChannel> table(std::begin(BakeChannels), std::end(BakeChannels));
  table.push_back(kAddedRow);
  CVelmoraConduit conduit(table);
  const std::string green = m_test.ImageFile("green.png", 0, 1, 0);
  for (const CBakeChannel& row : table)
  {
    SCOPED_TRACE(ON_wString(row.m_rdk_child_slot).ToUtf8());
    // The row's textures on two mapping channels: that row, and no other, needs baking.
    ON_Material material;
    material.m_textures.Append(CDisplayTestDoc::Texture(row.m_type, 1, green));
    material.m_textures.Append(CDisplayTestDoc::Texture(row.m_type, 2, green));
    const CRhinoObject* object = m_test.AddObject(material);
    // Goes through the fixture's conduit, whose table lacks the added row; that does no harm, as
    // this call is wanted for the records alone.
    Exec(object, CSupportChannels::SC_DRAWOBJECT); // the records, unchanged
    // Both loops take references into the same vector, so equal addresses mean the same row: the
    // checker must say yes for that one and no for the others.
    for (const CBakeChannel& other : table)
      EXPECT_EQ(CBakingNeedChecker(other, &m_display, &m_channel, &m_test.m_doc).NeedsBaking(),
                &other == &row)
          << ON_wString(other.m_rdk_child_slot).ToUtf8();

    ASSERT_TRUE(ExecWith(conduit));
    ASSERT_EQ(Textures(), (std::vector<std::pair<int, int>>{{row.m_type, 1}}));
    // The baked picture is looked up in the material's own images, keyed by the texture's file
    // name, and its middle pixel must be the source's plain green.
    const auto image = m_material.m_images.find(m_material.m_FrontMaterial.m_textures[0].m_filename.Str());
    ASSERT_NE(image, m_material.m_images.end());
    float r = 0, g = 0, b = 0, a = 0;
    ASSERT_TRUE(image->second->GetPixel(16, 16, r, g, b, a));
    EXPECT_EQ((std::array{r, g, b}), (std::array{0.0f, 1.0f, 0.0f}));
    EXPECT_FALSE(m_display.m_bDisplayMaterial);
  }
}

TEST_F(VelmoraConduitTest, SwappedTexturesGoToTheEndInChannelOrder)
{
  ON_Material material;
  material.m_textures.Append(CDisplayTestDoc::Texture(T::bump_texture, 1, m_red));
  material.m_textures.Append(CDisplayTestDoc::Texture(T::bitmap_texture, 1, m_red));
  material.m_textures.Append(CDisplayTestDoc::Texture(T::transparency_texture, 1, m_red));
  material.m_textures.Append(CDisplayTestDoc::Texture(T::bump_texture, 2, m_red));
  material.m_textures.Append(CDisplayTestDoc::Texture(T::bitmap_texture, 2, m_red));
  CRhinoObject* object = m_test.AddObject(material);
  const ON_3dmObjectAttributes attributes_before = object->Attributes();
  const ON__UINT32 material_before = object->ObjectMaterial().DataCRC(0);

  ASSERT_TRUE(Exec(object));
  // Transparency, on one channel, stays and moves to the front as the two bitmaps and two bumps
  // are taken out. The bakes are appended bitmap first, though the object lists a bump first: the
  // channel table sets the order.
  EXPECT_EQ(Textures(), (std::vector<std::pair<int, int>>{{3, 1}, {1, 1}, {2, 1}}));
  // Both bakes come from the same image at the same size, so the channel itself must enter the
  // cache key; otherwise bitmap and bump would share one file.
  EXPECT_NE(m_material.m_FrontMaterial.m_textures[1].m_filename,
            m_material.m_FrontMaterial.m_textures[2].m_filename);

  // The object's own material and attributes are as they were.
  EXPECT_EQ(object->ObjectMaterial().DataCRC(0), material_before);
  EXPECT_EQ(object->ObjectMaterial().m_textures.Count(), 5);
  EXPECT_EQ(object->Attributes().m_material_index, attributes_before.m_material_index);
  EXPECT_EQ(object->Attributes().m_uuid, attributes_before.m_uuid);
  // The coordinates for the baked texture go on the render mesh; no mapping may be added to the
  // object for them.
  EXPECT_EQ(object->Attributes().m_rendering_attributes.m_mappings.Count(), 0);
}

TEST_F(VelmoraConduitTest, RedrawsUseTheCacheAndTheSettingsOfTheMoment)
{
  const CRhinoObject* object = EnvironmentObject();
  ASSERT_TRUE(Exec(object));
  const ON_wString first = m_material.m_FrontMaterial.m_textures[1].m_filename;
  const auto written = std::filesystem::last_write_time(first.ToUtf8());

  ASSERT_TRUE(Exec(object));
  EXPECT_EQ(m_material.m_FrontMaterial.m_textures[1].m_filename, first);
  // An equal name alone proves little, because baking again would give the same one; the unchanged
  // write time shows that the file was reused.
  EXPECT_EQ(std::filesystem::last_write_time(first.ToUtf8()), written); // not baked again

  CBakingSettings().SetTextureWidth(16);
  // Unequal sides, so that a swap of width and height would show in the name and in the image read
  // back.
  CBakingSettings().SetTextureHeight(8);
  ASSERT_TRUE(Exec(object));
  const ON_wString resized = m_material.m_FrontMaterial.m_textures[1].m_filename;
  EXPECT_NE(resized.Str().find(L"16x8-"), std::wstring::npos);
  CRhinoDib image;
  ASSERT_EQ(image.ReadFromFile(resized), 1);
  EXPECT_EQ(image.Width(), 16);
  EXPECT_EQ(image.Height(), 8);
}

TEST_F(VelmoraConduitTest, ABakeThatCannotBeStoredLeavesTheObjectsTextures)
{
  const CRhinoObject* object = EnvironmentObject();
  CBakingSettings().SetTextureWidth(70000); // above the largest image side
  Exec(object);
  // The setting outlives the temporary object that sets it, so a width that can be baked is
  // restored before the test ends.
  CBakingSettings().SetTextureWidth(256);
  EXPECT_EQ(Textures(), (std::vector<std::pair<int, int>>{{1, 1}, {86, 1}, {86, 2}}));
}

TEST_F(VelmoraConduitTest, AMeshThatRefusesCoordinatesFailsAfterTheSwap)
{
  const CRhinoObject* object = EnvironmentObject();
  // A render mesh without surface parameters cannot take a surface-parameter mapping.
  const_cast<ON_Mesh&>(RenderMesh(object)).m_S.Destroy();
  EXPECT_FALSE(Exec(object));
  // The swap is done before the mesh is asked for coordinates and is not rolled back, so the baked
  // texture stays although the call failed.
  EXPECT_EQ(Textures(), (std::vector<std::pair<int, int>>{{1, 1}, {86, 1}}));
  EXPECT_FALSE(m_material.m_bModified);
  EXPECT_TRUE(m_display.m_bDisplayMaterial);
}

TEST_F(VelmoraConduitTest, ApplyBakedFileNeedsAllItsParts)
{
  const CRhinoObject* object = EnvironmentObject();
  CDisplayPipelineMaterial material;
  EXPECT_FALSE(m_conduit.ApplyBakedFile(ON_wString(), T::bitmap_texture, &material, object));
  EXPECT_FALSE(m_conduit.ApplyBakedFile(L"a.png", T::bitmap_texture, nullptr, object));
  EXPECT_FALSE(m_conduit.ApplyBakedFile(L"a.png", T::bitmap_texture, &material, nullptr));
  // None of the three refused calls may have appended a texture before giving up.
  EXPECT_EQ(material.m_FrontMaterial.m_textures.Count(), 0);
  EXPECT_TRUE(m_conduit.ApplyBakedFile(L"a.png", T::bump_texture, &material, object));
  ASSERT_EQ(material.m_FrontMaterial.m_textures.Count(), 1);
  const ON_Texture& t = material.m_FrontMaterial.m_textures[0];
  EXPECT_EQ(t.m_filename, ON_wString(L"a.png"));
  EXPECT_EQ(t.m_type, T::bump_texture);
  EXPECT_EQ(t.m_mapping_channel_id, 1);
  EXPECT_TRUE(t.m_bOn);
}

TEST_F(VelmoraConduitTest, ThePipelineShowsAPlanarMappedTextureOnlyWithTheConduit)
{
  ON_Material material;
  material.m_diffuse = ON_Color(128, 128, 128);
  material.m_textures.Append(CDisplayTestDoc::Texture(T::bitmap_texture, 1, m_red));
  CRhinoObject* object = m_test.AddObject(material);
  // The planar mapping is what makes this single texture need a bake; on one channel without it, a
  // texture is left alone.
  m_test.AddMappingChannel(object, 1, m_test.AddMapping(ON_TextureMapping::plane_mapping));
  CRhinoNamedView top;
  top.m_name = L"Top";
  // Looks straight down at (0.5, 0.5), so the view's target falls on the middle pixel, (16, 16) of
  // 32x32.
  top.m_location = {0.5, 0.5, 4};
  top.m_target = {0.5, 0.5, 0};
  top.m_up = {0, 1, 0};
  m_test.m_doc.m_named_views.push_back(top);

  const auto centre = [&]
  {
    CRhinoViewport viewport;
    std::string error;
    EXPECT_TRUE(CRhinoDisplayPipeline::SetupViewport(m_test.m_doc, L"Top", 32, 32, viewport, error));
    CRhinoDib dib;
    EXPECT_TRUE(CRhinoDisplayPipeline(m_test.m_doc).DrawFrame(viewport, dib, error));
    float r = 0, g = 0, b = 0, a = 0;
    dib.GetPixel(16, 16, r, g, b, a);
    return std::array<float, 3>{r, g, b};
  };
  const auto plain = centre(); // no texture coordinates on the render mesh: grey
  // Equal red and green mean the grey diffuse colour shows; the red texture would drive them
  // apart.
  EXPECT_NEAR(plain[0], plain[1], 0.02f);

  m_conduit.Enable();
  const auto baked = centre();
  m_conduit.Disable();
  EXPECT_GT(baked[0], 0.8f);
  EXPECT_LT(baked[1], 0.1f);
  // The object still names its source image, not the baked file: the swap touched the display
  // material alone.
  EXPECT_EQ(object->ObjectMaterial().m_textures[0].m_filename, ON_wString(m_red.c_str()));
}
} // namespace
