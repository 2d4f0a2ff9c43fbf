#include "display/VelmoraConduit.h"

#include "baking/BakingNeedChecker.h"
#include "baking/TextureBaker.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "host/rhino/CDisplayPipelineAttributes.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoObject.h"
#include "plugin/BakingSettings.h"

#include <filesystem>

namespace
{
// One channel of the conduit: its texture type, whether it needs baking, and its bake.
struct CConduitChannel
{
  ON_Texture::TYPE m_type;
  bool (*m_needs_baking)(const CDisplayPipelineAttributes*, const CChannelAttributes*, const CRhinoDoc*);
  CBakeResult (*m_bake)(int width, int height, const CRhinoObject* object);
};

template <class Checker>
bool NeedsBaking(const CDisplayPipelineAttributes* display, const CChannelAttributes* channel,
                 const CRhinoDoc* doc)
{
  return Checker(display, channel, doc).NeedsBaking();
}

// Display bakes draw no seam lines.
template <class Baker> CBakeResult Bake(int width, int height, const CRhinoObject* object)
{
  return Baker(width, height, false, object).BakeImage();
}

// In the order the channels are handled.
const CConduitChannel kChannels[] = {
    {DiffuseChannel.m_type, NeedsBaking<CDiffuseBakingNeedChecker>, Bake<CDiffuseTextureBaker>},
    {TransparencyChannel.m_type, NeedsBaking<CTransparencyBakingNeedChecker>,
     Bake<CTransparencyTextureBaker>},
    {BumpChannel.m_type, NeedsBaking<CBumpBakingNeedChecker>, Bake<CBumpTextureBaker>},
    {EmapChannel.m_type, NeedsBaking<CEmapBakingNeedChecker>, Bake<CEmapTextureBaker>},
};

// Surface-parameter texture coordinates on each of the object's render meshes; false at
// the first mesh that refuses them (later meshes are not touched).
bool SetSurfaceParameterCoordinates(const CRhinoObject& object)
{
  ON_TextureMapping mapping;
  mapping.SetSurfaceParameterMapping();
  ON_SimpleArray<const ON_Mesh*> meshes;
  object.GetMeshes(ON::render_mesh, meshes);
  for (const ON_Mesh* mesh : meshes)
  {
    // The render meshes are the object's own, which the host lets conduits change.
    if (mesh && !const_cast<ON_Mesh*>(mesh)->SetTextureCoordinates(mapping, nullptr, true)) return false;
  }
  return true;
}
} // namespace

CVelmoraConduit::CVelmoraConduit()
    : CRhinoDisplayConduit(CSupportChannels::SC_SETUPDISPLAYATTRIBUTES | CSupportChannels::SC_DRAWOBJECT,
                           false)
{
}

bool CVelmoraConduit::ExecConduit(CRhinoDisplayPipeline&, unsigned int nChannel, bool&)
{
  if (!m_pDisplayAttrs || !m_pChannelAttrs) return false;
  if (nChannel != CSupportChannels::SC_SETUPDISPLAYATTRIBUTES) return true;
  const CRhinoObject* object = m_pChannelAttrs->m_pObject;
  if (!object) return false;
  CDisplayPipelineMaterial* material = m_pDisplayAttrs->m_pMaterial;
  if (!material) return false;

  bool bBakedAny = false;
  for (const CConduitChannel& channel : kChannels)
  {
    if (!channel.m_needs_baking(m_pDisplayAttrs, m_pChannelAttrs, m_pDoc)) continue;
    const CBakingSettings settings;
    CBakeResult baked = channel.m_bake(settings.TextureWidth(), settings.TextureHeight(), object);
    // A bake that failed leaves the object's own textures; the reason is told once.
    if (!baked.Succeeded())
    {
      RhinoApp().Warning(baked.m_error);
      continue;
    }
    material->m_FrontMaterial.DeleteTexture(nullptr, channel.m_type);
    ApplyBakedFile(baked.m_cache_file, channel.m_type, material, object);
    // Drawn from memory, whether or not the cache could keep it.
    material->m_images[baked.m_cache_file.Str()] =
        std::make_shared<const CRhinoDib>(std::move(baked.m_image));
    bBakedAny = true;
  }
  if (!bBakedAny) return true;
  if (!SetSurfaceParameterCoordinates(*object)) return false;
  material->m_bModified = true;
  m_pDisplayAttrs->m_bDisplayMaterial = false;
  return true;
}

bool CVelmoraConduit::ApplyBakedFile(const ON_wString& filename, ON_Texture::TYPE type,
                                     CDisplayPipelineMaterial* material, const CRhinoObject* object) const
{
  if (!material || !object || filename.IsEmpty()) return false;
  ON_Texture texture;
  texture.m_filename = filename;
  texture.m_type = type;
  texture.m_mapping_channel_id = ON_Texture::mesh_coordinates_channel;
  material->m_FrontMaterial.m_textures.Append(texture);
  return true;
}
