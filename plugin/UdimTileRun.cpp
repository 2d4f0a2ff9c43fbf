/*
 * Runs one image maker over the UDIM tiles of an object, a tile at a time. RunUdimTiles first has
 * ChooseUdimTiles settle the tile list from the object's meshes and the options; a result from
 * there ends the run before any image is made. Each remaining tile then gets its own file name,
 * size and copy of the options, and tiles reported as covering no pixel are gathered for one
 * warning at the end.
 */
#include "plugin/UdimTileRun.h"

#include "geometry/UdimTiles.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoObject.h"
#include "plugin/CommandChecks.h"

#include <algorithm>

// Tiles 1001 and 1002 give "1001, 1002"; an empty list gives an empty string.
std::string UdimTileNames(const std::vector<int>& tiles)
{
  std::string names;
  for (const int tile : tiles)
    names += (names.empty() ? "" : ", ") + std::to_string(tile);
  return names;
}

// An empty optional means go on with `tiles`, whose earlier content is replaced; a value is the
// command's result, its failure already reported. Skipped tiles and unused sizes only warn.
std::optional<CRhinoCommand::result>
ChooseUdimTiles(const CRhinoObject& object, const CRhinoImageOptions& options, std::vector<int>& tiles)
{
  ON_SimpleArray<const ON_Mesh*> meshes;
  object.GetMeshes(ON::default_mesh, meshes);
  const std::vector<int> touched = TouchedUdimTiles(meshes);
  std::vector<int> untouched;
  tiles = UdimTilesToBake(touched, options.m_tiles, &untouched);
  if (tiles.empty())
    return CommandFailure(touched.empty()
                              ? CommandObjectName(object) + " touches no UDIM tile"
                              : "no tile named by --tiles holds a face of " + CommandObjectName(object) +
                                    " (its tiles: " + UdimTileNames(touched) + ")",
                          touched.empty() ? CRhinoApp::error_kind::work : CRhinoApp::error_kind::input);
  if (!untouched.empty())
    RhinoApp().Warning("skipped tiles that hold no face of " + CommandObjectName(object) + ": " +
                       UdimTileNames(untouched));
  std::vector<int> unsized;
  // The binary search needs `tiles` in ascending order.
  for (const CRhinoImageOptions::CTileSize& size : options.m_tile_sizes)
    if (!std::binary_search(tiles.begin(), tiles.end(), size.m_tile)) unsized.push_back(size.m_tile);
  std::sort(unsized.begin(), unsized.end());
  if (!unsized.empty())
    RhinoApp().Warning("--tile-size names tiles that are not baked for " + CommandObjectName(object) + ": " +
                       UdimTileNames(unsized));
  return std::nullopt;
}

void WarnOfEmptyUdimTiles(const std::vector<int>& tiles)
{
  if (!tiles.empty())
    RhinoApp().Warning("tiles whose faces are too small to cover a pixel of their images: " +
                       UdimTileNames(tiles));
}

CRhinoCommand::result RunUdimTiles(const CRhinoObject& object, const std::string& file, int width, int height,
                                   const CRhinoImageOptions& options, const CTileImageMaker& make)
{
  std::vector<int> tiles;
  if (std::optional<CRhinoCommand::result> failed = ChooseUdimTiles(object, options, tiles)) return *failed;
  std::vector<int> empty;
  for (const int tile : tiles)
  {
    CRhinoImageOptions tile_options = options;
    tile_options.m_tile = tile;
    // Starts from the common size for each tile, so one tile's own size cannot carry over to the
    // next.
    int tile_width = width, tile_height = height;
    options.TileSize(tile, tile_width, tile_height);
    // Stays -1 if the maker sets no count, so that only a reported 0 counts as empty.
    std::int64_t covered = -1;
    const std::string tile_file = UdimTilePath(file, tile);
    // The first error ends the run: later tiles are not tried, earlier ones are not undone, and
    // the warning of empty tiles is not reached.
    if (std::string error = make(object, tile_file, tile_width, tile_height, tile_options, covered);
        !error.empty())
      return CommandFailure(error);
    if (covered == 0) empty.push_back(tile);
    RhinoApp().Print(ON_wString(("tile " + std::to_string(tile) + ": " + tile_file).c_str()));
  }
  WarnOfEmptyUdimTiles(empty);
  return CRhinoCommand::success;
}
