#include "geometry/NormalMapGenerator.h"

#include "host/opennurbs/ON_Mesh.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoObject.h"
#include "tests/geometry/NormalMapExpectation.h"
#include "tests/support/CollectedWarnings.h"
#include "tests/support/FineImageReader.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
// A vertex: surface parameter (u, v) over [0,1]^2, which the surface-parameter mapping
// turns into the same texture coordinate, and its 3D position.
struct CVertex
{
  double u, v;
  ON_3fPoint p;
};

ON_Mesh MakeMesh(const std::vector<CVertex>& vertices, const std::vector<std::vector<int>>& faces)
{
  ON_Mesh mesh;
  for (const CVertex& c : vertices)
  {
    mesh.AddVertex(c.p);
    mesh.m_S.Append(ON_2dPoint(c.u, c.v));
  }
  for (const std::vector<int>& f : faces)
  {
    if (f.size() == 4)
      mesh.AddQuad(f[0], f[1], f[2], f[3]);
    else
      mesh.AddTriangle(f[0], f[1], f[2]);
  }
  return mesh;
}

// The texture rectangle [u0,u1] x [v0,v1] as one quad (split by the generator), lying in
// the plane z = 0 (normal +z), or in the plane x = 0 facing -x.
enum class EFacing
{
  up,
  left,
};
ON_Mesh Rectangle(double u0, double v0, double u1, double v1, EFacing facing)
{
  auto at = [facing](double u, double v)
  {
    const float a = static_cast<float>(u), b = static_cast<float>(v);
    return facing == EFacing::up ? ON_3fPoint(a, b, 0) : ON_3fPoint(0, b, a);
  };
  return MakeMesh({{u0, v0, at(u0, v0)}, {u1, v0, at(u1, v0)}, {u1, v1, at(u1, v1)}, {u0, v1, at(u0, v1)}},
                  {{0, 1, 2, 3}});
}

// The whole of texture space on one face tilted to the normal (0, -1, 2) / sqrt 5, whose
// encoded colour lies between 8-bit steps.
ON_Mesh TiltedFace()
{
  return MakeMesh({{0, 0, ON_3fPoint(0, 0, 0)},
                   {1, 0, ON_3fPoint(1, 0, 0)},
                   {1, 1, ON_3fPoint(1, 2, 1)},
                   {0, 1, ON_3fPoint(0, 2, 1)}},
                  {{0, 1, 2, 3}});
}

class NormalMapGeneratorTest : public testing::Test
{
protected:
  ON_wString Path(const char* name) const { return ON_wString((m_dir / name).c_str()); }

  // Generates a W x H map of `meshes` as a surface object and reads the file back.
  CRhinoDib Map(std::vector<ON_Mesh> meshes, int width, int height,
                const CRhinoImageOptions& options = CRhinoImageOptions())
  {
    const auto object = CRhinoObject::CreateSurfaceObject(std::move(meshes));
    const ON_wString path = Path("map.png");
    CNormalMapGenerator generator(width, height, object.get());
    generator.m_options = options;
    EXPECT_TRUE(generator.Generate(path));
    CRhinoDib image;
    EXPECT_EQ(image.ReadFromFile(path), 1);
    return image;
  }

  CTestFolder m_dir;
};
} // namespace

TEST_F(NormalMapGeneratorTest, FaceNormalsBecomeColoursAndUncoveredPixelsGrey)
{
  // A +z rectangle on the left half, a -x one on the upper right quarter; the lower right
  // quarter is uncovered.
  const CRhinoDib image =
      Map({Rectangle(0, 0, 0.5, 1, EFacing::up), Rectangle(0.5, 0.5, 1, 1, EFacing::left)}, 8, 8);
  ExpectTileAndWallMap(image);
}

TEST_F(NormalMapGeneratorTest, FacesWithPointsOrUvsThatAreNotFiniteAreLeftOutWithACountedWarning)
{
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const struct
  {
    const char* m_name;
    void (*m_spoil)(ON_Mesh& mesh);
  } rows[] = {
      {"a NaN point", [](ON_Mesh& mesh) { mesh.m_V[2].x = kNaN; }},
      {"an infinite point", [](ON_Mesh& mesh) { mesh.m_V[1].z = -kInfinity; }},
      {"a NaN surface parameter", [](ON_Mesh& mesh) { mesh.m_S[3].y = kNaN; }},
      {"an infinite surface parameter", [](ON_Mesh& mesh) { mesh.m_S[0].x = kInfinity; }},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.m_name);
    // The tile-and-wall scene with a third face over its uncovered quarter, spoilt.
    ON_Mesh spoilt = Rectangle(0.5, 0, 1, 0.5, EFacing::up);
    row.m_spoil(spoilt);
    const CCollectedWarnings warnings;
    const CRhinoDib image =
        Map({Rectangle(0, 0, 0.5, 1, EFacing::up), Rectangle(0.5, 0.5, 1, 1, EFacing::left), spoilt}, 8, 8);
    ExpectTileAndWallMap(image);
    EXPECT_EQ(warnings.m_warnings,
              std::vector<std::string>{"1 face with points that are not finite was left out"});
  }
}

TEST_F(NormalMapGeneratorTest, SeveralSamplesAverageTheNormalsAndRenormalise)
{
  // One pixel sampled at its centre by 2 x 2 samples: two on the +z tile, two on the -x wall.
  CRhinoImageOptions options;
  options.m_samples = 2;
  options.m_bSampleAtCentre = true;
  const CRhinoDib image =
      Map({Rectangle(0, 0, 0.5, 1, EFacing::up), Rectangle(0.5, 0, 1, 1, EFacing::left)}, 1, 1, options);
  const double c = 0.5 / std::sqrt(2.0); // half of each unit component of (-1, 0, 1) / sqrt 2
  const CRgb mean = {static_cast<int>(std::lround(255 * (0.5 - c))), 128,
                     static_cast<int>(std::lround(255 * (0.5 + c)))};
  EXPECT_EQ(NormalMapTexel(image, 0, 0), mean);
}

TEST_F(NormalMapGeneratorTest, InfinitePaddingGivesUncoveredPixelsTheNearestCoveredNormal)
{
  CRhinoImageOptions options;
  options.m_padding = kInfinitePadding;
  const CRhinoDib image =
      Map({Rectangle(0, 0, 0.5, 1, EFacing::up), Rectangle(0.5, 0.5, 1, 1, EFacing::left)}, 8, 8, options);
  // The uncovered lower right quarter: column 4 of the tile is x - 4 away, row 4 of the wall
  // 4 - y; on a tie the lower column, the tile's, wins.
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
    {
      const CRgb expected = x <= 4 || (y <= 3 && x - 4 <= 4 - y) ? kNormalUp : kNormalLeft;
      EXPECT_EQ(NormalMapTexel(image, x, y), expected) << "pixel " << x << ", " << y;
    }
}

TEST_F(NormalMapGeneratorTest, SixteenBitAndExrMapsKeepTheUnquantisedVector)
{
  const auto object = CRhinoObject::CreateSurfaceObject({TiltedFace()});
  const double n[3] = {0, -1 / std::sqrt(5.0), 2 / std::sqrt(5.0)};
  CNormalMapGenerator generator(4, 4, object.get());
  generator.m_options.m_bits = 16;
  ASSERT_TRUE(generator.Generate(Path("map16.png")));
  const CFineImage png = ReadPng16(m_dir / "map16.png");
  ASSERT_EQ(png.m_width, 4);
  generator.m_options.m_bits = 8;
  ASSERT_TRUE(generator.Generate(Path("map.exr")));
  const CFineImage exr = ReadExr(m_dir / "map.exr");
  ASSERT_EQ(exr.m_width, 4);
  for (int c = 0; c < 3; c++)
  {
    const float encoded = static_cast<float>(0.5 * n[c] + 0.5);
    EXPECT_EQ(png.At(1, 1, c), std::lround(encoded * 65535.0f)) << c;
    EXPECT_EQ(exr.At(1, 1, c), static_cast<float>(Imath::half(encoded))) << c;
  }

  // A JPEG cannot hold 16 bits: refused, nothing written.
  generator.m_options.m_bits = 16;
  EXPECT_FALSE(generator.Generate(Path("map.jpg")));
  EXPECT_FALSE(fs::exists(m_dir / "map.jpg"));
}

TEST_F(NormalMapGeneratorTest, DitherKeepsEachPixelWithinOneStepAndAveragesToTheExactValue)
{
  // The tilted face's green, 0.5 - 0.5 / sqrt 5 = 0.276 = 70.4 steps: rounded, every
  // pixel is 70; dithered over a 4 x 4 tile, 70 or 71 with the mean 70.4 to 1/16 step.
  const auto object = CRhinoObject::CreateSurfaceObject({TiltedFace()});
  CNormalMapGenerator generator(4, 4, object.get());
  generator.m_options.m_bDither = true;
  ASSERT_TRUE(generator.Generate(Path("dithered.png")));
  CRhinoDib image;
  ASSERT_EQ(image.ReadFromFile(Path("dithered.png")), 1);
  const double green = 255 * (0.5 - 0.5 / std::sqrt(5.0));
  double sum = 0;
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
    {
      const int g = NormalMapTexel(image, x, y)[1];
      EXPECT_TRUE(g == 70 || g == 71) << g;
      sum += g;
    }
  EXPECT_NEAR(sum / 16, green, 1.0 / 16);
}

TEST_F(NormalMapGeneratorTest, PixelsSampleTheirLowerCornerWithoutHalfPixelOffset)
{
  // Column 3 of 4 samples u = 0.75 and never u = 1; row 3 samples v = 0.75.
  struct Case
  {
    double u0, v0;
    CRgb last_column, last_row;
  };
  const Case cases[] = {
      {0.75, 0.75, kNormalUp, kNormalUp}, // the region starts exactly at the sampled corner
      {0.8, 0.8, kNoNormal, kNoNormal},   // a half-pixel offset would have found it
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.u0);
    const CRhinoDib columns = Map({Rectangle(c.u0, 0, 1, 1, EFacing::up)}, 4, 4);
    EXPECT_EQ(NormalMapTexel(columns, 3, 0), c.last_column);
    EXPECT_EQ(NormalMapTexel(columns, 2, 0), kNoNormal);
    const CRhinoDib rows = Map({Rectangle(0, c.v0, 1, 1, EFacing::up)}, 4, 4);
    EXPECT_EQ(NormalMapTexel(rows, 0, 3), c.last_row);
    EXPECT_EQ(NormalMapTexel(rows, 0, 2), kNoNormal);
  }
}

TEST_F(NormalMapGeneratorTest, DiagonalGoesToTheRememberedFaceElseTheFirstFace)
{
  // The unit square split along its diagonal: face 0 (u >= v) faces +z, face 1 (u <= v),
  // turned over in 3D, faces -z.
  const ON_Mesh folded = MakeMesh(
      {{0, 0, {0, 0, 0}}, {1, 0, {1, 0, 0}}, {1, 1, {1, 1, 0}}, {0, 1, {2, 1, 0}}}, {{0, 1, 2}, {0, 2, 3}});
  const CRhinoDib image = Map({folded}, 8, 8);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
    {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      // On the diagonal the row's remembered face (above it) wins; pixel (0, 0) starts its
      // row, so the first face in the mesh's order takes it.
      const bool lower = x > y || (x == 0 && y == 0);
      EXPECT_EQ(NormalMapTexel(image, x, y), lower ? kNormalUp : kNormalDown);
    }
}

TEST_F(NormalMapGeneratorTest, OverlappingMeshesFirstMeshUnlessTheRememberedFaceContainsThePixel)
{
  // The whole square facing -x comes second in the mesh list, a +z half first.
  // Left half first: rows start in it; it keeps the pixels up to u = 0.5 inclusive.
  const CRhinoDib left =
      Map({Rectangle(0, 0, 0.5, 1, EFacing::up), Rectangle(0, 0, 1, 1, EFacing::left)}, 8, 8);
  // Right half first: rows start on the whole square, whose face is remembered across the
  // overlap while it contains the pixels.
  const CRhinoDib right =
      Map({Rectangle(0.5, 0, 1, 1, EFacing::up), Rectangle(0, 0, 1, 1, EFacing::left)}, 8, 8);
  for (int x = 0; x < 8; x++)
  {
    SCOPED_TRACE(x);
    EXPECT_EQ(NormalMapTexel(left, x, 0), x <= 4 ? kNormalUp : kNormalLeft);
  }
  // Row 0 lies on the lower triangle (0,0)-(1,0)-(1,1) of the square, which contains it
  // throughout. In row 6 (v = 0.75) the square's lower triangle starts at u = 0.75: the
  // upper triangle is remembered up to it, then the first mesh wins.
  for (int x = 0; x < 8; x++)
  {
    SCOPED_TRACE(x);
    EXPECT_EQ(NormalMapTexel(right, x, 0), kNormalLeft);
    EXPECT_EQ(NormalMapTexel(right, x, 6), x <= 6 ? kNormalLeft : kNormalUp);
  }
}

TEST_F(NormalMapGeneratorTest, DegenerateNormalGivesGrey)
{
  // Texture space is covered, but the 3D corners are collinear: the face normal is zero.
  const ON_Mesh flat = MakeMesh({{0, 0, {0, 0, 0}}, {1, 0, {1, 0, 0}}, {1, 1, {2, 0, 0}}, {0, 1, {3, 0, 0}}},
                                {{0, 1, 2}, {0, 2, 3}});
  const CRhinoDib image = Map({flat}, 4, 4);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
      EXPECT_EQ(NormalMapTexel(image, x, y), kNoNormal);
}

TEST_F(NormalMapGeneratorTest, MeshesWithoutFacesOrSurfaceParametersCoverNothing)
{
  ON_Mesh no_parameters = Rectangle(0, 0, 1, 1, EFacing::up);
  no_parameters.m_S.Destroy();
  const CRhinoDib image = Map({ON_Mesh(), no_parameters, Rectangle(0, 0, 0.5, 0.5, EFacing::up)}, 4, 4);
  EXPECT_EQ(NormalMapTexel(image, 0, 0), kNormalUp);
  EXPECT_EQ(NormalMapTexel(image, 3, 3), kNoNormal);
}

TEST_F(NormalMapGeneratorTest, OnlyNullMeshesWriteAGreyImage)
{
  ON_SimpleArray<const ON_Mesh*> nulls;
  nulls.Append(nullptr);
  nulls.Append(nullptr);
  const ON_wString path = Path("grey.bmp");
  ASSERT_TRUE(CNormalMapGenerator(3, 2, nullptr).Generate(nulls, path));
  CRhinoDib image;
  ASSERT_EQ(image.ReadFromFile(path), 1);
  ASSERT_EQ(image.Width(), 3);
  ASSERT_EQ(image.Height(), 2);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++)
      EXPECT_EQ(NormalMapTexel(image, x, y), kNoNormal);
}

TEST_F(NormalMapGeneratorTest, NothingIsWrittenWithoutMeshesOrAnImage)
{
  const auto meshless = CRhinoObject::CreateSurfaceObject({});
  const auto square = CRhinoObject::CreateSurfaceObject({Rectangle(0, 0, 1, 1, EFacing::up)});
  const ON_wString path = Path("none.png");
  EXPECT_FALSE(CNormalMapGenerator(4, 4, meshless.get()).Generate(path));
  EXPECT_FALSE(CNormalMapGenerator(4, 4, nullptr).Generate(path));
  EXPECT_FALSE(CNormalMapGenerator(0, 4, square.get()).Generate(path));
  EXPECT_FALSE(CNormalMapGenerator(4, -1, square.get()).Generate(path));
  EXPECT_FALSE(fs::exists(m_dir / "none.png"));
  EXPECT_FALSE(CNormalMapGenerator(4, 4, square.get()).Generate(Path("missing/folder/map.png")));
}

TEST_F(NormalMapGeneratorTest, FailedWriteLeavesTheEarlierFile)
{
  // A folder in the file's place cannot be replaced by the image.
  fs::create_directories(m_dir / "taken.png/inside");
  const auto square = CRhinoObject::CreateSurfaceObject({Rectangle(0, 0, 1, 1, EFacing::up)});
  EXPECT_FALSE(CNormalMapGenerator(4, 4, square.get()).Generate(Path("taken.png")));
  EXPECT_TRUE(fs::is_directory(m_dir / "taken.png/inside"));
}

TEST_F(NormalMapGeneratorTest, ObjectMeshesAreLeftAsTheyWere)
{
  const auto object = CRhinoObject::CreateMeshObject(Rectangle(0, 0, 1, 1, EFacing::left));
  const ON__UINT32 crc = object->DataCRC(0);
  ASSERT_TRUE(CNormalMapGenerator(4, 4, object.get()).Generate(Path("map.png")));
  ON_SimpleArray<const ON_Mesh*> meshes;
  object->GetMeshes(ON::default_mesh, meshes);
  ASSERT_EQ(meshes.Count(), 1);
  EXPECT_EQ(object->DataCRC(0), crc);
  EXPECT_EQ(meshes[0]->QuadCount(), 1);
  EXPECT_EQ(meshes[0]->m_T.Count(), 0);
  EXPECT_EQ(meshes[0]->m_FN.Count(), 0);
}
