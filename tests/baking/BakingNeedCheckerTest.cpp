// The need checker: its rules in order for every row of the channel table, and the four
// tests it is built from.

#include "baking/BakingNeedChecker.h"
#include "host/rhino/CDisplayPipelineAttributes.h"
#include "tests/baking/DisplayTestDoc.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using T = ON_Texture;

// Puts objects with textures, decals, mappings or RDK materials into a small document and checks
// which channels are reported as needing a bake. Needs runs one checker per channel over the same
// object and returns four flags, which the tests compare whole or, through NeedsDiffuse, by the
// first one. The display attributes and the baking settings are shared by the checks within a
// test, so a test that switches one off restores it before its next check. Cases in a loop add a
// new object each time, because decals and mapping channels pile up on an object.
class BakingNeedCheckerTest : public ::testing::Test
{
protected:
  // Diffuse, transparency, bump, environment.
  std::array<bool, 4> Needs(const CRhinoObject* object)
  {
    CChannelAttributes channel;
    channel.m_pObject = object;
    const CDisplayPipelineAttributes* display = &m_display;
    const CRhinoDoc* doc = &m_test.m_doc;
    // The order here gives the result its meaning: index 0 is diffuse and index 2 is bump, and the
    // tests rely on both. The loop runs over the size of the result, so the two arrays must stay
    // the same length.
    const CBakeChannel* rows[] = {&DiffuseChannel, &TransparencyChannel, &BumpChannel, &EmapChannel};
    std::array<bool, 4> needs{};
    for (std::size_t i = 0; i < needs.size(); i++)
      needs[i] = CBakingNeedChecker(*rows[i], display, &channel, doc).NeedsBaking();
    return needs;
  }
  bool NeedsDiffuse(const CRhinoObject* object) { return Needs(object)[0]; }

  // Textures are appended in list order with no check for duplicates, so a material can hold
  // several of one type.
  ON_Material MaterialWith(std::initializer_list<ON_Texture> textures)
  {
    ON_Material material;
    for (const ON_Texture& t : textures)
      material.m_textures.Append(t);
    return material;
  }

  // Its constructor switches display baking on and makes this document the active one.
  CDisplayTestDoc m_test;
  CDisplayPipelineAttributes m_display;
  static constexpr std::array<bool, 4> kNone{false, false, false, false};
};

TEST_F(BakingNeedCheckerTest, DecalsNeedDiffuseBakingOnly)
{
  // The same object is checked before and after the decal is added, so the decal alone accounts
  // for the change.
  CRhinoObject* object = m_test.AddObject(ON_Material());
  EXPECT_EQ(Needs(object), kNone);
  m_test.AddDecal(object, "decal.png");
  EXPECT_EQ(Needs(object), (std::array<bool, 4>{true, false, false, false}));
}

TEST_F(BakingNeedCheckerTest, TheFirstRulesShutEverythingOut)
{
  // An object that needs every channel: decals and two mapping channels per type.
  ON_Material material = MaterialWith({});
  for (const T::TYPE type : {T::bitmap_texture, T::transparency_texture, T::bump_texture, T::emap_texture})
  {
    material.m_textures.Append(CDisplayTestDoc::Texture(type, 1));
    material.m_textures.Append(CDisplayTestDoc::Texture(type, 2));
  }
  CRhinoObject* object = m_test.AddObject(material);
  m_test.AddDecal(object, "decal.png");
  // This baseline gives the later results their meaning: each all-false answer below comes from
  // the one condition changed.
  EXPECT_EQ(Needs(object), (std::array<bool, 4>{true, true, true, true}));

  // The setting outlives the temporary that writes it, so it must be switched on again or the
  // checks below would fail to bake for the wrong reason.
  CBakingSettings().SetDisplayBakingEnabled(false);
  EXPECT_EQ(Needs(object), kNone);
  CBakingSettings().SetDisplayBakingEnabled(true);

  m_display.m_bDisplayMaterial = false;
  EXPECT_EQ(Needs(object), kNone);
  m_display.m_bDisplayMaterial = true;

  CChannelAttributes channel;
  channel.m_pObject = object;
  // Built directly because Needs always supplies display and channel attributes.
  EXPECT_FALSE(CBakingNeedChecker(DiffuseChannel, nullptr, &channel, &m_test.m_doc).NeedsBaking());
  EXPECT_FALSE(CBakingNeedChecker(DiffuseChannel, &m_display, nullptr, &m_test.m_doc).NeedsBaking());
  EXPECT_EQ(Needs(nullptr), kNone);

  CRhinoObject* mesh_object = m_test.AddObject(material, true);
  m_test.AddDecal(mesh_object, "decal.png");
  EXPECT_EQ(Needs(mesh_object), kNone);
}

TEST_F(BakingNeedCheckerTest, SeveralMappingChannelsAreComparedAsStored)
{
  const struct
  {
    int first, second;
    bool bSecondOn;
    bool needs;
  } cases[] = {
      {1, 2, true, true},
      {0, 1, true, true}, // 0 reads as 1 elsewhere, not here
      {1, 1, true, false},
      {1, 2, false, true}, // a switched-off texture still counts
  };
  for (const auto& c : cases)
  {
    // The object gets no mapping channel, so only the comparison of channel numbers can ask for
    // baking. With 1 and 1 the answer is false although the bump texture uses 7; counting that one
    // would make it true.
    CRhinoObject* object = m_test.AddObject(
        MaterialWith({CDisplayTestDoc::Texture(T::bitmap_texture, c.first),
                      CDisplayTestDoc::Texture(T::bitmap_texture, c.second, "", c.bSecondOn),
                      CDisplayTestDoc::Texture(T::bump_texture, 7)})); // other types do not count
    EXPECT_EQ(NeedsDiffuse(object), c.needs) << c.first << " " << c.second;
    EXPECT_FALSE(Needs(object)[2]);
  }
}

TEST_F(BakingNeedCheckerTest, ProjectedMappingsNeedBaking)
{
  const struct
  {
    ON_TextureMapping::TYPE type;
    bool needs;
  } cases[] = {
      {ON_TextureMapping::plane_mapping, true},  {ON_TextureMapping::cylinder_mapping, true},
      {ON_TextureMapping::sphere_mapping, true}, {ON_TextureMapping::srfp_mapping, false},
      {ON_TextureMapping::no_mapping, false},
  };
  for (const auto& c : cases)
  {
    // Channel 0 reads as 1, which the object maps.
    CRhinoObject* object = m_test.AddObject(MaterialWith({CDisplayTestDoc::Texture(T::bitmap_texture, 0)}));
    // The texture stores channel 0 and the mapping sits on 1, so a true result also shows that 0
    // was looked up as 1.
    m_test.AddMappingChannel(object, 1, m_test.AddMapping(c.type));
    EXPECT_EQ(NeedsDiffuse(object), c.needs) << c.type;
  }
}

TEST_F(BakingNeedCheckerTest, ProjectedMappingNeedsAKnownMappingOnASwitchedOnTexture)
{
  const ON_UUID plane = m_test.AddMapping(ON_TextureMapping::plane_mapping);

  // The plane mapping would qualify if the texture were on. Unlike in the comparison of several
  // channels, the on flag matters here.
  CRhinoObject* off =
      m_test.AddObject(MaterialWith({CDisplayTestDoc::Texture(T::bitmap_texture, 3, "", false)}));
  m_test.AddMappingChannel(off, 3, plane);
  EXPECT_FALSE(NeedsDiffuse(off));

  CRhinoObject* unknown = m_test.AddObject(MaterialWith({CDisplayTestDoc::Texture(T::bitmap_texture, 3)}));
  // The new id belongs to no mapping in the document's table.
  m_test.AddMappingChannel(unknown, 3, ON_CreateUuid());
  EXPECT_FALSE(NeedsDiffuse(unknown));

  // Every channel with the id is tried: the second one qualifies.
  CRhinoObject* twice = m_test.AddObject(MaterialWith({CDisplayTestDoc::Texture(T::bitmap_texture, 3)}));
  // The mapping that does not qualify goes first, so a search that stopped at the first match
  // would answer false.
  m_test.AddMappingChannel(twice, 3, m_test.AddMapping(ON_TextureMapping::srfp_mapping));
  m_test.AddMappingChannel(twice, 3, plane);
  EXPECT_TRUE(NeedsDiffuse(twice));

  // Without the document the mapping cannot be found.
  CChannelAttributes channel;
  channel.m_pObject = twice;
  EXPECT_FALSE(CBakingNeedChecker(DiffuseChannel, &m_display, &channel, nullptr).NeedsBaking());
}

TEST_F(BakingNeedCheckerTest, TheRdkPathShutsOutTheOpenNurbsPath)
{
  // The material's own bitmap texture is planar-mapped through channel 1; the RDK
  // texture in the bitmap slot uses channel 5, which the object does not map.
  const ON_Material material = MaterialWith({CDisplayTestDoc::Texture(T::bitmap_texture, 1)});
  // With the slot on, only channel 5 is looked at and nothing is found, so the answer is false.
  // With it off, the material's own texture counts again and its plane mapping on channel 1 makes
  // it true.
  for (const bool bSlotOn : {true, false})
  {
    CRhinoObject* object = m_test.AddObject(material);
    m_test.AddMappingChannel(object, 1, m_test.AddMapping(ON_TextureMapping::plane_mapping));
    m_test.AddRdkMaterial(object, CRhRdkBasicMaterial::bitmap, bSlotOn)->SetMappingChannel(5);
    EXPECT_EQ(NeedsDiffuse(object), !bSlotOn) << bSlotOn;
  }

  // The RDK texture's own channel, when projected, needs baking.
  CRhinoObject* object = m_test.AddObject(ON_Material());
  // This material has no textures of its own, so the need can come only from the RDK texture.
  m_test.AddMappingChannel(object, 5, m_test.AddMapping(ON_TextureMapping::sphere_mapping));
  m_test.AddRdkMaterial(object, CRhRdkBasicMaterial::bitmap, true)->SetMappingChannel(5);
  EXPECT_TRUE(NeedsDiffuse(object));
}

TEST_F(BakingNeedCheckerTest, RdkWorldProjectionNeedsBakingForItsChannel)
{
  for (const int mode : {0, 1, 2})
  {
    CRhinoObject* object = m_test.AddObject(ON_Material());
    // The slot's on flag does not matter to this test.
    m_test.AddRdkMaterial(object, CRhRdkBasicMaterial::bump, false)->SetProjectionMode(mode);
    // The object has no decals, mappings or textures of its own, so the projection mode decides
    // alone: modes 0 and 1 give four false flags, and mode 2 sets just the bump flag.
    EXPECT_EQ(Needs(object), (std::array<bool, 4>{false, false, mode == 2, false})) << mode;
  }
}
} // namespace
