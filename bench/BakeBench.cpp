// The bake of a 65,000-triangle sphere at 2048 x 2048 with a bitmap texture through surface
// parameters, a bitmap through a plane mapping on mapping channel 2 and one planar decal:
// the pixel loop (pixels per second), and a bake that the cache serves (time per bake).

#include "baking/BakeDrawing.h"
#include "baking/TextureBaker.h"
#include "host/rdk/CRhRdkDecal.h"
#include "host/rdk/RdkObjectData.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/RhinoBuiltInSurfaces.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{
namespace fs = std::filesystem;

constexpr int kSide = 2048;

// A checker image of `cells` x `cells` squares in two colours.
ON_wString WriteChecker(const fs::path& path, int side, int cells, float r, float g, float b)
{
  CRhinoDib dib(side, side);
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++)
    {
      const bool bOdd = ((x * cells / side) + (y * cells / side)) % 2 != 0;
      dib.SetPixel(x, y, bOdd ? r : 1.0f, bOdd ? g : 1.0f, bOdd ? b : 1.0f, 1.0f);
    }
  const ON_wString file(path.string().c_str());
  dib.WriteToFile(file);
  return file;
}

// The sphere with its three sources in a document of its own, active while it lives.
class CBenchScene
{
public:
  CBenchScene()
  {
    m_folder = fs::temp_directory_path() / "velmora-bake-bench";
    fs::create_directories(m_folder);
    setenv("VELMORA_CACHE_DIR", (m_folder / "cache").string().c_str(), 1);

    CRhinoGeometrySource sphere;
    sphere.m_kind = CRhinoGeometrySource::kind::sphere;
    sphere.m_radius = 1.0;
    sphere.m_u_segments = 256;
    sphere.m_v_segments = 127; // 256 x 127 quads: 65,024 triangles

    ON_Material material;
    ON_Texture surface;
    surface.m_filename = WriteChecker(m_folder / "surface.png", 512, 16, 0.8f, 0.2f, 0.1f);
    surface.m_mapping_channel_id = -2;
    material.AddTexture(surface);
    ON_Texture planar;
    planar.m_filename = WriteChecker(m_folder / "planar.png", 512, 8, 0.1f, 0.3f, 0.9f);
    planar.m_mapping_channel_id = 2;
    planar.m_blend_RGB[0] = 0.5;
    planar.m_blend_RGB[1] = 0.5;
    material.AddTexture(planar);

    ON_TextureMapping plane;
    plane.SetPlaneMapping(ON_3dPoint(-1, -1, 0), ON_3dVector(2, 0, 0), ON_3dVector(0, 2, 0),
                          ON_3dVector(0, 0, 2));
    const int mapping = m_doc.m_texture_mapping_table.AddMapping(plane);

    std::unique_ptr<CRhinoObject> object = RhinoCreateBuiltInSurfaceObject(sphere);
    CRhinoObjectAttributes attributes = object->Attributes();
    attributes.m_material_index = m_doc.m_material_table.AddMaterial(material);
    ON_MappingChannel channel;
    channel.m_mapping_channel_id = 2;
    channel.m_mapping_id = m_doc.m_texture_mapping_table[mapping].m_mapping_id;
    attributes.m_rendering_attributes.AddMappingRef(RhinoApp().GetDefaultRenderApp())
        ->m_mapping_channels.Append(channel);
    object->SetAttributes(attributes);
    m_object = m_doc.AddObject(std::move(object));

    CRhRdkDecal decal;
    decal.m_mapping = IRhRdkDecal::planar;
    decal.m_origin = ON_3dPoint(-0.5, -1.0, -0.5);
    decal.m_vector_across = ON_3dVector(1, 0, 0);
    decal.m_vector_up = ON_3dVector(0, 0, 1);
    decal.m_image_file = WriteChecker(m_folder / "decal.png", 256, 4, 0.9f, 0.8f, 0.1f);
    RhRdkObjectData(*m_object).Decals(RhinoApp().GetDefaultRenderApp()).push_back(decal);
    RhinoApp().SetActiveDoc(&m_doc);
  }
  ~CBenchScene()
  {
    RhinoApp().SetActiveDoc(nullptr);
    fs::remove_all(m_folder);
  }

  fs::path m_folder;
  CRhinoDoc m_doc;
  CRhinoObject* m_object = nullptr;
};

void BM_BakePixelLoop(benchmark::State& state)
{
  CBenchScene scene;
  const CDiffuseTextureBaker baker(kSide, kSide, false, scene.m_object);
  const std::unique_ptr<CBakeDrawing> drawing = baker.PrepareDrawing();
  CRhinoDib bitmap(kSide, kSide);
  for (auto _ : state)
  {
    drawing->DrawPixels(bitmap);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
  state.SetLabel("items = pixels");
}
BENCHMARK(BM_BakePixelLoop)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_BakeCached(benchmark::State& state)
{
  CBenchScene scene;
  const ON_wString cached = CDiffuseTextureBaker(kSide, kSide, false, scene.m_object).Bake();
  for (auto _ : state)
  {
    CDiffuseTextureBaker baker(kSide, kSide, false, scene.m_object);
    if (baker.Bake() != cached) state.SkipWithError("the second bake was not served from the cache");
  }
}
BENCHMARK(BM_BakeCached)->Unit(benchmark::kMicrosecond);

// The host's checksum of the sphere's meshes, the first input of every key: the part of a
// cached bake that the key cannot avoid.
void BM_ObjectDataCRC(benchmark::State& state)
{
  CBenchScene scene;
  for (auto _ : state)
    benchmark::DoNotOptimize(scene.m_object->DataCRC(DiffuseChannel.m_key_seed));
}
BENCHMARK(BM_ObjectDataCRC)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
