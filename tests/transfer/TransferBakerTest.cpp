/*
 * Bakes small scenes through CTransferBaker and compares the pixels with values worked out
 * independently: analytic normals, heights and curvatures, a direct bake of the source, or a
 * second bake of the same scene. Map fills in the options, Transfer runs one bake, and Byte turns
 * an expected normal component into the byte a map should hold. The tests on a sine ridge share a
 * fixture that builds a flat target and the ridge above it. Besides the pixels, the tests check
 * the counts in the result: covered pixels, and those among them whose ray hit a source. A bake in
 * which every ray misses still counts as done, so tests that need hits check the hit count as
 * well.
 */
#include "transfer/TransferBaker.h"

#include "baking/TextureBaker.h"
#include "geometry/EdgePadding.h"
#include "geometry/MeshCurvature.h"
#include "host/rhino/CRhinoFloatImage.h"
#include "tests/baking/BakeScene.h"
#include "tests/geometry/NormalMapExpectation.h"
#include "tests/support/FineImageReader.h"
#include "tests/support/TestFolder.h"
#include "tests/transfer/TransferScenes.h"
#include "transfer/NormalCurvature.h"
#include "transfer/UvLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>
#include <string>

namespace
{
// Runs one bake with a baker made for this call alone, so nothing carries over between two calls.
// With no cage object, the front and rear distances in the options bound the rays. The image may
// be empty on entry, as a successful bake gives it its size.
CTransferResult Transfer(CRhinoDib& image, int w, int h, const CRhinoObject* target,
                         std::vector<const CRhinoObject*> sources, CTransferOptions options,
                         const CRhinoObject* cage = nullptr)
{
  return CTransferBaker(w, h, target, std::move(sources), cage, std::move(options)).Bake(image);
}

// Distances left out are passed on as -1. A test whose expected values depend on the range of the
// cage has to give both.
CTransferOptions Map(ETransferMap map, double front = -1, double rear = -1)
{
  CTransferOptions options;
  options.m_map = map;
  options.m_front = front;
  options.m_rear = rear;
  return options;
}

int Byte(double component)
{
  return CRhinoUiDib::ToByte(static_cast<float>(0.5 * component + 0.5));
}
} // namespace

TEST(TransferBaker, ASourceThatIsTheTargetIsHitEverywhereWithTheTargetsOwnNormals)
{
  CTransferDoc doc;
  CRhinoGeometrySource torus;
  torus.m_kind = CRhinoGeometrySource::kind::torus;
  torus.m_u_segments = 96;
  torus.m_v_segments = 48;
  const CRhinoObject* object = doc.Add(torus);
  constexpr int W = 64, H = 32;

  CRhinoDib object_map, tangent_map;
  const CTransferResult result =
      Transfer(object_map, W, H, object, {object}, Map(ETransferMap::normal_object));
  ASSERT_TRUE(result.m_bDone) << result.m_error;
  // The torus's texture coordinates fill the whole unit square, so no pixel is left uncovered, and
  // each ray must find the surface it was made from.
  EXPECT_EQ(result.m_covered, W * H);
  EXPECT_EQ(result.m_hit, result.m_covered);
  ASSERT_TRUE(Transfer(tangent_map, W, H, object, {object}, Map(ETransferMap::normal_tangent)).m_bDone);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
    {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      // The torus's own normal at the pixel's texture point, within the mesh's chord error.
      const double u = 2 * std::numbers::pi * x / W, v = 2 * std::numbers::pi * y / H;
      // Pixel x stands for the texture point x / W, without half a pixel added. At x = 16, y = 8
      // both angles are a quarter turn and n is (0, 0, 1). With 96 segments over 64 pixels, every
      // odd column falls in the middle of a segment, so interpolated normals are checked as well
      // as those at the vertices.
      const ON_3dVector n(std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v));
      CRgb bytes = NormalMapTexel(object_map, x, y);
      EXPECT_NEAR(bytes[0], Byte(n.x), 1);
      EXPECT_NEAR(bytes[1], Byte(n.y), 1);
      EXPECT_NEAR(bytes[2], Byte(n.z), 1);
      // Source and target normal are the same here, so in the target's own tangent frame the
      // result points straight up at every pixel, however the torus curves.
      EXPECT_EQ(NormalMapTexel(tangent_map, x, y), kNormalUp);
    }
}

// The scene for the ridge tests, built anew for each test. A test may therefore put another source
// in m_source or add objects to the document without affecting the others.
class TransferRidge : public ::testing::Test
{
protected:
  // A flat target under a source with a sine ridge along x, z = A sin(2 pi x).
  static constexpr double A = 0.04;
  static double Height(double x) { return A * std::sin(2 * std::numbers::pi * x); }
  // The normal of z = f(x) is (-f'(x), 0, 1) made unit length. At x = 0 the slope is 2 pi 0.04 =
  // 0.251, which gives n.x = -0.244; at the crest, x = 1/4, the slope is zero and the normal
  // points straight up.
  static ON_3dVector Normal(double x)
  {
    ON_3dVector n(-2 * std::numbers::pi * A * std::cos(2 * std::numbers::pi * x), 0, 1);
    n.Unitize();
    return n;
  }
  CRhinoDib Bake(bool bGreenDown)
  {
    // The ridge stays within 0.04 of the target, so a cage of 0.1 to either side encloses it and
    // every ray hits.
    CTransferOptions options = Map(ETransferMap::normal_tangent, 0.1, 0.1);
    options.m_bGreenDown = bGreenDown;
    CRhinoDib image;
    const CTransferResult result = Transfer(image, kSide, kSide, m_target, {m_source}, options);
    // These checks are EXPECT and not ASSERT because a fatal assertion returns without a value,
    // which does not compile in a function that returns an image.
    EXPECT_TRUE(result.m_bDone) << result.m_error;
    EXPECT_EQ(result.m_hit, kSide * kSide);
    return image;
  }

  static constexpr int kSide = 32;
  CTestFolder m_folder;
  // Must stay above m_target and m_source: members are initialised in the order of their
  // declaration, and both objects are added to this document.
  CTransferDoc m_doc;
  const CRhinoObject* m_target = m_doc.Add(Plane());
  const CRhinoObject* m_source = m_doc.Add(HeightField(512, 2, Height, Normal));
};

TEST_F(TransferRidge, TheTangentSpaceMapIsTheRidgesAnalyticNormalWithinOneLevel)
{
  const CRhinoDib image = Bake(false);
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++)
    {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      // The target is flat with u along x and v along y, so its tangent frame is the world's, and
      // the ridge's normal can be compared without converting it.
      const ON_3dVector n = Normal(double(x) / kSide);
      CRgb bytes = NormalMapTexel(image, x, y);
      EXPECT_NEAR(bytes[0], Byte(n.x), 1);
      EXPECT_NEAR(bytes[1], Byte(n.y), 1);
      EXPECT_NEAR(bytes[2], Byte(n.z), 1);
    }
}

TEST_F(TransferRidge, AHeightMapReadBackFromExrIsTheRidgesAnalyticHeight)
{
  CRhinoDib image;
  CRhinoFloatImage values;
  // The baker is called directly because Transfer has no parameter for the float image that
  // receives the unrounded values.
  const CTransferResult result =
      CTransferBaker(kSide, kSide, m_target, {m_source}, nullptr, Map(ETransferMap::height, 0.1, 0.1))
          .Bake(image, &values);
  ASSERT_TRUE(result.m_bDone) << result.m_error;
  const std::string path = m_folder / "height.exr";
  std::string error;
  ASSERT_TRUE(values.WriteToFile(path, error)) << error;
  const CFineImage read = ReadExrFloats(path);
  ASSERT_EQ(read.m_width, kSide);
  // The ridge does not vary along y, so the check holds whichever end of the image the file's rows
  // start from. Along x the expected value is 0.5 at x = 0, (0.04 + 0.1) / 0.2 = 0.7 on the crest
  // and 0.3 in the trough.
  for (int row = 0; row < kSide; row++)
    for (int x = 0; x < kSide; x++)
      // The height over the cage's range, 0 at the rear end (0.1 below), 1 at the front.
      EXPECT_NEAR(read.At(x, row, 0), (Height(double(x) / kSide) + 0.1) / 0.2, 1e-5) << x << ", " << row;
}

TEST_F(TransferRidge, SamplesAroundTheCentreAverageTheRenormalisedNormals)
{
  CTransferOptions options = Map(ETransferMap::normal_tangent, 0.1, 0.1);
  options.m_image.m_samples = 4;
  // Moves the samples from around the pixel's point x / kSide to around its centre, (x + 0.5) /
  // kSide. The expected mean below depends on it.
  options.m_image.m_bSampleAtCentre = true;
  CRhinoDib image;
  ASSERT_TRUE(Transfer(image, kSide, kSide, m_target, {m_source}, options).m_bDone);
  for (int x = 0; x < kSide; x++)
  {
    // The mean of the analytic normals over the pixel's four sample columns, renormalised.
    ON_3dVector mean(0, 0, 0);
    // The four columns lie at -0.375, -0.125, 0.125 and 0.375 of a pixel from the centre. For x =
    // 0 that is 0.125, 0.375, 0.625 and 0.875, divided by kSide.
    for (int k = 0; k < 4; k++)
      mean = mean + Normal((x + 0.5 + (k + 0.5) / 4 - 0.5) / kSide);
    mean.Unitize();
    const CRgb bytes = NormalMapTexel(image, x, 5);
    EXPECT_NEAR(bytes[0], Byte(mean.x), 1) << x;
    EXPECT_NEAR(bytes[2], Byte(mean.z), 1) << x;
  }
}

TEST_F(TransferRidge, OpenGlAndDirectXMapsDifferInGreenOnly)
{
  // A ridge along y, so that green carries the slope.
  m_source = m_doc.Add(
      []
      {
        ON_Mesh mesh = HeightField(512, 2, Height, Normal);
        for (int i = 0; i < mesh.VertexCount(); i++)
        {
          // Positions and normals have to be swapped together. With the positions alone, the ridge
          // would run along y while its normals still leaned along x, and green would carry no
          // slope.
          std::swap(mesh.m_V[i].x, mesh.m_V[i].y);
          std::swap(mesh.m_N[i].x, mesh.m_N[i].y);
        }
        // Swapping x and y mirrors the quads: turn them back.
        for (ON_MeshFace& face : mesh.m_F)
          std::swap(face.vi[1], face.vi[3]);
        return mesh;
      }());
  // The fixture's first ridge is still in the document but takes no part, since Bake passes only
  // m_source to the baker.
  const CRhinoDib gl = Bake(false), dx = Bake(true);
  int differing = 0;
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++)
    {
      const CRgb a = NormalMapTexel(gl, x, y), b = NormalMapTexel(dx, x, y);
      EXPECT_EQ(a[0], b[0]);
      EXPECT_EQ(a[2], b[2]);
      // Turning green over takes a component g to 1 - g, so the two bytes add up to 255. Where the
      // slope is zero both are 128 and the sum is 256, which the tolerance of one level allows.
      EXPECT_NEAR(a[1] + b[1], 255, 1) << "pixel " << x << ", " << y;
      differing += a[1] != b[1];
    }
  // The slope is zero only at the crest and the trough, y = 1/4 and 3/4, so far more than half of
  // the 1024 pixels must differ.
  EXPECT_GT(differing, kSide * kSide / 2);
}

TEST(TransferBaker, UncoveredTexelsAreTheFlatNormalOfTheMapsSpace)
{
  // A target triangle over the lower-left half of texture space, under a plane source.
  CTransferDoc doc;
  ON_Mesh triangle;
  for (const ON_3fPoint& p : {ON_3fPoint(0, 0, 0), ON_3fPoint(1, 0, 0), ON_3fPoint(0, 1, 0)})
  {
    triangle.AddVertex(p);
    triangle.m_S.Append(ON_2dPoint(p.x, p.y));
  }
  triangle.AddTriangle(0, 1, 2);
  const CRhinoObject* target = doc.Add(std::move(triangle));
  // The source reaches half a unit beyond the target on every side, so a pixel without a value is
  // one that the target's texture does not cover, and not a ray that missed.
  const CRhinoObject* source = doc.Add(Plane(0.05, 2, 2, 2, -0.5, -0.5));
  for (const auto& [map, uncovered] : {std::pair{ETransferMap::normal_tangent, CRgb{128, 128, 255}},
                                       std::pair{ETransferMap::normal_object, CRgb{128, 128, 128}}})
  {
    CRhinoDib image;
    ASSERT_TRUE(Transfer(image, 8, 8, target, {source}, Map(map, 0.1, 0.1)).m_bDone);
    // Pixel (1, 1) is the texture point (1/8, 1/8), inside the triangle; pixel (7, 7) has u + v =
    // 1.75, beyond its long side. The target faces +z, so the covered pixel is the same in both
    // spaces.
    EXPECT_EQ(NormalMapTexel(image, 1, 1), kNormalUp);
    EXPECT_EQ(NormalMapTexel(image, 7, 7), uncovered);
  }
}

TEST(TransferBaker, TheCageHitsWhatLiesWithinItAndMissesWhatLiesBeyond)
{
  struct
  {
    double m_source_z;
    // Two heights lie just inside and just outside the rear end at -0.1, the other two on either
    // side of the front at 0.1.
    bool m_bHit;
  } const rows[] = {{0.05, true}, {0.15, false}, {-0.09, true}, {-0.11, false}};
  for (const auto& row : rows)
  {
    SCOPED_TRACE(testing::Message() << "source at z = " << row.m_source_z);
    CTransferDoc doc;
    const CRhinoObject* target = doc.Add(Plane());
    const CRhinoObject* source = doc.Add(Plane(row.m_source_z, 2.0, 2.0, 2, -0.5, -0.5));
    CRhinoDib image;
    const CTransferResult result =
        Transfer(image, 8, 8, target, {source}, Map(ETransferMap::height, 0.1, 0.1));
    ASSERT_TRUE(result.m_bDone) << result.m_error;
    EXPECT_EQ(result.m_covered, 64);
    EXPECT_EQ(result.m_hit, row.m_bHit ? 64 : 0);
    // The height over the cage's range: 0 at the rear end, 1 at the front.
    CRgb bytes = NormalMapTexel(image, 3, 5);
    // A source at 0.05 gives 255 * 0.15 / 0.2 = 191, one at -0.09 gives 255 * 0.01 / 0.2 = 13. A
    // miss leaves 0, the same as a hit at the rear end, which is why the hit count is checked
    // separately.
    EXPECT_NEAR(bytes[0], row.m_bHit ? std::lround(255 * (row.m_source_z + 0.1) / 0.2) : 0, 1);
  }
}

TEST(TransferBaker, ACageObjectGivesTheRayStarts)
{
  CTransferDoc doc;
  const CRhinoObject* target = doc.Add(Plane());
  const CRhinoObject* cage = doc.Add(Plane(0.3));
  const CRhinoObject* source = doc.Add(Plane(0.2, 2.0, 2.0, 2, -0.5, -0.5));
  CRhinoDib image;
  // Beyond the offset cage's front, within the cage object.
  EXPECT_EQ(Transfer(image, 8, 8, target, {source}, Map(ETransferMap::height, 0.1, 0.1)).m_hit, 0);
  EXPECT_EQ(Transfer(image, 8, 8, target, {source}, Map(ETransferMap::height, 0.1, 0.1), cage).m_hit, 64);
  // Lies at the height of the cage accepted above but is divided differently, so its vertices and
  // faces cannot be paired with the target's.
  const CRhinoObject* other = doc.Add(Plane(0.3, 1.0, 1.0, 3));
  const CTransferResult result =
      Transfer(image, 8, 8, target, {source}, Map(ETransferMap::height, 0.1, 0.1), other);
  EXPECT_FALSE(result.m_bDone);
  EXPECT_EQ(result.m_error, "the cage object does not have the target's topology");
}

TEST(TransferBaker, AmbientOcclusionInsideAClosedBoxIsNoneAndOnAnOpenPlaneFull)
{
  CTransferDoc doc;
  CRhinoGeometrySource box;
  box.m_kind = CRhinoGeometrySource::kind::box;
  const CRhinoObject* closed = doc.Add(box);
  const CRhinoObject* inside = doc.Add(Plane(0.5, 0.5, 0.5, 2, 0.25, 0.25));
  const CRhinoObject* open = doc.Add(Plane());

  // For the plane at z = 0.5 the rays start at 0.8 and end at -0.1, so they start inside the box
  // and reach its bottom.
  CTransferOptions options = Map(ETransferMap::ambient_occlusion, 0.3, 0.6);
  // Far longer than the box is wide, so each occlusion ray that starts inside it meets a wall and
  // the result is exactly 0, not merely dark.
  options.m_ao_distance = 10.0;
  CRhinoDib image;
  const CTransferResult result = Transfer(image, 8, 8, inside, {closed}, options);
  ASSERT_EQ(result.m_hit, 64);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      EXPECT_EQ(image.Row(y)[3 * x], 0) << x << ", " << y;
  ASSERT_EQ(Transfer(image, 8, 8, open, {open}, options).m_hit, 64);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      EXPECT_EQ(image.Row(y)[3 * x], 255) << x << ", " << y;
  // The sequence is fixed: a second bake gives the same pixels.
  CRhinoDib again;
  // Both sources are used together here, and only the repeatability counts: the pixels of the two
  // bakes are compared with each other and not with an expected value.
  Transfer(image, 8, 8, inside, {closed, open}, options);
  Transfer(again, 8, 8, inside, {closed, open}, options);
  for (int y = 0; y < 8; y++)
    EXPECT_EQ(std::memcmp(image.Row(y), again.Row(y), 8 * 3), 0) << "row " << y;
}

TEST(TransferBaker, AppearanceEqualsTheDiffuseBakeOfTheSourceAtTheSameSurfacePoints)
{
  CTestFolder folder;
  CSceneRecipe recipe;
  // A checker through a plane mapping whose cells do not meet pixel corners, and a decal.
  recipe.m_material.AddTexture(BitmapTexture(WriteImage(folder / "checker.png", 8, 8,
                                                        [](int x, int y) {
                                                          return (x + y) % 2 ? CRhRdkColor(0.9f, 0.2f, 0.1f)
                                                                             : CRhRdkColor(0.1f, 0.3f, 0.8f);
                                                        }),
                                             2));
  ON_TextureMapping mapping;
  mapping.SetPlaneMapping(ON_3dPoint(0.013, 0.021, 0), ON_3dVector(1.1, 0, 0), ON_3dVector(0, 1.1, 0),
                          ON_3dVector(0, 0, 1));
  // The numbers have to agree: the checker texture is made for channel 2, and the channel added
  // below ties 2 to mapping 1, the one given its id here.
  mapping.m_mapping_id = SceneMappingId(1);
  recipe.m_mappings.push_back(mapping);
  recipe.m_channels.push_back(MappingChannel(2, 1));
  recipe.m_decals.push_back(
      PlanarDecal(WriteSolidImage(folder / "decal.png", CRhRdkColor(1, 1, 0)), 0.31, 0.27, 0.4, 0.3));
  // Made once the recipe is complete, and declared after the folder, so the scene is destroyed
  // before the folder is removed along with its images and cache.
  CBakeScene scene(recipe, (folder / "cache"));
  CRhinoGeometrySource plane = Plane();
  // A second plane that is given no material, mapping or decal of its own, so the checker and the
  // decal can reach the transferred image only from the source.
  const CRhinoObject* target = scene.m_doc.AddObject(RhinoCreateBuiltInSurfaceObject(plane));

  constexpr int kSide = 32;
  CRhinoDib baked, transferred;
  // The diffuse baker draws into an image that already has its size, unlike the transfer.
  ASSERT_TRUE(baked.CreateDib(kSide, kSide));
  ASSERT_TRUE(CDiffuseTextureBaker(kSide, kSide, false, scene.m_object).Draw(baked));
  const CTransferResult result =
      Transfer(transferred, kSide, kSide, target, {scene.m_object}, Map(ETransferMap::appearance));
  ASSERT_EQ(result.m_hit, kSide * kSide);
  int yellow = 0;
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++)
    {
      const CRgb a = NormalMapTexel(baked, x, y), b = NormalMapTexel(transferred, x, y);
      for (int k = 0; k < 3; k++)
        EXPECT_EQ(a[k], b[k]) << "pixel " << x << ", " << y;
      // Neither checker colour comes near full red and green without blue, so such a pixel can
      // only be the decal. Without this count the test would also pass if both bakes left the
      // decal out.
      yellow += a[0] == 255 && a[1] == 255 && a[2] == 0;
    }
  EXPECT_GT(yellow, 0); // the decal is there
}

TEST(TransferBaker, BadInputIsRefusedWithItsReasonAndLeavesTheImage)
{
  CTransferDoc doc;
  const CRhinoObject* plane = doc.Add(Plane());
  ON_Mesh bare;
  bare.AddVertex(ON_3fPoint(0, 0, 0));
  bare.AddVertex(ON_3fPoint(1, 0, 0));
  bare.AddVertex(ON_3fPoint(0, 1, 0));
  bare.AddTriangle(0, 1, 2);
  const CRhinoObject* without_uv = doc.Add(bare);
  const CRhinoObject* empty = doc.Add(ON_Mesh());
  // Each row has one thing wrong and is otherwise valid, so the message can be tied to its cause.
  // A null source gives the same message as a source with an empty mesh.
  struct
  {
    int m_side;
    const CRhinoObject* m_target;
    const CRhinoObject* m_source;
    const char* m_error;
  } const rows[] = {
      {0, plane, plane, "the image size must be at least 1 x 1 pixels"},
      {8, nullptr, plane, "the target has no mesh"},
      {8, without_uv, plane, "the target has no texture coordinates"},
      {8, plane, empty, "the sources have no render mesh"},
      {8, plane, nullptr, "the sources have no render mesh"},
  };
  for (const auto& row : rows)
  {
    // The image starts at a size that no row asks for, so a refused bake that had already resized
    // it would show in the width.
    CRhinoDib image(2, 2);
    const CTransferResult result = Transfer(image, row.m_side, row.m_side, row.m_target, {row.m_source},
                                            Map(ETransferMap::normal_object));
    EXPECT_FALSE(result.m_bDone);
    EXPECT_EQ(result.m_error, row.m_error);
    EXPECT_EQ(image.Width(), 2);
  }
}

TEST(TransferBaker, PaddingFillsPixelsWithoutAHitFromTheNearestHit)
{
  CTransferDoc doc;
  const CRhinoObject* target = doc.Add(Plane());
  // Starts a little left of the target so that column 0 is well inside. Columns 0 to 3 lie at x =
  // 0 to 0.375 and hit, column 4 lies at 0.5 and misses: 4 columns of 8 rows are the 32 hits
  // expected below.
  const CRhinoObject* left_half = doc.Add(Plane(0.05, 0.5, 2.0, 2, -0.01, -0.5)); // covers x < 0.49
  for (const int padding : {0, 2, kInfinitePadding})
  {
    SCOPED_TRACE(testing::Message() << "padding " << padding);
    CTransferOptions options = Map(ETransferMap::height, 0.1, 0.1);
    options.m_image.m_padding = padding;
    CRhinoDib image;
    const CTransferResult result = Transfer(image, 8, 8, target, {left_half}, options);
    EXPECT_EQ(result.m_hit, 32); // the counts are the rays', padding aside
    // Column 3 is the last one hit, and so the nearest hit for the columns to its right. With a
    // padding of 2, columns 4 and 5 take its value while 6 and 7 stay 0.
    const int hit = image.Row(3)[3 * 3];
    EXPECT_NEAR(hit, 191, 1);
    for (int x = 4; x < 8; x++)
      EXPECT_EQ(image.Row(3)[3 * x], padding == kInfinitePadding || x - 3 <= padding ? hit : 0) << x;
  }
}

TEST_F(TransferRidge, EveryMapOfOnePassHasTheBytesAndValuesOfItsBakeAlone)
{
  // A second source over the left half (two objects' appearances in one packet), and a rear
  // distance short of the ridge's troughs, so that rays miss in the middle of the image and
  // the padding has holes to fill.
  const CRhinoObject* left_half = m_doc.Add(Plane(0.05, 0.5, 2.0, 2, -0.01, -0.5));
  const CRhinoObject* occluder = m_doc.Add(Plane(0.3, 0.3, 0.3));
  // Taken from the table of maps and not listed here, so a map added to the table is covered by
  // this test as well.
  std::vector<ETransferMap> maps;
  for (const CTransferMapRow& row : TransferMaps())
    maps.push_back(row.m_map);
  const struct
  {
    int m_samples;
    bool m_bCentre;
    int m_padding;
    bool m_bOccluder;
  } rows[] = {{1, false, 2, false}, {2, true, 3, true}, {3, false, kInfinitePadding, false}};
  for (const auto& row : rows)
  {
    SCOPED_TRACE(testing::Message() << "samples " << row.m_samples << ", padding " << row.m_padding);
    // The ridge is below -0.02 where the sine is under -0.5, from x = 0.583 to 0.917, and the rays
    // there miss. The plane on the left lies above the ridge, so the rays that meet it do not get
    // to the ridge.
    CTransferOptions options = Map(ETransferMap::normal_tangent, 0.1, 0.02);
    options.m_rays = 4;
    options.m_image.m_samples = row.m_samples;
    options.m_image.m_bSampleAtCentre = row.m_bCentre;
    options.m_image.m_padding = row.m_padding;
    const std::vector<const CRhinoObject*> sources = {m_source, left_half};
    // Both the joint pass and the single bakes get their baker here, so they share target, sources
    // and occluders. Occluders are set before the baker is handed out, as they have to be known
    // when the bake starts.
    const auto baker = [&](const CTransferOptions& with)
    {
      CTransferBaker made(kSide, kSide, m_target, sources, nullptr, with);
      if (row.m_bOccluder) made.SetOccluders({occluder});
      return made;
    };
    int done = 0;
    const CTransferResult last = baker(options).BakeMaps(
        maps, true,
        [&](ETransferMap map, const CTransferResult& result, CRhinoDib& image, CRhinoFloatImage* values)
        {
          EXPECT_TRUE(result.m_bDone) << result.m_error;
          // The callback must come once for each map and in the order asked for. The counter is
          // both the index of the expected map and, after the pass, the number of maps delivered.
          EXPECT_EQ(map, maps[static_cast<std::size_t>(done++)]);
          CTransferOptions alone = options;
          alone.m_map = map;
          CRhinoDib expected;
          CRhinoFloatImage expected_values;
          const CTransferResult one = baker(alone).Bake(expected, &expected_values);
          EXPECT_EQ(one.m_hit, result.m_hit);
          EXPECT_EQ(one.m_covered, result.m_covered);
          // The layout is drawn from the target's edges without casting rays. Its hit count is the
          // number of lit pixels and says nothing about misses.
          if (map != ETransferMap::uv_layout)
          {
            EXPECT_LT(result.m_hit, result.m_covered); // some rays miss
          }
          EXPECT_EQ(expected_values.m_bSrgb, values->m_bSrgb);
          const char* name = TransferMapRow(map).m_name;
          for (int y = 0; y < kSide; y++)
          {
            EXPECT_EQ(std::memcmp(expected.Row(y), image.Row(y), 3 * kSide), 0) << name << " row " << y;
            // Compared byte for byte, without a tolerance: sharing the rays between maps must not
            // change even the last bit of a value.
            EXPECT_EQ(
                std::memcmp(expected_values.Pixel(0, y), values->Pixel(0, y), 3 * kSide * sizeof(float)), 0)
                << name << " row " << y;
          }
          return true;
        });
    EXPECT_TRUE(last.m_bDone) << last.m_error;
    EXPECT_EQ(done, static_cast<int>(maps.size()));
  }
}

TEST(TransferBaker, SeveralMapsStopAtTheFirstThatFailsAndTheDoneCallbackCanStopThem)
{
  CTransferDoc doc;
  const CRhinoObject* target = doc.Add(Plane());
  CTransferOptions options = Map(ETransferMap::normal_tangent);
  options.m_ao_distance = 1e9; // beyond the bound: only the occlusion map fails
  const std::vector<ETransferMap> maps = {ETransferMap::height, ETransferMap::ambient_occlusion,
                                          ETransferMap::normal_tangent};
  std::vector<ETransferMap> seen;
  const CTransferBaker baker(8, 8, target, {target}, nullptr, options);
  const auto record = [&](ETransferMap map, const CTransferResult&, CRhinoDib&, CRhinoFloatImage* values)
  {
    // The pass is run with false for the float values, so the callback gets a null pointer in
    // their place.
    EXPECT_EQ(values, nullptr);
    seen.push_back(map);
    return true;
  };
  const CTransferResult result = baker.BakeMaps(maps, false, record);
  EXPECT_FALSE(result.m_bDone);
  EXPECT_NE(result.m_error.find("ambient-occlusion distance"), std::string::npos) << result.m_error;
  // The map that fails is still reported to the callback, and the one after it is not started.
  EXPECT_EQ(seen, (std::vector<ETransferMap>{ETransferMap::height, ETransferMap::ambient_occlusion}));

  seen.clear();
  const CTransferResult stopped =
      baker.BakeMaps(maps, false,
                     [&](ETransferMap map, const CTransferResult&, CRhinoDib&, CRhinoFloatImage*)
                     {
                       seen.push_back(map);
                       return false;
                     });
  // A stop asked for by the callback is not an error: the result is that of a bake that succeeded,
  // though two maps were never made.
  EXPECT_TRUE(stopped.m_bDone);
  EXPECT_EQ(seen.size(), 1u);
}

TEST(TransferBaker, CurvatureIsBrighterOnTheSmallerSphereFlatOnAPlaneAndTheSameAtTenTimesTheSize)
{
  // Each bake: the two spheres as sources, one of them the target; the plane on its own.
  const auto bake = [](double scale, double radius, CRhinoDib& image)
  {
    CTransferDoc doc;
    CRhinoGeometrySource sphere;
    sphere.m_kind = CRhinoGeometrySource::kind::sphere;
    sphere.m_radius = 0.5 * scale;
    const CRhinoObject* small = doc.Add(sphere);
    sphere.m_radius = 2.0 * scale;
    // The boxes then run from -0.5 to 0.5 and from 3 to 7 along x at scale 1, so the spheres stay
    // apart and together span 7.5.
    sphere.m_origin = ON_3dPoint(5.0 * scale, 0, 0);
    const CRhinoObject* big = doc.Add(sphere);
    // The radius only chooses the target and is not scaled: bake(10.0, 0.5, ...) takes the small
    // sphere, whose radius is then 5.
    return Transfer(image, 32, 16, radius < 1.0 ? small : big, {small, big}, Map(ETransferMap::curvature));
  };
  CRhinoDib small, big, small_large;
  ASSERT_TRUE(bake(1.0, 0.5, small).m_bDone);
  ASSERT_TRUE(bake(1.0, 2.0, big).m_bDone);
  ASSERT_TRUE(bake(10.0, 0.5, small_large).m_bDone);
  // The sources' box: 7.5 x 4 x 4 at scale 1.
  const double size = std::sqrt(7.5 * 7.5 + 4.0 * 4.0 + 4.0 * 4.0);
  for (const auto& [image, radius] : {std::pair{&small, 0.5}, std::pair{&big, 2.0}})
  {
    // Curvature is measured against the size of the sources. At ten times the scale the small
    // sphere's curvature falls from 2 to 0.2 while the diagonal grows from 9.39 to 93.9, so their
    // product, and with it the grey, stays the same.
    const int expected = CRhinoUiDib::ToByte(CurvatureGrey(1.0 / radius, size, 1.0));
    for (int x = 0; x < 32; x++)
      EXPECT_NEAR(image->Row(8)[3 * x], expected, 2) << "radius " << radius << " x " << x;
  }
  EXPECT_GT(small.Row(8)[0], big.Row(8)[0] + 10);
  // The two rows nearest each pole are left out of the comparison.
  for (int y = 2; y < 14; y++)
    for (int x = 0; x < 32; x++)
      EXPECT_NEAR(small.Row(y)[3 * x], small_large.Row(y)[3 * x], 1) << x << ", " << y;

  CTransferDoc doc;
  const CRhinoObject* plane = doc.Add(Plane());
  CRhinoDib flat;
  ASSERT_EQ(Transfer(flat, 8, 8, plane, {plane}, Map(ETransferMap::curvature)).m_hit, 64);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      EXPECT_EQ(flat.Row(y)[3 * x], 128) << x << ", " << y;
}

TEST_F(TransferRidge, CurvatureFromNormalIsTheRidgesDivergenceBrightOnItsCrestAndDarkInItsTrough)
{
  const auto nx = [](double x) { return Normal(x).x; };
  for (bool bGreenDown : {false, true})
  {
    CTransferOptions options = Map(ETransferMap::curvature_from_normal, 0.1, 0.1);
    // The expected value below repeats this 4.0, so the two have to be changed together.
    options.m_curvature_scale = 4.0;
    options.m_bGreenDown = bGreenDown; // the map's own convention does not change the divergence
    CRhinoDib image;
    ASSERT_EQ(Transfer(image, kSide, kSide, m_target, {m_source}, options).m_hit, kSide * kSide);
    for (int x = 0; x < kSide; x++)
    {
      // Central differences inside, one-sided at the island's edges (no neighbour beyond).
      const double before = (x > 0 ? x - 1 : x) / double(kSide),
                   after = (x < kSide - 1 ? x + 1 : x) / double(kSide);
      // The divergence is per pixel, so the difference is divided by the distance in pixels: 2
      // inside, 1 at x = 0 and x = kSide - 1. Only n.x enters, since the ridge's normals have no y
      // component.
      const double divergence = (nx(after) - nx(before)) / ((after - before) * kSide);
      const int expected = CRhinoUiDib::ToByte(
          static_cast<float>(0.5 + 0.5 * std::clamp(4.0 * divergence / kNormalDivergenceWhite, -1.0, 1.0)));
      EXPECT_NEAR(image.Row(kSide / 2)[3 * x], expected, 2) << "x " << x << " green down " << bGreenDown;
    }
    // Across the crest n.x goes from negative to positive, the normals spread apart and the grey
    // rises above 0.5. In the trough they lean together and it falls below. With 32 pixels, both
    // places fall on whole columns, 8 and 24.
    EXPECT_GT(image.Row(kSide / 2)[3 * (kSide / 4)], 160);    // the crest, z = A at x = 1/4
    EXPECT_LT(image.Row(kSide / 2)[3 * (3 * kSide / 4)], 96); // the trough
  }

  // A flat source is 0.5 everywhere.
  CRhinoDib flat;
  ASSERT_EQ(Transfer(flat, 8, 8, m_target, {m_target}, Map(ETransferMap::curvature_from_normal)).m_hit, 64);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      EXPECT_EQ(flat.Row(y)[3 * x], 128) << x << ", " << y;
}

TEST(TransferBaker, TheUvLayoutDrawsEveryEdgeOnceWithoutSourcesAndNothingElse)
{
  CTransferDoc doc;
  // 2 x 2 quads: three lines of two edges each way, no diagonals.
  const CRhinoObject* plane = doc.Add(Plane(0.0, 1.0, 1.0, 2));
  const std::vector<CUvSegment> segments = UvLayoutSegments(plane);
  // Four quads have 16 sides. The 4 inner edges are shared by two quads and must be listed once,
  // which leaves 12.
  ASSERT_EQ(segments.size(), 12u);
  const auto distance = [](const CUvSegment& s, double x, double y)
  {
    const double dx = s.m_to.x - s.m_from.x, dy = s.m_to.y - s.m_from.y;
    // Projects the point onto the edge's line and clamps to its ends, so that a point past an end
    // is measured to that end. The edge must not have zero length, or this divides by zero.
    const double t =
        std::clamp(((x - s.m_from.x) * dx + (y - s.m_from.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - s.m_from.x - t * dx, y - s.m_from.y - t * dy);
  };
  constexpr int W = 40, H = 24;
  for (int width : {1, 3})
  {
    CTransferOptions options = Map(ETransferMap::uv_layout);
    options.m_line_width = width;
    CRhinoDib image;
    const CTransferResult result = Transfer(image, W, H, plane, {}, options);
    ASSERT_TRUE(result.m_bDone) << result.m_error;
    int lit = 0;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
      {
        const unsigned char* pixel = image.Row(y) + 3 * x;
        // Lines are drawn without smoothing, so a pixel is either black or white and one channel
        // is enough for the checks that follow.
        EXPECT_TRUE(pixel[0] == pixel[1] && pixel[1] == pixel[2] && (pixel[0] == 0 || pixel[0] == 255));
        if (pixel[0] == 0) continue;
        lit++;
        // Its centre, in pixels, within the brush's half width and one pixel of an edge.
        double nearest = 1e9;
        // The edges are scaled to pixels before measuring, because the image is not square and a
        // distance in texture units would mean different widths along x and y.
        for (const CUvSegment& s : segments)
          nearest = std::min(nearest, distance({ON_2dPoint(s.m_from.x * W, s.m_from.y * H),
                                                ON_2dPoint(s.m_to.x * W, s.m_to.y * H)},
                                               x + 0.5, y + 0.5));
        EXPECT_LE(nearest, 0.5 * (width - 1) + 1.0) << x << ", " << y << " width " << width;
      }
    EXPECT_EQ(result.m_hit, lit);
    // Every edge drawn: each point along it lies in a lit pixel (clamped into the image).
    for (const CUvSegment& s : segments)
      for (double t = 0.0; t <= 1.0; t += 0.01)
      {
        // An edge at u = 1 falls on column 40, one past the last, and is clamped to 39. The
        // longest edges are 20 pixels, so a step of 0.01 moves 0.2 pixels at most and skips none.
        const int x = std::min(W - 1, static_cast<int>((s.m_from.x + t * (s.m_to.x - s.m_from.x)) * W));
        const int y = std::min(H - 1, static_cast<int>((s.m_from.y + t * (s.m_to.y - s.m_from.y)) * H));
        EXPECT_EQ(image.Row(y)[3 * x], 255) << x << ", " << y;
      }
  }

  // The SVG: the same segments in image coordinates, y down.
  const std::string svg = UvLayoutSvg(segments, W, H, 2, true);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("viewBox=\"0 0 40 24\""), std::string::npos);
  EXPECT_NE(svg.find("stroke-width=\"2\""), std::string::npos);
  // The 4 is the length of the text searched for, which leaves d at the first character of the
  // path data. The leading space keeps the search from matching an attribute whose name merely
  // ends in d.
  const std::size_t d = svg.find(" d=\"") + 4;
  std::istringstream path(svg.substr(d, svg.find('"', d) - d));
  std::size_t drawn = 0;
  char m = 0, l = 0;
  double x0, y0, x1, y1;
  // Each edge is its own move and line. The loop ends at the first piece that does not read in
  // this form, so the count after it is needed to notice a path that breaks off early.
  while (path >> m >> x0 >> y0 >> l >> x1 >> y1)
  {
    ASSERT_TRUE(m == 'M' && l == 'L');
    ASSERT_LT(drawn, segments.size());
    EXPECT_DOUBLE_EQ(x0, segments[drawn].m_from.x * W);
    // Texture v runs up and image y runs down: v = 0 becomes 24, the bottom of the image, and v =
    // 1 becomes 0.
    EXPECT_DOUBLE_EQ(y0, (1.0 - segments[drawn].m_from.y) * H);
    EXPECT_DOUBLE_EQ(x1, segments[drawn].m_to.x * W);
    EXPECT_DOUBLE_EQ(y1, (1.0 - segments[drawn].m_to.y) * H);
    drawn++;
  }
  EXPECT_EQ(drawn, segments.size());
}
