/*
 * Turns one channel of an object into the ordered list of colour sources that a bake draws with.
 * NewChannelAppearance hands the drawing a maker for each source instead of the source itself,
 * because the drawing runs the makers later, once for each thread's source set. What a maker needs
 * is therefore captured here. ShowsDiffuseColourAlone picks the plain colour case for both the
 * drawing and the cache key, so the two must go on sharing it.
 */
#include "baking/ChannelAppearance.h"

#include "baking/BakeChannel.h"
#include "baking/BakeDrawing.h"
#include "baking/ChannelLookup.h"
#include "host/rdk/CRhRdkDecal.h"
#include "host/rdk/CRhRdkObjectDataAccess.h"
#include "host/rdk/CRhRdkTexture.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoMaterialTable.h"
#include "host/rhino/CRhinoObject.h"
#include "sources/SingleDecalTextureProvider.h"
#include "sources/SingleONTextureProvider.h"
#include "sources/SingleRdkTextureProvider.h"
#include "sources/SolidColourProvider.h"

bool HasChannelSource(const CBakeChannel& channel, const CRhinoObject& object)
{
  if (FindRdkChannelTexture(object, channel)) return true;
  ON_SimpleArray<const ON_Texture*> textures;
  GetMaterialChannelTextures(object.ObjectMaterial(), channel.m_type, textures);
  // Decals are looked for only when the material has no texture for the channel and the row takes
  // decals; otherwise the texture count alone answers.
  if (textures.Count() > 0 || !channel.m_bDecals) return textures.Count() > 0;
  std::unique_ptr<CRhRdkDecalIterator> decals(
      CRhRdkObjectDataAccess(&object).NewDecalIterator(RhinoApp().GetDefaultRenderApp()));
  return decals && decals->Next();
}

bool ShowsDiffuseColourAlone(const CBakeChannel& channel, const CRhinoObject& object)
{
  // Another channel without a source gets a drawing with no sources, whose covered pixels keep the
  // black they start from.
  return channel.m_type == DiffuseChannel.m_type && !HasChannelSource(channel, object);
}

std::unique_ptr<CBakeDrawing> NewChannelAppearance(const CBakeChannel& channel, const CRhinoObject& object,
                                                   const ON_SimpleArray<const ON_Mesh*>& meshes,
                                                   int udim_tile)
{
  auto drawing = std::make_unique<CBakeDrawing>(meshes, channel.m_bDecals ? &object : nullptr, udim_tile);
  const CRhinoDoc* doc = RhinoApp().ActiveDoc();

  // The RDK texture, or else the material's textures each through its own mapping
  // channel; then the decals, placed in world coordinates. Each source starts from the
  // surface-parameter mapping and the identity: a channel without a mapping reference
  // keeps them, never the pair of the texture before it. Each texture's evaluator or
  // image is shared by the sources of all threads.
  const ON_MappingRef* ref = CurrentMappingRef(object.Attributes());
  // AddSource copies both values, so this one pair can be reset and refilled for source after
  // source.
  ON_TextureMapping mapping;
  mapping.SetSurfaceParameterMapping();
  ON_Xform xform = ON_Xform::IdentityTransformation();
  if (ShowsDiffuseColourAlone(channel, object))
  {
    const ON_Color& diffuse = object.ObjectMaterial().m_diffuse;
    // The maker captures this colour by value, so its sources do not go back to the material.
    const CRhRdkColor colour(static_cast<float>(diffuse.FractionRed()),
                             static_cast<float>(diffuse.FractionGreen()),
                             static_cast<float>(diffuse.FractionBlue()));
    drawing->AddSource(mapping, xform,
                       [colour](const ON_TextureMapping*, const ON_Xform*, CRhRdkDecalColorFetcher*)
                       { return std::make_unique<CSolidColourProvider>(colour); });
    // Leaving before the decal step loses nothing: this case holds only when the object has no
    // decals either.
    return drawing;
  }
  if (const CRhRdkTexture* rdk_texture = FindRdkChannelTexture(object, channel))
  {
    const int projection = rdk_texture->ProjectionMode();
    // With another projection the starting pair stays. ComputeCacheKey adds the texture's mapping
    // under the same projection test, so a change here needs one there.
    if (projection == CRhRdkTexture::mapping_channel_projection)
      ResolveMappingChannel(rdk_texture->MappingChannel(), ref, doc, mapping, xform);
    drawing->AddSource(mapping, xform,
                       [shared = CSingleRdkTextureProvider::CEvaluator(
                            CRhRdkTextureEvaluatorPtr(rdk_texture->NewTextureEvaluator())),
                        projection](const ON_TextureMapping* m, const ON_Xform* x, CRhRdkDecalColorFetcher*)
                       { return std::make_unique<CSingleRdkTextureProvider>(shared, projection, m, x); });
  }
  else
  {
    ON_SimpleArray<const ON_Texture*> textures;
    GetMaterialChannelTextures(object.ObjectMaterial(), channel.m_type, textures);
    for (const ON_Texture* texture : textures)
    {
      mapping.SetSurfaceParameterMapping();
      xform = ON_Xform::IdentityTransformation();
      ResolveMappingChannel(TextureMappingChannel(*texture), ref, doc, mapping, xform);
      // The maker keeps the bare texture pointer, so the object's material must stay in place
      // while the drawing is in use. The image holder is created once per texture, when the lambda
      // is built, and not at each call of the maker.
      drawing->AddSource(mapping, xform,
                         [texture, image = std::make_shared<CONTextureImage>()](
                             const ON_TextureMapping* m, const ON_Xform* x, CRhRdkDecalColorFetcher*)
                         { return std::make_unique<CSingleONTextureProvider>(texture, m, x, image); });
    }
  }
  if (channel.m_bDecals)
  {
    // A texture above may have left its own mapping here. The decals come last because each source
    // colours over the ones before it. The same row flag gave the drawing its decal object, so the
    // fetcher passed to this maker is not null.
    mapping.SetSurfaceParameterMapping();
    drawing->AddSource(mapping, ON_Xform::IdentityTransformation(),
                       [](const ON_TextureMapping* m, const ON_Xform* x, CRhRdkDecalColorFetcher* fetcher)
                       { return std::make_unique<CSingleDecalTextureProvider>(fetcher, m, x); });
  }
  return drawing;
}
