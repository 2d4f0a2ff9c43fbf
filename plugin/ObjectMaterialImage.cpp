#include "plugin/ObjectMaterialImage.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObjRef.h"
#include "host/rhino/CRhinoObject.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace
{
// Whether the two names (UTF-8) name one file: absolute, normalized, links resolved.
bool SameFile(const std::string& a, const std::string& b)
{
  std::error_code ec;
  const auto name = [&](const std::string& path)
  { return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec); };
  return a == b || (!a.empty() && !b.empty() && name(a) == name(b));
}

// Whether `material` holds `texture` as its one texture of that type, the file named
// in any spelling.
bool HoldsOnly(const ON_Material& material, const ON_Texture& texture)
{
  const ON_Texture* found = nullptr;
  for (const ON_Texture& held : material.m_textures)
  {
    if (held.m_type != texture.m_type) continue;
    if (found) return false;
    found = &held;
  }
  if (!found || !SameFile(found->m_filename.ToUtf8(), texture.m_filename.ToUtf8())) return false;
  ON_Texture same_name(*found);
  same_name.m_filename = texture.m_filename;
  return same_name.DataCRC(0) == texture.DataCRC(0);
}
} // namespace

ON_Material MaterialWithImage(const ON_Material& material, const ON_wString& path, ON_Texture::TYPE type,
                              ON_Texture::NORMAL_MAP normal_map)
{
  ON_Texture texture;
  texture.m_filename = path;
  texture.m_type = type;
  texture.m_bOn = true;
  texture.m_mapping_channel_id = ON_Texture::surface_parameters_channel;
  texture.m_normal_map = normal_map;
  if (HoldsOnly(material, texture)) return material;
  ON_Material copy(material);
  copy.DeleteTexture(nullptr, type);
  copy.AddTexture(texture);
  return copy;
}

void GiveObjectMaterial(CRhinoDoc& doc, const CRhinoObjRef& ref, const ON_Material& material,
                        bool bEmptyMappingChannels)
{
  // The object's own material when it is `material` already (an earlier run's).
  const CRhinoMaterial& current = ref.Object()->ObjectMaterial();
  const int index = current.MaterialIndex() >= 0 && current.DataCRC(0) == material.DataCRC(0)
                        ? current.MaterialIndex()
                        : doc.m_material_table.AddMaterial(material, false);
  CRhinoObjectAttributes attributes(ref.Object()->Attributes());
  if (ON_MappingRef* mapping_ref =
          attributes.m_rendering_attributes.MappingRef(RhinoApp().GetDefaultRenderApp());
      mapping_ref && bEmptyMappingChannels)
    mapping_ref->m_mapping_channels.Destroy();
  attributes.m_material_index = index;
  attributes.SetMaterialSource(ON::material_from_object);
  doc.ModifyObjectAttributes(ref, attributes, false);
}
