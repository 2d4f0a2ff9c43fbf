#pragma once
// UDIM tile numbers: texture space cut into unit squares, tile 1001 + i + 10 j holding u in
// [i, i + 1) and v in [j, j + 1), i of 0..9 and j of 0..9 (tiles 1001 to 1100). The host's
// images read tile sets by them, and the bakes make tiles by them.

#include <cmath>

constexpr int kUdimFirstTile = 1001;
constexpr int kUdimLastTile = 1100;
constexpr int kUdimColumns = 10;
constexpr int kUdimTileCount = kUdimLastTile - kUdimFirstTile + 1;

// True for a tile number of 1001 to 1100.
inline bool IsUdimTile(int tile)
{
  return tile >= kUdimFirstTile && tile <= kUdimLastTile;
}

// The tile's lower corner in texture space: (i, j) of tile 1001 + i + 10 j. Only for IsUdimTile.
inline void UdimTileOrigin(int tile, int& u0, int& v0)
{
  const int k = tile - kUdimFirstTile;
  u0 = k % kUdimColumns;
  v0 = k / kUdimColumns;
}

// The tile holding the texture point (u, v), or 0 beyond the tiles (or for not-a-number).
inline int UdimTileAt(double u, double v)
{
  constexpr int rows = kUdimTileCount / kUdimColumns;
  const double i = std::floor(u), j = std::floor(v);
  if (!(i >= 0 && i < kUdimColumns && j >= 0 && j < rows)) return 0;
  return kUdimFirstTile + static_cast<int>(i) + kUdimColumns * static_cast<int>(j);
}
