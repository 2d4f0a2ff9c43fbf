#pragma once
// The document's texture mappings, found by id from objects' mapping channels. Mappings
// are never removed; indices stay valid while the document lives.

#include "host/opennurbs/ON_TextureMapping.h"
#include "host/opennurbs/ON_Uuid.h"

#include <vector>

class CRhinoTextureMappingTable
{
public:
  int MappingCount() const { return static_cast<int>(m_mappings.size()); }
  // The mapping at `index`; an empty mapping (no_mapping, nil id) outside the table.
  const ON_TextureMapping& operator[](int index) const;
  // True and `mapping` filled when a mapping with `id` is in the table; false and
  // `mapping` unchanged otherwise (also for the nil id).
  bool GetTextureMapping(const ON_UUID& id, ON_TextureMapping& mapping) const;
  // Index of the mapping with `id`, or -1.
  int FindMapping(const ON_UUID& id) const;
  // Appends a copy and returns its index. A nil id is replaced by a new one; a mapping
  // whose id is already in the table is refused (-1), so lookups stay unambiguous.
  int AddMapping(const ON_TextureMapping& mapping);

private:
  std::vector<ON_TextureMapping> m_mappings;
};
