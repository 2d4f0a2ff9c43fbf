/*
 * Finds the textures a channel shows, in the RDK child slot or in the material's own list, and the
 * mapping they go through, which the resolver writes over defaults the caller has already set.
 */
#include "baking/ChannelLookup.h"

#include "host/rdk/CRhRdkContent.h"
#include "host/rdk/CRhRdkObjectDataAccess.h"
#include "host/rdk/CRhRdkTexture.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"

const CRhRdkTexture* FindRdkChannelTexture(const CRhinoObject& object, const CBakeChannel& channel)
{
  const CRhRdkContent* material = RhRdkFindContentInstance(CRhRdkObjectDataAccess(&object).ObjectMaterial());
  if (!material || material->TypeId() != uuidBasicMaterialType) return nullptr;
  const CRhRdkContent* child = material->ChildSlotContent(channel.m_rdk_child_slot);
  if (!child || !child->IsKind(L"texture")) return nullptr;
  // IsKind is the content's own report and the cast tests the C++ type, so a content that reports
  // itself a texture but is of another class gives null.
  return dynamic_cast<const CRhRdkTexture*>(child);
}

void GetMaterialChannelTextures(const ON_Material& material, int type,
                                ON_SimpleArray<const ON_Texture*>& textures)
{
  // Appends without clearing, so earlier entries of the list stay. The pointers refer to the
  // material's own elements and fail once m_textures reallocates.
  for (const ON_Texture& texture : material.m_textures)
    if (texture.m_type == type && texture.m_bOn) textures.Append(&texture);
}

int TextureMappingChannel(const ON_Texture& texture)
{
  return texture.m_mapping_channel_id == 0 ? ON_Texture::mesh_coordinates_channel
                                           : texture.m_mapping_channel_id;
}

const ON_MappingRef* CurrentMappingRef(const ON_3dmObjectAttributes& attributes)
{
  return attributes.m_rendering_attributes.MappingRef(RhinoApp().GetDefaultRenderApp());
}

void ResolveMappingChannel(int channel, const ON_MappingRef* ref, const CRhinoDoc* doc,
                           ON_TextureMapping& mapping, ON_Xform& xform)
{
  if (!ref) return;
  for (const ON_MappingChannel& mc : ref->m_mapping_channels)
  {
    if (mc.m_mapping_channel_id != channel) continue;
    xform = mc.m_object_xform;
    if (!doc || !doc->m_texture_mapping_table.GetTextureMapping(mc.m_mapping_id, mapping))
      mapping.SetSurfaceParameterMapping();
  }
}
