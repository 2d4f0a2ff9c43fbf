/*
 * Answers whether a channel needs baking through a chain of tests that ends at the first one to
 * decide. NeedsBaking lets the object kind, the settings and the display flags rule baking out,
 * then looks for a reason to bake among decals, mapping channel ids, projected mappings and world
 * projection. The tests pass nothing to one another: each fetches the object again and answers
 * false without one, so each can also be called alone. The projection test goes from a texture's
 * mapping channel id through the object's mapping reference to a record in the document's mapping
 * table.
 */
#include "baking/BakingNeedChecker.h"

#include "baking/ChannelLookup.h"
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

// The texture of the object's basic material that the projected-mapping test reads for
// `channel`, when that path applies: the channel's slot of the basic material is on and
// its child slot holds a texture. Null otherwise.
const CRhRdkTexture* RdkSlotTexture(const CRhinoObject& object, const CBakeChannel& channel)
{
  const CRhRdkTexture* texture = FindRdkChannelTexture(object, channel);
  if (!texture) return nullptr;
  const auto* basic = dynamic_cast<const CRhRdkBasicMaterial*>(
      RhRdkFindContentInstance(CRhRdkObjectDataAccess(&object).ObjectMaterial()));
  // A slot that is off gives null, which sends HasProjectedMapping on to the material's own
  // textures. UsesRdkWorldProjection takes the texture without this test.
  return basic && basic->TextureSlot(channel.m_rdk_slot_kind).m_bOn ? texture : nullptr;
}
} // namespace

CBakingNeedChecker::CBakingNeedChecker(const CBakeChannel& channel,
                                       const CDisplayPipelineAttributes* display_attrs,
                                       const CChannelAttributes* channel_attrs, const CRhinoDoc* doc)
    : m_channel(channel), m_display_attrs(display_attrs), m_channel_attrs(channel_attrs), m_doc(doc)
{
}

const CRhinoObject* CBakingNeedChecker::Object() const
{
  return m_channel_attrs ? m_channel_attrs->m_pObject : nullptr;
}

bool CBakingNeedChecker::NeedsBaking() const
{
  const CBakeChannel& channel = m_channel;
  const CRhinoObject* object = Object();
  if (!object || object->ObjectType() == ON::mesh_object) return false;
  if (!CBakingSettings().IsDisplayBakingEnabled()) return false;
  if (!m_display_attrs || !m_display_attrs->m_bDisplayMaterial) return false;
  // The row's flag comes first, so no decal iterator is made for a channel that takes no decals.
  if (channel.m_bDecals && HasDecals()) return true;
  if (HasSeveralMappingChannels(channel.m_type)) return true;
  if (HasProjectedMapping(channel)) return true;
  return UsesRdkWorldProjection(channel);
}

bool CBakingNeedChecker::HasDecals() const
{
  const CRhinoObject* object = Object();
  if (!object) return false;
  const std::unique_ptr<CRhRdkDecalIterator> decals(
      CRhRdkObjectDataAccess(object).NewDecalIterator(RhinoApp().GetDefaultRenderApp()));
  // One step is enough, since only the presence of a decal matters; a null iterator counts as no
  // decals.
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
    // Textures of other types are passed over before their id is read, so a bump texture on
    // another mapping channel does not count against diffuse. Ids 3, 3, 5 give true at the third
    // texture; 3, 3 or a single texture give false.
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
    // The search does not stop at the first entry with the id: one whose mapping the document does
    // not know, or whose mapping is not projected, is passed over, and a later entry can still
    // give true.
    if (!m_doc->m_texture_mapping_table.GetTextureMapping(channel.m_mapping_id, mapping)) continue;
    if (std::find(std::begin(kProjectedMappings), std::end(kProjectedMappings), mapping.m_type) !=
        std::end(kProjectedMappings))
      return true;
  }
  return false;
}

bool CBakingNeedChecker::HasProjectedMapping(const CBakeChannel& channel) const
{
  const CRhinoObject* object = Object();
  if (!object) return false;
  const ON_MappingRef* ref = CurrentMappingRef(object->Attributes());
  // This texture decides alone: without a mapping reference the answer is false, and the
  // material's textures are not tried.
  if (const CRhRdkTexture* texture = RdkSlotTexture(*object, channel))
    return ref && IsProjectedChannel(*ref, texture->MappingChannel());
  if (!ref) return false;
  ON_SimpleArray<const ON_Texture*> textures;
  GetMaterialChannelTextures(object->ObjectMaterial(), channel.m_type, textures);
  for (const ON_Texture* texture : textures)
    if (IsProjectedChannel(*ref, TextureMappingChannel(*texture))) return true;
  return false;
}

bool CBakingNeedChecker::UsesRdkWorldProjection(const CBakeChannel& channel) const
{
  const CRhinoObject* object = Object();
  if (!object) return false;
  const CRhRdkTexture* texture = FindRdkChannelTexture(*object, channel);
  return texture && texture->ProjectionMode() == CRhRdkTexture::world_projection;
}
