#pragma once
// CPixelQuery: one covered pixel of a bake as the texture sources are asked about it.

#include "host/opennurbs/ON_Point.h"

// The surface point under the pixel and the face normal there, in world coordinates (the
// frame of the object's meshes), and the pixel's own texture point (u, v, 0).
struct CPixelQuery
{
  ON_3dPoint m_world_point;
  ON_3dVector m_world_normal;
  ON_3dPoint m_texture_point;
};
