/*
 * Checks that the cache key of a baked texture stays the same for equal inputs and changes when an
 * input of the bake does. The fixture holds a recipe; a key is computed by building a scene from
 * it, making a baker for the scene's object and hashing with the seed of the baker's channel.
 * Tests alter the recipe or its image files between two such computations and compare the results.
 * Each scene is destroyed before the next is built, because a scene makes its document the active
 * one and clears that on destruction. The last test applies the same idea to the digest that
 * accompanies the key.
 */
#include "baking/TextureBaker.h"

#include "tests/baking/BakeScene.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

namespace
{
// A scene with every input of the diffuse key: a bitmap texture through a plane mapping on
// channel 2, a bump texture, a decal, and an RDK checker on channel 5 with its own mapping.
class CacheKeyTest : public ::testing::Test
{
public:
  CacheKeyTest()
  {
    // The order of these lists matters, since tests address entries by index: texture 0 is the
    // bitmap and 1 the bump, channel entry 0 is channel 2 with mapping 1, and entry 1 is channel 5
    // with mapping 2.
    m_recipe.m_material.AddTexture(BitmapTexture(Image("a.png", 4), 2));
    ON_Texture bump = BitmapTexture(Image("bump.png", 4), 2);
    bump.m_type = ON_Texture::bump_texture;
    m_recipe.m_material.AddTexture(bump);
    m_recipe.m_mappings = {PlaneMapping(1), PlaneMapping(2)};
    m_recipe.m_channels = {MappingChannel(2, 1), MappingChannel(5, 2)};
    m_recipe.m_decals = {PlanarDecal(Image("decal.png", 4), 0, 0, 1, 1)};
    // The function runs when a scene is built, not when the recipe is filled, so it picks up the
    // checker colour of that moment.
    m_recipe.m_rdk_texture = [this]
    {
      auto checker = std::make_unique<CRhRdkCheckerTexture>();
      checker->SetMappingChannel(5);
      checker->m_params.m_colour1 = m_checker_colour;
      return checker;
    };
  }

  // Writing an existing name again replaces the file's image, so calling this with side 5 instead
  // of 4 edits a texture while its path stays the same.
  ON_wString Image(const char* name, int side)
  {
    return WriteImage(m_folder / name, side, side,
                      [](int x, int y) { return CRhRdkColor(x * 0.1f, y * 0.1f, 0); });
  }

  // The key of `Baker` for the scene as it stands now.
  template <class Baker> unsigned int Key(int width = 64, int height = 32, bool bDrawSeams = false)
  {
    CBakeScene scene(m_recipe, m_folder / "cache");
    const Baker baker(width, height, bDrawSeams, scene.m_object);
    return baker.ComputeCacheKey(baker.Channel().m_key_seed);
  }

  CTestFolder m_folder;
  CSceneRecipe m_recipe;
  CRhRdkColor m_checker_colour = CRhRdkColor(1, 1, 1);
};

TEST_F(CacheKeyTest, AnUnchangedObjectKeepsItsKey)
{
  // The two keys come from two separately built scenes. The helpers use fixed ids, so an address
  // or a random id entering the key would show up here.
  EXPECT_EQ(Key<CDiffuseTextureBaker>(), Key<CDiffuseTextureBaker>());
}

TEST_F(CacheKeyTest, EveryInputOfTheBakeChangesTheKey)
{
  const ON_Xform moved = ON_Xform::TranslationTransformation(ON_3dVector(0.25, 0, 0));
  struct Change
  {
    const char* m_what;
    // The change gets the whole fixture, because some inputs lie outside the recipe: the image
    // files and the checker's colour.
    std::function<void(CacheKeyTest&)> m_change;
  } const changes[] = {
      {"the geometry", [](CacheKeyTest& t) { t.m_recipe.m_plane_width = 2; }},
      {"a material setting", [](CacheKeyTest& t) { t.m_recipe.m_material.m_diffuse = ON_Color(1, 2, 3); }},
      {"a texture switched off", [](CacheKeyTest& t) { t.m_recipe.m_material.m_textures[0].m_bOn = false; }},
      {"a texture's blending",
       [](CacheKeyTest& t) { t.m_recipe.m_material.m_textures[0].m_blend_RGB[0] = 0.5; }},
      {"a texture pointed at another file",
       [](CacheKeyTest& t) { t.m_recipe.m_material.m_textures[0].m_filename = t.Image("other.png", 4); }},
      {"a texture's image edited", [](CacheKeyTest& t) { t.Image("a.png", 5); }},
      {"another texture's image edited", [](CacheKeyTest& t) { t.Image("bump.png", 5); }},
      {"a texture on another mapping channel",
       [](CacheKeyTest& t) { t.m_recipe.m_material.m_textures[0].m_mapping_channel_id = 5; }},
      {"the mapping's type", [](CacheKeyTest& t)
       { t.m_recipe.m_mappings[0].SetCylinderMapping(ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 1), 1, false); }},
      {"the mapping's own transform",
       [](CacheKeyTest& t)
       {
         // Still a plane with the same axes; the origin moves from 0 to 0.5 in x, so the type
         // cannot explain a new key.
         t.m_recipe.m_mappings[0].SetPlaneMapping(ON_3dPoint(0.5, 0, 0), ON_3dVector(1, 0, 0),
                                                  ON_3dVector(0, 1, 0), ON_3dVector(0, 0, 1));
       }},
      {"the mapping channel moved",
       [&](CacheKeyTest& t) { t.m_recipe.m_channels[0].m_object_xform = moved; }},
      {"a decal moved", [](CacheKeyTest& t) { t.m_recipe.m_decals[0].m_origin = ON_3dPoint(0.1, 0, 0); }},
      {"a decal made transparent", [](CacheKeyTest& t) { t.m_recipe.m_decals[0].m_transparency = 0.5; }},
      {"a decal mirrored", [](CacheKeyTest& t) { t.m_recipe.m_decals[0].m_bMirrored = true; }},
      {"a decal's image edited", [](CacheKeyTest& t) { t.Image("decal.png", 5); }},
      {"the RDK texture's colour", [](CacheKeyTest& t) { t.m_checker_colour = CRhRdkColor(0, 1, 0); }},
      {"the RDK texture's mapping channel moved",
       [&](CacheKeyTest& t) { t.m_recipe.m_channels[1].m_object_xform = moved; }},
      {"the RDK texture gone", [](CacheKeyTest& t) { t.m_recipe.m_rdk_texture = nullptr; }},
  };
  for (const Change& change : changes)
  {
    const CSceneRecipe kept = m_recipe;
    // The colour is kept separately because the recipe's texture function reads it from the
    // fixture; restoring the recipe would not bring it back.
    const CRhRdkColor kept_colour = m_checker_colour;
    // Taken anew for each change: once a.png has been rewritten at 5 x 5, the restored recipe no
    // longer gives the key it gave at the start, and an older value would let later changes pass
    // without effect.
    const unsigned int before = Key<CDiffuseTextureBaker>();
    change.m_change(*this);
    EXPECT_NE(Key<CDiffuseTextureBaker>(), before) << change.m_what;
    m_recipe = kept; // edited image files stay edited
    m_checker_colour = kept_colour;
  }

  // Each pair differs from the 64 x 32 bake without seams in one argument.
  EXPECT_NE(Key<CDiffuseTextureBaker>(64, 33), Key<CDiffuseTextureBaker>(64, 32)) << "the height";
  EXPECT_NE(Key<CDiffuseTextureBaker>(65, 32), Key<CDiffuseTextureBaker>(64, 32)) << "the width";
  EXPECT_NE(Key<CDiffuseTextureBaker>(64, 32, true), Key<CDiffuseTextureBaker>(64, 32, false)) << "the seams";
}

TEST_F(CacheKeyTest, TextureMappingChannelZeroIsKeyedAsOne)
{
  // Nothing else in the recipe uses channel 1: the bump texture is on 2 and the checker on 5. If 0
  // were looked up literally, no channel would match and the move below would leave the key as it
  // was.
  m_recipe.m_channels = {MappingChannel(1, 1)};
  m_recipe.m_material.m_textures[0].m_mapping_channel_id = 0;
  const unsigned int zero = Key<CDiffuseTextureBaker>();
  // Moving channel 1 moves what a texture on channel 0 shows.
  m_recipe.m_channels[0].m_object_xform = ON_Xform::TranslationTransformation(ON_3dVector(0.25, 0, 0));
  EXPECT_NE(Key<CDiffuseTextureBaker>(), zero);
}

TEST_F(CacheKeyTest, ChannelsThatShareASeedDifferThroughTheirOwnTextures)
{
  // Without the RDK texture and the mapping channels, the material's textures are what can still
  // tell the bump and environment keys apart.
  m_recipe.m_rdk_texture = nullptr;
  m_recipe.m_channels.clear();
  EXPECT_NE(Key<CBumpTextureBaker>(), Key<CEmapTextureBaker>()) << "only the bump channel has a texture";
  // Entry 1 is the bump texture; the bitmap texture stays, and it belongs to the diffuse channel.
  m_recipe.m_material.m_textures.Remove(1);
  EXPECT_EQ(Key<CBumpTextureBaker>(), Key<CEmapTextureBaker>()) << "neither has one";
  // Neither channel has a texture of its own now, yet the keys differ, which leaves the seed to
  // separate them.
  EXPECT_NE(Key<CBumpTextureBaker>(), Key<CTransparencyTextureBaker>());
  EXPECT_NE(Key<CDiffuseTextureBaker>(), Key<CTransparencyTextureBaker>());
}

TEST_F(CacheKeyTest, DecalsEnterOnlyTheDiffuseKey)
{
  // Both keys are taken before the decal moves, so each is compared with its own earlier value.
  const unsigned int diffuse = Key<CDiffuseTextureBaker>(), bump = Key<CBumpTextureBaker>();
  m_recipe.m_decals[0].m_origin = ON_3dPoint(0.1, 0, 0);
  EXPECT_NE(Key<CDiffuseTextureBaker>(), diffuse);
  EXPECT_EQ(Key<CBumpTextureBaker>(), bump);
}
} // namespace

TEST_F(CacheKeyTest, TheProvingDigestCoversWhatTheKeyCovers)
{
  // Takes the seed as an argument, where Key uses the baker's own, so that a test can vary it.
  // Both results come from one baker, which makes them comparable, and they are returned by value
  // because scene and baker end with the call.
  const auto bake_key = [&](int width, unsigned int seed)
  {
    CBakeScene scene(m_recipe, m_folder / "cache");
    const CDiffuseTextureBaker baker(width, 32, false, scene.m_object);
    return std::pair(baker.ComputeBakeKey(seed), baker.ComputeCacheKey(seed));
  };
  const auto [key, crc] = bake_key(64, DiffuseChannel.m_key_seed);
  EXPECT_EQ(key.m_key, crc); // the name stays the CRC
  // A second scene built from the same recipe must give the same digest; after that the width and
  // the seed are each changed alone, 64 to 65 and the seed by one.
  EXPECT_EQ(key.m_digest, bake_key(64, DiffuseChannel.m_key_seed).first.m_digest);
  EXPECT_NE(key.m_digest, bake_key(65, DiffuseChannel.m_key_seed).first.m_digest);
  EXPECT_NE(key.m_digest, bake_key(64, DiffuseChannel.m_key_seed + 1).first.m_digest);
  EXPECT_NE(key.m_digest, CRhRdkKeyDigest::Value{});
}
