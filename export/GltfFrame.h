#pragma once
// Where the document's frame meets glTF's: the one rotation from the document's z-up model
// space to glTF's y-up space (with the unit scale to metres), and the one flip of texture v.
// Every position, normal and texture coordinate an export writes goes through these.

#include "host/opennurbs/ON_Point.h"

// A model-space point (z up, model units) as a glTF point (y up, metres): a quarter turn
// about x, so that model z becomes glTF y and model y becomes glTF -z, then scaled by
// `metres_per_unit`.
inline ON_3dPoint GltfPointFromModel(const ON_3dPoint& p, double metres_per_unit)
{
  return ON_3dPoint(p.x * metres_per_unit, p.z * metres_per_unit, -p.y * metres_per_unit);
}

// A model-space direction as a glTF direction: the same rotation, no scale.
inline ON_3dVector GltfVectorFromModel(const ON_3dVector& n)
{
  return ON_3dVector(n.x, n.z, -n.y);
}

// A texture coordinate of the system (v = 0 at the bottom row of the image) as glTF's
// (v = 0 at the top row).
inline ON_2fPoint GltfTexCoordFromTexture(const ON_2fPoint& t)
{
  return ON_2fPoint(t.x, 1.0f - t.y);
}
