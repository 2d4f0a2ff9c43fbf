#pragma once
// Meshes of the built-in surfaces (plane, sphere, cylinder, torus, box; see
// CRhinoGeometrySource for their placement and domains). Each mesh is a grid of quads over
// the surface's natural parameter domain with per-vertex surface parameters, vertex
// normals and packed region [0,1]^2; a box gives six plane meshes, one per face, packed
// into six cells (three columns, two rows) of texture space: front, right, back in the
// bottom row, left, top, bottom in the top row. Each mesh's texture coordinates start as
// those of the surface-parameter mapping.

#include "host/opennurbs/ON_Mesh.h"
#include "host/rhino/CRhinoGeometrySource.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

class CRhinoObject;

// A size of a built-in surface, under its name in document files.
struct CRhinoSurfaceParameter
{
  const char* m_name;
  double CRhinoGeometrySource::*m_field;
};

// One built-in surface: its kind, its name in document files and the sizes it uses (each
// must be positive).
struct CRhinoBuiltInSurfaceKind
{
  CRhinoGeometrySource::kind m_kind;
  const char* m_name;
  std::span<const CRhinoSurfaceParameter> m_parameters;
};

// Every built-in surface, in a fixed order.
std::span<const CRhinoBuiltInSurfaceKind> RhinoBuiltInSurfaceKinds();
// The row of `kind`, or null when it is not a built-in surface.
const CRhinoBuiltInSurfaceKind* RhinoFindBuiltInSurfaceKind(CRhinoGeometrySource::kind kind);

// The meshes of `source`. False with a reason ("radius must be a positive number") for bad
// parameters (a size that is not positive and finite, a size or an origin coordinate beyond
// RhinoLimits::MaxSurfaceExtent, segments below 1 or above 1024) or a source that is not a
// built-in surface; `meshes` is then unchanged.
//
// A source read from outside is first held to RhinoCheckBuiltInSurfaceSegments: the
// product of its segments at most RhinoLimits::MaxSurfaceSegmentProduct (empty when it is,
// else the reason). Code of our own may mesh finer surfaces.
bool RhinoMeshBuiltInSurface(const CRhinoGeometrySource& source, std::vector<ON_Mesh>& meshes,
                             std::string& error);
std::string RhinoCheckBuiltInSurfaceSegments(const CRhinoGeometrySource& source);

// A surface object of the built-in surface `source`; null for bad parameters.
std::unique_ptr<CRhinoObject> RhinoCreateBuiltInSurfaceObject(const CRhinoGeometrySource& source);
