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

// The texture MaterialWithImage adds.
ON_Texture ImageTexture(const ON_wString& path, ON_Texture::TYPE type, ON_Texture::NORMAL_MAP normal_map)
{
  ON_Texture texture;
  texture.m_filename = path;
  texture.m_type = type;
  texture.m_bOn = true;
  texture.m_mapping_channel_id = ON_Texture::surface_parameters_channel;
  texture.m_normal_map = normal_map;
  return texture;
}

// The one texture of `type` of `material`; null when it has none or more than one.
const ON_Texture* OnlyTexture(const ON_Material& material, ON_Texture::TYPE type)
{
  const ON_Texture* found = nullptr;
  for (const ON_Texture& held : material.m_textures)
  {
    if (held.m_type != type) continue;
    if (found) return nullptr;
    found = &held;
  }
  return found;
}

// Whether `held` is `texture` but for the spelling of its file name.
bool SameTexture(const ON_Texture& held, const ON_Texture& texture)
{
  ON_Texture same_name(held);
  same_name.m_filename = texture.m_filename;
  return same_name.DataCRC(0) == texture.DataCRC(0);
}

// The CRC of `material` without its textures of `type`, its id and its index.
ON__UINT32 SettingsBeside(const ON_Material& material, ON_Texture::TYPE type)
{
  ON_Material copy(material);
  copy.DeleteTexture(nullptr, type);
  copy.m_material_id = ON_nil_uuid;
  copy.m_material_index = -1;
  return copy.DataCRC(0);
}

// Whether the table's material `made` is what MaterialWithImage made of another of its
// materials for an image of `type`.
bool MadeByAnEarlierRun(const CRhinoMaterialTable& table, const CRhinoMaterial& made, ON_Texture::TYPE type,
                        ON_Texture::NORMAL_MAP normal_map)
{
  const ON_Texture* image = OnlyTexture(made, type);
  if (made.MaterialIndex() < 0 || !image ||
      !SameTexture(*image, ImageTexture(image->m_filename, type, normal_map)))
    return false;
  const ON__UINT32 settings = SettingsBeside(made, type);
  for (int i = 0; i < table.MaterialCount(); i++)
    if (i != made.MaterialIndex() && table[i].m_material_name == made.m_material_name &&
        SettingsBeside(table[i], type) == settings)
      return true;
  return false;
}

// Whether an object of `doc` other than `object` has the material at `index`.
bool UsedByAnother(const CRhinoDoc& doc, const CRhinoObject* object, int index)
{
  for (int i = 0; i < doc.ObjectCount(); i++)
    if (const CRhinoObject* other = doc.Object(i);
        other && other != object && other->Attributes().m_material_index == index)
      return true;
  return false;
}

// Points the object's attributes at the material of table index `index` (material from the
// object), its current render application's mapping channels emptied when asked.
void PointObjectAt(CRhinoDoc& doc, const CRhinoObjRef& ref, int index, bool bEmptyMappingChannels)
{
  CRhinoObjectAttributes attributes(ref.Object()->Attributes());
  if (ON_MappingRef* mapping_ref =
          attributes.m_rendering_attributes.MappingRef(RhinoApp().GetDefaultRenderApp());
      mapping_ref && bEmptyMappingChannels)
    mapping_ref->m_mapping_channels.Destroy();
  attributes.m_material_index = index;
  attributes.SetMaterialSource(ON::material_from_object);
  doc.ModifyObjectAttributes(ref, attributes, false);
}
} // namespace

ON_Material MaterialWithImage(const ON_Material& material, const ON_wString& path, ON_Texture::TYPE type,
                              ON_Texture::NORMAL_MAP normal_map)
{
  const ON_Texture texture = ImageTexture(path, type, normal_map);
  if (const ON_Texture* held = OnlyTexture(material, type);
      held && SameFile(held->m_filename.ToUtf8(), path.ToUtf8()) && SameTexture(*held, texture))
    return material;
  ON_Material copy(material);
  copy.DeleteTexture(nullptr, type);
  copy.AddTexture(texture);
  return copy;
}

void GiveObjectImageMaterial(CRhinoDoc& doc, const CRhinoObjRef& ref, const ON_wString& path,
                             ON_Texture::TYPE type, ON_Texture::NORMAL_MAP normal_map,
                             bool bEmptyMappingChannels)
{
  const CRhinoObject* object = ref.Object();
  const CRhinoMaterial& current = object->ObjectMaterial();
  const ON_Material material = MaterialWithImage(current, path, type, normal_map);
  int index = current.MaterialIndex();
  if (index < 0 || current.DataCRC(0) != material.DataCRC(0))
  {
    if (MadeByAnEarlierRun(doc.m_material_table, current, type, normal_map) &&
        !UsedByAnother(doc, object, index))
      doc.m_material_table.ModifyMaterial(material, index);
    else
      index = doc.m_material_table.AddMaterial(material, false);
  }
  PointObjectAt(doc, ref, index, bEmptyMappingChannels);
}

void GiveObjectNewMaterial(CRhinoDoc& doc, const CRhinoObjRef& ref, const ON_Material& material,
                           bool bEmptyMappingChannels)
{
  PointObjectAt(doc, ref, doc.m_material_table.AddMaterial(material, false), bEmptyMappingChannels);
}
