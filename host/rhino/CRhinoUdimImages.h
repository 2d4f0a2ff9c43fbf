#pragma once
// A UDIM image set: one image file per texture tile (host/rhino/RhinoUdimTiles.h), named by
// a pattern with <UDIM> where the tile number goes ("diffuse.<UDIM>.png": diffuse.1001.png,
// diffuse.1002.png ...). A texture whose file is a set shows, at texture point (u, v), its
// tile's image at (u - i, v - j); the images of the tiles may differ in size.
//
// Which file names are sets (UdimSetPattern): a name with the token <UDIM>; or a name whose
// last part before the extension is a tile number ("diffuse.1001.png") when a file of another
// tile lies beside it ("diffuse.1002.png"), so that a lone file of such a name stays an
// ordinary image. The name's own file need not exist for a set found so.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/RhinoUdimTiles.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>

// The pattern (with <UDIM>) of the set that `filename` names, or empty for a single image.
std::string UdimSetPattern(const std::string& filename);

class CRhinoUdimImages
{
public:
  // Reads the image of every tile of `pattern` (UdimSetPattern's) whose file exists; a file
  // that cannot be read is warned about (its reason) and counts as missing.
  explicit CRhinoUdimImages(const std::string& pattern);
  CRhinoUdimImages(const CRhinoUdimImages&) = delete;
  CRhinoUdimImages& operator=(const CRhinoUdimImages&) = delete;

  // The image of the tile that holds (u, v), with (u, v) moved into that tile's [0,1)^2.
  // Null when the point lies beyond the tiles, or for a tile the set has no image of: a
  // warning, once per tile ("the UDIM set P has no image of tile 1003"). Safe from any thread.
  const CRhinoDib* At(double& u, double& v) const;
  // The image of `tile` (1001..1100), null when the set has none; no warning.
  const CRhinoDib* Tile(int tile) const;
  // True when no tile's image was read.
  bool IsEmpty() const;
  const std::string& Pattern() const { return m_pattern; }

private:
  std::string m_pattern;
  std::array<std::unique_ptr<CRhinoDib>, kUdimTileCount> m_tiles;   // [tile - 1001], null: none
  mutable std::array<std::atomic<bool>, kUdimTileCount> m_warned{}; // a missing tile told of
};
