/*
 * Works out which UDIM tiles a mesh's triangles touch, which of those to bake, and how tile lists
 * and image paths are read and written. Tiles are gathered in std::set, so the touched and the
 * parsed lists come out increasing and without repeats. UdimTilesToBake depends on that order,
 * because it looks up each named tile in the touched list by binary search.
 */
#include "geometry/UdimTiles.h"

#include "geometry/TextureSpaceTriangles.h"
#include "host/opennurbs/ON_Mesh.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace
{
constexpr char kUdimToken[] = "<UDIM>";

// A whole number, the whole text; false for anything else.
bool ReadTile(const std::string& text, int& tile)
{
  const char* end = text.data() + text.size();
  // from_chars stops at the first character that is no digit, so the test at == end is what
  // refuses "1001x".
  const auto [at, code] = std::from_chars(text.data(), end, tile);
  return code == std::errc() && at == end && IsUdimTile(tile);
}
} // namespace

bool AddUdimTilesOfTriangle(const ON_2fPoint& a, const ON_2fPoint& b, const ON_2fPoint& c,
                            std::set<int>& tiles)
{
  constexpr double rows = kUdimTileCount / kUdimColumns;
  const double min_u = std::fmin(a.x, std::fmin(b.x, c.x)), max_u = std::fmax(a.x, std::fmax(b.x, c.x));
  const double min_v = std::fmin(a.y, std::fmin(b.y, c.y)), max_v = std::fmax(a.y, std::fmax(b.y, c.y));
  // The tiles whose open squares the box overlaps, within the tiles.
  const int i0 = static_cast<int>(std::fmax(0.0, std::floor(min_u)));
  const int j0 = static_cast<int>(std::fmax(0.0, std::floor(min_v)));
  // i1 and j1 are one past the last column and row. A box with u from 1.0 to 2.0 gives i0 = 1 and
  // i1 = 2, column 1 alone; u from 0.5 to 1.5 gives columns 0 and 1.
  const int i1 = static_cast<int>(std::fmin(kUdimColumns, std::ceil(max_u)));
  const int j1 = static_cast<int>(std::fmin(rows, std::ceil(max_v)));
  for (int j = j0; j < j1; j++)
    for (int i = i0; i < i1; i++)
      tiles.insert(kUdimFirstTile + i + kUdimColumns * j);
  // A box that ends exactly on the outer border is not beyond. When this is true, the tiles the
  // box does overlap have still been added.
  return min_u < 0 || min_v < 0 || max_u > kUdimColumns || max_v > rows;
}

std::vector<int> TouchedUdimTiles(const ON_SimpleArray<const ON_Mesh*>& meshes, std::int64_t* beyond)
{
  std::set<int> tiles;
  // Counts triangles, not tiles: each true result adds 1, so a split quad can add 2.
  std::int64_t reaching = 0;
  for (const ON_Mesh* mesh : meshes)
    if (mesh)
      ForEachTextureSpaceTriangle(*mesh, [&](const ON_2fPoint& a, const ON_2fPoint& b, const ON_2fPoint& c)
                                  { reaching += AddUdimTilesOfTriangle(a, b, c, tiles); });
  if (beyond) *beyond = reaching;
  return {tiles.begin(), tiles.end()};
}

std::vector<int> UdimTilesToBake(const std::vector<int>& touched, const std::vector<int>& named,
                                 std::vector<int>* untouched)
{
  // `untouched` is only appended to, and stays as it was when no tiles are named.
  if (named.empty()) return touched;
  std::vector<int> tiles;
  for (const int tile : named)
    if (std::binary_search(touched.begin(), touched.end(), tile))
      tiles.push_back(tile);
    else if (untouched)
      untouched->push_back(tile);
  return tiles;
}

bool ParseUdimTileList(const std::string& text, std::vector<int>& tiles, std::string& error)
{
  std::set<int> named;
  std::size_t at = 0;
  // The test is <= so that an empty text, or the empty item after a trailing comma, is still read
  // and refused.
  while (at <= text.size())
  {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    const std::size_t dash = item.find('-');
    int first = 0, last = 0;
    // A single number is read into both ends and becomes a range of one tile. In "1001-1002-1003"
    // the second half is "1002-1003", which ReadTile refuses.
    const bool bRead = dash == std::string::npos
                           ? ReadTile(item, first) && ReadTile(item, last)
                           : ReadTile(item.substr(0, dash), first) && ReadTile(item.substr(dash + 1), last);
    if (!bRead || last < first)
    {
      error = "bad --tiles " + text + ": expected tiles and ranges of tiles from " +
              std::to_string(kUdimFirstTile) + " to " + std::to_string(kUdimLastTile) +
              " separated by commas (1001-1005,1011)";
      return false;
    }
    for (int tile = first; tile <= last; tile++)
      named.insert(tile);
    at = comma + 1;
  }
  // Reached only when every item was read, so a bad list leaves `tiles` unchanged.
  tiles.assign(named.begin(), named.end());
  return true;
}

std::string UdimTilePath(const std::string& path, int tile)
{
  return UdimTilePath(path, std::to_string(tile));
}

std::string UdimTilePath(const std::string& path, const std::string& number)
{
  std::string named = path;
  bool bToken = false;
  // The search goes on after the inserted text, so a `number` that itself holds the token is not
  // replaced again.
  for (std::size_t at = named.find(kUdimToken); at != std::string::npos;
       at = named.find(kUdimToken, at + number.size()))
  {
    // sizeof counts the terminating null, hence the - 1.
    named.replace(at, sizeof kUdimToken - 1, number);
    bToken = true;
  }
  if (bToken) return named;
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  // A dot in a folder name, or one that starts the file name after a slash, is no extension:
  // "a.b/c" becomes "a.b/c.1001".
  const bool bExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  if (!bExtension) return path + "." + number;
  return path.substr(0, dot) + "." + number + path.substr(dot);
}
