/*
 * Stores texture mappings in insertion order and finds them by a linear scan over ids, which both
 * fetching by id and the duplicate check on adding rely on.
 */
#include "host/rhino/CRhinoTextureMappingTable.h"

const ON_TextureMapping& CRhinoTextureMappingTable::operator[](int index) const
{
  // Static because a reference is returned, which must outlive the call.
  static const ON_TextureMapping empty;
  if (index < 0 || index >= MappingCount()) return empty;
  return m_mappings[static_cast<std::size_t>(index)];
}

int CRhinoTextureMappingTable::FindMapping(const ON_UUID& id) const
{
  if (ON_UuidIsNil(id)) return -1;
  for (int i = 0; i < MappingCount(); i++)
    if (m_mappings[static_cast<std::size_t>(i)].m_mapping_id == id) return i;
  return -1;
}

bool CRhinoTextureMappingTable::GetTextureMapping(const ON_UUID& id, ON_TextureMapping& mapping) const
{
  const int index = FindMapping(id);
  if (index < 0) return false;
  mapping = m_mappings[static_cast<std::size_t>(index)];
  return true;
}

int CRhinoTextureMappingTable::AddMapping(const ON_TextureMapping& mapping)
{
  // A generated id exists only in the stored copy; callers read it through the returned index.
  ON_TextureMapping copy = mapping;
  if (ON_UuidIsNil(copy.m_mapping_id))
    copy.m_mapping_id = ON_CreateUuid();
  else if (FindMapping(copy.m_mapping_id) >= 0)
    return -1;
  // Growth may reallocate, so references from operator[] can dangle after an add.
  m_mappings.push_back(copy);
  return MappingCount() - 1;
}
