// The unwrapper: charts that do not overlap (every texel's sample point inside at most one
// triangle), the gutter between charts, stretch within the bound, and what texture spaces
// are worth keeping.

#include "unwrap/MeshUnwrapper.h"
#include "host/rhino/CRhinoGeometrySource.h"
#include "host/rhino/RhinoBuiltInSurfaces.h"
#include "host/rhino/RhinoMeshImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// A built-in surface as one mesh without texture space.
ON_Mesh Surface(CRhinoGeometrySource::kind kind, int u, int v)
{
  CRhinoGeometrySource source;
  source.m_kind = kind;
  source.m_u_segments = u;
  source.m_v_segments = v;
  std::vector<ON_Mesh> meshes;
  std::string error;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns a mesh.
  EXPECT_TRUE(RhinoMeshBuiltInSurface(source, meshes, error)) << error;
  ON_Mesh mesh = RhinoJoinMeshes(std::move(meshes));
  // Emptied so that any parameters and texture coordinates found later must come from the
  // unwrapper.
  mesh.m_S.Empty();
  mesh.m_T.Empty();
  return mesh;
}

double Cross(double ax, double ay, double bx, double by)
{
  // Twice the signed area of the triangle spanned by the two vectors; the sign tells on which side
  // of the first the second lies.
  return ax * by - ay * bx;
}

// [texel]: the chart whose triangle holds the texel's sample point (x/W, y/H) strictly
// inside, -1 for none; `overlaps` counts the texels inside two triangles.
std::vector<int> ChartTexels(const ON_Mesh& mesh, const std::vector<int>& face_charts, int width, int height,
                             int& overlaps)
{
  std::vector<int> texels(static_cast<std::size_t>(width) * height, -1);
  overlaps = 0;
  for (int f = 0; f < mesh.FaceCount(); f++)
  {
    const ON_MeshFace& face = mesh.m_F[f];
    double x[3], y[3];
    // Scales 0..1 coordinates to texels. Only three corners are read, so the mesh must already
    // consist of triangles; a quad would lose half its area.
    for (int k = 0; k < 3; k++)
      x[k] = mesh.m_T[face.vi[k]].x * width, y[k] = mesh.m_T[face.vi[k]].y * height;
    const double area = Cross(x[1] - x[0], y[1] - y[0], x[2] - x[0], y[2] - y[0]);
    // Visits just the triangle's bounding box, cut to the image. Corners from y = 2.3 to 5.1 give
    // rows 2 to 6.
    for (int py = std::max(0, int(std::floor(std::min({y[0], y[1], y[2]}))));
         py <= std::min(height - 1, int(std::ceil(std::max({y[0], y[1], y[2]})))); py++)
      for (int px = std::max(0, int(std::floor(std::min({x[0], x[1], x[2]}))));
           px <= std::min(width - 1, int(std::ceil(std::max({x[0], x[1], x[2]})))); px++)
      {
        bool bInside = true;
        for (int k = 0; k < 3; k++)
        {
          const int j = (k + 1) % 3;
          const double w = Cross(x[j] - x[k], y[j] - y[k], px - x[k], py - y[k]);
          // The point must lie on the inner side of all three edges, whichever way the triangle
          // winds. For (0,0), (4,0), (0,4) the point (1,1) gives 4, 8 and 4 and is inside; (2,2)
          // gives 0 on the slanted edge and is not. Leaving out edge points keeps neighbours that
          // share an edge from counting as overlapping. A triangle without area holds no point.
          bInside = bInside && (area > 0 ? w > 0 : w < 0);
        }
        if (!bInside) continue;
        int& texel = texels[static_cast<std::size_t>(py) * width + px];
        // Counts overlaps within one chart too, since a chart folded onto itself is as wrong as
        // two charts on one spot.
        if (texel >= 0) overlaps++;
        texel = face_charts[f];
      }
  }
  return texels;
}

// The smallest distance (in texels, the larger of the two directions) between texels of two
// different charts; `limit` + 1 when none are that close.
int SmallestGutter(const std::vector<int>& texels, int width, int height, int limit)
{
  // The search reaches `limit` texels each way, so the widest gap it can measure is `limit` - 1.
  // With a limit of 4, charts at x = 10 and x = 14 have 3 texels between them and give 3; at x =
  // 15 the other chart is out of reach and the result stays 5.
  int smallest = limit + 1;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
    {
      const int chart = texels[static_cast<std::size_t>(y) * width + x];
      if (chart < 0) continue;
      for (int dy = -limit; dy <= limit; dy++)
        for (int dx = -limit; dx <= limit; dx++)
        {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const int other = texels[static_cast<std::size_t>(ny) * width + nx];
          if (other >= 0 && other != chart)
            smallest = std::min(smallest, std::max(std::abs(dx), std::abs(dy)) - 1);
        }
    }
  return smallest;
}
} // namespace

TEST(MeshUnwrapperTest, SphereAndCubeChartsNeitherOverlapNorComeCloserThanThePadding)
{
  const struct
  {
    const char* m_name;
    CRhinoGeometrySource::kind m_kind;
    int m_u, m_v;
    int m_padding;
    int m_least_charts;
  } rows[] = {
      {"sphere", CRhinoGeometrySource::kind::sphere, 48, 24, 4, 3},
      {"cube", CRhinoGeometrySource::kind::box, 4, 4, 4, 6},
      {"cube, no gutter", CRhinoGeometrySource::kind::box, 4, 4, 0, 6},
      {"sphere, wide gutter", CRhinoGeometrySource::kind::sphere, 32, 16, 9, 3},
  };
  for (const auto& row : rows)
  {
    ON_Mesh mesh = Surface(row.m_kind, row.m_u, row.m_v);
    // Counted before unwrapping, which splits each quad into two triangles in the mesh itself.
    const int triangles = mesh.TriangleCount() + 2 * mesh.QuadCount();
    CUnwrapOptions options;
    options.m_width = options.m_height = 256;
    options.m_padding = row.m_padding;
    CUnwrapResult result;
    std::string error;
    ASSERT_TRUE(UnwrapMesh(mesh, options, result, error)) << row.m_name << ": " << error;
    EXPECT_EQ(mesh.FaceCount(), triangles) << row.m_name;
    EXPECT_EQ(mesh.QuadCount(), 0) << row.m_name;
    // ChartTexels looks up a chart for every face, so a size mismatch has to end the test here.
    ASSERT_EQ(static_cast<int>(result.m_face_charts.size()), mesh.FaceCount());
    ASSERT_TRUE(mesh.HasSurfaceParameters() && mesh.HasTextureCoordinates());
    EXPECT_GE(result.m_charts, row.m_least_charts) << row.m_name;
    // Checked before the texels are filled, because ChartTexels cuts triangles off at the image
    // border and would hide coordinates outside it.
    for (const ON_2fPoint& t : mesh.m_T)
    {
      ASSERT_GE(t.x, 0.0f);
      ASSERT_LE(t.x, 1.0f);
      ASSERT_GE(t.y, 0.0f);
      ASSERT_LE(t.y, 1.0f);
    }
    int overlaps = 0;
    const std::vector<int> texels = ChartTexels(mesh, result.m_face_charts, 256, 256, overlaps);
    EXPECT_EQ(overlaps, 0) << row.m_name;
    // Without padding, charts may touch, so there is no gutter to measure.
    if (row.m_padding > 0)
    {
      EXPECT_GE(SmallestGutter(texels, 256, 256, row.m_padding), row.m_padding) << row.m_name;
    }
    EXPECT_LE(result.m_max_stretch, options.m_max_stretch) << row.m_name;
    // A stretch of 1 means no distortion, as the flat square below shows, so the mean cannot be
    // lower.
    EXPECT_GE(result.m_mean_stretch, 1.0);
    EXPECT_GT(result.m_efficiency, 0.3) << row.m_name;
    EXPECT_LT(result.m_efficiency, 1.0) << row.m_name;
    std::string reason;
    // The unwrapper's own result must also pass the check that decides whether an existing texture
    // space is kept.
    EXPECT_TRUE(HasUsableTextureSpace(mesh, reason)) << row.m_name << ": " << reason;
  }
}

TEST(MeshUnwrapperTest, AFlatSquareIsOneChartWithoutStretch)
{
  ON_Mesh plane = Surface(CRhinoGeometrySource::kind::plane, 10, 10);
  CUnwrapOptions options;
  CUnwrapResult result;
  std::string error;
  ASSERT_TRUE(UnwrapMesh(plane, options, result, error)) << error;
  EXPECT_EQ(result.m_charts, 1);
  EXPECT_NEAR(result.m_max_stretch, 1.0, 1e-6);
  EXPECT_GT(result.m_efficiency, 0.9);
}

TEST(MeshUnwrapperTest, RefusesWhatCannotBeUnwrapped)
{
  ON_Mesh empty;
  CUnwrapResult result;
  std::string error;
  EXPECT_FALSE(UnwrapMesh(empty, CUnwrapOptions(), result, error));
  EXPECT_EQ(error, "cannot unwrap a mesh without faces that have an area");
  // A gutter wider than the image leaves no room for a chart.
  ON_Mesh cube = Surface(CRhinoGeometrySource::kind::box, 1, 1);
  CUnwrapOptions options;
  options.m_width = options.m_height = 16;
  options.m_padding = 20;
  EXPECT_FALSE(UnwrapMesh(cube, options, result, error));
  // Six sides with four corners each, not shared between sides. The count shows that a refused
  // mesh has not been split or given new vertices.
  EXPECT_EQ(cube.VertexCount(), 24) << "left as it was";
  EXPECT_NE(error.find("do not fit a 16x16 image with 20 texels between them"), std::string::npos) << error;
}

TEST(MeshUnwrapperTest, KeepsOnlyTextureSpacesWorthKeeping)
{
  CRhinoGeometrySource source;
  source.m_kind = CRhinoGeometrySource::kind::plane;
  std::vector<ON_Mesh> meshes;
  std::string error;
  ASSERT_TRUE(RhinoMeshBuiltInSurface(source, meshes, error));
  const ON_Mesh plane = meshes[0];
  // The rows change the plane's surface parameters (its domain is [0,1]^2).
  const struct
  {
    const char* m_what;
    void (*m_change)(ON_Mesh&);
    const char* m_reason; // null: kept
  } rows[] = {
      {"its own", [](ON_Mesh&) {}, nullptr},
      {"none", [](ON_Mesh& m) { m.m_S.Empty(); }, "it has none"},
      {"outside 0..1", [](ON_Mesh& m) { m.m_S[0].x = 1.5; }, "they leave the square 0..1"},
      {"stacked on one point",
       [](ON_Mesh& m)
       {
         for (ON_2dPoint& s : m.m_S)
           s = ON_2dPoint(0.5, 0.5);
       },
       "they have no area"},
      {"folded over",
       [](ON_Mesh& m)
       {
         for (ON_2dPoint& s : m.m_S)
           s.x = s.x > 0.5 ? 1.0 - s.x : s.x;
       },
       "their triangles overlap"},
  };
  for (const auto& row : rows)
  {
    // A fresh copy for each row, so that one row's damage does not reach the next.
    ON_Mesh mesh = plane;
    row.m_change(mesh);
    std::string reason;
    EXPECT_EQ(HasUsableTextureSpace(mesh, reason), row.m_reason == nullptr) << row.m_what;
    // The reason is compared only for refused spaces; nothing is expected of it when the space is
    // kept.
    if (row.m_reason)
    {
      EXPECT_EQ(reason, row.m_reason) << row.m_what;
    }
  }
}
