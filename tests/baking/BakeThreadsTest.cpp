// The pixel loops on several threads give the bytes of one thread: every channel and the
// normal map of every object of the bundled examples, and each kind of rendering-kit
// texture (the material's textures and every decal kind are in BakePixelsTest's scene).
// Progress counts the rows of all threads.

#include "baking/TextureBaker.h"
#include "geometry/FaceGrid.h"
#include "geometry/NormalMapGenerator.h"
#include "host/rdk/CRhRdkGradientTexture.h"
#include "host/rdk/CRhRdkImageTexture.h"
#include "host/rdk/CRhRdkNoiseTexture.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "tests/baking/BakeScene.h"
#include "tests/sources/TestFiles.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// No image height drawn in these tests is a multiple of seven: 83, 61 and 200 leave 6, 5 and 4
// rows over.
constexpr int kManyThreads = 7;

using CDraw = std::function<void(CRhinoDib&)>;

// `draw` into a new width x height bitmap on `threads` threads.
CRhinoDib DrawOn(int threads, int width, int height, const CDraw& draw)
{
  CRhinoDib bitmap(width, height);
  // The arena caps how many threads the TBB loops inside `draw` may use, so 1 gives the serial
  // reference image; 7 is an upper limit, and TBB may supply fewer. execute returns only when
  // `draw` has finished, so the bitmap is complete when it is returned.
  tbb::task_arena(threads).execute([&] { draw(bitmap); });
  return bitmap;
}

void ExpectSameOnManyThreads(int width, int height, const CDraw& draw, const std::string& what)
{
  const CRhinoDib one = DrawOn(1, width, height, draw);
  const CRhinoDib many = DrawOn(kManyThreads, width, height, draw);
  int differing_rows = 0;
  // Rows are compared on 3 * width bytes, for instance 291 for 97 pixels, so bytes beyond the last
  // pixel of a row have no say. Counting the rows instead of stopping at the first lets a failure
  // show how widespread the difference is.
  for (int y = 0; y < height; y++)
    differing_rows += std::memcmp(one.Row(y), many.Row(y), 3 * static_cast<std::size_t>(width)) != 0;
  EXPECT_EQ(differing_rows, 0) << what;
}

template <class Baker> CDraw BakerDraw(const CRhinoObject* object, int width, int height)
{
  // A new baker is built inside each call, so the serial and the threaded run share no baker
  // state. The lambda copies the object's pointer, not the object, which must therefore outlive
  // the draw.
  return [=](CRhinoDib& bitmap) { EXPECT_TRUE(Baker(width, height, true, object).Draw(bitmap)); };
}

CDraw NormalMapDraw(const CRhinoObject* object, int width, int height)
{
  return [=](CRhinoDib& image)
  {
    // Meshes and grids are gathered again on each call and inside the arena, so building the grids
    // is under the same thread limit as drawing the normals.
    ON_SimpleArray<const ON_Mesh*> meshes;
    object->GetMeshes(ON::default_mesh, meshes);
    const CTextureSpaceGrids grids(meshes);
    CNormalMapGenerator(width, height, object).DrawNormals(image, grids.List());
  };
}

TEST(BakeThreads, EveryChannelAndNormalMapOfTheExamples)
{
  const int w = 97, h = 83; // bands that do not divide the rows evenly
  for (const char* example : {"bake.velmora", "showcase.velmora"})
  {
    std::string error;
    const std::unique_ptr<CRhinoDoc> doc =
        CRhinoDocumentFile::Read(std::string(VELMORA_SOURCE_DIR "/examples/") + example, error);
    ASSERT_TRUE(doc) << error;
    RhinoApp().SetActiveDoc(doc.get());
    // A document without objects would pass through the loop below with nothing compared.
    ASSERT_GT(doc->ObjectCount(), 0);
    for (int i = 0; i < doc->ObjectCount(); i++)
    {
      const CRhinoObject* object = doc->Object(i);
      const std::string what = std::string(example) + " object " + std::to_string(i);
      ExpectSameOnManyThreads(w, h, BakerDraw<CDiffuseTextureBaker>(object, w, h), what + " diffuse");
      ExpectSameOnManyThreads(w, h, BakerDraw<CBumpTextureBaker>(object, w, h), what + " bump");
      ExpectSameOnManyThreads(w, h, BakerDraw<CTransparencyTextureBaker>(object, w, h),
                              what + " transparency");
      ExpectSameOnManyThreads(w, h, BakerDraw<CEmapTextureBaker>(object, w, h), what + " environment");
      ExpectSameOnManyThreads(w, h, NormalMapDraw(object, w, h), what + " normal map");
    }
    RhinoApp().SetActiveDoc(nullptr);
  }
}

TEST(BakeThreads, EveryKindOfRenderingKitTexture)
{
  CTestFolder folder;
  const ON_wString image =
      WriteImage(folder / "tex.png", 9, 7,
                 [](int x, int y) { return CRhRdkColor(x / 9.0f, y / 7.0f, (x * y % 5) / 5.0f); });
  // Factories, not textures, because a scene's material takes ownership of the texture it is
  // given, and the loop needs a second one just for its type name.
  const std::function<std::unique_ptr<CRhRdkTexture>()> kinds[] = {
      [] { return std::make_unique<CRhRdkCheckerTexture>(); },
      [] { return std::make_unique<CRhRdkGradientTexture>(); },
      []
      {
        auto noise = std::make_unique<CRhRdkNoiseTexture>();
        noise->m_params.m_scale = 0.2;
        return noise;
      },
      [&]
      {
        auto bitmap = std::make_unique<CRhRdkImageTexture>();
        bitmap->m_params.m_file = image;
        bitmap->m_params.m_filter = CRhRdkImageSampler::bilinear;
        return bitmap;
      },
  };
  for (const auto& kind : kinds)
  {
    CSceneRecipe spec;
    spec.m_rdk_texture = kind;
    spec.m_mappings = {PlaneMapping(1)};
    spec.m_channels = {MappingChannel(1, 1, ON_Xform::ScaleTransformation(1.3, 0.7, 1.0))};
    // The decal covers x from 0.2 to 0.7 and y from 0.1 to 0.7 of the unit plane, so the image has
    // pixels both on and off it, and the texture under test still shows around it.
    spec.m_decals = {PlanarDecal(image, 0.2, 0.1, 0.5, 0.6)};
    const CBakeScene scene(spec, folder / "cache");
    ExpectSameOnManyThreads(64, 61, BakerDraw<CDiffuseTextureBaker>(scene.m_object, 64, 61),
                            kind()->TypeName());
  }
}

TEST(BakeThreads, ProgressCountsTheRowsOfEveryThreadUpToTheLast)
{
  CTestFolder folder;
  CSceneRecipe spec;
  spec.m_material.AddTexture(BitmapTexture(WriteSolidImage(folder / "red.png", CRhRdkColor(1, 0, 0))));
  const CBakeScene scene(spec, folder / "cache");
  CScriptedUserInterface ui;
  // The interface is a local object installed by pointer, so it is set just for this draw and
  // taken out again before it is destroyed.
  RhinoApp().SetUserInterface(&ui);
  DrawOn(kManyThreads, 32, 200, BakerDraw<CDiffuseTextureBaker>(scene.m_object, 32, 200));
  RhinoApp().SetUserInterface(nullptr);

  // Started over 0..200, positions rising to 200, ended.
  const std::vector<int>& p = ui.m_progress;
  // The shortest valid record has five entries: -1, 0, 200 for the start, one position of 200, and
  // -2 for the end. The indexing below relies on that length.
  ASSERT_GE(p.size(), 5u);
  EXPECT_EQ(std::vector<int>(p.begin(), p.begin() + 3), (std::vector<int>{-1, 0, 200}));
  EXPECT_GT(p[3], 0);
  // Strictly rising, so two threads reporting the same count would fail. The loop stops short of
  // the last entry, the end mark -2, and with five entries it has nothing to compare.
  for (std::size_t i = 4; i + 1 < p.size(); i++)
    EXPECT_LT(p[i - 1], p[i]);
  EXPECT_EQ(p[p.size() - 2], 200);
  EXPECT_EQ(p.back(), -2);
}
} // namespace
