#pragma once
// CPixelQuery: one covered pixel of a bake as the texture sources are asked about it.

#include "host/opennurbs/ON_Point.h"

// The surface point under the pixel and the face normal there (object coordinates, or the
// decals' space once a decal source has applied its channel transform), and the pixel's own
// texture coordinate (u, v, 0).
struct CPixelQuery
{
  ON_3dPoint m_point;
  ON_3dVector m_normal;
  ON_3dPoint m_uvw;
};
