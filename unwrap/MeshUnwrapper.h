#pragma once
// Texture space for a mesh that has none (or none worth keeping): the triangles are grouped
// into charts, each chart is flattened by a least-squares conformal map, and the charts are
// packed into the unit square of an image of the target size with a gutter between them.
//
// - Charts grow from a seed face across edges to faces whose normal lies within
//   m_max_angle of the chart's mean normal, cheapest first (the deviation from that normal
//   plus a seam cost: the bend across the edge), so that seams fall on creases.
// - A chart is flattened with two of its vertices pinned (the two farthest apart) by a
//   sparse least-squares solve of the conformal (Cauchy-Riemann) conditions per triangle,
//   weighted by area. A chart whose flat copy folds (a triangle turned over) or stretches past
//   m_max_stretch is split in two and each half flattened again.
// - Stretch of a triangle: with the chart scaled so that its flat area equals its area in
//   space, the larger of its map's largest singular value and the inverse of its smallest:
//   how many times a length on it is lengthened or shortened at most (1 for an isometry).
// - Packing: each chart turned to its smallest bounding rectangle (lying wide), then placed,
//   tallest first, in one of four quarter turns, on a skyline across the image's width, where
//   the packing stays lowest, then where it wastes the fewest texels under the chart; the
//   scale (texels per model unit, the same for every chart) comes from the height a packing
//   takes, and the largest of a few tried at which everything fits is kept. Texel (x, y) is the texture point
//   (x/W, y/H), as the bakers sample; the texels any chart triangle touches lie at least m_padding texels (in
//   both directions) from those of another chart, and ceil(m_padding / 2) from the image's edge.
//
// Positions are in the mesh's own (world) coordinates and model units.

#include "host/opennurbs/ON_Mesh.h"

#include <string>
#include <vector>

struct CUnwrapOptions
{
  int m_width = 1024; // texels of the image the charts are packed for
  int m_height = 1024;
  int m_padding = 4;                 // empty texels between charts at that size, 0 to 256
  double m_max_angle_degrees = 75.0; // a chart's faces lie within this of its mean normal
  double m_max_stretch = 2.0;        // a chart stretched more is split
};

struct CUnwrapResult
{
  int m_charts = 0;
  std::vector<int> m_face_charts; // [face of the result]: its chart
  double m_efficiency = 0;        // the share of the square the charts' triangles cover
  double m_max_stretch = 1;       // the largest stretch of a triangle with an area
  double m_mean_stretch = 1;      // weighted by area in space
  double m_texels_per_unit = 0;   // the packing scale, texels (along x) per model unit
};

// Replaces `mesh` with a copy unwrapped: quads split (faces that index outside the vertices
// or have a corner that is not finite left out), each vertex split along the seams
// between charts (keeping its position and normal), surface parameters over [0,1]^2 in the
// packed region [0,1]^2 and the same texture coordinates. False with a one-line reason, and
// `mesh` unchanged, when it has no triangle with an area, the options are out of range, or
// the charts do not fit at any scale (a padding too large for the image).
bool UnwrapMesh(ON_Mesh& mesh, const CUnwrapOptions& options, CUnwrapResult& result, std::string& error);

// Whether the mesh's texture coordinates (its surface parameters in the packed region) are
// worth keeping: present, every one inside 0..1, and no more than 1 in 1000 of the texels of a
// 1024 x 1024 image that some triangle covers lie strictly inside two triangles (mirrored or
// stacked charts). False with the reason, as the end of a sentence ("it has none").
bool HasUsableTextureSpace(const ON_Mesh& mesh, std::string& reason);
