#include "transfer/TransferBaker.h"

#include "host/rhino/CRhinoFloatImage.h"
#include "tests/geometry/NormalMapExpectation.h"
#include "tests/support/TestFolder.h"
#include "tests/transfer/TransferScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

namespace
{
CTransferOptions Map(ETransferMap map, double front = 0.1, double rear = 0.1)
{
  CTransferOptions options;
  options.m_map = map;
  options.m_front = front;
  options.m_rear = rear;
  return options;
}

// Bakes `options` into `image` and its unquantised `values`, asserting that it was done.
void Bake(CRhinoDib& image, CRhinoFloatImage& values, int w, int h, const CRhinoObject* target,
          std::vector<const CRhinoObject*> sources, const CTransferOptions& options)
{
  const CTransferResult result =
      CTransferBaker(w, h, target, std::move(sources), nullptr, options).Bake(image, &values);
  ASSERT_TRUE(result.m_bDone) << result.m_error;
}

// An object of `doc` made from `source`, with a name and a material index.
const CRhinoObject* AddNamed(CTransferDoc& doc, const CRhinoGeometrySource& source, const wchar_t* name,
                             int material = -1)
{
  std::unique_ptr<CRhinoObject> object = RhinoCreateBuiltInSurfaceObject(source);
  ON_3dmObjectAttributes attributes = object->Attributes();
  attributes.m_uuid = ON_CreateUuid();
  attributes.m_name = name;
  attributes.m_material_index = material;
  object->SetAttributes(attributes);
  return doc.m_doc.AddObject(std::move(object));
}

std::array<int, 3> Bytes(const CRhinoDib& image, int x, int y)
{
  const unsigned char* p = image.Row(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

int Byte(double component)
{
  return CRhinoUiDib::ToByte(static_cast<float>(0.5 * component + 0.5));
}

std::array<int, 3> IdBytes(const char* name)
{
  float colour[3];
  CTransferBaker::IdColour(name, colour);
  return {CRhinoUiDib::ToByte(colour[0]), CRhinoUiDib::ToByte(colour[1]), CRhinoUiDib::ToByte(colour[2])};
}
} // namespace

// A ramp z = x / 2 over [0, 1]^2 is its own source: the hit is the target point (u, v, u / 2).
TEST(TransferMapKinds, PositionIsTheHitPointRawOrOverTheBoxOfTargetAndSources)
{
  CTransferDoc doc;
  const CRhinoObject* ramp = doc.Add(HeightField(
      4, 4, [](double x) { return 0.5 * x; },
      [](double) { return ON_3dVector(-0.5, 0, 1) * (1.0 / std::sqrt(1.25)); }));
  constexpr int kSide = 8;
  const struct
  {
    bool m_bRaw;
    double m_scale_z; // of the expected z over u
  } rows[] = {{false, 1.0}, {true, 0.5}};
  for (const auto& row : rows)
  {
    SCOPED_TRACE(testing::Message() << "raw " << row.m_bRaw);
    CTransferOptions options = Map(ETransferMap::position);
    options.m_bPositionRaw = row.m_bRaw;
    CRhinoDib image;
    CRhinoFloatImage values;
    Bake(image, values, kSide, kSide, ramp, {ramp}, options);
    for (int y = 0; y < kSide; y++)
      for (int x = 0; x < kSide; x++)
      {
        const double u = double(x) / kSide, v = double(y) / kSide;
        const float* value = values.Pixel(x, y);
        EXPECT_NEAR(value[0], u, 1e-6) << x << ", " << y;
        EXPECT_NEAR(value[1], v, 1e-6) << x << ", " << y;
        EXPECT_NEAR(value[2], row.m_scale_z * u, 1e-6) << x << ", " << y;
      }
    // The box's corner is exactly 0, where the ray's rounding would leave it a hair outside.
    if (!row.m_bRaw)
    {
      EXPECT_EQ(Bytes(image, 0, 0), (std::array<int, 3>{0, 0, 0}));
      EXPECT_EQ(values.Pixel(0, 0)[0], 0.0f);
    }
  }
}

TEST(TransferMapKinds, WorldNormalsOfATurnedObjectAreItsTurnedNormalsAsObjectNormalsAre)
{
  // A plane stood up on its edge: its normal is -y.
  CTransferDoc doc;
  ON_Mesh wall = HeightField(
      2, 2, [](double) { return 0.0; }, [](double) { return ON_3dVector(0, 0, 1); });
  for (int i = 0; i < wall.VertexCount(); i++)
  {
    wall.m_V[i] = ON_3fPoint(wall.m_V[i].x, 0.0f, wall.m_V[i].y);
    wall.m_N[i] = ON_3fVector(0, -1, 0);
  }
  const CRhinoObject* object = doc.Add(wall);
  CRhinoDib world, local;
  CRhinoFloatImage values;
  Bake(world, values, 4, 4, object, {object}, Map(ETransferMap::normal_world));
  Bake(local, values, 4, 4, object, {object}, Map(ETransferMap::normal_object));
  for (int y = 0; y < 4; y++)
  {
    EXPECT_EQ(std::memcmp(world.Row(y), local.Row(y), 12), 0);
    for (int x = 0; x < 4; x++)
      EXPECT_EQ(Bytes(world, x, y), (std::array<int, 3>{128, 0, 128}));
  }
}

TEST(TransferMapKinds, OpacityIsTheShareOfThePixelsSamplesThatHit)
{
  // The source covers x < 3.5 / 8 of the target: pixel 3's 2 x 2 centred samples split in halves.
  CTransferDoc doc;
  const CRhinoObject* target = doc.Add(Plane());
  const CRhinoObject* source = doc.Add(Plane(0.0, 3.5 / 8, 1.0, 2));
  const struct
  {
    int m_samples;
    float m_expected[8];
  } rows[] = {
      {1, {1, 1, 1, 1, 0, 0, 0, 0}},
      {2, {1, 1, 1, 0.5f, 0, 0, 0, 0}},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(testing::Message() << row.m_samples << " samples");
    CTransferOptions options = Map(ETransferMap::opacity);
    options.m_image.m_samples = row.m_samples;
    options.m_image.m_bSampleAtCentre = row.m_samples > 1;
    CRhinoDib image;
    CRhinoFloatImage values;
    Bake(image, values, 8, 2, target, {source}, options);
    for (int x = 0; x < 8; x++)
    {
      EXPECT_EQ(values.Pixel(x, 1)[0], row.m_expected[x]) << x;
      EXPECT_EQ(Bytes(image, x, 1)[0], CRhinoUiDib::ToByte(row.m_expected[x])) << x;
    }
  }
}

// Two named halves side by side, each with its own material, under a whole target.
class TransferIds : public ::testing::Test
{
protected:
  TransferIds()
  {
    ON_Material left, right;
    left.m_material_name = L"paint";
    right.m_material_name = L"rubber";
    const int a = m_doc.m_doc.m_material_table.AddMaterial(left);
    const int b = m_doc.m_doc.m_material_table.AddMaterial(right);
    // The border at x = 4.25 / 8: pixel 4's 4 x 4 samples fall 1 left and 3 right.
    m_left = AddNamed(m_doc, Plane(0.0, 4.25 / 8, 1.0, 2), L"left", a);
    m_right = AddNamed(m_doc, Plane(0.0, 3.75 / 8, 1.0, 2, 4.25 / 8), L"right", b);
  }
  CRhinoDib Bake(ETransferId id, int samples = 1)
  {
    CTransferOptions options = Map(ETransferMap::id);
    options.m_id = id;
    options.m_image.m_samples = samples;
    options.m_image.m_bSampleAtCentre = samples > 1;
    CRhinoDib image;
    CRhinoFloatImage values;
    ::Bake(image, values, 8, 2, m_target, {m_left, m_right}, options);
    return image;
  }

  CTransferDoc m_doc;
  const CRhinoObject* m_target = m_doc.Add(Plane(0.0, 1.0, 1.0, 2));
  const CRhinoObject* m_left;
  const CRhinoObject* m_right;
};

TEST_F(TransferIds, EachObjectOrMaterialIsOneFlatColourOfItsNameTheSameInEveryRun)
{
  const struct
  {
    ETransferId m_id;
    const char* m_left;
    const char* m_right;
  } rows[] = {
      {ETransferId::object, "left", "right"},
      {ETransferId::material, "paint", "rubber"},
      {ETransferId::mesh, "left/0", "right/0"},
      {ETransferId::shell, "left/0/0", "right/0/0"},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.m_left);
    ASSERT_NE(IdBytes(row.m_left), IdBytes(row.m_right));
    const CRhinoDib image = Bake(row.m_id), again = Bake(row.m_id);
    std::set<std::array<int, 3>> colours;
    for (int y = 0; y < 2; y++)
    {
      EXPECT_EQ(std::memcmp(image.Row(y), again.Row(y), 8 * 3), 0);
      for (int x = 0; x < 8; x++)
      {
        colours.insert(Bytes(image, x, y));
        EXPECT_EQ(Bytes(image, x, y), IdBytes(x < 5 ? row.m_left : row.m_right)) << x << ", " << y;
      }
    }
    EXPECT_EQ(colours.size(), 2u);
  }
}

TEST_F(TransferIds, SamplesAreNotBlendedTheIdMostOfThemHitWins)
{
  const CRhinoDib image = Bake(ETransferId::object, 4);
  for (int x = 0; x < 8; x++)
    EXPECT_EQ(Bytes(image, x, 0), IdBytes(x < 4 ? "left" : "right")) << x;
}

TEST(TransferMapKinds, EachUvShellOfOneMeshHasItsOwnColour)
{
  // Two quads of one mesh, apart in texture space: shells 0 and 1 of mesh 0.
  ON_Mesh mesh;
  for (const double x0 : {0.0, 0.5})
  {
    const int base = mesh.VertexCount();
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.4, 0.0}, {0.4, 1.0}, {0.0, 1.0}})
    {
      mesh.AddVertex(ON_3fPoint(float(x0 + x), float(y), 0.0f));
      mesh.m_N.Append(ON_3fVector(0, 0, 1));
      mesh.m_S.Append(ON_2dPoint(x0 + x, y));
    }
    mesh.AddQuad(base, base + 1, base + 2, base + 3);
  }
  CTransferDoc doc;
  const CRhinoObject* object = doc.Add(mesh);
  CTransferOptions options = Map(ETransferMap::id);
  options.m_id = ETransferId::shell;
  CRhinoDib image;
  CRhinoFloatImage values;
  Bake(image, values, 8, 2, object, {object}, options);
  const std::string name = ON_UuidToString(object->Attributes().m_uuid) + "/0/";
  EXPECT_EQ(Bytes(image, 1, 0), IdBytes((name + "0").c_str()));
  EXPECT_EQ(Bytes(image, 6, 0), IdBytes((name + "1").c_str()));
}

// An 8-sided cylinder without sources: its own normals, smooth (interpolated) or flat (per face).
TEST(TransferMapKinds, ATargetWithoutSourcesGivesItsOwnSmoothOrFlatNormals)
{
  CTransferDoc doc;
  CRhinoGeometrySource cylinder;
  cylinder.m_kind = CRhinoGeometrySource::kind::cylinder;
  cylinder.m_u_segments = 8;
  cylinder.m_v_segments = 1;
  const CRhinoObject* target = doc.Add(cylinder);
  constexpr int W = 32, H = 4;
  const auto direction = [](double turns)
  { return ON_3dVector(std::cos(2 * std::numbers::pi * turns), std::sin(2 * std::numbers::pi * turns), 0); };
  for (const bool bFlat : {false, true})
  {
    SCOPED_TRACE(bFlat ? "flat" : "smooth");
    CTransferOptions options = Map(ETransferMap::normal_object);
    options.m_bFlatOwnNormals = bFlat;
    CRhinoDib object_map, tangent_map;
    CRhinoFloatImage values;
    Bake(object_map, values, W, H, target, {}, options);
    options.m_map = ETransferMap::normal_tangent;
    Bake(tangent_map, values, W, H, target, {}, options);
    for (int k = 0; k < 8; k++)
    {
      // A quarter into face k: its own normal when flat, the corners' blend when smooth.
      ON_3dVector n =
          bFlat ? direction((k + 0.5) / 8) : direction(k / 8.0) * 0.75 + direction((k + 1) / 8.0) * 0.25;
      n.Unitize();
      const int x = 4 * k + 1;
      EXPECT_EQ(Bytes(object_map, x, 1), (std::array<int, 3>{Byte(n.x), Byte(n.y), 128})) << k;
      // The tangent-space map is flat where smooth; flat faces tilt off the smooth frame.
      EXPECT_EQ(NormalMapTexel(tangent_map, x, 1) == kNormalUp, !bFlat) << k;
    }
  }
}

TEST(TransferMapKinds, AMapThatNeedsSourcesFailsWithoutThem)
{
  CTransferDoc doc;
  const CRhinoObject* target = doc.Add(Plane());
  CRhinoDib image;
  const CTransferResult result =
      CTransferBaker(4, 4, target, {}, nullptr, Map(ETransferMap::height)).Bake(image);
  EXPECT_FALSE(result.m_bDone);
  EXPECT_EQ(result.m_error.rfind("the map height needs sources to cast rays at", 0), 0u) << result.m_error;
}

TEST(TransferMapKinds, ThicknessOfASlabIsItsDepthOverTheRaysReach)
{
  // A closed slab 0.2 deep under a target on its top: the rays' cone of 10 degrees makes the
  // mean 2 / (1 + cos 10 deg) of the depth, 0.77 % more.
  CTransferDoc doc;
  CRhinoGeometrySource slab;
  slab.m_kind = CRhinoGeometrySource::kind::box;
  slab.m_height = 0.2;
  const CRhinoObject* source = doc.Add(slab);
  const CRhinoObject* target = doc.Add(Plane(0.2));
  for (const double reach : {1.0, 0.1})
  {
    SCOPED_TRACE(testing::Message() << "reach " << reach);
    CTransferOptions options = Map(ETransferMap::thickness);
    options.m_max_distance = reach;
    CRhinoDib image;
    CRhinoFloatImage values;
    Bake(image, values, 8, 8, target, {source}, options);
    for (int y = 1; y < 7; y++)
      for (int x = 1; x < 7; x++)
        // Beyond the reach a ray counts as the reach.
        EXPECT_NEAR(values.Pixel(x, y)[0], std::min(0.2 / reach, 1.0), 0.01) << x << ", " << y;
  }
}

TEST(TransferMapKinds, BentNormalsOfAnOpenPlaneAreItsNormalAndTurnAwayFromAWall)
{
  CTransferDoc doc;
  const CRhinoObject* plane = doc.Add(Plane(0.0, 1.0, 1.0, 2));
  // A wall along x = 1, rising 1 over the plane's right edge.
  ON_Mesh wall = HeightField(
      1, 1, [](double) { return 0.0; }, [](double) { return ON_3dVector(-1, 0, 0); });
  for (int i = 0; i < wall.VertexCount(); i++)
    wall.m_V[i] = ON_3fPoint(1.0f, wall.m_V[i].y, wall.m_V[i].x);
  const CRhinoObject* walled = doc.Add(wall);
  for (const bool bObject : {false, true})
    for (const bool bUniform : {false, true})
    {
      SCOPED_TRACE(testing::Message() << (bObject ? "object" : "tangent") << (bUniform ? ", uniform" : ""));
      CTransferOptions options = Map(ETransferMap::bent_normal);
      options.m_bBentObject = bObject;
      options.m_bUniformAo = bUniform;
      CRhinoDib open, by_wall;
      CRhinoFloatImage values;
      Bake(open, values, 8, 8, plane, {plane}, options);
      for (int x = 0; x < 8; x++)
      {
        const std::array<int, 3> bytes = Bytes(open, x, 4);
        EXPECT_NEAR(bytes[0], 128, 3) << x;
        EXPECT_NEAR(bytes[1], 128, 3) << x;
        EXPECT_EQ(bytes[2], 255) << x;
      }
      // Near the wall, the escaping rays lean away from it (-x), more than far from it.
      Bake(by_wall, values, 8, 8, plane, {plane, walled}, options);
      EXPECT_LT(Bytes(by_wall, 7, 4)[0], 110);
      EXPECT_LT(Bytes(by_wall, 7, 4)[0], Bytes(by_wall, 1, 4)[0]);
    }
}

TEST(TransferMapKinds, UniformOcclusionWeighsLowRaysMoreThanCosineOcclusion)
{
  // A plane beside a wall: the wall hides low directions, which count more when uniform.
  CTransferDoc doc;
  const CRhinoObject* plane = doc.Add(Plane(0.0, 1.0, 1.0, 2));
  ON_Mesh wall = HeightField(
      1, 1, [](double) { return 0.0; }, [](double) { return ON_3dVector(-1, 0, 0); });
  for (int i = 0; i < wall.VertexCount(); i++)
    wall.m_V[i] = ON_3fPoint(1.0f, wall.m_V[i].y, wall.m_V[i].x);
  const CRhinoObject* walled = doc.Add(wall);
  CRhinoDib cosine, uniform;
  CRhinoFloatImage values;
  CTransferOptions options = Map(ETransferMap::ambient_occlusion);
  options.m_rays = 1024;
  Bake(cosine, values, 8, 8, plane, {plane, walled}, options);
  options.m_bUniformAo = true;
  Bake(uniform, values, 8, 8, plane, {plane, walled}, options);
  EXPECT_LT(Bytes(uniform, 7, 4)[0], Bytes(cosine, 7, 4)[0]);
  EXPECT_EQ(Bytes(uniform, 0, 4)[0] > 200, true);
}

namespace
{
// A mesh of quads along y over [y0, y1] through the points (x, z) of `profile`, with texture u
// running along the profile (0 .. 1 by length) and v along y.
ON_Mesh Extruded(const std::vector<std::pair<double, double>>& profile, double y0, double y1)
{
  std::vector<double> u = {0.0};
  for (std::size_t i = 1; i < profile.size(); i++)
    u.push_back(u.back() + std::hypot(profile[i].first - profile[i - 1].first,
                                      profile[i].second - profile[i - 1].second));
  ON_Mesh mesh;
  for (std::size_t i = 0; i < profile.size(); i++)
    for (const double y : {y0, y1})
    {
      mesh.AddVertex(ON_3fPoint(float(profile[i].first), float(y), float(profile[i].second)));
      mesh.m_S.Append(ON_2dPoint(u[i] / u.back(), (y - y0) / (y1 - y0)));
    }
  for (int i = 0; i + 1 < static_cast<int>(profile.size()); i++)
    mesh.AddQuad(2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1);
  return mesh;
}
} // namespace

// A hard-edged low corner (top z = 0.5, side x = 0.5, one smooth normal along the edge) inside a
// bevelled high one 0.05 further out: smooth rays near the edge lean onto the bevel.
TEST(TransferMapKinds, FullSkewCastsAlongTheFaceNormalsSoTheTopRowsStayStraight)
{
  CTransferDoc doc;
  const CRhinoObject* low = doc.Add(Extruded({{0.0, 0.5}, {0.5, 0.5}, {0.5, 0.0}}, 0.0, 1.0));
  const CRhinoObject* high =
      doc.Add(Extruded({{0.0, 0.55}, {0.45, 0.55}, {0.55, 0.45}, {0.55, 0.0}}, -1.0, 2.0));
  constexpr int W = 40;
  // A skew map: 1 over the top (u < 0.5), 0 over the side.
  CTestFolder folder;
  CRhinoDib map;
  ASSERT_TRUE(map.CreateDib(4, 1, 24, false));
  for (int x = 0; x < 4; x++)
    std::fill_n(map.Row(0) + 3 * x, 3, x < 2 ? 255 : 0);
  const std::string map_path = folder / "skew.png";
  ASSERT_NE(map.WriteToFile(ON_wString(map_path.c_str())), 0) << map.LastError();
  CRhinoDib images[3]; // skew 0, skew 1, the map
  for (int i = 0; i < 3; i++)
  {
    CTransferOptions options = Map(ETransferMap::normal_object);
    options.m_skew = i == 1 ? 1.0 : 0.0;
    options.m_skew_map = i == 2 ? map_path : "";
    CRhinoFloatImage values;
    Bake(images[i], values, W, 2, low, {high}, options);
  }
  // The top's pixels, u < 0.45 (x < 0.45), lie under the high's flat top.
  int bent = 0;
  for (int x = 0; x < 18; x++)
  {
    EXPECT_EQ(Bytes(images[1], x, 1), (std::array<int, 3>{128, 128, 255})) << "pixel " << x;
    bent += Bytes(images[0], x, 1) != std::array<int, 3>{128, 128, 255};
  }
  EXPECT_GT(bent, 0) << "the smooth rays hit the bevel";
  // The map's pixels are those of its skew there.
  for (int x = 0; x < W; x++)
    EXPECT_EQ(Bytes(images[2], x, 1), Bytes(images[x < 20 ? 1 : 0], x, 1)) << "pixel " << x;

  CRhinoDib image;
  CTransferOptions unreadable = Map(ETransferMap::normal_object);
  unreadable.m_skew_map = folder / "missing.png";
  const CTransferResult result = CTransferBaker(4, 4, low, {high}, nullptr, unreadable).Bake(image);
  EXPECT_FALSE(result.m_bDone);
  EXPECT_EQ(result.m_error.rfind("cannot use the skew map: cannot read ", 0), 0u) << result.m_error;
}

TEST(TransferMapKinds, IgnoringBackfacesPassesAOneSidedPlaneInFrontOfTheSource)
{
  // The source at z = 0 under a plane at z = 0.05 that faces down, away from the rays.
  CTransferDoc doc;
  const CRhinoObject* target = doc.Add(Plane());
  const CRhinoObject* source = doc.Add(Plane(0.0, 1.0, 1.0, 2));
  ON_Mesh veil = HeightField(
      2, 2, [](double) { return 0.05; }, [](double) { return ON_3dVector(0, 0, -1); });
  for (int f = 0; f < veil.FaceCount(); f++)
    std::swap(veil.m_F[f].vi[1], veil.m_F[f].vi[3]);
  const CRhinoObject* behind = doc.Add(veil);
  for (const bool bIgnore : {false, true})
  {
    CTransferOptions options = Map(ETransferMap::normal_object);
    options.m_bIgnoreBackfaces = bIgnore;
    CRhinoDib image;
    CRhinoFloatImage values;
    Bake(image, values, 4, 4, target, {source, behind}, options);
    EXPECT_EQ(Bytes(image, 2, 2), (std::array<int, 3>{128, 128, bIgnore ? 255 : 0})) << bIgnore;
  }
}
