#pragma once
// Why an object's meshes cover no pixel of an image laid out in their texture space (the
// coordinates the face grids use, geometry/FaceGrid.h), for the warning that tells a user
// that a bake came out empty: the square [0,1]^2 is the image, and the UDIM tiles beyond
// it (tile 1001 + i + 10 j holds u in [i, i+1), v in [j, j+1), i of 0..9) are not baked.

#include "host/opennurbs/ON_SimpleArray.h"

#include <string>

class ON_Mesh;

// The reason, as the end of a sentence, in this order: "it has no faces"; "its texture
// coordinates have no area" (no triangle, quads split, has a texture-space area, or every
// one has a coordinate that is not a number); "its texture coordinates lie outside 0..1
// (tile 1002)" (every triangle with an area lies beyond the square: the tiles they are in,
// by the --udim rule of geometry/UdimTiles.h, the first five in order, "and N more"; "beyond
// the UDIM tiles" where one reaches past tile 1100 or below u or v = 0); else "its faces are too small in
// texture space to cover a pixel of a WxH image". Null meshes are skipped.
std::string UncoveredTextureReason(const ON_SimpleArray<const ON_Mesh*>& meshes, int width, int height);
// The tiles of the triangles with an area that lie wholly beyond the square, named as
// UncoveredTextureReason names them ("tile 1002"); empty when none does.
std::string TilesBeyondUnitSquare(const ON_SimpleArray<const ON_Mesh*>& meshes);
