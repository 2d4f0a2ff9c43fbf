#pragma once
// Seam lines: the white lines a colour bake draws on top along the meshes' boundary edges,
// each edge between its own two corners as the face that owns it maps them (welded vertices,
// at poles and UV seams, may carry other texture coordinates).

#include "host/opennurbs/ON_Point.h"
#include "host/opennurbs/ON_SimpleArray.h"

#include <vector>

class ON_Mesh;
class CRhinoFloatImage;
class CRhinoUiDib;

// A segment in the image's texture square: (0, 0) its bottom-left corner, (1, 1) its top-right.
struct CSeamLine
{
  ON_2dPoint m_from;
  ON_2dPoint m_to;
};

// The boundary edges of `meshes` (borrowed; null entries and meshes without texture
// coordinates give none), each joining the texture coordinates of its owning face's two
// corners, moved by UDIM tile `tile`'s lower corner (0: none) so that the tile's square is
// the image's.
std::vector<CSeamLine> MeshSeamLines(const ON_SimpleArray<const ON_Mesh*>& meshes, int tile = 0);

// Plots `line` white into `image` and, when not null, into `values` (the same size: 1, 1, 1),
// sampled at two points per pixel of its longer extent; the end point itself is normally
// not plotted, a segment within one pixel sets that pixel. Points outside the image are
// left out; a segment too long to walk (beyond 2^24 pixels) is clipped to the image's
// square first, so its part inside still shows; one with a coordinate that is not finite
// draws nothing.
void DrawSeamLine(CRhinoUiDib& image, CRhinoFloatImage* values, const CSeamLine& line);
