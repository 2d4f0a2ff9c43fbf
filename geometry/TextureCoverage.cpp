/*
 * Words the explanation for a bake that covered no pixel, and names the tiles of the triangles
 * that lie beyond the unit square. Both public functions run the same scan, which walks the
 * texture-space triangles of the meshes and only gathers flags and a set of tile numbers. The
 * wording is then chosen from that result, and nothing is kept between calls.
 */
#include "geometry/TextureCoverage.h"

#include "geometry/TextureSpaceTriangles.h"
#include "geometry/UdimTiles.h"
#include "host/opennurbs/ON_Mesh.h"

#include <cmath>
#include <set>

namespace
{
constexpr int kTilesShown = 5;
// Stands for every triangle reaching outside the UDIM tiles named by number.
constexpr int kBeyondUdim = 0;

// The set {0, 1002, 1003} reads "tiles 1002, 1003, beyond the UDIM tiles", and {0} alone reads
// "beyond the UDIM tiles".
std::string TileList(const std::set<int>& tiles)
{
  std::string text;
  int shown = 0;
  for (const int tile : tiles)
  {
    // The marker is skipped here so that it takes none of the places for numbers; it is worded at
    // the end.
    if (tile == kBeyondUdim) continue;
    if (shown == kTilesShown) break;
    text += (shown++ ? ", " : "") + std::to_string(tile);
  }
  // With seven numbered tiles, five are shown and the text goes on with " and 2 more".
  const int numbered = static_cast<int>(tiles.size()) - (tiles.count(kBeyondUdim) ? 1 : 0);
  if (numbered > shown) text += " and " + std::to_string(numbered - shown) + " more";
  if (tiles.count(kBeyondUdim)) text += std::string(text.empty() ? "" : ", ") + "beyond the UDIM tiles";
  return (numbered == 1 ? "tile " : numbered > 1 ? "tiles " : "") + text;
}
// What the triangles of `meshes` (quads split) show of the square [0,1]^2.
struct CCoverageScan
{
  bool m_bFaces = false;  // some mesh has faces
  bool m_bArea = false;   // some triangle has a texture-space area
  bool m_bInside = false; // some triangle with an area reaches into the square
  std::set<int> m_tiles;  // the tiles (AddUdimTilesOfTriangle) of those with an area beyond it
};

CCoverageScan ScanCoverage(const ON_SimpleArray<const ON_Mesh*>& meshes)
{
  CCoverageScan scan;
  for (const ON_Mesh* mesh : meshes)
  {
    if (!mesh || mesh->FaceCount() == 0) continue;
    scan.m_bFaces = true;
    ForEachTextureSpaceTriangle(*mesh,
                                [&scan](const ON_2fPoint& a, const ON_2fPoint& b, const ON_2fPoint& c)
                                {
                                  scan.m_bArea = true;
                                  const double min_u = std::fmin(a.x, std::fmin(b.x, c.x)),
                                               max_u = std::fmax(a.x, std::fmax(b.x, c.x));
                                  const double min_v = std::fmin(a.y, std::fmin(b.y, c.y)),
                                               max_v = std::fmax(a.y, std::fmax(b.y, c.y));
                                  // The comparisons are strict, so a triangle that only touches a
                                  // border of the square counts as outside. One that reaches in
                                  // adds no tile, even when it also spans a neighbour.
                                  if (max_u > 0 && min_u < 1 && max_v > 0 && min_v < 1)
                                    scan.m_bInside = true;
                                  else if (AddUdimTilesOfTriangle(a, b, c, scan.m_tiles))
                                    scan.m_tiles.insert(kBeyondUdim);
                                });
  }
  return scan;
}
} // namespace

std::string UncoveredTextureReason(const ON_SimpleArray<const ON_Mesh*>& meshes, int width, int height)
{
  const CCoverageScan scan = ScanCoverage(meshes);
  // Each flag can only be set once the one before it is, so the first unset flag gives the reason.
  if (!scan.m_bFaces) return "it has no faces";
  if (!scan.m_bArea) return "its texture coordinates have no area";
  if (!scan.m_bInside) return "its texture coordinates lie outside 0..1 (" + TileList(scan.m_tiles) + ")";
  return "its faces are too small in texture space to cover a pixel of a " + std::to_string(width) + "x" +
         std::to_string(height) + " image";
}

std::string TilesBeyondUnitSquare(const ON_SimpleArray<const ON_Mesh*>& meshes)
{
  const CCoverageScan scan = ScanCoverage(meshes);
  return scan.m_tiles.empty() ? std::string() : TileList(scan.m_tiles);
}
