#include "baking/TextureBaker.h"

#include "host/rdk/CRhRdkTexture.h"
#include "tests/baking/BakeScene.h"
#include "tests/support/BuiltInSurfaceMeshes.h"
#include "tests/support/CollectedWarnings.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

namespace
{
constexpr int kSide = 8;
const CRhRdkColor kBlack(0, 0, 0), kWhite(1, 1, 1), kRed(1, 0, 0), kBlue(0, 0, 1);

class TextureBakerTest : public ::testing::Test
{
protected:
  // Bakes the scene's diffuse channel at kSide x kSide and reads the image back.
  CRhinoDib BakeDiffuse(const CSceneRecipe& recipe, bool bDrawSeams = false)
  {
    CBakeScene scene(recipe, m_folder / "cache");
    CDiffuseTextureBaker baker(kSide, kSide, bDrawSeams, scene.m_object);
    return ReadImage(baker.Bake());
  }

  // Every pixel of `image` against `expected(x, y)`.
  static void ExpectPixels(const CRhinoDib& image, const std::function<CRhRdkColor(int x, int y)>& expected)
  {
    ASSERT_EQ(image.Width(), kSide);
    ASSERT_EQ(image.Height(), kSide);
    for (int y = 0; y < kSide; y++)
      for (int x = 0; x < kSide; x++)
      {
        const CRhRdkColor actual = PixelOf(image, x, y), want = expected(x, y);
        EXPECT_NEAR(actual.FRed(), want.FRed(), kByteStep) << "pixel " << x << ", " << y;
        EXPECT_NEAR(actual.FGreen(), want.FGreen(), kByteStep) << "pixel " << x << ", " << y;
        EXPECT_NEAR(actual.FBlue(), want.FBlue(), kByteStep) << "pixel " << x << ", " << y;
      }
  }

  // A width x height image whose texel (x, y) is `texel(x, y)`.
  ON_wString Image(const char* name, int width, int height, const std::function<CRhRdkColor(int, int)>& texel)
  {
    return WriteImage(m_folder / name, width, height, texel);
  }

  CTestFolder m_folder;
};

// The rendering kit's checker in `projection` on `channel`, white and black, 2.2 cells per unit.
std::function<std::unique_ptr<CRhRdkTexture>()> Checker(int projection, int channel = 1)
{
  return [=]
  {
    auto checker = std::make_unique<CRhRdkCheckerTexture>();
    checker->SetProjectionMode(projection);
    checker->SetMappingChannel(channel);
    checker->m_params.m_repeat_u = checker->m_params.m_repeat_v = 2.2;
    return checker;
  };
}
CRhRdkColor CheckerAt(double u, double v)
{
  return (static_cast<int>(std::floor(2.2 * u)) + static_cast<int>(std::floor(2.2 * v))) % 2 == 0 ? kWhite
                                                                                                  : kBlack;
}

TEST_F(TextureBakerTest, ABitmapThroughSurfaceParametersFillsTextureSpace)
{
  CSceneRecipe recipe;
  recipe.m_material.AddTexture(BitmapTexture(
      Image("ramp.png", 4, 4, [](int x, int y) { return CRhRdkColor(x * 0.25f, y * 0.25f, 0.5f); })));
  // Pixel (x, y) samples texture point (x/8, y/8): texel (x/2, y/2).
  ExpectPixels(BakeDiffuse(recipe),
               [](int x, int y) { return CRhRdkColor((x / 2) * 0.25f, (y / 2) * 0.25f, 0.5f); });
}

TEST_F(TextureBakerTest, EachTextureSamplesThroughItsOwnMappingChannel)
{
  CSceneRecipe recipe;
  // A replaces with a red ramp across u, through a plane mapping moved by +0.3 in x.
  recipe.m_material.AddTexture(
      BitmapTexture(Image("a.png", 4, 1, [](int x, int) { return CRhRdkColor(x * 0.25f, 0, 0); }), 2));
  // B adds a green ramp across u, through a plane mapping whose u runs along world y, moved by +0.05 in y.
  ON_Texture b =
      BitmapTexture(Image("b.png", 4, 1, [](int x, int) { return CRhRdkColor(0, x * 0.25f, 0); }), 3);
  b.m_blend_RGB[0] = 1.0;
  recipe.m_material.AddTexture(b);
  // C adds a blue ramp up v through a surface-parameter mapping: it must see the pixel's own
  // coordinate, not the one B computed.
  ON_Texture c =
      BitmapTexture(Image("c.png", 1, 4, [](int, int y) { return CRhRdkColor(0, 0, y * 0.25f); }), 4);
  c.m_blend_RGB[0] = 1.0;
  recipe.m_material.AddTexture(c);

  ON_TextureMapping swapped;
  swapped.SetPlaneMapping(ON_3dPoint(0, 0, 0), ON_3dVector(0, 1, 0), ON_3dVector(1, 0, 0),
                          ON_3dVector(0, 0, 1));
  swapped.m_mapping_id = SceneMappingId(2);
  ON_TextureMapping surface;
  surface.SetSurfaceParameterMapping();
  surface.m_mapping_id = SceneMappingId(3);
  recipe.m_mappings = {PlaneMapping(1), swapped, surface};
  recipe.m_channels = {MappingChannel(2, 1, ON_Xform::TranslationTransformation(ON_3dVector(0.3, 0, 0))),
                       MappingChannel(3, 2, ON_Xform::TranslationTransformation(ON_3dVector(0, 0.05, 0))),
                       MappingChannel(4, 3, ON_Xform::TranslationTransformation(ON_3dVector(-0.1, 0, 0)))};
  // The decals lie where they are placed in the world, unmoved by any texture's channel:
  // this one covers world x in [0, 0.2], pixels 0 and 1 (C's move by -0.1 would show it
  // at 1 and 2).
  recipe.m_decals = {PlanarDecal(WriteSolidImage(m_folder / "blue.png", kBlue), 0, 0, 0.2, 1)};

  ExpectPixels(BakeDiffuse(recipe),
               [](int x, int y)
               {
                 if (x == 0 || x == 1) return kBlue;
                 const double ua = x / 8.0 + 0.3, ub = y / 8.0 + 0.05;
                 return CRhRdkColor(0.25f * std::floor(4 * (ua - std::floor(ua))), 0.25f * std::floor(4 * ub),
                                    0.25f * (y / 2));
               });
}

TEST_F(TextureBakerTest, ATextureWhoseChannelHasNoMappingSamplesThroughSurfaceParameters)
{
  CSceneRecipe recipe;
  // A replaces with a red ramp across u, through a plane mapping moved by +0.3 in x.
  recipe.m_material.AddTexture(
      BitmapTexture(Image("a.png", 4, 1, [](int x, int) { return CRhRdkColor(x * 0.25f, 0, 0); }), 2));
  // B adds a green ramp across u on channel 7, which the object has no mapping for: it must
  // not take A's mapping and move.
  ON_Texture b =
      BitmapTexture(Image("b.png", 4, 1, [](int x, int) { return CRhRdkColor(0, x * 0.25f, 0); }), 7);
  b.m_blend_RGB[0] = 1.0;
  recipe.m_material.AddTexture(b);
  recipe.m_mappings = {PlaneMapping(1)};
  recipe.m_channels = {MappingChannel(2, 1, ON_Xform::TranslationTransformation(ON_3dVector(0.3, 0, 0)))};

  ExpectPixels(BakeDiffuse(recipe),
               [](int x, int)
               {
                 const double ua = x / 8.0 + 0.3;
                 return CRhRdkColor(0.25f * std::floor(4 * (ua - std::floor(ua))), 0.25f * (x / 2), 0);
               });
}

TEST_F(TextureBakerTest, AnRdkTextureShutsOutTheMaterialsTexturesAndUsesItsMappingChannel)
{
  CSceneRecipe recipe;
  recipe.m_material.AddTexture(BitmapTexture(WriteSolidImage(m_folder / "red.png", kRed)));
  recipe.m_rdk_texture = Checker(CRhRdkTexture::mapping_channel_projection, 2);
  recipe.m_mappings = {PlaneMapping(1)};
  recipe.m_channels = {MappingChannel(2, 1, ON_Xform::TranslationTransformation(ON_3dVector(0.3, 0, 0)))};
  ExpectPixels(BakeDiffuse(recipe), [](int x, int y) { return CheckerAt(x / 8.0 + 0.3, y / 8.0); });
}

TEST_F(TextureBakerTest, AWorldProjectedRdkTextureIsEvaluatedAtTheSurfacePointWithNoChannelResolved)
{
  CSceneRecipe recipe;
  recipe.m_plane_width = 2.0; // world x = 2u
  recipe.m_rdk_texture = Checker(CRhRdkTexture::world_projection, 1);
  recipe.m_mappings = {PlaneMapping(1)};
  // Were channel 1 resolved, the decals would move with its transform and show nowhere.
  recipe.m_channels = {MappingChannel(1, 1, ON_Xform::TranslationTransformation(ON_3dVector(1, 0, 0)))};
  recipe.m_decals = {PlanarDecal(WriteSolidImage(m_folder / "blue.png", kBlue), 0, 0, 0.3, 1)};
  ExpectPixels(BakeDiffuse(recipe),
               [](int x, int y) { return x <= 1 ? kBlue : CheckerAt(x / 4.0, y / 8.0); });
}

TEST_F(TextureBakerTest, DecalsWithoutTexturesLieOverBlack)
{
  CSceneRecipe recipe;
  recipe.m_decals = {PlanarDecal(WriteSolidImage(m_folder / "blue.png", kBlue), 0.2, 0.2, 0.5, 0.5)};
  ExpectPixels(BakeDiffuse(recipe),
               [](int x, int y) { return x >= 2 && x <= 5 && y >= 2 && y <= 5 ? kBlue : kBlack; });
}

// One quad over the texture square [0, 0.5]^2, with surface parameters and no texture
// coordinates of its own.
ON_Mesh QuarterQuad()
{
  ON_Mesh quad;
  quad.AddVertex(ON_3fPoint(0, 0, 0));
  quad.AddVertex(ON_3fPoint(1, 0, 0));
  quad.AddVertex(ON_3fPoint(1, 1, 0));
  quad.AddVertex(ON_3fPoint(0, 1, 0));
  quad.AddQuad(0, 1, 2, 3);
  for (const ON_2dPoint& s : {ON_2dPoint(0, 0), ON_2dPoint(0.5, 0), ON_2dPoint(0.5, 0.5), ON_2dPoint(0, 0.5)})
    quad.m_S.Append(s);
  return quad;
}

TEST_F(TextureBakerTest, AQuadMeshIsBakedAsTwoTrianglesAndUncoveredPixelsStayBlack)
{
  CSceneRecipe recipe;
  recipe.m_meshes = {QuarterQuad()};
  recipe.m_material.AddTexture(BitmapTexture(WriteSolidImage(m_folder / "red.png", kRed)));
  ExpectPixels(BakeDiffuse(recipe), [](int x, int y) { return x <= 4 && y <= 4 ? kRed : kBlack; });
}

TEST_F(TextureBakerTest, AFaceWithAPointThatIsNotFiniteIsLeftOutWithACountedWarning)
{
  // Beside the quarter quad, a quad over [0.5, 1] x [0, 0.5] with a NaN corner.
  ON_Mesh spoilt = QuarterQuad();
  for (ON_2dPoint& s : spoilt.m_S)
    s.x += 0.5;
  spoilt.m_V[2].z = std::numeric_limits<float>::quiet_NaN();
  CSceneRecipe recipe;
  recipe.m_meshes = {QuarterQuad(), spoilt};
  recipe.m_material.AddTexture(BitmapTexture(WriteSolidImage(m_folder / "red.png", kRed)));
  const CCollectedWarnings warnings;
  ExpectPixels(BakeDiffuse(recipe), [](int x, int y) { return x <= 4 && y <= 4 ? kRed : kBlack; });
  EXPECT_EQ(warnings.m_warnings,
            std::vector<std::string>{"1 face with points that are not finite was left out"});
}

TEST_F(TextureBakerTest, ADegenerateFaceCoversNothing)
{
  // First a face whose texture corners lie on the diagonal (its box spans every cell), then
  // the triangle u + v <= 1.
  ON_Mesh mesh;
  for (const ON_2dPoint& s : {ON_2dPoint(0, 0), ON_2dPoint(0.5, 0.5), ON_2dPoint(1, 1), ON_2dPoint(0, 0),
                              ON_2dPoint(1, 0), ON_2dPoint(0, 1)})
  {
    mesh.AddVertex(ON_3fPoint(static_cast<float>(s.x), static_cast<float>(s.y), 0));
    mesh.m_S.Append(s);
  }
  mesh.AddTriangle(0, 1, 2);
  mesh.AddTriangle(3, 4, 5);
  CSceneRecipe recipe;
  recipe.m_meshes = {mesh};
  recipe.m_material.AddTexture(BitmapTexture(WriteSolidImage(m_folder / "red.png", kRed)));
  ExpectPixels(BakeDiffuse(recipe), [](int x, int y) { return x + y <= kSide ? kRed : kBlack; });
}

TEST_F(TextureBakerTest, TheSeamPassDrawsBoundaryEdgesInWhite)
{
  CSceneRecipe
      recipe; // the unit plane: its boundary runs along u = 0, v = 0 (and u = 1, v = 1, beyond the image)
  recipe.m_material.m_diffuse = ON_Color(0, 0, 0); // no texture: its diffuse colour is what it shows
  ExpectPixels(BakeDiffuse(recipe, true), [](int x, int y) { return x == 0 || y == 0 ? kWhite : kBlack; });
  ExpectPixels(BakeDiffuse(recipe, false), [](int, int) { return kBlack; });

  CSceneRecipe uncovered; // a mesh without texture coordinates of its own is left out
  uncovered.m_meshes = {QuarterQuad()};
  uncovered.m_material.m_diffuse = ON_Color(0, 0, 0);
  ExpectPixels(BakeDiffuse(uncovered, true), [](int, int) { return kBlack; });
}

// A material with no texture and no decal shows its diffuse colour: the bake is that colour
// where the faces cover the image, not black, and a cache entry of the black it once was is
// not served for it.
TEST_F(TextureBakerTest, AChannelWithNoSourceShowsTheDiffuseColour)
{
  CSceneRecipe recipe;
  recipe.m_material.m_diffuse = ON_Color(200, 120, 40);
  const CRhRdkColor expected(200 / 255.0f, 120 / 255.0f, 40 / 255.0f);
  ExpectPixels(BakeDiffuse(recipe, false), [&](int, int) { return expected; });
}

// The white pixels of a 64 x 64 seam bake of `mesh` (its texture coordinates its surface
// parameters over [0, 1]^2), each against `near_edge(x, y)`: whether pixel (x, y) (its
// square) lies within one pixel of a boundary edge as the face that owns it maps it. At least one
// white pixel is expected.
void ExpectSeamsOnTheirEdges(const ON_Mesh& mesh, const std::function<bool(double x, double y)>& near_edge,
                             const std::filesystem::path& cache)
{
  constexpr int kSeamSide = 64;
  CSceneRecipe recipe;
  recipe.m_meshes = {mesh};
  CBakeScene scene(recipe, cache);
  CDiffuseTextureBaker baker(kSeamSide, kSeamSide, true, scene.m_object);
  const CRhinoDib image = ReadImage(baker.Bake());
  ASSERT_EQ(image.Width(), kSeamSide);
  int white = 0;
  for (int y = 0; y < kSeamSide; y++)
    for (int x = 0; x < kSeamSide; x++)
      if (PixelOf(image, x, y) == kWhite)
      {
        white++;
        EXPECT_TRUE(near_edge(x, y)) << "white pixel " << x << ", " << y << " is on no boundary edge";
      }
  EXPECT_GT(white, 0);
}

// Pixels from point (x, y) of the image to the segment a-b (texture points, scaled to 64 pixels).
double PixelsFromSegment(double x, double y, ON_2dPoint a, ON_2dPoint b)
{
  a = ON_2dPoint(64 * a.x, 64 * a.y), b = ON_2dPoint(64 * b.x, 64 * b.y);
  const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  const double t = length2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
  return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

TEST_F(TextureBakerTest, SeamLinesJoinEachBoundaryEdgesOwnCornersWhereVerticesWithOtherCoordinatesAreWelded)
{
  // The README's UV sphere: away from the origin its poles and its u seam weld (their points
  // round alike), where vertices with other texture coordinates meet. Every white pixel lies on
  // a side of a face as that face maps it (not across unrelated coordinates).
  CRhinoGeometrySource source;
  source.m_kind = CRhinoGeometrySource::kind::sphere;
  source.m_origin = ON_3dPoint(-1.6, 0, 1);
  source.m_radius = 1;
  source.m_u_segments = 48;
  source.m_v_segments = 24;
  std::vector<ON_Mesh> meshes;
  std::string error;
  ASSERT_TRUE(RhinoMeshBuiltInSurface(source, meshes, error)) << error;
  ON_Mesh sphere = meshes.front();
  sphere.m_T.Empty();
  for (int i = 0; i < sphere.VertexCount(); i++)
    sphere.m_T.Append(
        ON_2fPoint(static_cast<float>(sphere.m_srf_domain[0].NormalizedParameterAt(sphere.m_S[i].x)),
                   static_cast<float>(sphere.m_srf_domain[1].NormalizedParameterAt(sphere.m_S[i].y))));
  sphere.m_S.Empty();
  for (int i = 0; i < sphere.VertexCount(); i++)
    sphere.m_S.Append(ON_2dPoint(sphere.m_T[i].x, sphere.m_T[i].y));
  sphere.m_srf_domain[0] = sphere.m_srf_domain[1] = ON_Interval(0, 1);
  std::vector<std::pair<ON_2dPoint, ON_2dPoint>> sides;
  for (const ON_MeshFace& face : sphere.m_F)
    for (int k = 0; k < (face.IsTriangle() ? 3 : 4); k++)
    {
      const ON_2fPoint& a = sphere.m_T[face.vi[k]];
      const ON_2fPoint& b = sphere.m_T[face.vi[(k + 1) % (face.IsTriangle() ? 3 : 4)]];
      sides.emplace_back(ON_2dPoint(a.x, a.y), ON_2dPoint(b.x, b.y));
    }
  const auto near_any = [](const std::vector<std::pair<ON_2dPoint, ON_2dPoint>>& segments)
  {
    return [&segments](double x, double y)
    {
      return std::any_of(segments.begin(), segments.end(),
                         [&](const auto& segment) {
                           return PixelsFromSegment(x + 0.5, y + 0.5, segment.first, segment.second) <= 1.5;
                         });
    };
  };
  ExpectSeamsOnTheirEdges(sphere, near_any(sides), m_folder / "sphere");

  // An open box, each of its five faces an island of its own in a 3 x 2 layout: its rim (the
  // top edges of the four sides) is its boundary; the corners welded there belong to two islands.
  ON_Mesh box;
  std::vector<std::pair<ON_2dPoint, ON_2dPoint>> rims;
  const ON_3fPoint corners[5][4] = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, // bottom
                                    {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, // sides: top edge 2-3
                                    {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
                                    {{1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}},
                                    {{0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}}};
  for (int f = 0; f < 5; f++)
  {
    const double u0 = (f % 3) / 3.0 + 0.05, v0 = (f / 3) / 2.0 + 0.05, u1 = u0 + 0.2, v1 = v0 + 0.35;
    const ON_2dPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int k = 0; k < 4; k++)
    {
      box.AddVertex(corners[f][k]);
      box.m_S.Append(uv[k]);
      box.m_T.Append(ON_2fPoint(static_cast<float>(uv[k].x), static_cast<float>(uv[k].y)));
    }
    box.AddQuad(4 * f, 4 * f + 1, 4 * f + 2, 4 * f + 3);
    if (f > 0) rims.emplace_back(uv[2], uv[3]);
  }
  ExpectSeamsOnTheirEdges(box, near_any(rims), m_folder / "box");
}

TEST_F(TextureBakerTest, ASecondBakeOfAnUnchangedObjectComesFromTheCacheWithoutDrawing)
{
  CScriptedUserInterface ui;
  CSceneRecipe recipe;
  recipe.m_material.AddTexture(BitmapTexture(WriteSolidImage(m_folder / "red.png", kRed)));
  CBakeScene scene(recipe, m_folder / "cache");

  const ON_wString first = CDiffuseTextureBaker(kSide, 4, false, scene.m_object).Bake();
  EXPECT_EQ(ui.m_progress, (std::vector<int>{-1, 0, 4, 1, 2, 3, 4, -2})) << "one step per row";
  const auto written = std::filesystem::last_write_time(first.ToUtf8());

  ui.m_progress.clear();
  EXPECT_EQ(CDiffuseTextureBaker(kSide, 4, false, scene.m_object).Bake(), first);
  EXPECT_TRUE(ui.m_progress.empty());
  EXPECT_EQ(std::filesystem::last_write_time(first.ToUtf8()), written);
}

TEST_F(TextureBakerTest, NothingIsStoredForAnEmptySizeOrAnObjectWithoutMeshes)
{
  CSceneRecipe recipe;
  CBakeScene scene(recipe, m_folder / "cache");
  for (const auto& [width, height] : {std::pair{0, 8}, std::pair{8, -1}})
    EXPECT_FALSE(
        std::filesystem::exists(CDiffuseTextureBaker(width, height, true, scene.m_object).Bake().ToUtf8()));

  CRhinoObject* bare = scene.m_doc.AddObject(CRhinoObject::CreateSurfaceObject({}));
  EXPECT_FALSE(std::filesystem::exists(CDiffuseTextureBaker(kSide, kSide, true, bare).Bake().ToUtf8()));
}

TEST_F(TextureBakerTest, EachChannelBakesTheTexturesOfItsOwnType)
{
  CSceneRecipe recipe;
  ON_Texture bump = BitmapTexture(WriteSolidImage(m_folder / "red.png", kRed));
  bump.m_type = ON_Texture::bump_texture;
  recipe.m_material.AddTexture(bump);
  ON_Texture emap = BitmapTexture(WriteSolidImage(m_folder / "blue.png", kBlue));
  emap.m_type = ON_Texture::emap_texture;
  recipe.m_material.AddTexture(emap);
  recipe.m_decals = {PlanarDecal(WriteSolidImage(m_folder / "white.png", kWhite), 0, 0, 1, 1)};
  CBakeScene scene(recipe, m_folder / "cache");

  const auto only = [](const CRhRdkColor& colour) { return [=](int, int) { return colour; }; };
  ExpectPixels(ReadImage(CBumpTextureBaker(kSide, kSide, false, scene.m_object).Bake()), only(kRed));
  ExpectPixels(ReadImage(CEmapTextureBaker(kSide, kSide, false, scene.m_object).Bake()), only(kBlue));
  ExpectPixels(ReadImage(CTransparencyTextureBaker(kSide, kSide, false, scene.m_object).Bake()),
               only(kBlack));
  ExpectPixels(ReadImage(CDiffuseTextureBaker(kSide, kSide, false, scene.m_object).Bake()), only(kWhite));
}
} // namespace

TEST_F(TextureBakerTest, ABakeCountsItsCoveredPixelsAndACacheHitCountsThemAlikeWithoutAMeter)
{
  CScriptedUserInterface ui;
  CSceneRecipe recipe;
  recipe.m_meshes = {QuarterQuad()};
  recipe.m_material.AddTexture(BitmapTexture(WriteSolidImage(m_folder / "red.png", kRed)));
  {
    CBakeScene scene(recipe, m_folder / "cache");
    CRhinoImageOptions centre;
    centre.m_bSampleAtCentre = true;
    CRhinoImageOptions four;
    four.m_samples = 4;
    for (const CRhinoImageOptions& options : {CRhinoImageOptions(), centre, four})
    {
      CDiffuseTextureBaker drawn(kSide, kSide, false, scene.m_object);
      drawn.SetImageOptions(options);
      const CBakeResult first = drawn.BakeImage();
      ASSERT_FALSE(first.m_bFromCache);
      std::int64_t red = 0;
      for (int y = 0; y < kSide; y++)
        for (int x = 0; x < kSide; x++)
          red += PixelOf(first.m_image, x, y) != kBlack;
      EXPECT_EQ(drawn.CoveredPixels(), red) << options.m_samples;

      ui.m_progress.clear();
      CDiffuseTextureBaker cached(kSide, kSide, false, scene.m_object);
      cached.SetImageOptions(options);
      ASSERT_TRUE(cached.BakeImage().m_bFromCache);
      EXPECT_EQ(cached.CoveredPixels(), red) << options.m_samples;
      EXPECT_TRUE(ui.m_progress.empty());
    }
  }
  CSceneRecipe bare; // a mesh without texture coordinates covers nothing
  bare.m_meshes = {QuarterQuad()};
  bare.m_meshes[0].m_S.Destroy();
  CBakeScene bare_scene(bare, m_folder / "cache");
  EXPECT_EQ(CDiffuseTextureBaker(kSide, kSide, false, bare_scene.m_object).CoveredPixels(), 0);
}
