/*
 * Ties each map's name to its enum value and its normal-map flag, and answers look-ups, name lists
 * and list parsing from that one table. Searches run linearly over constant rows, so the pointers,
 * references and spans handed out stay valid as long as the process. Two smaller arrays hold the
 * maps that need no sources and those that cast secondary rays; a new enum value needs a row and a
 * decision about both.
 */
#include "transfer/TransferMaps.h"

#include <algorithm>

namespace
{
// Row order is the order in which TransferMapNames lists the names in messages, and row 0 is also
// the fallback of TransferMapRow.
const CTransferMapRow map_rows[] = {
    {"normal-object", ETransferMap::normal_object, true},
    {"normal-tangent", ETransferMap::normal_tangent, true},
    {"appearance", ETransferMap::appearance, false},
    {"ambient-occlusion", ETransferMap::ambient_occlusion, false},
    {"height", ETransferMap::height, false},
    {"curvature", ETransferMap::curvature, false},
    {"curvature-from-normal", ETransferMap::curvature_from_normal, false},
    {"uv-layout", ETransferMap::uv_layout, false},
    {"position", ETransferMap::position, false},
    {"normal-world", ETransferMap::normal_world, true},
    {"opacity", ETransferMap::opacity, false},
    {"id", ETransferMap::id, false},
    {"thickness", ETransferMap::thickness, false},
    {"bent-normal", ETransferMap::bent_normal, true},
};

const ETransferMap maps_without_sources[] = {ETransferMap::normal_object, ETransferMap::normal_tangent,
                                             ETransferMap::position,      ETransferMap::normal_world,
                                             ETransferMap::opacity,       ETransferMap::uv_layout};

const ETransferMap maps_with_secondary_rays[] = {ETransferMap::ambient_occlusion, ETransferMap::thickness,
                                                 ETransferMap::bent_normal};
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
  // Reached only for a value without a row, since a reference has to refer to something; each
  // enumerator has a row now.
  return map_rows[0];
}

bool TransferMapWithoutSources(ETransferMap map)
{
  return std::find(std::begin(maps_without_sources), std::end(maps_without_sources), map) !=
         std::end(maps_without_sources);
}

std::string TransferMapNamesWithoutSources()
{
  std::string names;
  for (ETransferMap map : maps_without_sources)
    names += (names.empty() ? "" : ", ") + std::string(TransferMapRow(map).m_name);
  return names;
}

std::string TransferMapNames()
{
  std::string names;
  for (const CTransferMapRow& row : map_rows)
    names += (names.empty() ? "" : ", ") + std::string(row.m_name);
  return names;
}

bool ReadTransferMapList(std::string_view text, std::vector<ETransferMap>& maps, std::string& reason)
{
  // After a failure `maps` holds the names read before the bad one.
  maps.clear();
  for (std::size_t start = 0;;)
  {
    // Without a further comma find gives npos, which min cuts to the text's length: "height,id"
    // gives commas at 6 and then 9, the end.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string name(text.substr(start, comma - start));
    const CTransferMapRow* row = FindTransferMap(name);
    // Names match exactly, without trimming. An empty text or a trailing comma gives an empty
    // name, which is refused here.
    if (!row)
    {
      reason = "no map " + name + " (maps: " + TransferMapNames() + ")";
      return false;
    }
    if (std::find(maps.begin(), maps.end(), row->m_map) != maps.end())
    {
      reason = "the map " + name + " is named twice";
      return false;
    }
    maps.push_back(row->m_map);
    if (comma == text.size()) return true;
    start = comma + 1;
  }
}

bool TransferMapCastsSecondaryRays(ETransferMap map)
{
  return std::find(std::begin(maps_with_secondary_rays), std::end(maps_with_secondary_rays), map) !=
         std::end(maps_with_secondary_rays);
}
