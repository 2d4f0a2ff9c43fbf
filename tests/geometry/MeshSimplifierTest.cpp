// The simplifier: the face count it reaches, the error bound it keeps, locked borders, and
// an error report that sampled distances between the two meshes never exceed.

#include "geometry/MeshSimplifier.h"
#include "geometry/MeshDistance.h"
#include "host/rhino/CRhinoGeometrySource.h"
#include "host/rhino/RhinoBuiltInSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
// A built-in surface's one mesh (a sphere or a plane).
ON_Mesh Surface(CRhinoGeometrySource::kind kind, int u, int v)
{
  CRhinoGeometrySource source;
  source.m_kind = kind;
  source.m_u_segments = u;
  source.m_v_segments = v;
  std::vector<ON_Mesh> meshes;
  std::string error;
  EXPECT_TRUE(RhinoMeshBuiltInSurface(source, meshes, error)) << error;
  // An EXPECT does not leave the function, so a failed meshing still gets here, where at() throws
  // on an empty vector and ends the test.
  return meshes.at(0);
}

// A sphere with bumps, so that simplifying it has an error to measure.
ON_Mesh BumpySphere()
{
  ON_Mesh mesh = Surface(CRhinoGeometrySource::kind::sphere, 128, 64);
  for (int i = 0; i < mesh.VertexCount(); i++)
  {
    ON_3fPoint& p = mesh.m_V[i];
    // The bumps follow the surface parameters, so m_S must hold one entry for each vertex, in
    // vertex order.
    const double u = mesh.m_S[i].x, v = mesh.m_S[i].y;
    // The factor stays between 0.95 and 1.05, so a vertex moves along its ray from the origin by
    // at most 5 percent of its distance.
    const float r = static_cast<float>(1.0 + 0.05 * std::sin(8 * u) * std::cos(6 * v));
    p = ON_3fPoint(p.x * r, p.y * r, p.z * r);
  }
  // These normals belong to the smooth sphere and would not fit the moved vertices.
  mesh.m_N.Empty();
  return mesh;
}

// Points spread over the mesh's triangles (quads split), a fixed sequence.
std::vector<ON_3dPoint> Samples(const ON_Mesh& mesh, int count)
{
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<ON_3dPoint> points;
  for (int i = 0; i < count; i++)
  {
    // Faces are drawn by index, not by area, so a small face gets about as many points as a large
    // one. The mesh needs at least one face, or the remainder divides by zero.
    const ON_MeshFace& f = mesh.m_F[random() % mesh.FaceCount()];
    // A quad splits along corners 0 and 2: the first half is 0, 1, 2 and the second 0, 2, 3. A
    // triangle keeps to the first form.
    const bool bSecond = f.IsQuad() && unit(random) < 0.5;
    const ON_3fPoint a = mesh.m_V[f.vi[0]], b = mesh.m_V[f.vi[bSecond ? 2 : 1]],
                     c = mesh.m_V[f.vi[bSecond ? 3 : 2]];
    double s = unit(random), t = unit(random);
    // Folds the unit square of (s, t) onto the half where s + t <= 1: (0.75, 0.5) becomes (0.25,
    // 0.5). Without it about half the points would lie outside the face.
    if (s + t > 1) s = 1 - s, t = 1 - t;
    points.emplace_back(a.x + s * (b.x - a.x) + t * (c.x - a.x), a.y + s * (b.y - a.y) + t * (c.y - a.y),
                        a.z + s * (b.z - a.z) + t * (c.z - a.z));
  }
  return points;
}
} // namespace

TEST(MeshSimplifierTest, ReachesTheFaceCountAndStaysWithinItsReportedError)
{
  const ON_Mesh high = BumpySphere();
  for (const bool bUv : {false, true})
  {
    CSimplifyOptions options;
    options.m_faces = 800;
    options.m_bTextureCoordinates = bUv;
    CSimplifiedMesh low;
    std::string error;
    ASSERT_TRUE(SimplifyMesh(high, options, low, error)) << error;
    // Counts are in triangles, so a source quad counts twice.
    EXPECT_EQ(low.m_source_faces, high.TriangleCount() + 2 * high.QuadCount());
    EXPECT_LE(low.m_faces, 800);
    EXPECT_GE(low.m_faces, 700);
    EXPECT_EQ(low.m_mesh.FaceCount(), low.m_faces);
    EXPECT_EQ(low.m_bTextureCoordinates, bUv);
    EXPECT_EQ(low.m_mesh.HasSurfaceParameters(), bUv);
    EXPECT_EQ(low.m_mesh.m_N.Count(), low.m_mesh.VertexCount());
    EXPECT_GT(low.m_error, 0.0);
    EXPECT_LT(low.m_error, 0.1);
    // Both ways: points of the original near the low mesh, and points of the low mesh near the original.
    const CMeshDistance to_low(low.m_mesh), to_high(high);
    // Sampling can miss the farthest point but not exceed it, so the report has to be at least
    // this maximum. The last check keeps the report from being twice as large or more, which a
    // uselessly cautious bound would be.
    double largest = 0;
    for (const ON_3dPoint& p : Samples(high, 20000))
      largest = std::max(largest, to_low.Distance(p));
    for (const ON_3dPoint& p : Samples(low.m_mesh, 20000))
      largest = std::max(largest, to_high.Distance(p));
    EXPECT_LE(largest, low.m_error) << (bUv ? "with" : "without") << " texture coordinates";
    EXPECT_GT(largest, 0.5 * low.m_error);
  }
}

TEST(MeshSimplifierTest, AnErrorBoundStopsBeforeTheFaceCount)
{
  const ON_Mesh high = BumpySphere();
  CSimplifyOptions options;
  // The target is set too low to be met within the error bound, so it is the bound that has to end
  // the run, with more than 100 faces left.
  options.m_faces = 4;
  options.m_max_error = 0.01;
  options.m_bTextureCoordinates = false;
  CSimplifiedMesh low;
  std::string error;
  ASSERT_TRUE(SimplifyMesh(high, options, low, error)) << error;
  EXPECT_GT(low.m_faces, 100);
  // The bound is held against the estimate, a separate field from the m_error that the sampled
  // distances are compared with.
  EXPECT_LE(low.m_estimated_error, 0.01);
}

TEST(MeshSimplifierTest, LockedBordersKeepTheBorderVertices)
{
  // A plane: a flat square whose every vertex but the border's can go.
  const ON_Mesh plane = Surface(CRhinoGeometrySource::kind::plane, 20, 20);
  for (const bool bLock : {false, true})
  {
    CSimplifyOptions options;
    // Two triangles are the fewest that cover a square, so the target gives no reason to keep
    // extra vertices.
    options.m_faces = 2;
    options.m_bLockBorders = bLock;
    CSimplifiedMesh low;
    std::string error;
    ASSERT_TRUE(SimplifyMesh(plane, options, low, error)) << error;
    // The 20 x 20 grid has 21 x 21 = 441 vertices, 80 of them on the border. Exactly 80 left means
    // that the whole interior went as well.
    if (bLock)
      EXPECT_EQ(low.m_mesh.VertexCount(), 4 * 20) << "every border vertex stays";
    else
      EXPECT_LT(low.m_mesh.VertexCount(), 4 * 20);
  }
}

TEST(MeshSimplifierTest, RefusesWhatCannotBeSimplified)
{
  const ON_Mesh sphere = Surface(CRhinoGeometrySource::kind::sphere, 8, 4);
  // Each row carries one fault: the empty mesh comes with a usable count and ratio, the others
  // with a good sphere.
  const struct
  {
    const char* m_what;
    int m_faces;
    double m_ratio;
    bool m_bEmpty;
  } rows[] = {{"no faces", 10, 1.0, true},
              {"a ratio of 0", 0, 0.0, false},
              {"a ratio above 1", 0, 1.5, false},
              {"a negative count", -1, 1.0, false}};
  for (const auto& row : rows)
  {
    CSimplifyOptions options;
    options.m_faces = row.m_faces;
    options.m_ratio = row.m_ratio;
    CSimplifiedMesh low;
    std::string error;
    EXPECT_FALSE(SimplifyMesh(row.m_bEmpty ? ON_Mesh() : sphere, options, low, error)) << row.m_what;
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(error.rfind("cannot simplify", 0), 0u) << error;
  }
}

TEST(MeshSimplifierTest, LeavesOutFacesWithCornersThatAreNoPoints)
{
  ON_Mesh sphere = BumpySphere();
  sphere.m_V[sphere.m_F[10].vi[0]].x = std::numeric_limits<float>::quiet_NaN();
  sphere.m_V[sphere.m_F[500].vi[1]].y = std::numeric_limits<float>::infinity();
  CSimplifyOptions options;
  options.m_faces = 500;
  CSimplifiedMesh low;
  std::string error;
  ASSERT_TRUE(SimplifyMesh(sphere, options, low, error)) << error;
  EXPECT_LE(low.m_faces, 500);
  EXPECT_TRUE(std::isfinite(low.m_error));
  EXPECT_LT(low.m_error, 0.2);
  for (const ON_3fPoint& p : low.m_mesh.m_V)
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}
