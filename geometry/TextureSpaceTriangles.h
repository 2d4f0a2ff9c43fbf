#pragma once
// The triangles of a mesh in the texture space the face grids use (TextureSpaceCoordinates:
// surface-parameter coordinates, or the mesh's own), quads split along their 0-2 diagonal as
// the grids split them.

#include "geometry/FaceGrid.h"
#include "host/opennurbs/ON_Mesh.h"

#include <cmath>

// Calls `visit(a, b, c)` with the texture points of each triangle of `mesh` whose corners
// are vertices of it and whose texture-space area is finite and not zero.
template <class Visit> void ForEachTextureSpaceTriangle(const ON_Mesh& mesh, Visit&& visit)
{
  ON_2fPointArray computed;
  const ON_2fPointArray& tc = TextureSpaceCoordinates(mesh, computed);
  const auto valid = [&tc](int vi) { return vi >= 0 && vi < tc.Count(); };
  for (const ON_MeshFace& face : mesh.m_F)
  {
    const int split[2][3] = {{face.vi[0], face.vi[1], face.vi[2]}, {face.vi[0], face.vi[2], face.vi[3]}};
    for (int t = 0; t < (face.IsQuad() ? 2 : 1); t++)
    {
      if (!valid(split[t][0]) || !valid(split[t][1]) || !valid(split[t][2])) continue;
      const ON_2fPoint& a = tc[split[t][0]];
      const ON_2fPoint& b = tc[split[t][1]];
      const ON_2fPoint& c = tc[split[t][2]];
      const double area =
          (double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y);
      if (std::isfinite(area) && area != 0.0) visit(a, b, c);
    }
  }
}
