/*
 * Chains a texture's fields into one running checksum, each step continuing from the previous
 * remainder, so the order of the lines is part of the result.
 */
#include "host/opennurbs/ON_Texture.h"

#include "host/opennurbs/ON_CRC32.h"

ON__UINT32 ON_Texture::DataCRC(ON__UINT32 current_remainder) const
{
  ON__UINT32 crc = ON_CRC32Of(current_remainder, m_texture_id);
  crc = ON_CRC32Of(crc, m_mapping_channel_id);
  crc = m_filename.DataCRC(crc);
  crc = ON_CRC32Of(crc, m_bOn);
  crc = ON_CRC32Of(crc, m_type);
  crc = ON_CRC32Of(crc, m_mode);
  crc = m_blend_constant.DataCRC(crc);
  crc = ON_CRC32Of(crc, m_blend_RGB);
  // A further field would need a default-value test like these two to keep existing checksums
  // unchanged.
  if (m_normal_map != no_normal_map) crc = ON_CRC32Of(crc, m_normal_map);
  if (m_filter != nearest_filter) crc = ON_CRC32Of(crc, m_filter);
  return crc;
}
