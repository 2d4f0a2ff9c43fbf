// The host's display pipeline: the rasterizer's filling, depth, clipping and texturing,
// and the pipeline's walk of the objects with the conduit calls around each.

#include "host/rhino/CDisplayPipelineAttributes.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDisplayConduit.h"
#include "host/rhino/CRhinoDisplayPipeline.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/CRhinoRasterizer.h"
#include "host/rhino/RhinoLimits.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Width and height of the square test frame. The pixel numbers written into the tests, such as
// 16..47, follow from it and must change with it.
constexpr int kSize = 64;

// A square in the plane z = `z`, from (x0, y0) to (x0 + side, y0 + side), as two
// triangles, with texture coordinates (0, 0) at its lower-left corner.
ON_Mesh Square(double x0 = 0, double y0 = 0, double side = 1, double z = 0, bool bQuad = false)
{
  ON_Mesh mesh;
  const float fx = static_cast<float>(x0), fy = static_cast<float>(y0), s = static_cast<float>(side),
              fz = static_cast<float>(z);
  // The corners run counter-clockwise seen from +z, starting at the lower left. The faces and the
  // texture coordinates below refer to them by this order.
  mesh.AddVertex({fx, fy, fz});
  mesh.AddVertex({fx + s, fy, fz});
  mesh.AddVertex({fx + s, fy + s, fz});
  mesh.AddVertex({fx, fy + s, fz});
  if (bQuad)
    mesh.AddQuad(0, 1, 2, 3);
  else
  {
    // Both triangles share the diagonal 0-2, so drawing this mesh also exercises an inner edge.
    mesh.AddTriangle(0, 1, 2);
    mesh.AddTriangle(0, 2, 3);
  }
  // One coordinate for each vertex, in vertex order: (1, 1) belongs to the corner (x0 + side, y0 +
  // side).
  mesh.m_T.Append({0, 0});
  mesh.m_T.Append({1, 0});
  mesh.m_T.Append({1, 1});
  mesh.m_T.Append({0, 1});
  return mesh;
}

// Looks straight down at the unit square, which then covers pixels 16..47 both ways.
CRhinoViewport TopView()
{
  CRhinoViewport viewport;
  viewport.SetScreenSize(kSize, kSize);
  // The full lens angle, in degrees. From 5 units away its half-angle spans 5 * 0.2 = 1 unit, so
  // the frame shows 2 units over 64 pixels. That is 32 pixels a unit, with the square's centre in
  // the middle of the frame.
  const double angle = 2.0 * std::atan(0.2) * 180.0 / 3.14159265358979323846;
  EXPECT_TRUE(viewport.SetCamera({0.5, 0.5, 5}, {0.5, 0.5, 0}, {0, 1, 0}, angle));
  return viewport;
}

CRhinoRasterColor White()
{
  return {1, 1, 1};
}

// Four quadrants: red lower left, green lower right, blue upper left, white upper right.
CRhinoRasterImage Quadrants()
{
  CRhinoRasterImage image(8, 8);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
    {
      // Row 0 is the bottom row, as v = 0 is the bottom of the picture, so y >= 4 selects the
      // upper half.
      const bool right = x >= 4, top = y >= 4;
      image.SetTexel(x, y,
                     top ? (right ? White() : CRhinoRasterColor{0, 0, 1})
                         : (right ? CRhinoRasterColor{0, 1, 0} : CRhinoRasterColor{1, 0, 0}));
    }
  return image;
}

TEST(RasterizerTest, SquareCoversExactlyItsPixels)
{
  for (const bool bQuad : {false, true})
  {
    // A fresh rasterizer for each form of the face, so the quad cannot pass on pixels left by the
    // two triangles.
    CRhinoRasterizer raster(TopView());
    CRhinoRasterMaterial material;
    material.m_diffuse = White();
    raster.DrawMesh(Square(0, 0, 1, 0, bQuad), material);
    int covered = 0;
    for (int y = 0; y < kSize; y++)
      for (int x = 0; x < kSize; x++)
      {
        // Half-open bounds: the square's edges fall exactly between pixels, at 16 and 48, so pixel
        // 47 belongs to it and pixel 48 does not.
        const bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
        EXPECT_EQ(inside, raster.Pixel(x, y).r > 0.5f) << x << "," << y;
        // Counts the expected pixels, which ties the bounds above to 32 x 32. The comparison above
        // is what checks the drawn picture.
        covered += inside;
      }
    EXPECT_EQ(covered, 32 * 32);
  }
}

TEST(RasterizerTest, SharedEdgesAreFilledOnceWithoutGaps)
{
  // Half coverage shows a pixel drawn twice (darker) or not at all (black); a fan of thin
  // triangles around an off-grid centre has many shared edges through pixel centres.
  CRhinoRasterizer raster(TopView());
  // Vertex 0 is the hub and the rim vertices follow from index 1. A radius of 0.6 is about 19
  // pixels, so the fan reaches well past the block of pixels compared below.
  ON_Mesh fan;
  fan.AddVertex({0.5f, 0.5f, 0});
  const int n = 24;
  for (int i = 0; i < n; i++)
  {
    const double a = 2 * 3.14159265358979323846 * i / n;
    fan.AddVertex(
        {static_cast<float>(0.5 + 0.6 * std::cos(a)), static_cast<float>(0.5 + 0.6 * std::sin(a)), 0});
  }
  for (int i = 0; i < n; i++)
    fan.AddTriangle(0, 1 + i, 1 + (i + 1) % n);
  CRhinoRasterMaterial material;
  material.m_diffuse = White();
  material.m_opacity = 0.5f;
  raster.DrawMesh(fan, material);
  // One layer of white at opacity 0.5 over black gives about 0.5, and a second layer would give
  // about 0.75. The upper bound of 0.55 therefore rejects a centre pixel that was blended twice.
  const float centre = raster.Pixel(32, 32).r;
  EXPECT_GT(centre, 0.3f);
  EXPECT_LT(centre, 0.55f);
  // Pixels 24..39 lie at most about 11 pixels from the hub, inside the fan's rim, so background
  // cannot enter the comparison.
  for (int y = 24; y < 40; y++)
    for (int x = 24; x < 40; x++)
      EXPECT_NEAR(raster.Pixel(x, y).r, centre, 0.02f) << x << "," << y;
}

TEST(RasterizerTest, NearerSurfaceWinsWhateverTheOrder)
{
  for (const bool bNearFirst : {true, false})
  {
    CRhinoRasterizer raster(TopView());
    CRhinoRasterMaterial red, blue;
    red.m_diffuse = {1, 0, 0};
    blue.m_diffuse = {0, 0, 1};
    // The eye is at z = 5, so the square at z = 1 is 4 away and the one at z = 0 is 5 away. The
    // nearer one looks larger, and both cover the centre pixel.
    const ON_Mesh near_square = Square(0, 0, 1, 1), far_square = Square(0, 0, 1, 0);
    if (bNearFirst)
    {
      raster.DrawMesh(near_square, red);
      raster.DrawMesh(far_square, blue);
    }
    else
    {
      raster.DrawMesh(far_square, blue);
      raster.DrawMesh(near_square, red);
    }
    EXPECT_GT(raster.Pixel(32, 32).r, 0.5f);
    // Exactly zero, because the hidden blue surface must leave no trace, even when it was drawn
    // first.
    EXPECT_EQ(raster.Pixel(32, 32).b, 0.0f);
    // Depth is the distance from the camera in world units, here 5 - 1 = 4, and not a value scaled
    // to 0..1.
    EXPECT_NEAR(raster.Depth(32, 32), 4.0f, 1e-3f);
  }
}

TEST(RasterizerTest, ClipsAtTheNearDistance)
{
  // A ground plane far larger than the view, reaching behind the camera.
  CRhinoViewport viewport;
  viewport.SetScreenSize(kSize, kSize);
  // The eye is 1 above the ground and looks level along +y, which puts the horizon at half height.
  // Vertices at y = -1e4 are behind the eye, where a perspective divide without clipping would
  // turn them over.
  ASSERT_TRUE(viewport.SetCamera({0, 0, 1}, {0, 10, 1}, {0, 0, 1}, 60));
  CRhinoRasterizer raster(viewport);
  CRhinoRasterMaterial material;
  material.m_diffuse = White();
  raster.DrawMesh(Square(-1e4, -1e4, 2e4, 0), material);
  EXPECT_GT(raster.Pixel(32, 2).r, 0.0f);  // the ground below the horizon
  EXPECT_EQ(raster.Pixel(32, 60).r, 0.0f); // the sky above it
  // Row 2 looks steeply down and meets the ground roughly 1.9 units ahead, so a positive depth
  // shows that the clipped part in front of the eye was kept.
  EXPECT_GT(raster.Depth(32, 2), 0.0f);
}

// The rasterizer's work before any is done: each triangle's box of pixels on the frame.
TEST(RasterizerTest, PixelWorkCountsTheTrianglesBoxesOnTheFrame)
{
  const CRhinoViewport top = TopView();
  CRhinoViewport level; // looking along the ground plane, which reaches behind the camera
  level.SetScreenSize(kSize, kSize);
  ASSERT_TRUE(level.SetCamera({0, 0, 1}, {0, 10, 1}, {0, 0, 1}, 60));
  const struct
  {
    const char* m_what;
    // A reference, so both viewports are declared before the table and outlive it.
    const CRhinoViewport& m_viewport;
    ON_Mesh m_mesh;
    // The accepted range, both ends included. For the unit square it runs from 2 * 32 * 32 = 2048
    // to 2 * 33 * 33 = 2178, which leaves room for a box rounded outwards by one pixel each way.
    std::int64_t m_least, m_most;
  } rows[] = {
      {"two triangles over pixels 16..47", top, Square(), 2 * 32 * 32, 2 * 33 * 33},
      {"one quad, as two triangles", top, Square(0, 0, 1, 0, true), 2 * 32 * 32, 2 * 33 * 33},
      {"far larger than the frame: the frame each", top, Square(-1e4, -1e4, 2e4), 2 * kSize * kSize,
       2 * kSize * kSize},
      {"behind the camera", top, Square(0, 0, 1, 10), 0, 0},
      {"crossing the near distance: the frame each", level, Square(-1e4, -1e4, 2e4), 2 * kSize * kSize,
       2 * kSize * kSize},
  };
  for (const auto& row : rows)
  {
    const std::int64_t work = CRhinoRasterizer::PixelWork(row.m_viewport, row.m_mesh);
    EXPECT_GE(work, row.m_least) << row.m_what;
    EXPECT_LE(work, row.m_most) << row.m_what;
  }
}

TEST(DisplayPipeline, RefusesAFrameOfMoreTriangleWorkThanItsLimit)
{
  // Layers of quads that cover the frame, 2 x 64 x 64 pixels each: as many as the limit
  // takes, then one more.
  const std::int64_t layers = RhinoLimits::MaxRenderPixelWork / (2 * kSize * kSize);
  ON_Mesh mesh = Square(-1e4, -1e4, 2e4, 0, true);
  // Starts at 1 because Square already holds the first layer. The added quads reuse the same four
  // vertices, which keeps the mesh small.
  for (std::int64_t i = 1; i < layers; i++)
    mesh.AddQuad(0, 1, 2, 3);
  CRhinoDoc doc;
  doc.AddObject(CRhinoObject::CreateMeshObject(mesh));
  std::string error;
  // Work equal to the limit is accepted; the refusal starts above it.
  EXPECT_TRUE(CRhinoDisplayPipeline(doc).CheckPixelWork(TopView(), error)) << error;
  // The extra layer is an object of its own, so the check has to add up the work of the whole
  // document and not look at each mesh alone.
  doc.AddObject(CRhinoObject::CreateMeshObject(Square(-1e4, -1e4, 2e4, 0, true)));
  EXPECT_FALSE(CRhinoDisplayPipeline(doc).CheckPixelWork(TopView(), error));
  // The text contains the limit as a number, so a change of RhinoLimits::MaxRenderPixelWork needs
  // a change here too.
  EXPECT_EQ(error, "cannot render 64x64: the triangles cover more than 536870912 pixels of the frame in all "
                   "(their bounding boxes), the limit of a render");
}

TEST(RasterizerTest, TextureShowsUprightThroughTheMeshCoordinates)
{
  CRhinoRasterizer raster(TopView());
  const CRhinoRasterImage image = Quadrants();
  CRhinoRasterMaterial material;
  // The layer holds the image's address, so the image has to outlive the drawing.
  material.m_color_layers.push_back({&image, {}, {0, 1, 0, 0}});
  raster.DrawMesh(Square(), material);
  // Names the channels above one half, so the test depends on the hue and not on the exact light:
  // white reads "rgb" and black an empty string.
  const auto dominant = [&](int x, int y)
  {
    const CRhinoRasterColor c = raster.Pixel(x, y);
    return std::string(c.r > 0.5f ? "r" : "") + (c.g > 0.5f ? "g" : "") + (c.b > 0.5f ? "b" : "");
  };
  // Pixel 20 lies at (20.5 - 16) / 32 = 0.14 of the square and pixel 44 at 0.89. Both are far
  // enough from the middle and the borders that bilinear filtering does not mix two quadrants.
  EXPECT_EQ(dominant(20, 20), "r"); // texture v = 0 is the picture's bottom
  EXPECT_EQ(dominant(44, 20), "g");
  EXPECT_EQ(dominant(20, 44), "b");
  EXPECT_EQ(dominant(44, 44), "rgb");
}

TEST(RasterizerTest, MeshWithoutTextureCoordinatesShowsThePlainColour)
{
  CRhinoRasterizer raster(TopView());
  const CRhinoRasterImage image = Quadrants();
  CRhinoRasterMaterial material;
  material.m_diffuse = {0, 1, 0};
  material.m_color_layers.push_back({&image, {}, {0, 1, 0, 0}});
  ON_Mesh mesh = Square();
  // Removes the coordinates but leaves the vertices and faces. The texture would make pixel (20,
  // 20) red, so green without red shows that the layer was passed over.
  mesh.m_T.Destroy();
  raster.DrawMesh(mesh, material);
  EXPECT_GT(raster.Pixel(20, 20).g, 0.5f);
  EXPECT_EQ(raster.Pixel(20, 20).r, 0.0f);
}

TEST(RasterizerTest, TransparencyTextureIsCoverage)
{
  CRhinoRasterizer raster(TopView());
  // The background is blue so that a clear pixel is told apart from one that was painted black.
  raster.Clear({0, 0, 1});
  CRhinoRasterImage coverage(2, 1); // black left half (clear), white right half (opaque)
  coverage.SetTexel(1, 0, White());
  CRhinoRasterMaterial material;
  material.m_diffuse = {1, 0, 0};
  material.m_coverage_layers.push_back(&coverage);
  raster.DrawMesh(Square(), material);
  // Bilinear between texel centres: nearly pure near u = 0.25 and 0.75.
  EXPECT_NEAR(raster.Pixel(24, 32).b, 1.0f, 0.05f);
  // Pixel 24 is at u = 8.5 / 32 = 0.266, just past the left texel's centre at 0.25. The coverage
  // there is about 0.03, within the tolerance of 0.05.
  EXPECT_NEAR(raster.Pixel(24, 32).r, 0.0f, 0.05f);
  EXPECT_NEAR(raster.Pixel(40, 32).b, 0.0f, 0.05f);
  EXPECT_GT(raster.Pixel(40, 32).r, 0.5f);
}

// A checker of single texels, 256 x 256, on the square that covers 32 x 32 pixels: eight
// texels a pixel each way.
TEST(RasterizerTest, FiltersShowAMinifiedTextureAsTheyShould)
{
  CRhinoRasterImage checker(256, 256);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++)
      if ((x + y) % 2) checker.SetTexel(x, y, White());
  // Comes after the texels are set, since the smaller levels are averages of them.
  checker.MakeMipmaps();
  const auto draw = [&](CRhinoTextureFilter filter)
  {
    CRhinoRasterizer raster(TopView());
    CRhinoRasterMaterial material;
    material.m_filter = filter;
    material.m_color_layers.push_back({&checker, {}, {0, 1, 0, 0}});
    raster.DrawMesh(Square(), material);
    // The extremes start at the opposite ends of the range, so the first pixel replaces both
    // unless it already equals one of them.
    float least = 1, most = 0;
    // Stays two pixels inside the square's 16..47, so the black background cannot pass for a black
    // texel.
    for (int y = 18; y < 46; y++)
      for (int x = 18; x < 46; x++)
      {
        least = std::min(least, raster.Pixel(x, y).g);
        most = std::max(most, raster.Pixel(x, y).g);
      }
    return std::pair{least, most};
  };
  // Trilinear: the mean of the texels, an even grey (lit from nearly straight ahead).
  const auto [tri_least, tri_most] = draw(CRhinoTextureFilter::trilinear);
  // Eight texels a pixel correspond to level 3, as 2^3 = 8. Each texel there is the mean of an 8 x
  // 8 block of the checker, half black and half white.
  EXPECT_NEAR(tri_least, 0.5f, 0.02f);
  EXPECT_NEAR(tri_most, 0.5f, 0.02f);
  // Nearest: single texels, black or white.
  const auto [near_least, near_most] = draw(CRhinoTextureFilter::nearest);
  EXPECT_EQ(near_least, 0.0f);
  // A little below 1 because the light falls off slightly away from the picture's centre.
  EXPECT_GT(near_most, 0.95f);
}

TEST(RasterizerTest, TrilinearIsBilinearWhereATextureIsMagnifiedOrHasNoMipmaps)
{
  CRhinoRasterImage image = Quadrants();
  // A footprint is the change of the texture coordinates from one pixel to the next. On 8 texels,
  // 0.01 is 0.08 texel a pixel (magnified) and 0.5 is 4 texels a pixel (minified).
  const CRhinoTextureFootprint magnified{0.01f, 0, 0, 0.01f}, minified{0.5f, 0, 0, 0.5f};
  const auto same = [](CRhinoRasterColor a, CRhinoRasterColor b)
  { return a.r == b.r && a.g == b.g && a.b == b.b; };
  // Must run before MakeMipmaps: this is the case of a minified sample with no smaller level to
  // read.
  EXPECT_TRUE(
      same(image.Sample(0.3f, 0.6f, minified, CRhinoTextureFilter::trilinear), image.Sample(0.3f, 0.6f)));
  image.MakeMipmaps();
  EXPECT_TRUE(
      same(image.Sample(0.3f, 0.6f, magnified, CRhinoTextureFilter::trilinear), image.Sample(0.3f, 0.6f)));
  // A footprint that is not a number gives no level, and the sample falls back to the bilinear
  // one.
  EXPECT_TRUE(same(image.Sample(0.3f, 0.6f, {NAN, 0, 0, 0}, CRhinoTextureFilter::trilinear),
                   image.Sample(0.3f, 0.6f)));
  // Far minified: the 1 x 1 level, the mean of all texels.
  const CRhinoRasterColor mean = image.Sample(0.3f, 0.6f, {100, 0, 0, 100}, CRhinoTextureFilter::trilinear);
  CRhinoRasterColor sum;
  for (int y = 0; y < image.Height(); y++)
    for (int x = 0; x < image.Width(); x++)
    {
      sum.r += image.Texel(x, y).r;
      sum.g += image.Texel(x, y).g;
      sum.b += image.Texel(x, y).b;
    }
  const float texels = static_cast<float>(image.Width() * image.Height());
  // Each channel is set in two of the four quadrants, so the mean is 32 / 64 = 0.5 in each. The
  // point itself lies in the blue quadrant, so a sample of the full-size image would fail here.
  EXPECT_NEAR(mean.r, sum.r / texels, 1e-6f);
  EXPECT_NEAR(mean.g, sum.g / texels, 1e-6f);
  EXPECT_NEAR(mean.b, sum.b / texels, 1e-6f);
}

TEST(RasterizerTest, SamplingRepeatsAndToleratesBadCoordinates)
{
  const CRhinoRasterImage image = Quadrants();
  const auto same = [](CRhinoRasterColor a, CRhinoRasterColor b)
  { return a.r == b.r && a.g == b.g && a.b == b.b; };
  // Coordinates wrap by whole units: 1.3 becomes 0.3 and -0.8 becomes 0.2. The point lies inside
  // the evenly red quadrant, so a small rounding difference in the wrap does not change the
  // colour.
  EXPECT_TRUE(same(image.Sample(1.3f, -0.8f), image.Sample(0.3f, 0.2f)));
  // NaN and infinity are both read as coordinate 0, so they never turn into a texel index.
  EXPECT_TRUE(same(image.Sample(NAN, INFINITY), image.Sample(0, 0)));
  // An image without texels has nothing to index and gives the default colour.
  EXPECT_TRUE(same(CRhinoRasterImage().Sample(0.5f, 0.5f), CRhinoRasterColor{}));
}

// A 4 x 4 normal map of one tangent-space normal, encoded 0.5 n + 0.5.
CRhinoRasterImage NormalMapOf(const ON_3dVector& n)
{
  CRhinoRasterImage image(4, 4);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
      image.SetTexel(x, y,
                     {static_cast<float>(0.5 * n.x + 0.5), static_cast<float>(0.5 * n.y + 0.5),
                      static_cast<float>(0.5 * n.z + 0.5)});
  return image;
}

// Looks at the unit square's centre from 30 degrees off straight down, from -x or from -y.
CRhinoViewport ObliqueView(bool bFromMinusX)
{
  CRhinoViewport viewport;
  viewport.SetScreenSize(kSize, kSize);
  // The sideways and upward parts of an eye 5 units away: 5 * sin 30 = 2.5 and 5 * cos 30 = 4.33.
  const double s = 2.5, c = 5 * std::cos(3.14159265358979323846 / 6);
  const ON_3dPoint eye = bFromMinusX ? ON_3dPoint(0.5 - s, 0.5, c) : ON_3dPoint(0.5, 0.5 - s, c);
  EXPECT_TRUE(viewport.SetCamera(eye, {0.5, 0.5, 0}, {0, 0, 1}, 20));
  return viewport;
}

// The head light's share at the picture's centre, out of a white pixel lit with ambient 0.2.
float LightAtCentre(const CRhinoRasterizer& raster)
{
  // Undoes pixel = 0.2 + 0.8 * light, so a pixel of 0.6 gives 0.5. This holds for a white material
  // at full opacity.
  return (raster.Pixel(kSize / 2, kSize / 2).r - 0.2f) / 0.8f;
}

// The map's normal, turned out of the mesh's tangent frame, faces the eye (light 1) or is
// 60 degrees away from it (light 1/2): the tangent follows u (mirrored with u), the
// bitangent v, and green runs against v for a DirectX map.
TEST(RasterizerTest, ATangentSpaceNormalMapLightsEachPixelWithItsNormal)
{
  // The sine and cosine of 30 degrees, so a normal made of them is a unit vector that leans
  // exactly as far as the eye does.
  const double s = 0.5, c = std::cos(3.14159265358979323846 / 6);
  const struct
  {
    const char* m_name;
    bool m_bFromMinusX;
    ON_3dVector m_normal; // in tangent space
    bool m_bGreenDown, m_bMirroredU, m_bQuad;
    float m_light;
  } rows[] = {
      {"tilted to the eye in v", false, {0, -s, c}, false, false, false, 1.0f},
      {"the same read as DirectX", false, {0, -s, c}, true, false, false, 0.5f},
      {"a DirectX map read as DirectX", false, {0, s, c}, true, false, false, 1.0f},
      {"tilted to the eye in u", true, {-s, 0, c}, false, false, false, 1.0f},
      {"the same on a quad", true, {-s, 0, c}, false, false, true, 1.0f},
      {"the same with u mirrored", true, {-s, 0, c}, false, true, false, 0.5f},
      {"mirrored u, tilted along it", true, {s, 0, c}, false, true, false, 1.0f},
      {"straight up", true, {0, 0, 1}, false, false, false, static_cast<float>(c)},
  };
  for (const auto& row : rows)
  {
    // Kept in a local variable because the material stores a pointer to it, which must stay valid
    // through DrawMesh.
    const CRhinoRasterImage map = NormalMapOf(row.m_normal);
    CRhinoRasterMaterial material;
    material.m_diffuse = White();
    material.m_normal_map = &map;
    material.m_bNormalMapGreenDown = row.m_bGreenDown;
    ON_Mesh mesh = Square(0, 0, 1, 0, row.m_bQuad);
    // Runs u from right to left. As the map is uniform, this changes no texel that is read, only
    // the direction of the tangent.
    if (row.m_bMirroredU)
      for (ON_2fPoint& t : mesh.m_T)
        t.x = 1 - t.x;
    CRhinoRasterizer raster(ObliqueView(row.m_bFromMinusX));
    raster.DrawMesh(mesh, material);
    EXPECT_NEAR(LightAtCentre(raster), row.m_light, 0.02f) << row.m_name;
  }
}

// Without texture coordinates there is no frame to read the map in: the face's own light.
TEST(RasterizerTest, ANormalMapNeedsTextureCoordinates)
{
  // This normal points at the eye and would raise the light from 0.866 to 1, so a map applied by
  // mistake would change the pixels.
  const CRhinoRasterImage map = NormalMapOf({-0.5, 0, 0.866});
  CRhinoRasterMaterial plain, mapped;
  plain.m_diffuse = mapped.m_diffuse = White();
  mapped.m_normal_map = &map;
  ON_Mesh mesh = Square();
  mesh.m_T.Destroy();
  CRhinoRasterizer a(ObliqueView(true)), b(ObliqueView(true));
  a.DrawMesh(mesh, plain);
  b.DrawMesh(mesh, mapped);
  // Compares for exact equality, as both meshes should take the same path through the shading.
  for (int y = 0; y < kSize; y++)
    for (int x = 0; x < kSize; x++)
      ASSERT_EQ(a.Pixel(x, y).r, b.Pixel(x, y).r) << x << "," << y;
}

TEST(ViewportTest, RefusesUnusableCameras)
{
  CRhinoViewport viewport;
  // Each refused camera has one defect: no view direction, an up vector without a part across the
  // view, an angle whose tangent has no finite half-width, or a coordinate that is not a number.
  EXPECT_FALSE(viewport.SetCamera({1, 1, 1}, {1, 1, 1}, {0, 0, 1}, 40));   // eye on target
  EXPECT_FALSE(viewport.SetCamera({0, 0, 5}, {0, 0, 0}, {0, 0, 1}, 40));   // up along the view
  EXPECT_FALSE(viewport.SetCamera({0, -5, 0}, {0, 0, 0}, {0, 0, 1}, 180)); // lens angle
  EXPECT_FALSE(viewport.SetCamera({NAN, -5, 0}, {0, 0, 0}, {0, 0, 1}, 40));
  EXPECT_FALSE(viewport.SetScreenSize(0, 10));
  // The refused calls must leave no partial change, so the location is still the one the viewport
  // was constructed with.
  EXPECT_EQ(viewport.CameraLocation(), ON_3dPoint(0, -10, 0)); // unchanged
}

TEST(ViewportTest, ZoomExtentsKeepsTheBoxInThePicture)
{
  CRhinoViewport viewport;
  viewport.SetScreenSize(320, 200);
  ASSERT_TRUE(viewport.ZoomExtents({-3, 2, 0}, {5, 4, 7}));
  for (int corner = 0; corner < 8; corner++)
  {
    // The three bits of the corner number pick the low or high end in x, y and z. Corner 5 (binary
    // 101) is (5, 2, 7).
    const ON_3dPoint p(corner & 1 ? 5 : -3, corner & 2 ? 4 : 2, corner & 4 ? 7 : 0);
    const ON_3dPoint s = viewport.CameraToScreen(viewport.WorldToCamera(p));
    // The z of a screen point is its depth. A corner behind the eye could still project into the
    // picture, so the depth is checked as well.
    EXPECT_GT(s.z, viewport.NearDistance());
    EXPECT_GE(s.x, 0);
    EXPECT_LE(s.x, 320);
    EXPECT_GE(s.y, 0);
    EXPECT_LE(s.y, 200);
  }
}

// A conduit that records what the pipeline hands it.
class CRecordingConduit : public CRhinoDisplayConduit
{
public:
  struct Call
  {
    unsigned int channel;
    const CRhinoObject* object;
    // A copy, because the conduit's attribute pointers are cleared once the frame is done and the
    // tests read the calls after that.
    CDisplayPipelineMaterial material;
    bool bDisplayMaterial;
    CRhinoDoc* doc;
    CRhinoDoc* active;
  };
  explicit CRecordingConduit(ON__UINT64 mask) : CRhinoDisplayConduit(mask) {}
  bool ExecConduit(CRhinoDisplayPipeline&, unsigned int nChannel, bool&) override
  {
    // Recorded before the recolouring below, so a call shows the state as the pipeline handed it
    // over and not this conduit's own change.
    calls.push_back({nChannel, m_pChannelAttrs->m_pObject, *m_pDisplayAttrs->m_pMaterial,
                     m_pDisplayAttrs->m_bDisplayMaterial, m_pDoc, RhinoApp().ActiveDoc()});
    // Takes effect only if the mask includes the setup channel, the one that comes before an
    // object is drawn.
    if (nChannel == CSupportChannels::SC_SETUPDISPLAYATTRIBUTES && recolor)
    {
      m_pDisplayAttrs->m_pMaterial->m_FrontMaterial.m_diffuse = ON_Color(255, 0, 0);
      m_pDisplayAttrs->m_pMaterial->m_bModified = true;
    }
    return true;
  }
  void NotifyConduit(notification what, CRhinoDisplayPipeline& dp) override
  {
    notes.push_back(what);
    // Passes the notification on, so recording it does not replace what the base class does with
    // it.
    CRhinoDisplayConduit::NotifyConduit(what, dp);
  }
  std::vector<Call> calls;
  std::vector<notification> notes;
  bool recolor = false;
};

class DisplayPipelineTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ON_Material material;
    material.m_diffuse = ON_Color(0, 0, 255);
    material.m_material_name = L"blue";
    const int index = doc.m_material_table.AddMaterial(material);
    for (int i = 0; i < 2; i++)
    {
      // The squares span x = 0..1 and x = 2..3, with a gap between them that lets a test tell left
      // from right in the picture.
      std::vector<ON_Mesh> meshes{Square(i * 2.0, 0, 1, 0)};
      auto object = CRhinoObject::CreateSurfaceObject(std::move(meshes));
      ON_3dmObjectAttributes attributes;
      attributes.m_material_index = index;
      object->SetAttributes(attributes);
      // The document takes ownership of the object, and the list keeps plain pointers that are
      // valid as long as doc holds the objects.
      objects.push_back(doc.AddObject(std::move(object)));
    }
  }

  bool Draw(CRhinoDib& dib, const ON_wString& view = ON_wString())
  {
    CRhinoViewport viewport;
    std::string error;
    // An empty view name asks for a view of the whole document and not for a named one.
    EXPECT_TRUE(CRhinoDisplayPipeline::SetupViewport(doc, view, 96, 48, viewport, error)) << error;
    CRhinoDisplayPipeline pipeline(doc);
    return pipeline.DrawFrame(viewport, dib, error);
  }

  // Average colour of the pixels that are not background.
  static CRhinoRasterColor Foreground(const CRhinoDib& dib)
  {
    CRhinoRasterColor sum;
    int n = 0;
    for (int y = 0; y < dib.Height(); y++)
      for (int x = 0; x < dib.Width(); x++)
      {
        float r, g, b, a;
        dib.GetPixel(x, y, r, g, b, a);
        // Pixels whose channels lie within 0.05 of each other count as background, so the measure
        // suits coloured objects only: a white or grey one would be skipped too.
        if (std::fabs(r - g) < 0.05f && std::fabs(g - b) < 0.05f) continue; // grey background
        sum = {sum.r + r, sum.g + g, sum.b + b};
        n++;
      }
    // With no coloured pixel the result is the default colour, which avoids a division by zero.
    return n ? CRhinoRasterColor{sum.r / n, sum.g / n, sum.b / n} : CRhinoRasterColor{};
  }

  CRhinoDoc doc;
  std::vector<CRhinoObject*> objects;
};

TEST_F(DisplayPipelineTest, CallsConduitsPerObjectWithTheBaseState)
{
  CRecordingConduit both(CSupportChannels::SC_SETUPDISPLAYATTRIBUTES | CSupportChannels::SC_DRAWOBJECT);
  CRecordingConduit draw_only(CSupportChannels::SC_DRAWOBJECT);
  CRecordingConduit disabled(CSupportChannels::SC_DRAWOBJECT);
  both.Enable();
  draw_only.Enable();
  CRhinoDib dib;
  ASSERT_TRUE(Draw(dib));

  // Two objects times two channels. The loop below expects setup then draw for one object before
  // the next begins: calls 0 and 1 belong to objects[0], calls 2 and 3 to objects[1].
  ASSERT_EQ(both.calls.size(), 4u);
  for (int i = 0; i < 4; i++)
  {
    const auto& call = both.calls[i];
    EXPECT_EQ(call.channel, i % 2 == 0 ? 0x4000u : 0x0200u);
    EXPECT_EQ(call.object, objects[i / 2]);
    EXPECT_EQ(call.doc, &doc);
    EXPECT_EQ(call.active, &doc);
    EXPECT_TRUE(call.bDisplayMaterial);
    EXPECT_FALSE(call.material.m_bModified);
    EXPECT_EQ(call.material.m_FrontMaterial.m_material_name, ON_wString(L"blue"));
    EXPECT_EQ(call.material.m_FrontMaterial.m_diffuse, ON_Color(0, 0, 255));
  }
  ASSERT_EQ(draw_only.calls.size(), 2u);
  EXPECT_EQ(draw_only.calls[0].channel, 0x0200u);
  EXPECT_TRUE(disabled.calls.empty());
  // One opening and one closing for the whole frame, not for each object.
  EXPECT_EQ(both.notes, (std::vector<CRhinoDisplayConduit::notification>{
                            CRhinoDisplayConduit::pipeline_opened, CRhinoDisplayConduit::pipeline_closed}));
  // The pointers are set for the duration of the frame only, so a conduit must not keep them for
  // later use.
  EXPECT_EQ(both.m_pDisplayAttrs, nullptr);
  EXPECT_EQ(both.m_pChannelAttrs, nullptr);
  EXPECT_EQ(both.m_pDoc, nullptr);
  EXPECT_EQ(RhinoApp().ActiveDoc(), nullptr);
}

TEST_F(DisplayPipelineTest, DrawsTheDisplayMaterialAndLeavesTheObjectsOwn)
{
  CRhinoDib plain;
  // Drawn before the conduit exists, as the reference for the blue that the conduit replaces.
  ASSERT_TRUE(Draw(plain));
  EXPECT_GT(Foreground(plain).b, 0.5f);

  CRecordingConduit conduit(CSupportChannels::SC_SETUPDISPLAYATTRIBUTES);
  conduit.recolor = true;
  conduit.Enable();
  CRhinoDib recolored;
  ASSERT_TRUE(Draw(recolored));
  EXPECT_GT(Foreground(recolored).r, 0.5f);
  EXPECT_EQ(Foreground(recolored).b, 0.0f);
  // The recolouring went to the pipeline's display material, so the document's object still
  // reports its own blue.
  EXPECT_EQ(objects[0]->ObjectMaterial().m_diffuse, ON_Color(0, 0, 255));
}

TEST_F(DisplayPipelineTest, ShowsBitmapTexturesWhateverTheirMappingChannel)
{
  const CTestFolder dir;
  const std::string file = dir / "green.png";
  CRhinoDib green(4, 4);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
      green.SetPixel(x, y, 0, 1, 0, 1);
  ASSERT_NE(green.WriteToFile(ON_wString(file.c_str())), 0);

  // A copy, not a reference: each round starts from the untextured material, so the second one
  // does not inherit the green texture of the first.
  const ON_Material original = doc.m_material_table[0];
  for (const bool bReadable : {true, false})
  {
    ON_Material material = original;
    ON_Texture texture;
    texture.m_filename = ON_wString((bReadable ? file : dir / "missing.png").c_str());
    texture.m_mapping_channel_id = 2; // a plain display ignores mapping channels
    material.m_textures.Append(texture);
    doc.m_material_table.ModifyMaterial(material, 0);
    CRhinoDib dib;
    // An image that cannot be found does not fail the frame. The object then shows its blue
    // diffuse colour, which the two checks below tell from green.
    ASSERT_TRUE(Draw(dib));
    const CRhinoRasterColor c = Foreground(dib);
    EXPECT_EQ(bReadable, c.g > 0.5f);
    EXPECT_EQ(bReadable, c.b == 0.0f);
  }
}

// A bump image is a normal map to the display only when marked so; unmarked, the picture
// is the one without it, byte for byte.
TEST_F(DisplayPipelineTest, ShowsABumpTextureOnlyWhenItIsMarkedAsATangentSpaceNormalMap)
{
  const CTestFolder dir;
  const std::string file = dir / "tilted.png";
  CRhinoDib tilted(4, 4);
  // Decoded by 2c - 1 this is (0.8, 0, 0.4), a normal that leans strongly along u and so changes
  // the light on the face.
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
      tilted.SetPixel(x, y, 0.9f, 0.5f, 0.7f, 1); // 53 degrees off the normal, in u
  ASSERT_NE(tilted.WriteToFile(ON_wString(file.c_str())), 0);
  const auto bytes = [](const CRhinoDib& dib)
  {
    std::vector<unsigned char> all;
    // Takes three bytes a pixel from each row, so padding at the end of a row does not enter the
    // comparison.
    for (int y = 0; y < dib.Height(); y++)
      all.insert(all.end(), dib.Row(y), dib.Row(y) + 3 * dib.Width());
    return all;
  };
  // Taken before the material gets its texture, as the reference for both rounds.
  CRhinoDib plain;
  ASSERT_TRUE(Draw(plain));

  const ON_Material original = doc.m_material_table[0];
  for (const ON_Texture::NORMAL_MAP mark : {ON_Texture::no_normal_map, ON_Texture::tangent_space_normal_map})
  {
    ON_Material material = original;
    ON_Texture texture;
    texture.m_filename = ON_wString(file.c_str());
    texture.m_type = ON_Texture::bump_texture;
    texture.m_normal_map = mark;
    material.m_textures.Append(texture);
    doc.m_material_table.ModifyMaterial(material, 0);
    CRhinoDib dib;
    ASSERT_TRUE(Draw(dib));
    if (mark == ON_Texture::no_normal_map)
      EXPECT_EQ(bytes(dib), bytes(plain));
    else
      EXPECT_LT(Foreground(dib).b, Foreground(plain).b - 0.02f); // turned away from the light
  }
}

TEST_F(DisplayPipelineTest, DrawsOnlyTheObjectsItIsGiven)
{
  CRecordingConduit conduit(CSupportChannels::SC_DRAWOBJECT);
  conduit.Enable();
  CRhinoViewport viewport;
  std::string error;
  // The viewport is set up from the whole document, so the gap between the squares stays in the
  // middle of the picture although one square is not drawn.
  ASSERT_TRUE(CRhinoDisplayPipeline::SetupViewport(doc, ON_wString(), 96, 48, viewport, error)) << error;
  CRhinoDisplayPipeline pipeline(doc);
  pipeline.SetDrawnObjects({objects[1]});
  CRhinoDib dib;
  ASSERT_TRUE(pipeline.DrawFrame(viewport, dib, error)) << error;
  // The object left out gets no conduit call either, so it is skipped altogether and not merely
  // hidden.
  ASSERT_EQ(conduit.calls.size(), 1u);
  EXPECT_EQ(conduit.calls[0].object, objects[1]);
  // The left square (x 0..1) is left out, the right one (x 2..3) drawn: blue pixels only on
  // the right half of the picture.
  int left = 0, right = 0;
  for (int y = 0; y < dib.Height(); y++)
    for (int x = 0; x < dib.Width(); x++)
    {
      float r, g, b, a;
      dib.GetPixel(x, y, r, g, b, a);
      // Needs clearly more blue than red, which the grey background does not have, and counts the
      // pixel for its half of the picture.
      if (b > r + 0.1f) (x < dib.Width() / 2 ? left : right)++;
    }
  EXPECT_EQ(left, 0);
  EXPECT_GT(right, 0);
}

TEST_F(DisplayPipelineTest, ViewsOfTheDocument)
{
  CRhinoNamedView top;
  top.m_name = L"Top";
  top.m_location = {1.5, 0.5, 10};
  top.m_target = {1.5, 0.5, 0};
  top.m_up = {0, 1, 0};
  doc.m_named_views.push_back(top);
  CRhinoNamedView broken = top;
  broken.m_name = L"Broken";
  // Eye and target coincide, which leaves no view direction, so SetCamera refuses the view.
  broken.m_target = broken.m_location;
  doc.m_named_views.push_back(broken);

  CRhinoViewport viewport;
  std::string error;
  ASSERT_TRUE(CRhinoDisplayPipeline::SetupViewport(doc, L"Top", 40, 30, viewport, error));
  EXPECT_EQ(viewport.CameraLocation(), top.m_location);
  EXPECT_EQ(viewport.Width(), 40);
  EXPECT_FALSE(CRhinoDisplayPipeline::SetupViewport(doc, L"Side", 40, 30, viewport, error));
  EXPECT_EQ(error, "the document has no view named \"Side\"");
  EXPECT_FALSE(CRhinoDisplayPipeline::SetupViewport(doc, L"Broken", 40, 30, viewport, error));
  EXPECT_EQ(error, "view \"Broken\" has an unusable camera");
  // The size is checked for the unnamed view as well, and the message gives it as width x height.
  EXPECT_FALSE(CRhinoDisplayPipeline::SetupViewport(doc, L"", 0, 30, viewport, error));
  EXPECT_EQ(error, "image size 0x30 must be at least 1x1");

  // A document without objects has no extents to frame, yet it must still give a usable viewport
  // and a finished frame.
  CRhinoDoc empty;
  EXPECT_TRUE(CRhinoDisplayPipeline::SetupViewport(empty, L"", 40, 30, viewport, error));
  CRhinoDib dib;
  EXPECT_TRUE(CRhinoDisplayPipeline(empty).DrawFrame(viewport, dib, error));
  // The bitmap started without a size; DrawFrame gives it that of the viewport.
  EXPECT_EQ(dib.Width(), 40);
}
} // namespace
