#pragma once
// How a command that takes --udim runs over the tiles: each tile the object's faces touch
// (or those of the options' --tiles that it touches) made into its own file, one after another.

#include "host/rhino/CRhinoCommand.h"
#include "host/rhino/RhinoImageOptions.h"

#include <cstdint>
#include <functional>
#include <string>

class CRhinoObject;

// Makes `object`'s image with `options` (m_tile set) into `file` at width x height: the
// failure's one-line reason, or empty, with the covered pixels in `covered` (-1 not counted).
using CTileImageMaker =
    std::function<std::string(const CRhinoObject& object, const std::string& file, int width, int height,
                              const CRhinoImageOptions& options, std::int64_t& covered)>;

// Makes each tile into UdimTilePath(file, tile) (geometry/UdimTiles.h), at its --tile-size or
// width x height, printing "tile 1001: FILE" for each. Named tiles that hold no face are
// skipped with a warning, tiles whose faces cover no pixel are warned about together. Fails
// through CommandFailure when no tile is left (an input failure when --tiles named only
// others) or a tile's image fails (the work); returns CRhinoCommand::success otherwise.
CRhinoCommand::result RunUdimTiles(const CRhinoObject& object, const std::string& file, int width, int height,
                                   const CRhinoImageOptions& options, const CTileImageMaker& make);
