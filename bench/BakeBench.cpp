// The bake of a 65,000-triangle sphere at 2048 x 2048 with a bitmap texture through surface
// parameters, a bitmap through a plane mapping on mapping channel 2 and one planar decal:
// the pixel loop (pixels per second), and a bake that the cache serves (time per bake).

#include "baking/BakeDrawing.h"
#include "baking/TextureBaker.h"
#include "bench/BakeBenchScene.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace
{
constexpr int kSide = 2048;

// The scene in a folder of this process's own: benchmarks run side by side must not
// remove each other's images.
class CBenchScene : public CBakeBenchScene
{
public:
  explicit CBenchScene(bool bFineTextures = false)
      : CBakeBenchScene(std::filesystem::temp_directory_path() /
                            ("velmora-bake-bench-" + std::to_string(getpid())),
                        bFineTextures)
  {
  }
};

void PixelLoop(benchmark::State& state, bool bFineTextures)
{
  CBenchScene scene(bFineTextures);
  const CDiffuseTextureBaker baker(kSide, kSide, false, scene.m_object);
  const std::unique_ptr<CBakeDrawing> drawing = baker.PrepareDrawing();
  CRhinoDib bitmap(kSide, kSide);
  CRhinoImageOptions options;
  options.m_samples = static_cast<int>(state.range(0));
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(drawing->DrawPixels(bitmap, options, nullptr));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
  state.SetLabel("items = pixels");
}

// The argument is the samples per side (--samples N); 1 is the plain loop.
void BM_BakePixelLoop(benchmark::State& state)
{
  PixelLoop(state, false);
}
BENCHMARK(BM_BakePixelLoop)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same with textures whose neighbouring texels differ: most pixels of several samples
// then mix colours, and their samples are averaged in linear light.
void BM_BakePixelLoopFineTextures(benchmark::State& state)
{
  PixelLoop(state, true);
}
BENCHMARK(BM_BakePixelLoopFineTextures)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(3.0);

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

// The host's checksum of the sphere's meshes, the first input of every key.
void BM_ObjectDataCRC(benchmark::State& state)
{
  CBenchScene scene;
  ON__UINT32 seed = DiffuseChannel.m_key_seed;
  for (auto _ : state)
    benchmark::DoNotOptimize(scene.m_object->DataCRC(++seed));
}
BENCHMARK(BM_ObjectDataCRC)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
