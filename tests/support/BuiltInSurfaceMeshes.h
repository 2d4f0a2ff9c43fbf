#pragma once
// The meshes of a built-in surface of the given kind and segments, as a document's surface
// object holds them; a failure fails the running test and gives no mesh.

#include "host/rhino/CRhinoGeometrySource.h"
#include "host/rhino/RhinoBuiltInSurfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::vector<ON_Mesh> BuiltInSurfaceMeshes(CRhinoGeometrySource::kind kind, int u_segments,
                                                 int v_segments)
{
  CRhinoGeometrySource source;
  source.m_kind = kind;
  source.m_u_segments = u_segments;
  source.m_v_segments = v_segments;
  std::vector<ON_Mesh> meshes;
  std::string error;
  EXPECT_TRUE(RhinoMeshBuiltInSurface(source, meshes, error)) << error;
  return meshes;
}
