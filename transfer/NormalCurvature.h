#pragma once
// The curvature-from-normal map: the divergence of a tangent-space normal map's x and y
// across neighbouring texels, d(n.x)/dx + d(n.y)/dy per pixel, as a grey level (flat 0.5,
// convex brighter). Differences are taken within an island: a neighbour without a hit is not
// used (a one-sided difference where one side has none, 0 where both have none).

#include <vector>

class CRhinoDib;
class CRhinoFloatImage;

// A divergence of this much per pixel is white at scale 1 (a bump of about four pixels' radius).
constexpr double kNormalDivergenceWhite = 0.5;

// `normals`: the encoded map (0.5 n + 0.5, green up) W x H; `hits`: W x H flags, row 0 first.
// Writes each hit pixel of `bitmap` (already W x H) and of `unquantised` (may be null); leaves the
// others as they are.
void CurvatureFromNormals(const CRhinoFloatImage& normals, const std::vector<unsigned char>& hits,
                          double scale, CRhinoDib& bitmap, CRhinoFloatImage* unquantised);
