// CTextureBaker::ComputeCacheKey: a CRC-32 over everything a channel bake shows, in a fixed
// order. Multi-byte values enter as their bytes in memory (little-endian integers, IEEE 754
// doubles).

#include "baking/ChannelAppearance.h"
#include "baking/ChannelLookup.h"
#include "baking/TextureBaker.h"
#include "host/opennurbs/ON_CRC32.h"
#include "host/rdk/CRhRdkDecal.h"
#include "host/rdk/CRhRdkTexture.h"
#include "host/rdk/RdkFileStamp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoMaterialTable.h"
#include "host/rhino/CRhinoObject.h"

namespace
{
// Every channel of `ref` with id `channel`: its object transform, then, when the document
// knows its mapping, the mapping's type, its boolean after the type and the whole record.
ON__UINT32 MappingChannelCRC(ON__UINT32 h, int channel, const ON_MappingRef& ref, const CRhinoDoc* doc)
{
  for (const ON_MappingChannel& mc : ref.m_mapping_channels)
  {
    if (mc.m_mapping_channel_id != channel) continue;
    h = ON_CRC32Of(h, mc.m_object_xform.m_xform);
    ON_TextureMapping mapping;
    if (!doc || !doc->m_texture_mapping_table.GetTextureMapping(mc.m_mapping_id, mapping)) continue;
    h = ON_CRC32Of(h, static_cast<ON__INT32>(mapping.m_type));
    h = ON_CRC32Of(h, mapping.m_bCapped);
    h = mapping.DataCRC(h);
  }
  return h;
}

// One decal's settings (185 bytes, in the order below), then its image file.
ON__UINT32 DecalCRC(ON__UINT32 h, const IRhRdkDecal& decal)
{
  const ON_3dPoint origin = decal.Origin();
  const ON_3dVector up = decal.VectorUp();
  const ON_3dVector across = decal.VectorAcross();
  double bounds[4];
  decal.Bounds(bounds[0], bounds[1], bounds[2], bounds[3]);

  h = ON_CRC32Of(h, static_cast<ON__INT32>(decal.Mapping()));
  h = ON_CRC32Of(h, decal.Height());
  h = ON_CRC32Of(h, decal.HorzSweepEnd());
  h = ON_CRC32Of(h, decal.HorzSweepStart());
  h = ON_CRC32Of(h, decal.VertSweepEnd());
  h = ON_CRC32Of(h, decal.VertSweepStart());
  h = ON_CRC32Of(h, decal.IsMirrored());
  h = ON_CRC32Of(h, origin);
  h = ON_CRC32Of(h, static_cast<ON__INT32>(decal.Filter()));
  h = ON_CRC32Of(h, decal.Radius());
  h = ON_CRC32Of(h, decal.Id());
  h = ON_CRC32Of(h, decal.Transparency());
  h = ON_CRC32Of(h, bounds);
  h = ON_CRC32Of(h, across);
  h = ON_CRC32Of(h, up);
  return decal.ImageCRC(h);
}
} // namespace

unsigned int CTextureBaker::ComputeCacheKey(unsigned int seed) const
{
  ON__UINT32 h = m_object->DataCRC(seed);
  h = ON_CRC32Of(h, static_cast<ON__INT32>(m_width));
  h = ON_CRC32Of(h, static_cast<ON__INT32>(m_height));

  // The material with its whole texture list, and the image file each texture names.
  h = m_material->DataCRC(h);
  for (const ON_Texture& texture : m_material->m_textures)
    h = RhRdkFileStampCRC(h, texture.m_filename);

  // The textures of this channel's type, switched off or not, with the mapping channels
  // they are reached through. The textures themselves make the keys of channels that share
  // a seed differ also where the object has no mapping channels.
  const ON_MappingRef* ref = CurrentMappingRef(m_attributes);
  for (const ON_Texture& texture : m_material->m_textures)
  {
    if (texture.m_type != m_channel.m_type) continue;
    h = texture.DataCRC(h);
    if (!ref) continue;
    const int channel = TextureMappingChannel(texture);
    h = ON_CRC32Of(h, static_cast<ON__INT32>(channel));
    h = MappingChannelCRC(h, channel, *ref, m_doc);
  }

  if (m_decal_iterator)
  {
    m_decal_iterator->Reset();
    for (const IRhRdkDecal* decal = m_decal_iterator->Next(); decal; decal = m_decal_iterator->Next())
      h = DecalCRC(h, *decal);
  }

  // The RDK texture's own key covers its kind, mapping channel, projection, parameters and
  // image files; the mapping its channel resolves to is added here.
  if (const CRhRdkTexture* texture = FindRdkChannelTexture(*m_object, m_channel))
  {
    h = ON_CRC32Of(h, static_cast<ON__UINT32>(texture->TextureKey()));
    if (ref && texture->ProjectionMode() == CRhRdkTexture::mapping_channel_projection)
      h = MappingChannelCRC(h, texture->MappingChannel(), *ref, m_doc);
  }

  // The material's diffuse colour alone (its DataCRC above holds the colour) is another image
  // than the black that such a bake once was.
  if (ShowsDiffuseColourAlone(m_channel, *m_object)) h = ON_CRC32Of(h, static_cast<ON__INT32>(0x434f4c52));

  // An image with seam lines is another image than the one without.
  if (m_bDrawSeams) h = ON_CRC32Of(h, m_bDrawSeams);
  // So is an image sampled or padded otherwise; the default options add nothing, so that
  // the keys of plain bakes stay as they were.
  if (m_options.m_padding != 0) h = ON_CRC32Of(h, static_cast<ON__INT32>(0x50414400 ^ m_options.m_padding));
  if (m_options.m_samples != 1) h = ON_CRC32Of(h, static_cast<ON__INT32>(0x534d5000 ^ m_options.m_samples));
  if (m_options.m_bSampleAtCentre) h = ON_CRC32Of(h, static_cast<ON__INT32>(0x43454e54));
  // A UDIM tile's image shows its own square of texture space.
  if (m_options.m_tile != 0) h = ON_CRC32Of(h, static_cast<ON__INT32>(0x55444d00 ^ m_options.m_tile));
  return h;
}
