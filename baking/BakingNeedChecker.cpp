#include "baking/BakingNeedChecker.h"

#include "host/opennurbs/ON_Material.h"
#include "host/opennurbs/ON_ObjectAttributes.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "host/rdk/CRhRdkBasicMaterial.h"
#include "host/rdk/CRhRdkDecal.h"
#include "host/rdk/CRhRdkObjectDataAccess.h"
#include "host/rdk/CRhRdkTexture.h"
#include "host/rhino/CDisplayPipelineAttributes.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoMaterialTable.h"
#include "host/rhino/CRhinoObject.h"
#include "plugin/BakingSettings.h"

#include <algorithm>
#include <memory>

namespace
{
// The texture mappings that project onto the object instead of following its surface.
constexpr ON_TextureMapping::TYPE kProjectedMappings[] = {
    ON_TextureMapping::plane_mapping, ON_TextureMapping::cylinder_mapping, ON_TextureMapping::sphere_mapping};

// The basic material's texture kind of the channel with texture type `type`; kind 0
// (bitmap) for a type that names no channel.
int RdkTextureKind(int type)
{
  const CBakeChannel* channel = FindBakeChannel(type);
  return channel ? channel->m_rdk_slot_kind : CRhRdkBasicMaterial::bitmap;
}

const ON_MappingRef* MappingRefOf(const CRhinoObject& object)
{
  return object.Attributes().m_rendering_attributes.MappingRef(RhinoApp().GetDefaultRenderApp());
}

// The object's rendering-kit material, or null.
const CRhRdkContent* RdkMaterialOf(const CRhinoObject& object)
{
  return RhRdkFindContentInstance(CRhRdkObjectDataAccess(&object).ObjectMaterial());
}

// The texture in `material`'s child slot `child_slot`, or null when the slot is empty or
// holds no texture.
const CRhRdkTexture* RdkTextureIn(const CRhRdkContent& material, const wchar_t* child_slot)
{
  const CRhRdkContent* child = material.ChildSlotContent(child_slot);
  if (!child || !child->IsKind(L"texture")) return nullptr;
  return dynamic_cast<const CRhRdkTexture*>(child);
}

// The texture of the object's basic material that the projected-mapping test reads for a
// channel, when that path applies: the material is a basic material, its slot for the
// channel is on and the child slot holds a texture. Null otherwise.
const CRhRdkTexture* RdkChannelTexture(const CRhinoObject& object, int type, const wchar_t* child_slot)
{
  const CRhRdkContent* content = RdkMaterialOf(object);
  if (!content || content->TypeId() != uuidBasicMaterialType) return nullptr;
  const auto* basic = dynamic_cast<const CRhRdkBasicMaterial*>(content);
  if (!basic || !basic->TextureSlot(RdkTextureKind(type)).m_bOn) return nullptr;
  return RdkTextureIn(*content, child_slot);
}
} // namespace

CBakingNeedChecker::CBakingNeedChecker(const CDisplayPipelineAttributes* display_attrs,
                                       const CChannelAttributes* channel_attrs, const CRhinoDoc* doc)
    : m_display_attrs(display_attrs), m_channel_attrs(channel_attrs), m_doc(doc)
{
}

const CRhinoObject* CBakingNeedChecker::Object() const
{
  return m_channel_attrs ? m_channel_attrs->m_pObject : nullptr;
}

bool CBakingNeedChecker::ChannelNeedsBaking(const CBakeChannel& channel) const
{
  const CRhinoObject* object = Object();
  if (!object || object->ObjectType() == ON::mesh_object) return false;
  if (!CBakingSettings().IsDisplayBakingEnabled()) return false;
  if (!m_display_attrs || !m_display_attrs->m_bDisplayMaterial) return false;
  if (channel.m_bDecals && HasDecals()) return true;
  if (HasSeveralMappingChannels(channel.m_type)) return true;
  if (HasProjectedMapping(channel.m_type, channel.m_rdk_child_slot)) return true;
  return UsesRdkWorldProjection(uuidBasicMaterialType, channel.m_rdk_child_slot);
}

bool CBakingNeedChecker::HasDecals() const
{
  const CRhinoObject* object = Object();
  if (!object) return false;
  const std::unique_ptr<CRhRdkDecalIterator> decals(
      CRhRdkObjectDataAccess(object).NewDecalIterator(RhinoApp().GetDefaultRenderApp()));
  return decals && decals->Next() != nullptr;
}

bool CBakingNeedChecker::HasSeveralMappingChannels(int type) const
{
  const CRhinoObject* object = Object();
  if (!object) return false;
  const ON_ClassArray<ON_Texture>& textures = object->ObjectMaterial().m_textures;
  // More than one distinct id: some texture's id differs from the first one's.
  const ON_Texture* first = nullptr;
  for (int i = 0; i < textures.Count(); i++)
  {
    if (textures[i].m_type != type) continue;
    if (!first)
      first = &textures[i];
    else if (textures[i].m_mapping_channel_id != first->m_mapping_channel_id)
      return true;
  }
  return false;
}

bool CBakingNeedChecker::IsProjectedChannel(const ON_MappingRef& ref, int channel_id) const
{
  if (!m_doc) return false;
  for (const ON_MappingChannel& channel : ref.m_mapping_channels)
  {
    if (channel.m_mapping_channel_id != channel_id) continue;
    ON_TextureMapping mapping;
    if (!m_doc->m_texture_mapping_table.GetTextureMapping(channel.m_mapping_id, mapping)) continue;
    if (std::find(std::begin(kProjectedMappings), std::end(kProjectedMappings), mapping.m_type) !=
        std::end(kProjectedMappings))
      return true;
  }
  return false;
}

bool CBakingNeedChecker::HasProjectedMapping(int type, const wchar_t* child_slot) const
{
  const CRhinoObject* object = Object();
  if (!object) return false;
  const ON_MappingRef* ref = MappingRefOf(*object);
  if (const CRhRdkTexture* texture = RdkChannelTexture(*object, type, child_slot))
    return ref && IsProjectedChannel(*ref, texture->MappingChannel());
  if (!ref) return false;
  const ON_ClassArray<ON_Texture>& textures = object->ObjectMaterial().m_textures;
  for (int i = 0; i < textures.Count(); i++)
  {
    const ON_Texture& texture = textures[i];
    if (texture.m_type != type || !texture.m_bOn) continue;
    const int channel_id = texture.m_mapping_channel_id == 0 ? 1 : texture.m_mapping_channel_id;
    if (IsProjectedChannel(*ref, channel_id)) return true;
  }
  return false;
}

bool CBakingNeedChecker::UsesRdkWorldProjection(const ON_UUID& material_type, const wchar_t* child_slot) const
{
  const CRhinoObject* object = Object();
  if (!object) return false;
  const CRhRdkContent* content = RdkMaterialOf(*object);
  if (!content || content->TypeId() != material_type) return false;
  const CRhRdkTexture* texture = RdkTextureIn(*content, child_slot);
  return texture && texture->ProjectionMode() == CRhRdkTexture::world_projection;
}
