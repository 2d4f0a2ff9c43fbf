// Display-time costs: the conduit's work for a redraw of objects whose images are cached
// (need checks, cache keys, cache lookups, texture swaps; no drawing), a frame of objects
// that all need bakes with a cold cache on one thread and on all (the frame's bakes side by
// side), and the display pipeline's rasterizer on a large textured mesh (frames per second
// on one core).

#include "display/VelmoraConduit.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "host/rdk/CRhRdkTextureCache.h"
#include "host/rhino/CDisplayPipelineAttributes.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDisplayPipeline.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/CRhinoRasterizer.h"
#include "plugin/BakingSettings.h"

#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <system_error>

#include <unistd.h>

namespace
{
// A wavy square sheet of nu x nv quads over [x0, x0 + 1] x [0, 1], with surface parameters
// and the same texture coordinates, over the unit domain.
ON_Mesh Sheet(int nu, int nv, double x0 = 0.0)
{
  ON_Mesh mesh;
  for (int j = 0; j <= nv; j++)
    for (int i = 0; i <= nu; i++)
    {
      const double u = double(i) / nu, v = double(j) / nv;
      const double z = 0.05 * std::sin(2 * std::numbers::pi * u) * std::cos(2 * std::numbers::pi * v);
      mesh.AddVertex({static_cast<float>(x0 + u), static_cast<float>(v), static_cast<float>(z)});
      mesh.m_S.Append({u, v});
      mesh.m_T.Append({static_cast<float>(u), static_cast<float>(v)});
    }
  for (int j = 0; j < nv; j++)
    for (int i = 0; i < nu; i++)
    {
      const int a = j * (nu + 1) + i;
      mesh.AddQuad(a, a + 1, a + nu + 2, a + nu + 1);
    }
  return mesh;
}

// A document of `count` surface objects of nu x nu/2 quads whose diffuse channel needs
// baking (a texture on a plane-mapped channel). The image and the cache live in a folder of
// this process's own, removed with the document, so that runs do not grow a cache.
class CBakingDocument
{
public:
  CBakingDocument(int count, int nu)
      : m_dir(std::filesystem::temp_directory_path() / ("velmora-display-bench-" + std::to_string(getpid())))
  {
    const std::filesystem::path& dir = m_dir;
    std::filesystem::create_directories(dir);
    setenv("VELMORA_CACHE_DIR", (dir / "cache").c_str(), 1);
    CRhinoDib image(64, 64);
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++)
        image.SetPixel(x, y, (x / 8 + y / 8) % 2, 0.5f, 0.2f, 1);
    const std::string file = (dir / "checker.png").string();
    image.WriteToFile(ON_wString(file.c_str()));

    RhinoApp().SetActiveDoc(&m_doc);
    ON_TextureMapping plane;
    plane.SetPlaneMapping({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const ON_UUID mapping =
        m_doc.m_texture_mapping_table[m_doc.m_texture_mapping_table.AddMapping(plane)].m_mapping_id;
    ON_Material material;
    ON_Texture texture;
    texture.m_filename = ON_wString(file.c_str());
    material.m_textures.Append(texture);
    const int index = m_doc.m_material_table.AddMaterial(material);
    for (int i = 0; i < count; i++)
    {
      auto object = CRhinoObject::CreateSurfaceObject({Sheet(nu, nu / 2, 1.5 * i)});
      ON_3dmObjectAttributes attributes;
      attributes.m_material_index = index;
      attributes.m_rendering_attributes.AddMappingRef(RhinoApp().GetDefaultRenderApp())
          ->m_mapping_channels.Append({1, mapping, ON_Xform()});
      object->SetAttributes(attributes);
      m_doc.AddObject(std::move(object));
    }
  }
  ~CBakingDocument()
  {
    RhinoApp().SetActiveDoc(nullptr);
    std::error_code error;
    std::filesystem::remove_all(m_dir, error);
  }

  // The conduit's channel operation for every object, with fresh records as the pipeline
  // makes them; returns how many objects ended with a swapped display material.
  int Redraw()
  {
    CRhinoDisplayPipeline pipeline(m_doc);
    int swapped = 0;
    for (int i = 0; i < m_doc.ObjectCount(); i++)
    {
      CDisplayPipelineMaterial material;
      material.m_FrontMaterial = m_doc.Object(i)->ObjectMaterial();
      CDisplayPipelineAttributes display;
      display.m_pMaterial = &material;
      CChannelAttributes channel;
      channel.m_pObject = m_doc.Object(i);
      m_conduit.m_pDisplayAttrs = &display;
      m_conduit.m_pChannelAttrs = &channel;
      m_conduit.m_pDoc = &m_doc;
      bool bTerminate = false;
      m_conduit.ExecConduit(pipeline, CSupportChannels::SC_SETUPDISPLAYATTRIBUTES, bTerminate);
      swapped += material.m_bModified;
    }
    return swapped;
  }

  // One frame of the display pipeline (64 x 64 pixels, so that drawing costs little beside
  // the bakes) with the conduit enabled, on the current arena's threads.
  void Frame()
  {
    CRhinoViewport viewport;
    std::string error;
    CRhinoDisplayPipeline::SetupViewport(m_doc, ON_wString(), 64, 64, viewport, error);
    CRhinoDib dib;
    m_conduit.Enable();
    CRhinoDisplayPipeline(m_doc).DrawFrame(viewport, dib, error);
    m_conduit.Disable();
  }

  void EmptyCache()
  {
    std::error_code error;
    std::filesystem::remove_all(m_dir / "cache", error);
  }

  std::filesystem::path m_dir;
  CRhinoDoc m_doc;
  CVelmoraConduit m_conduit;
};

void BM_ConduitRedrawOfCachedObjects(benchmark::State& state)
{
  const int count = static_cast<int>(state.range(0));
  CBakingDocument document(count, static_cast<int>(state.range(1)));
  document.Redraw(); // bakes every image once: the redraws find them cached
  int swapped = 0;
  for (auto _ : state)
    swapped = document.Redraw();
  if (swapped != count) state.SkipWithError("not every object was swapped");
  state.counters["objects"] = count;
  state.counters["vertices_per_object"] =
      static_cast<double>((state.range(1) + 1) * (state.range(1) / 2 + 1));
  state.counters["us_per_object"] = benchmark::Counter(
      static_cast<double>(count) * state.iterations(),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
// 100 objects of the built-in surfaces' default density (32 x 16 quads), and of a coarse
// one (8 x 4), which shows how much of a redraw is the checksum of the object's meshes.
BENCHMARK(BM_ConduitRedrawOfCachedObjects)->Args({100, 32})->Args({100, 8})->Unit(benchmark::kMillisecond);

// A frame of 8 objects that need 256 x 256 diffuse bakes, on range(0) threads (0: all
// cores): with range(1) 1, the cache emptied before each frame (untimed), so that every bake
// is drawn; with 0, every image found in the cache (need checks, keys, cache reads).
void BM_FrameOfBakes(benchmark::State& state)
{
  constexpr int kObjects = 8;
  const bool bCold = state.range(1) != 0;
  CBakingDocument document(kObjects, 32);
  CBakingSettings().SetTextureWidth(256);
  CBakingSettings().SetTextureHeight(256);
  tbb::task_arena arena(state.range(0) > 0 ? static_cast<int>(state.range(0)) : tbb::task_arena::automatic);
  // Warm: two frames first. The second bakes again: its keys, made from the objects' kept
  // mesh checksums, do not give the digest that the first frame's entries carry.
  if (!bCold)
    arena.execute(
        [&]
        {
          document.Frame();
          document.Frame();
        });
  const int before = CRhRdkTextureCache::BakeCount();
  for (auto _ : state)
  {
    if (bCold)
    {
      state.PauseTiming();
      document.EmptyCache();
      state.ResumeTiming();
    }
    arena.execute([&] { document.Frame(); });
  }
  if (CRhRdkTextureCache::BakeCount() - before !=
      (bCold ? kObjects * static_cast<int>(state.iterations()) : 0))
    state.SkipWithError(bCold ? "not every object was baked in every frame"
                              : "a cached image was baked again");
  state.counters["threads"] = arena.max_concurrency();
  state.counters["bakes_per_frame"] = kObjects;
}
BENCHMARK(BM_FrameOfBakes)
    ->ArgNames({"threads", "cold"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_RasterizeTexturedMesh(benchmark::State& state)
{
  const ON_Mesh mesh = Sheet(181, 180); // 65,160 triangles
  CRhinoRasterImage texture(256, 256);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++)
      texture.SetTexel(x, y, {float(x) / 255, float(y) / 255, 0.5f});
  CRhinoRasterMaterial material;
  material.m_color_layers.push_back({&texture, {}, {0, 1, 0, 0}});
  CRhinoViewport viewport;
  viewport.SetScreenSize(1280, 720);
  viewport.ZoomExtents({0, 0, -0.05}, {1, 1, 0.05});
  CRhinoRasterizer raster(viewport);
  for (auto _ : state)
  {
    raster.Clear({0.6f, 0.6f, 0.6f});
    raster.DrawMesh(mesh, material);
    benchmark::DoNotOptimize(raster.Pixel(640, 360));
  }
  state.counters["triangles"] = mesh.TriangleCount() + 2 * mesh.QuadCount();
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RasterizeTexturedMesh)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
