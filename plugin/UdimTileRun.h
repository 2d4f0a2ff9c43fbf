#pragma once
// How a command that takes --udim runs over the tiles: each tile the object's faces touch
// (or those of the options' --tiles that it touches) made into its own file, one after another.

#include "host/rhino/CRhinoCommand.h"
#include "host/rhino/RhinoImageOptions.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CRhinoObject;

// The tiles of `object` that a run with `options` makes, increasing, into `tiles`: those its
// default meshes touch (geometry/UdimTiles.h), or of them the ones --tiles names. Named tiles
// that hold no face, and --tile-size entries for tiles not made, are warned about in one line
// each. Fails through CommandFailure (and returns that result) when no tile is left: an input
// failure when --tiles named only others, a failure of the work when the object touches none.
std::optional<CRhinoCommand::result>
ChooseUdimTiles(const CRhinoObject& object, const CRhinoImageOptions& options, std::vector<int>& tiles);

// "1001, 1002": the tiles in order.
std::string UdimTileNames(const std::vector<int>& tiles);

// Warns that the faces of `tiles` (those of a run whose images came out empty; none: no
// warning) are too small to cover a pixel of their images.
void WarnOfEmptyUdimTiles(const std::vector<int>& tiles);

// Makes `object`'s image with `options` (m_tile set) into `file` at width x height: the
// failure's one-line reason, or empty, with the covered pixels in `covered` (-1 not counted).
using CTileImageMaker =
    std::function<std::string(const CRhinoObject& object, const std::string& file, int width, int height,
                              const CRhinoImageOptions& options, std::int64_t& covered)>;

// Makes each tile of ChooseUdimTiles into UdimTilePath(file, tile) (geometry/UdimTiles.h), at
// the options' TileSize, printing "tile 1001: FILE" for each; tiles whose faces cover no pixel are warned
// about together. Fails as ChooseUdimTiles does, or through CommandFailure when a tile's image
// fails (the work); returns CRhinoCommand::success otherwise.
CRhinoCommand::result RunUdimTiles(const CRhinoObject& object, const std::string& file, int width, int height,
                                   const CRhinoImageOptions& options, const CTileImageMaker& make);
