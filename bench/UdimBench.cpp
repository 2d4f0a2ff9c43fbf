// A UDIM object of ten tiles against ten objects of the same faces in 0..1, each tile or
// object drawn at 2048 x 2048 with the bake benchmark's material (two bitmaps, one through a
// plane mapping): the cost of baking tiles by their squares of one object's texture space.
// The transfer alike: a normal map of each tile of the ten-tile target against one of each of
// the ten targets in 0..1, as the command runs them (the tiles in one BakeTiles, the targets
// one baker each), the source being the ten-tile object's render mesh.

#include "baking/TextureBaker.h"
#include "bench/BakeBenchScene.h"
#include "geometry/UdimTiles.h"
#include "transfer/TransferBaker.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
constexpr int kSide = 2048;
constexpr int kTiles = 10;
constexpr int kQuads = 80; // quads per side of a strip: 12,800 triangles per tile

// Strip `k` of a bumpy sheet as a mesh of kQuads x kQuads quads, its texture coordinates the
// square [0,1]^2 moved by `u0` (0 for an object of its own, k for the tile 1001 + k of one
// object). `mesh` gets the strip's faces behind those it holds.
void AddStrip(ON_Mesh& mesh, int k, float u0)
{
  const int first = mesh.VertexCount();
  for (int j = 0; j <= kQuads; j++)
    for (int i = 0; i <= kQuads; i++)
    {
      const float s = static_cast<float>(i) / kQuads, t = static_cast<float>(j) / kQuads;
      const float x = static_cast<float>(k) + s;
      mesh.AddVertex(ON_3fPoint(x, t, 0.1f * std::sin(7.0f * x) * std::cos(5.0f * t)));
      mesh.m_T.Append(ON_2fPoint(u0 + s, t));
      mesh.m_S.Append(ON_2dPoint(u0 + s, t)); // as an imported mesh's, which the transfer needs
    }
  for (int j = 0; j < kQuads; j++)
    for (int i = 0; i < kQuads; i++)
    {
      const int a = first + j * (kQuads + 1) + i;
      mesh.AddQuad(a, a + 1, a + kQuads + 2, a + kQuads + 1);
    }
}

class CUdimBenchScene : public CBakeBenchScene
{
public:
  CUdimBenchScene()
      : CBakeBenchScene(std::filesystem::temp_directory_path() /
                        ("velmora-udim-bench-" + std::to_string(getpid())))
  {
    ON_TextureMapping plane;
    plane.SetPlaneMapping(ON_3dPoint(0, 0, 0), ON_3dVector(2, 0, 0), ON_3dVector(0, 2, 0),
                          ON_3dVector(0, 0, 2));
    const ON_wString surface = WriteBenchChecker(m_folder / "s.png", 512, 16, 0.8f, 0.2f, 0.1f);
    const ON_wString planar = WriteBenchChecker(m_folder / "p.png", 512, 8, 0.1f, 0.3f, 0.9f);
    ON_Mesh udim;
    for (int k = 0; k < kTiles; k++)
    {
      AddStrip(udim, k, static_cast<float>(k));
      ON_Mesh own;
      AddStrip(own, k, 0.0f);
      m_strips.push_back(AddBenchObject(m_doc, CRhinoObject::CreateMeshObject(own), surface, planar, plane));
    }
    m_udim = AddBenchObject(m_doc, CRhinoObject::CreateMeshObject(udim), surface, planar, plane);
  }

  CRhinoObject* m_udim = nullptr;      // owned by m_doc
  std::vector<CRhinoObject*> m_strips; // owned by m_doc
};

// Draws `object` (no cache) with `options` into a new image.
void DrawOnce(benchmark::State& state, const CRhinoObject* object, const CRhinoImageOptions& options)
{
  CDiffuseTextureBaker baker(kSide, kSide, false, object);
  baker.SetImageOptions(options);
  CRhinoDib bitmap(kSide, kSide);
  if (!baker.Draw(bitmap)) state.SkipWithError("the bake drew nothing");
  benchmark::DoNotOptimize(bitmap.Row(0));
}

void BM_UdimTenTiles(benchmark::State& state)
{
  const CUdimBenchScene scene;
  for (auto _ : state)
    for (int k = 0; k < kTiles; k++)
    {
      CRhinoImageOptions options;
      options.m_tile = kUdimFirstTile + k;
      DrawOnce(state, scene.m_udim, options);
    }
  state.SetItemsProcessed(state.iterations() * kTiles * kSide * kSide);
  state.SetLabel("items = pixels");
}
BENCHMARK(BM_UdimTenTiles)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_TenObjectsInZeroToOne(benchmark::State& state)
{
  const CUdimBenchScene scene;
  for (auto _ : state)
    for (const CRhinoObject* strip : scene.m_strips)
      DrawOnce(state, strip, CRhinoImageOptions());
  state.SetItemsProcessed(state.iterations() * kTiles * kSide * kSide);
  state.SetLabel("items = pixels");
}
BENCHMARK(BM_TenObjectsInZeroToOne)->Unit(benchmark::kMillisecond)->MinTime(3.0);
// One normal map of `target` from the ten-tile object, as the command bakes a target in 0..1.
void TransferOnce(benchmark::State& state, const CUdimBenchScene& scene, const CRhinoObject* target)
{
  CTransferOptions options;
  const ETransferMap maps[] = {ETransferMap::normal_tangent};
  const CTransferResult result =
      CTransferBaker(kSide, kSide, target, {scene.m_udim}, nullptr, options)
          .BakeMaps(maps, false,
                    [](ETransferMap, const CTransferResult&, CRhinoDib& bitmap, CRhinoFloatImage*)
                    {
                      benchmark::DoNotOptimize(bitmap.Row(0));
                      return true;
                    });
  if (!result.m_bDone) state.SkipWithError(result.m_error.c_str());
  if (result.m_bDone && result.m_hit == 0) state.SkipWithError("the transfer hit nothing");
}

void BM_TransferTenTiles(benchmark::State& state)
{
  const CUdimBenchScene scene;
  std::vector<CTransferBaker::CTransferTile> tiles;
  for (int k = 0; k < kTiles; k++)
    tiles.push_back({kUdimFirstTile + k, kSide, kSide});
  const ETransferMap maps[] = {ETransferMap::normal_tangent};
  for (auto _ : state)
  {
    const CTransferResult result =
        CTransferBaker(kSide, kSide, scene.m_udim, {scene.m_udim}, nullptr, CTransferOptions())
            .BakeTiles(tiles, maps, false,
                       [](int, ETransferMap, const CTransferResult&, CRhinoDib& bitmap, CRhinoFloatImage*)
                       {
                         benchmark::DoNotOptimize(bitmap.Row(0));
                         return true;
                       });
    if (!result.m_bDone) state.SkipWithError(result.m_error.c_str());
  }
  state.SetItemsProcessed(state.iterations() * kTiles * kSide * kSide);
  state.SetLabel("items = pixels");
}
BENCHMARK(BM_TransferTenTiles)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TransferTenTargetsInZeroToOne(benchmark::State& state)
{
  const CUdimBenchScene scene;
  for (auto _ : state)
    for (const CRhinoObject* strip : scene.m_strips)
      TransferOnce(state, scene, strip);
  state.SetItemsProcessed(state.iterations() * kTiles * kSide * kSide);
  state.SetLabel("items = pixels");
}
BENCHMARK(BM_TransferTenTargetsInZeroToOne)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

BENCHMARK_MAIN();
