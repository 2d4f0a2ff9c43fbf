#pragma once
// UDIM tiles (numbered as host/rhino/RhinoUdimTiles.h says): what the tiles of an object's meshes are, how a
// list of them is written on a command line, and the file each tile's image goes to.

#include "host/opennurbs/ON_Point.h"
#include "host/opennurbs/ON_SimpleArray.h"
#include "host/rhino/RhinoUdimTiles.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class ON_Mesh;

// The one rule of which tiles a triangle is in: those whose open squares its texture
// bounding box overlaps, so that a triangle that spans tiles is in each, and one that ends on
// a border (u = 1 from the left) is not in the tile beyond it. Adds them to `tiles`; true when
// the box reaches beyond the tiles (u or v below 0, u of 10 or more, v of 10 or more).
bool AddUdimTilesOfTriangle(const ON_2fPoint& a, const ON_2fPoint& b, const ON_2fPoint& c,
                            std::set<int>& tiles);

// The tiles, in increasing order, that the triangles of `meshes` with an area in texture
// space (the coordinates the face grids use; quads split; null meshes skipped) are in, by
// AddUdimTilesOfTriangle. `beyond` (may be null) is set to how many of them reach beyond the
// tiles.
std::vector<int> TouchedUdimTiles(const ON_SimpleArray<const ON_Mesh*>& meshes,
                                  std::int64_t* beyond = nullptr);

// The tiles a UDIM bake makes of an object that touches `touched` (increasing): all of them
// when `named` (--tiles, increasing) is empty, else those of `named` it touches; the named
// ones it does not touch go to `untouched` (may be null).
std::vector<int> UdimTilesToBake(const std::vector<int>& touched, const std::vector<int>& named,
                                 std::vector<int>* untouched = nullptr);

// Reads "1001-1005,1011": tiles and inclusive ranges of tiles separated by commas, into the
// tiles named in increasing order without repeats. False, with a one-line reason in `error`,
// for anything else or a number outside 1001..1100.
bool ParseUdimTileList(const std::string& text, std::vector<int>& tiles, std::string& error);

// The file of `tile`'s image for the image path `path`: the token <UDIM> replaced by the
// number wherever it stands, else the number put before the extension
// ("out/body.png" -> "out/body.1001.png"; a path without an extension gets ".1001" at the end).
std::string UdimTilePath(const std::string& path, int tile);
// UdimTilePath with `tile` as the text put in ("<UDIM>" names the set, "{tile}" a name
// template's field).
std::string UdimTilePath(const std::string& path, const std::string& tile);
