#include "plugin/UdimTileRun.h"

#include "geometry/UdimTiles.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoObject.h"
#include "plugin/CommandChecks.h"

#include <algorithm>
#include <vector>

namespace
{
// "1001, 1002": the tiles in order.
std::string TileNames(const std::vector<int>& tiles)
{
  std::string names;
  for (const int tile : tiles)
    names += (names.empty() ? "" : ", ") + std::to_string(tile);
  return names;
}

} // namespace

CRhinoCommand::result RunUdimTiles(const CRhinoObject& object, const std::string& file, int width, int height,
                                   const CRhinoImageOptions& options, const CTileImageMaker& make)
{
  ON_SimpleArray<const ON_Mesh*> meshes;
  object.GetMeshes(ON::default_mesh, meshes);
  const std::vector<int> touched = TouchedUdimTiles(meshes);
  std::vector<int> tiles = touched, untouched;
  if (!options.m_tiles.empty())
  {
    tiles.clear();
    for (const int tile : options.m_tiles)
      (std::binary_search(touched.begin(), touched.end(), tile) ? tiles : untouched).push_back(tile);
  }
  if (tiles.empty())
    return CommandFailure(touched.empty() ? CommandObjectName(object) + " touches no UDIM tile"
                                          : "no tile named by --tiles holds a face of " + CommandObjectName(object) +
                                                " (its tiles: " + TileNames(touched) + ")",
                          touched.empty() ? CRhinoApp::error_kind::work : CRhinoApp::error_kind::input);
  if (!untouched.empty())
    RhinoApp().Warning("skipped tiles that hold no face of " + CommandObjectName(object) + ": " +
                       TileNames(untouched));
  std::vector<int> empty;
  for (const int tile : tiles)
  {
    CRhinoImageOptions tile_options = options;
    tile_options.m_tile = tile;
    int tile_width = width, tile_height = height;
    for (const CRhinoImageOptions::CTileSize& size : options.m_tile_sizes)
      if (size.m_tile == tile)
      {
        tile_width = size.m_width;
        tile_height = size.m_height;
      }
    std::int64_t covered = -1;
    const std::string tile_file = UdimTilePath(file, tile);
    if (std::string error = make(object, tile_file, tile_width, tile_height, tile_options, covered);
        !error.empty())
      return CommandFailure(error);
    if (covered == 0) empty.push_back(tile);
    RhinoApp().Print(ON_wString(("tile " + std::to_string(tile) + ": " + tile_file).c_str()));
  }
  if (!empty.empty())
    RhinoApp().Warning("tiles whose faces are too small to cover a pixel of their images: " +
                       TileNames(empty));
  return CRhinoCommand::success;
}
