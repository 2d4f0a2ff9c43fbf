#include "geometry/MeshCurvature.h"
#include "host/rhino/RhinoBuiltInSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
ON_Mesh Sphere(double radius)
{
  CRhinoGeometrySource source;
  source.m_kind = CRhinoGeometrySource::kind::sphere;
  source.m_radius = radius;
  source.m_u_segments = 64;
  source.m_v_segments = 32;
  std::vector<ON_Mesh> meshes;
  std::string error;
  EXPECT_TRUE(RhinoMeshBuiltInSurface(source, meshes, error)) << error;
  return meshes.empty() ? ON_Mesh() : meshes.front();
}

// A unit cube of six separate n x n grids (hard edges: each face its own vertices), wound
// counter-clockwise seen from outside.
ON_Mesh SplitCube(int n)
{
  ON_Mesh mesh;
  for (int axis = 0; axis < 3; axis++)
    for (int side = 0; side < 2; side++)
    {
      const int first = mesh.VertexCount();
      for (int j = 0; j <= n; j++)
        for (int i = 0; i <= n; i++)
        {
          double p[3];
          p[axis] = side;
          p[(axis + 1) % 3] = double(i) / n;
          p[(axis + 2) % 3] = double(j) / n;
          mesh.AddVertex(ON_3fPoint(float(p[0]), float(p[1]), float(p[2])));
        }
      for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++)
        {
          const int a = first + j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
          if (side == 1)
            mesh.AddQuad(a, b, c, d);
          else
            mesh.AddQuad(a, d, c, b);
        }
    }
  return mesh;
}
} // namespace

TEST(MeshCurvature, ASphereIsOneOverItsRadiusAcrossItsSeam)
{
  for (double radius : {0.5, 2.0})
  {
    const ON_Mesh sphere = Sphere(radius);
    const std::vector<float> curvatures = MeanCurvatures(sphere);
    ASSERT_EQ(curvatures.size(), static_cast<std::size_t>(sphere.VertexCount()));
    int checked = 0;
    for (int i = 0; i < sphere.VertexCount(); i++)
      if (std::fabs(sphere.m_V[i].z) < 0.8 * radius) // away from the poles' fans
      {
        EXPECT_NEAR(curvatures[static_cast<std::size_t>(i)] * radius, 1.0, 0.02) << "radius " << radius;
        checked++;
      }
    EXPECT_GT(checked, 1000);
  }
}

TEST(MeshCurvature, APlaneIsFlatAndACubesEdgesAreConvexWhereItsFacesAreFlat)
{
  ON_Mesh plane;
  for (int j = 0; j <= 2; j++)
    for (int i = 0; i <= 2; i++)
      plane.AddVertex(ON_3fPoint(float(i), float(j), 3.0f));
  for (int j = 0; j < 2; j++)
    for (int i = 0; i < 2; i++)
      plane.AddQuad(3 * j + i, 3 * j + i + 1, 3 * j + i + 4, 3 * j + i + 3);
  for (float curvature : MeanCurvatures(plane))
    EXPECT_FLOAT_EQ(curvature, 0.0f);

  // The faces' middles (no neighbour on an edge) are flat; every point of an edge is convex.
  const ON_Mesh cube = SplitCube(6);
  const std::vector<float> curvatures = MeanCurvatures(cube);
  for (int i = 0; i < cube.VertexCount(); i++)
  {
    const ON_3fPoint& p = cube.m_V[i];
    int on_sides = 0, middle = 0;
    for (float c : {p.x, p.y, p.z})
    {
      on_sides += c == 0.0f || c == 1.0f;
      middle += c > 0.2f && c < 0.8f;
    }
    if (on_sides >= 2)
    {
      EXPECT_GT(curvatures[static_cast<std::size_t>(i)], 1.0f) << i;
    }
    else if (middle == 2)
    {
      EXPECT_NEAR(curvatures[static_cast<std::size_t>(i)], 0.0f, 1e-6) << i;
    }
  }
}

TEST(MeshCurvature, TheGreyIsHalfWhenFlatAndBrighterWhenConvexRelativeToTheSize)
{
  EXPECT_FLOAT_EQ(CurvatureGrey(0.0, 10.0, 1.0), 0.5f);
  // A radius of size / 50 is white at scale 1, and stays white beyond.
  EXPECT_FLOAT_EQ(CurvatureGrey(5.0, 10.0, 1.0), 1.0f);
  EXPECT_FLOAT_EQ(CurvatureGrey(50.0, 10.0, 1.0), 1.0f);
  EXPECT_FLOAT_EQ(CurvatureGrey(-2.5, 10.0, 1.0), 0.25f);
  // The same shape ten times the size gives the same grey.
  EXPECT_FLOAT_EQ(CurvatureGrey(1.0, 10.0, 2.0), CurvatureGrey(0.1, 100.0, 2.0));
}
