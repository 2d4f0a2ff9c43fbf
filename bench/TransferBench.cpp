// Transfer baking measured on one core (Embree's device and the pixel loop with one thread):
// the scene build of a 1,001,472-triangle torus, and tangent-space normal and appearance
// transfers from it onto a 2,000-triangle torus at 2048 x 2048 (primary rays per second of
// the ray loop, scene build apart); the normal transfer on every core; and the maps of secondary
// rays, thickness and bent normals at 64 rays a hit, on every core (secondary rays per second). The source's
// material has a bitmap through its surface parameters and a bitmap through a plane mapping, blended, as the
// bake benchmark's.

#include "bench/BakeBenchScene.h"
#include "host/opennurbs/ON_Material.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/RhinoBuiltInSurfaces.h"
#include "transfer/TransferBaker.h"
#include "transfer/TransferScene.h"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

namespace
{
constexpr int kSide = 2048;

CRhinoGeometrySource Torus(int u_segments, int v_segments)
{
  CRhinoGeometrySource torus;
  torus.m_kind = CRhinoGeometrySource::kind::torus;
  torus.m_u_segments = u_segments;
  torus.m_v_segments = v_segments;
  return torus;
}

// The detailed source and the low target in a document of their own, active while it lives.
class CTransferBenchScene
{
public:
  CTransferBenchScene() : m_folder(std::filesystem::temp_directory_path() / "velmora-transfer-bench")
  {
    std::filesystem::create_directories(m_folder);
    ON_TextureMapping plane;
    plane.SetPlaneMapping(ON_3dPoint(-1.3, -1.3, 0), ON_3dVector(2.6, 0, 0), ON_3dVector(0, 2.6, 0),
                          ON_3dVector(0, 0, 1));
    m_source = AddBenchObject(m_doc, RhinoCreateBuiltInSurfaceObject(Torus(1024, 489)),
                              WriteBenchChecker(m_folder / "surface.png", 512, 16, 0.8f, 0.2f, 0.1f),
                              WriteBenchChecker(m_folder / "planar.png", 512, 8, 0.1f, 0.3f, 0.9f), plane);
    m_target = m_doc.AddObject(RhinoCreateBuiltInSurfaceObject(Torus(50, 20))); // 2,000 triangles
    RhinoApp().SetActiveDoc(&m_doc);
  }
  ~CTransferBenchScene()
  {
    RhinoApp().SetActiveDoc(nullptr);
    std::filesystem::remove_all(m_folder);
  }

  std::filesystem::path m_folder;
  CRhinoDoc m_doc;
  const CRhinoObject* m_source = nullptr;
  const CRhinoObject* m_target = nullptr;
};

CTransferBenchScene& Scene()
{
  static CTransferBenchScene scene;
  return scene;
}

void BM_SceneBuild(benchmark::State& state)
{
  ON_SimpleArray<const ON_Mesh*> meshes;
  Scene().m_source->GetMeshes(ON::render_mesh, meshes);
  int triangles = 0;
  for (const ON_Mesh* mesh : meshes)
    triangles += mesh->TriangleCount() + 2 * mesh->QuadCount();
  for (auto _ : state)
  {
    CTransferScene scene("threads=1");
    for (const ON_Mesh* mesh : meshes)
      scene.AddMesh(*mesh, 0);
    std::string error;
    if (!scene.Commit(error)) state.SkipWithError(error.c_str());
  }
  state.counters["triangles"] = triangles;
}

void Transfer(benchmark::State& state, ETransferMap map, bool bAllCores = false)
{
  CTransferOptions options;
  options.m_map = map;
  std::optional<tbb::global_control> one_thread;
  if (!bAllCores)
  {
    options.m_device_config = "threads=1";
    one_thread.emplace(tbb::global_control::max_allowed_parallelism, 1);
  }
  long long rays = 0, hits = 0;
  for (auto _ : state)
  {
    CRhinoDib image;
    const CTransferResult result =
        CTransferBaker(kSide, kSide, Scene().m_target, {Scene().m_source}, nullptr, options).Bake(image);
    if (!result.m_bDone) state.SkipWithError(result.m_error.c_str());
    state.SetIterationTime(result.m_seconds - result.m_scene_seconds);
    state.counters["scene_s"] = result.m_scene_seconds;
    rays = result.m_covered;
    hits = result.m_hit;
  }
  state.counters["Mrays/s"] =
      benchmark::Counter(static_cast<double>(rays) * 1e-6 * state.iterations(), benchmark::Counter::kIsRate);
  if (map == ETransferMap::thickness || map == ETransferMap::bent_normal)
    state.counters["Msecondary/s"] = benchmark::Counter(
        static_cast<double>(hits) * options.m_rays * 1e-6 * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_NormalTangent(benchmark::State& state)
{
  Transfer(state, ETransferMap::normal_tangent);
}

void BM_Appearance(benchmark::State& state)
{
  Transfer(state, ETransferMap::appearance);
}

void BM_NormalTangentAllCores(benchmark::State& state)
{
  Transfer(state, ETransferMap::normal_tangent, true);
}

void BM_ThicknessAllCores(benchmark::State& state)
{
  Transfer(state, ETransferMap::thickness, true);
}

void BM_BentNormalAllCores(benchmark::State& state)
{
  Transfer(state, ETransferMap::bent_normal, true);
}
} // namespace

BENCHMARK(BM_SceneBuild)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_NormalTangent)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_Appearance)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_NormalTangentAllCores)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_ThicknessAllCores)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_BentNormalAllCores)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_MAIN();
