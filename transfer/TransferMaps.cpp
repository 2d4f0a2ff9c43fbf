/*
 * Holds the one table of bake maps and answers lookups in it by name, by enum value and as a
 * printable list, so a further map needs a row here besides its enum value.
 */
#include "transfer/TransferMaps.h"

namespace
{
const CTransferMapRow map_rows[] = {
    {"normal-object", ETransferMap::normal_object, true},
    {"normal-tangent", ETransferMap::normal_tangent, true},
    {"appearance", ETransferMap::appearance, false},
    {"ambient-occlusion", ETransferMap::ambient_occlusion, false},
    {"height", ETransferMap::height, false},
};
} // namespace

std::span<const CTransferMapRow> TransferMaps()
{
  return map_rows;
}

const CTransferMapRow* FindTransferMap(std::string_view name)
{
  for (const CTransferMapRow& row : map_rows)
    if (name == row.m_name) return &row;
  return nullptr;
}

const CTransferMapRow& TransferMapRow(ETransferMap map)
{
  for (const CTransferMapRow& row : map_rows)
    if (row.m_map == map) return row;
  // Each enumerator has a row, so only a value cast from outside the enum gets here.
  return map_rows[0];
}

std::string TransferMapNames()
{
  std::string names;
  for (const CTransferMapRow& row : map_rows)
    names += (names.empty() ? "" : ", ") + std::string(row.m_name);
  return names;
}
