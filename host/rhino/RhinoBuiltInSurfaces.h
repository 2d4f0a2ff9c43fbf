#pragma once
// Meshes of the built-in surfaces (plane, sphere, cylinder, torus, box; see
// CRhinoGeometrySource for their placement and domains). Each mesh is a grid of quads over
// the surface's natural parameter domain with per-vertex surface parameters, vertex
// normals and packed region [0,1]^2; a box gives six plane meshes, one per face, packed
// into six cells (three columns, two rows) of texture space.

#include "host/opennurbs/ON_Mesh.h"
#include "host/rhino/CRhinoGeometrySource.h"

#include <memory>
#include <string>
#include <vector>

class CRhinoObject;

// The meshes of `source`. False with a reason ("radius must be positive") for bad
// parameters (non-positive sizes, segments below 1 or above 1024 per side) or a source that
// is not a built-in surface; `meshes` is then unchanged.
bool RhinoMeshBuiltInSurface(const CRhinoGeometrySource& source, std::vector<ON_Mesh>& meshes,
                             std::string& error);

// A surface object of the built-in surface `source`; null for bad parameters.
std::unique_ptr<CRhinoObject> RhinoCreateBuiltInSurfaceObject(const CRhinoGeometrySource& source);
