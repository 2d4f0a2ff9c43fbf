/*
 * Exercises the texture list and the checksum of ON_Material, and the lookup of mapping references
 * in object attributes. The material tests build small texture lists with MakeTexture and compare
 * file names or CRCs after an edit, working on copies so that one edit can't influence the next.
 * The attributes test fills a reference for one render application, adds a second, and then looks
 * the first up again through a const view.
 */
#include "host/opennurbs/ON_Material.h"
#include "host/opennurbs/ON_ObjectAttributes.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
ON_Texture MakeTexture(const wchar_t* file, ON_Texture::TYPE type)
{
  ON_Texture t;
  t.m_filename = ON_wString(file);
  t.m_type = type;
  return t;
}

// Keeps the array order, so a comparison also shows that deletion preserves the order of the
// textures that remain.
std::vector<std::wstring> Files(const ON_Material& m)
{
  std::vector<std::wstring> files;
  for (const ON_Texture& t : m.m_textures)
    files.push_back(t.m_filename.Str());
  return files;
}
} // namespace

TEST(Material, DeleteTextureRemovesEveryTextureOfTheTypeWithoutAFileName)
{
  ON_Material m;
  EXPECT_EQ(m.AddTexture(MakeTexture(L"a.png", ON_Texture::bitmap_texture)), 0);
  EXPECT_EQ(m.AddTexture(MakeTexture(L"b.png", ON_Texture::bump_texture)), 1);
  m.AddTexture(MakeTexture(L"c.png", ON_Texture::bitmap_texture));
  m.AddTexture(MakeTexture(L"a.png", ON_Texture::bitmap_texture));
  // Both deletions start from the same four textures, so the first one runs on a copy.
  ON_Material by_file = m;
  // Name and type must both match: indices 0 and 3 go, c.png stays for its name and b.png for its
  // type.
  EXPECT_EQ(by_file.DeleteTexture(L"a.png", ON_Texture::bitmap_texture), 2);
  EXPECT_EQ(Files(by_file), (std::vector<std::wstring>{L"b.png", L"c.png"}));
  // With a null name the type alone decides, so both a.png entries and c.png go.
  EXPECT_EQ(m.DeleteTexture(nullptr, ON_Texture::bitmap_texture), 3);
  EXPECT_EQ(Files(m), (std::vector<std::wstring>{L"b.png"}));
  EXPECT_EQ(m.DeleteTexture(L"", ON_Texture::emap_texture), 0);
}

TEST(Material, AddTextureCopies)
{
  ON_Material m;
  ON_Texture t = MakeTexture(L"a.png", ON_Texture::bitmap_texture);
  m.AddTexture(t);
  t.m_filename = ON_wString(L"changed.png");
  EXPECT_EQ(m.m_textures[0].m_filename, ON_wString(L"a.png"));
}

TEST(Material, DataCRCChangesWithEverySettingAndTextureField)
{
  ON_Material base;
  // The base needs a texture of its own, because many edits below write to m_textures[0].
  base.AddTexture(MakeTexture(L"a.png", ON_Texture::bitmap_texture));
  const ON__UINT32 crc = base.DataCRC(0);
  // An unchanged copy must give the same CRC, or the inequalities below would prove nothing.
  EXPECT_EQ(ON_Material(base).DataCRC(0), crc);
  using Edit = void (*)(ON_Material&);
  // An edit has to set a value that differs from the base's, or an equal CRC would be the right
  // answer.
  const Edit edits[] = {
      [](ON_Material& m) { m.m_material_id = ON_CreateUuid(); },
      [](ON_Material& m) { m.m_material_index = 3; },
      [](ON_Material& m) { m.m_material_name = ON_wString(L"red"); },
      [](ON_Material& m) { m.m_ambient = ON_Color(1, 0, 0); },
      [](ON_Material& m) { m.m_diffuse = ON_Color(128, 128, 129); },
      [](ON_Material& m) { m.m_emission = ON_Color(0, 0, 0, 254); },
      [](ON_Material& m) { m.m_specular = ON_Color(0, 255, 255); },
      [](ON_Material& m) { m.m_reflectivity = 0.5; },
      [](ON_Material& m) { m.m_shine = 10; },
      [](ON_Material& m) { m.m_transparency = 0.25; },
      [](ON_Material& m) { m.m_textures[0].m_texture_id = ON_CreateUuid(); },
      [](ON_Material& m) { m.m_textures[0].m_mapping_channel_id = 2; },
      [](ON_Material& m) { m.m_textures[0].m_filename = ON_wString(L"b.png"); },
      [](ON_Material& m) { m.m_textures[0].m_bOn = false; },
      [](ON_Material& m) { m.m_textures[0].m_type = ON_Texture::bump_texture; },
      [](ON_Material& m) { m.m_textures[0].m_mode = ON_Texture::decal_texture; },
      [](ON_Material& m) { m.m_textures[0].m_blend_constant = ON_Color(0, 0, 0, 1); },
      [](ON_Material& m) { m.m_textures[0].m_blend_RGB[3] = 0.5; },
      [](ON_Material& m) { m.AddTexture(ON_Texture()); },
  };
  for (std::size_t i = 0; i < std::size(edits); i++)
  {
    // A fresh copy for each edit, so that a field left out of the CRC can't hide behind an earlier
    // change.
    ON_Material m = base;
    edits[i](m);
    EXPECT_NE(m.DataCRC(0), crc) << "edit " << i;
  }
}

TEST(ObjectAttributes, MappingRefIsFoundByRenderApplication)
{
  const ON_UUID renderer = ON_CreateUuid(), other = ON_CreateUuid();
  ON_3dmObjectAttributes attributes;
  ON_ObjectRenderingAttributes& rendering = attributes.m_rendering_attributes;
  EXPECT_EQ(rendering.MappingRef(renderer), nullptr);
  ON_MappingRef* ref = rendering.AddMappingRef(renderer);
  ASSERT_NE(ref, nullptr);
  ON_MappingChannel channel;
  channel.m_mapping_channel_id = 2;
  channel.m_mapping_id = ON_CreateUuid();
  // Filled in before the next AddMappingRef, as adding to the array may move its elements and
  // leave ref dangling.
  ref->m_mapping_channels.Append(channel);
  rendering.AddMappingRef(other);
  EXPECT_EQ(rendering.AddMappingRef(renderer), rendering.MappingRef(renderer)); // not added twice
  EXPECT_EQ(rendering.m_mappings.Count(), 2);
  const ON_ObjectRenderingAttributes& read = rendering;
  const ON_MappingRef* found = read.MappingRef(renderer);
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(found->m_mapping_channels.Count(), 1);
  EXPECT_EQ(found->m_mapping_channels[0].m_mapping_id, channel.m_mapping_id);
  // The test never set this transform, so identity is what a new channel starts with.
  EXPECT_TRUE(found->m_mapping_channels[0].m_object_xform.IsIdentity());
  // An id that was never added finds nothing; there is no fallback to another application's entry.
  EXPECT_EQ(read.MappingRef(ON_nil_uuid), nullptr);
  attributes.SetMaterialSource(1);
  EXPECT_EQ(attributes.MaterialSource(), ON::material_from_object);
}
