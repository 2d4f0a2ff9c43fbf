#include "geometry/TextureCoverage.h"

#include "geometry/FaceGrid.h"
#include "host/opennurbs/ON_Mesh.h"

#include <cmath>
#include <set>

namespace
{
constexpr int kTilesShown = 5;
constexpr int kUdimFirst = 1001;
constexpr int kUdimColumns = 10;
constexpr int kUdimRows = 10; // tiles 1001 to 1100
// Stands for every centre outside the UDIM tiles named by number.
constexpr int kBeyondUdim = 0;

int TileOf(double u, double v)
{
  const double i = std::floor(u), j = std::floor(v);
  if (!(i >= 0 && i < kUdimColumns && j >= 0 && j < kUdimRows)) return kBeyondUdim;
  return kUdimFirst + static_cast<int>(i) + kUdimColumns * static_cast<int>(j);
}

std::string TileList(const std::set<int>& tiles)
{
  std::string text;
  int shown = 0;
  for (const int tile : tiles)
  {
    if (tile == kBeyondUdim) continue;
    if (shown == kTilesShown) break;
    text += (shown++ ? ", " : "") + std::to_string(tile);
  }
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
  std::set<int> m_tiles;  // the tiles of the centres of those with an area beyond it
};

CCoverageScan ScanCoverage(const ON_SimpleArray<const ON_Mesh*>& meshes)
{
  CCoverageScan scan;
  for (const ON_Mesh* mesh : meshes)
  {
    if (!mesh || mesh->FaceCount() == 0) continue;
    scan.m_bFaces = true;
    ON_2fPointArray computed;
    const ON_2fPointArray& tc = TextureSpaceCoordinates(*mesh, computed);
    for (const ON_MeshFace& face : mesh->m_F)
    {
      const int split[2][3] = {{face.vi[0], face.vi[1], face.vi[2]}, {face.vi[0], face.vi[2], face.vi[3]}};
      for (int t = 0; t < (face.IsQuad() ? 2 : 1); t++)
      {
        bool bCorners = true;
        for (const int vi : split[t])
          bCorners = bCorners && vi >= 0 && vi < tc.Count();
        if (!bCorners) continue;
        const ON_2fPoint& a = tc[split[t][0]];
        const ON_2fPoint& b = tc[split[t][1]];
        const ON_2fPoint& c = tc[split[t][2]];
        const double area =
            (double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y);
        if (!(std::isfinite(area) && area != 0.0)) continue;
        scan.m_bArea = true;
        const double min_u = std::fmin(a.x, std::fmin(b.x, c.x)), max_u = std::fmax(a.x, std::fmax(b.x, c.x));
        const double min_v = std::fmin(a.y, std::fmin(b.y, c.y)), max_v = std::fmax(a.y, std::fmax(b.y, c.y));
        if (max_u > 0 && min_u < 1 && max_v > 0 && min_v < 1)
          scan.m_bInside = true;
        else
          scan.m_tiles.insert(TileOf((double(a.x) + b.x + c.x) / 3, (double(a.y) + b.y + c.y) / 3));
      }
    }
  }
  return scan;
}
} // namespace

std::string UncoveredTextureReason(const ON_SimpleArray<const ON_Mesh*>& meshes, int width, int height)
{
  const CCoverageScan scan = ScanCoverage(meshes);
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
