#include "display/VelmoraConduit.h"

#include "baking/BakingNeedChecker.h"
#include "baking/TextureBaker.h"
#include "display/FrameBakes.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "host/rhino/CDisplayPipelineAttributes.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDisplayPipeline.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/RhinoPoolThreads.h"
#include "plugin/BakingSettings.h"

namespace
{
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

CVelmoraConduit::CVelmoraConduit(std::span<const CBakeChannel> channels)
    : CRhinoDisplayConduit(CSupportChannels::SC_SETUPDISPLAYATTRIBUTES | CSupportChannels::SC_DRAWOBJECT,
                           false),
      m_channels(channels)
{
}

CVelmoraConduit::~CVelmoraConduit() = default;

void CVelmoraConduit::NotifyConduit(notification what, CRhinoDisplayPipeline& dp)
{
  CRhinoDisplayConduit::NotifyConduit(what, dp);
  m_frame_bakes.reset();
  const CBakingSettings settings;
  if (what != pipeline_opened || RhinoPoolThreads() == 1 || !settings.IsDisplayBakingEnabled()) return;
  // A conduit that sets up the display records before this one may change what the need
  // checks see (clear the display-material flag, stop the channel): the frame then bakes
  // object by object, as one thread does.
  for (const CRhinoDisplayConduit* conduit : dp.FrameConduits())
  {
    if (conduit == this) break;
    if (conduit->ChannelMask() & CSupportChannels::SC_SETUPDISPLAYATTRIBUTES) return;
  }
  m_frame_bakes = std::make_unique<CFrameBakes>(m_channels, dp.FrameObjects(), &dp.Document(),
                                                settings.TextureWidth(), settings.TextureHeight());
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
  for (std::size_t i = 0; i < m_channels.size(); i++)
  {
    const CBakeChannel& channel = m_channels[i];
    if (!CBakingNeedChecker(channel, m_pDisplayAttrs, m_pChannelAttrs, m_pDoc).NeedsBaking()) continue;
    const CBakingSettings settings;
    const int width = settings.TextureWidth(), height = settings.TextureHeight();
    CBakeResult baked;
    // Display bakes draw no seam lines.
    if (!m_frame_bakes || !m_frame_bakes->Take(object, i, width, height, baked))
      baked = CTextureBaker(channel, width, height, false, object).BakeImage();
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
  // Makes the texture use the mesh's own coordinates, the ones SetSurfaceParameterCoordinates
  // writes.
  texture.m_mapping_channel_id = ON_Texture::mesh_coordinates_channel;
  material->m_FrontMaterial.m_textures.Append(texture);
  return true;
}
