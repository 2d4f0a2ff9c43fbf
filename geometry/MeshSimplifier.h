#pragma once
// Simplification of a mesh to a lower face count with meshoptimizer's edge-collapse
// simplifier, for a low copy that maps can be transferred onto. The mesh's vertices are
// welded first (by position, and by texture coordinate where those are kept, so that the
// simplifier keeps UV seams as seams: it collapses a seam only along itself). Positions are
// in the mesh's own (world) coordinates; errors are in model units.
//
// Where the collapses stop more than 5 % above the face count (parts too small to collapse,
// borders) and neither borders are locked nor texture coordinates kept, the rest is reached
// by meshoptimizer's clustering simplifier, which ignores topology; the error bound still holds.
//
// The simplifier of this meshoptimizer (Debian's 0.18) does not weigh the texture
// coordinates themselves; kept coordinates ride on the vertices that survive.

#include "host/opennurbs/ON_Mesh.h"

#include <string>

struct CSimplifyOptions
{
  int m_faces = 0;             // triangles to reach; 0: m_ratio of the mesh's triangles
  double m_ratio = 1.0;        // share of the triangles to keep, above 0 up to 1 (with m_faces 0)
  double m_max_error = -1.0;   // stop before the simplifier's error estimate passes this; negative: no bound
  bool m_bLockBorders = false; // vertices on open borders do not move
  bool m_bTextureCoordinates = true; // keep the mesh's surface-parameter texture coordinates, if any
};

struct CSimplifiedMesh
{
  // Triangles, welded, with area-weighted vertex normals (shared across UV seams); with
  // surface parameters (domain and packed region [0,1]^2, copied into m_T) when kept.
  ON_Mesh m_mesh;
  int m_source_faces = 0; // triangles of the input (quads counted as two)
  int m_faces = 0;        // triangles of the result
  bool m_bTextureCoordinates = false;
  bool m_bClustered = false; // the clustering simplifier took the collapses' result further
  // The measured error: the largest distance of the input's vertices, edge midpoints and face
  // centres from the result, and of the result's from the input (CMeshDistance).
  double m_error = 0;
  double m_estimated_error = 0; // the simplifier's own estimate, model units
};

// Simplifies `mesh`. False with a one-line reason when it has no triangles (faces indexing
// outside the vertices or with a corner that is not finite are left out) or the options are
// out of range.
bool SimplifyMesh(const ON_Mesh& mesh, const CSimplifyOptions& options, CSimplifiedMesh& result,
                  std::string& error);
