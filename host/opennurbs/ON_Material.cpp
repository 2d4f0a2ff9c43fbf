/*
 * Edits a material's texture list and checksums the material. DataCRC passes one remainder through
 * the fields in a fixed order, so changing that order changes the checksums.
 */
#include "host/opennurbs/ON_Material.h"

#include "host/opennurbs/ON_CRC32.h"

int ON_Material::AddTexture(const ON_Texture& texture)
{
  m_textures.Append(texture);
  return m_textures.Count() - 1;
}

int ON_Material::DeleteTexture(const wchar_t* filename, ON_Texture::TYPE type)
{
  const bool any_file = !filename || !filename[0];
  int removed = 0;
  // Runs from the end because Remove shifts later entries down; the indices still to be visited
  // keep their textures.
  for (int i = m_textures.Count() - 1; i >= 0; i--)
  {
    const ON_Texture& t = m_textures[i];
    if (t.m_type != type || (!any_file && t.m_filename != ON_wString(filename))) continue;
    m_textures.Remove(i);
    removed++;
  }
  return removed;
}

ON__UINT32 ON_Material::DataCRC(ON__UINT32 current_remainder) const
{
  ON__UINT32 crc = ON_CRC32Of(current_remainder, m_material_id);
  crc = ON_CRC32Of(crc, m_material_index);
  crc = m_material_name.DataCRC(crc);
  for (const ON_Color* c : {&m_ambient, &m_diffuse, &m_emission, &m_specular})
    crc = c->DataCRC(crc);
  for (double v : {m_reflectivity, m_shine, m_transparency})
    crc = ON_CRC32Of(crc, v);
  // The count marks where the list begins and how long it is, even when empty.
  crc = ON_CRC32Of(crc, m_textures.Count());
  for (const ON_Texture& t : m_textures)
    crc = t.DataCRC(crc);
  return crc;
}
