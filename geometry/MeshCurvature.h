#pragma once
// Mean curvature per vertex of a mesh, for curvature maps. The mesh is first welded on
// position (vertices within a millionth of its largest coordinate are one, whatever their normals or texture
// coordinates), so that seams do not show; each welded vertex takes the unit sum of the
// area-weighted normals of the faces around it (quads split as the bakers split them), and its
// curvature is the mean over its one-ring of
//
//     (n_j - n_i) . (p_j - p_i) / |p_j - p_i|^2,
//
// in 1 / model units: 1/r on a sphere of radius r with outward normals (faces wound
// counter-clockwise seen from outside), 0 on a plane, positive where the surface is convex.

#include "host/opennurbs/ON_Mesh.h"

#include <vector>

// One value per vertex of `mesh`, in its vertex order; 0 for a vertex no usable face uses.
// Faces with an index outside the vertices are skipped.
std::vector<float> MeanCurvatures(const ON_Mesh& mesh);

// A curvature as a grey level: flat is 0.5, convex brighter, clamped to 0..1. `size` is the
// length the picture is relative to (the sources' bounding-box diagonal), so that a model's size
// does not change it: at `scale` 1 a radius of size / kCurvatureWhiteInSizes is white.
constexpr double kCurvatureWhiteInSizes = 50.0;
float CurvatureGrey(double curvature, double size, double scale);
