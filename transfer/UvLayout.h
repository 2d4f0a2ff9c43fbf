#pragma once
// The uv-layout map: a target's texture-space edges (each face's edges between its own
// corners, as the seam lines are drawn: a quad's four, no diagonal), each distinct segment
// once, drawn as lines into an image or written as SVG. Texture coordinates are the
// surface-parameter mapping's (the texture space the bakers and the transfer use): (0, 0) is
// the bottom-left corner of the image, (1, 1) the top-right.

#include "host/opennurbs/ON_Point.h"

#include <string>
#include <vector>

class CRhinoDib;
class CRhinoFloatImage;
class CRhinoObject;

struct CUvSegment
{
  ON_2dPoint m_from, m_to; // texture coordinates
};

// The segments of `target`'s default meshes (borrowed; none for a null object or meshes
// without surface parameters); faces with an index outside the vertices or a corner whose
// texture point is not finite are skipped.
std::vector<CUvSegment> UvLayoutSegments(const CRhinoObject* target);

// Sets the pixels each segment passes through white, `width` x `width` pixels around each of
// its points (1: the pixels it crosses; a point on the image's far border, u or v 1, in the
// last pixel), in `bitmap` (already sized), in `unquantised` (may be
// null, same size) and in `line_pixels` (one flag per pixel, row 0 first). Segments are clipped
// to the image first, so that far-away coordinates cost nothing.
void DrawUvLayout(const std::vector<CUvSegment>& segments, int width, CRhinoDib& bitmap,
                  CRhinoFloatImage* unquantised, std::vector<unsigned char>& line_pixels);

// The segments as an SVG document of `w` x `h` (the image's size, y down as SVG has it),
// white lines `width` wide in one path, over a black rectangle or over nothing (`bTransparent`).
std::string UvLayoutSvg(const std::vector<CUvSegment>& segments, int w, int h, int width, bool bTransparent);
