// Whole images of the pixel loop against stored pictures, byte for byte: the benchmark's
// scene, and a scene that takes every kind of mapping, object transform, blend and decal
// through two meshes whose texture regions overlap and leave pixels uncovered. The
// pictures were made by the plain loop (one pixel at a time, every source through its
// general path); the faster loop must give the same bytes, on one thread and on several.
// VELMORA_UPDATE_FIXTURES=1 writes the pictures instead of comparing.

#include "baking/TextureBaker.h"
#include "bench/BakeBenchScene.h"
#include "tests/baking/BakeScene.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>

namespace
{
// The diffuse channel of `object` drawn into a new width x height bitmap on `threads` threads.
CRhinoDib DrawDiffuse(const CRhinoObject* object, int width, int height, int threads,
                      const CRhinoImageOptions& options = {})
{
  CRhinoDib bitmap(width, height);
  CDiffuseTextureBaker baker(width, height, false, object);
  baker.SetImageOptions(options);
  tbb::task_arena(threads).execute([&] { EXPECT_TRUE(baker.Draw(bitmap)); });
  return bitmap;
}

constexpr int kThreadCounts[] = {1, 7};

void ExpectSameAsPicture(const CRhinoDib& image, const std::string& name)
{
  const ON_wString path((std::string(VELMORA_TEST_DATA) + "/" + name).c_str());
  if (std::getenv("VELMORA_UPDATE_FIXTURES"))
  {
    ASSERT_NE(image.WriteToFile(path), 0) << image.LastError();
    return;
  }
  const CRhinoDib picture = ReadImage(path);
  ASSERT_EQ(picture.Width(), image.Width());
  ASSERT_EQ(picture.Height(), image.Height());
  int differing = 0, first_x = -1, first_y = -1;
  for (int y = 0; y < image.Height(); y++)
    for (int x = 0; x < image.Width(); x++)
      if (std::memcmp(image.Row(y) + 3 * x, picture.Row(y) + 3 * x, 3) != 0 && differing++ == 0)
      {
        first_x = x;
        first_y = y;
      }
  EXPECT_EQ(differing, 0) << "pixels differ from " << name << ", the first at " << first_x << ", " << first_y;
}

TEST(BakePixels, TheBenchmarkSceneGivesTheStoredPicture)
{
  CTestFolder folder;
  const CBakeBenchScene scene(folder / "scene");
  for (int threads : kThreadCounts)
    ExpectSameAsPicture(DrawDiffuse(scene.m_object, 320, 256, threads), "bench-sphere-320x256.png");
}

// 4 x 4 samples about each pixel's corner and 3 x 3 about its centre, on the benchmark's
// checkers and on textures whose neighbouring texels differ, so that most pixels mix colours
// and are averaged in linear light. These pictures were made by the sample loop before its
// colour arithmetic took a table and reused values: they must stay byte for byte.
TEST(BakePixels, SamplesGiveTheStoredPictures)
{
  CTestFolder folder;
  for (const bool bFine : {false, true})
  {
    const CBakeBenchScene scene(folder / "scene", bFine);
    CRhinoImageOptions corner, centre;
    corner.m_samples = 4;
    centre.m_samples = 3;
    centre.m_bSampleAtCentre = true;
    const std::string textures = bFine ? "fine" : "checkers";
    for (int threads : kThreadCounts)
    {
      ExpectSameAsPicture(DrawDiffuse(scene.m_object, 160, 128, threads, corner),
                          "bench-sphere-" + textures + "-4x4-corner-160x128.png");
      ExpectSameAsPicture(DrawDiffuse(scene.m_object, 160, 128, threads, centre),
                          "bench-sphere-" + textures + "-3x3-centre-160x128.png");
    }
  }
}

// A sphere and a torus packed into overlapping rectangles of texture space, which leave
// pixels uncovered; every texture goes through a mapping channel of its own with an object
// transform, and the decals through the last one's.
CSceneRecipe EveryMappingRecipe(const CTestFolder& folder)
{
  CSceneRecipe recipe;
  struct Piece
  {
    CRhinoGeometrySource::kind m_kind;
    ON_Interval m_u, m_v;
  } const pieces[] = {{CRhinoGeometrySource::kind::sphere, ON_Interval(0.0, 0.6), ON_Interval(0.0, 0.8)},
                      {CRhinoGeometrySource::kind::torus, ON_Interval(0.3, 0.9), ON_Interval(0.4, 1.0)}};
  for (const Piece& piece : pieces)
  {
    CRhinoGeometrySource source;
    source.m_kind = piece.m_kind;
    source.m_radius = 1.0;
    source.m_minor_radius = 0.3;
    source.m_u_segments = 24;
    source.m_v_segments = 12;
    std::string error;
    EXPECT_TRUE(RhinoMeshBuiltInSurface(source, recipe.m_meshes, error)) << error;
    recipe.m_meshes.back().m_packed_tex_domain[0] = piece.m_u;
    recipe.m_meshes.back().m_packed_tex_domain[1] = piece.m_v;
  }

  const auto pattern = [&folder](const char* name, int side, float r, float g, float b)
  {
    return WriteImage(folder / name, side, side,
                      [=](int x, int y)
                      {
                        const float f =
                            static_cast<float>((x * 7 + y * 13) % side) / static_cast<float>(side);
                        return CRhRdkColor(r * f, g * (1.0f - f), b * static_cast<float>(y) / side);
                      });
  };
  ON_Texture plane = BitmapTexture(pattern("plane.png", 16, 1.0f, 0.6f, 0.2f), 5);
  plane.m_blend_RGB[0] = 0.5;
  plane.m_blend_RGB[1] = 0.0;
  plane.m_blend_RGB[2] = 0.25;
  plane.m_blend_RGB[3] = 0.25;
  ON_Texture cylinder = BitmapTexture(pattern("cylinder.png", 32, 0.2f, 0.9f, 0.7f), 3);
  ON_Texture sphere = BitmapTexture(pattern("sphere.png", 24, 0.9f, 0.3f, 1.0f), 4);
  sphere.m_blend_RGB[0] = 0.3;
  sphere.m_blend_RGB[1] = 0.4;
  sphere.m_blend_RGB[2] = 0.2;
  sphere.m_blend_RGB[3] = 0.1;
  sphere.m_blend_constant = ON_Color(20, 40, 60, 80);
  for (const ON_Texture& texture : {plane, cylinder, sphere})
    recipe.m_material.AddTexture(texture);

  ON_TextureMapping capped;
  capped.SetCylinderMapping(ON_3dPoint(0, 0, -1), ON_3dVector(0, 0, 2), 1.0, true);
  capped.m_mapping_id = SceneMappingId(1);
  ON_TextureMapping ball;
  ball.SetSphereMapping(ON_3dPoint(0.1, 0, 0), 1.0);
  ball.m_uvw = ON_Xform::TranslationTransformation(ON_3dVector(0.25, -0.1, 0)) *
               ON_Xform::ScaleTransformation(2, 1, 1);
  ball.m_mapping_id = SceneMappingId(2);
  recipe.m_mappings = {PlaneMapping(0), capped, ball};
  recipe.m_channels = {
      MappingChannel(5, 0, ON_Xform::ScaleTransformation(0.5, 0.5, 0.5)),
      MappingChannel(3, 1,
                     ON_Xform::RotationTransformation(0.3, ON_3dVector(1, 1, 0), ON_3dPoint(0, 0.2, 0))),
      MappingChannel(4, 2, ON_Xform::ScaleTransformation(1.5, 0.8, 1.2))};

  CRhRdkDecal flat = PlanarDecal(pattern("flat.png", 8, 1.0f, 1.0f, 0.0f), -0.5, -0.5, 1.0, 1.0);
  flat.m_transparency = 0.3;
  flat.m_bMirrored = true;
  CRhRdkDecal band = flat;
  band.m_mapping = IRhRdkDecal::cylindrical;
  band.m_image_file = pattern("band.png", 12, 0.0f, 1.0f, 1.0f);
  band.m_filter = CRhRdkImageSampler::bilinear;
  band.m_transparency = 0.0;
  band.m_bMirrored = false;
  band.m_origin = ON_3dPoint(0, 0, -0.4);
  band.m_vector_up = ON_3dVector(0, 0.2, 1);
  band.m_vector_across = ON_3dVector(1, 0, 0);
  band.m_height = 0.6;
  band.m_radius = 2.0;
  band.m_horz_sweep_start = 0.5;
  band.m_horz_sweep_end = 2.5;
  CRhRdkDecal cap = band;
  cap.m_mapping = IRhRdkDecal::spherical;
  cap.m_image_file = pattern("cap.png", 10, 1.0f, 0.0f, 1.0f);
  cap.m_origin = ON_3dPoint(0.1, 0, 0);
  cap.m_vert_sweep_start = 0.4;
  cap.m_vert_sweep_end = 1.2;
  cap.m_horz_sweep_start = -1.0;
  cap.m_horz_sweep_end = 1.5 * std::numbers::pi;
  CRhRdkDecal patch = flat;
  patch.m_mapping = IRhRdkDecal::texture_coordinates;
  patch.m_image_file = pattern("patch.png", 6, 0.5f, 0.5f, 1.0f);
  patch.m_transparency = 0.5;
  patch.m_min_u = 0.1;
  patch.m_max_u = 0.6;
  patch.m_min_v = 0.2;
  patch.m_max_v = 0.9;
  recipe.m_decals = {flat, band, cap, patch};
  return recipe;
}

TEST(BakePixels, EveryMappingAndDecalKindGivesTheStoredPicture)
{
  CTestFolder folder;
  const CBakeScene scene(EveryMappingRecipe(folder), folder / "cache");
  for (int threads : kThreadCounts)
    ExpectSameAsPicture(DrawDiffuse(scene.m_object, 200, 150, threads), "every-mapping-200x150.png");
}
} // namespace
