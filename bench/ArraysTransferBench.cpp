// The C++ side of the Python module's call-overhead figure: a height transfer onto a
// 2,048-triangle grid from a 32,768-triangle wavy grid at 256 x 256, both meshes built in
// memory as velmora.transfer_arrays builds them (bench/python_transfer.py makes the same
// grids and times the Python call on them). Each iteration makes the objects and bakes, as
// the Python call does.

#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"
#include "python/ArrayMeshes.h"
#include "transfer/TransferBaker.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// An n x n grid over [-1, 1]^2 at height z plus a wave, as the Python script's grid().
struct CGrid
{
  std::vector<float> m_positions, m_uvs;
  std::vector<std::uint32_t> m_indices;
  CGrid(int n, float z, float wave)
  {
    for (int j = 0; j <= n; j++)
      for (int i = 0; i <= n; i++)
      {
        const float u = static_cast<float>(i) / static_cast<float>(n);
        const float v = static_cast<float>(j) / static_cast<float>(n);
        const float x = 2 * u - 1, y = 2 * v - 1;
        m_positions.insert(m_positions.end(), {x, y, z + wave * std::sin(3 * x) * std::cos(2 * y)});
        m_uvs.insert(m_uvs.end(), {u, v});
      }
    const auto at = [n](int i, int j) { return static_cast<std::uint32_t>(j * (n + 1) + i); };
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++)
        m_indices.insert(m_indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j),
                                           at(i + 1, j + 1), at(i, j + 1)});
  }
  CMeshArrays Arrays(bool bUvs) const
  {
    return {m_positions.data(),   m_positions.size() / 3,        m_indices.data(),
            m_indices.size() / 3, bUvs ? m_uvs.data() : nullptr, nullptr};
  }
};

void BM_ArraysHeightTransfer(benchmark::State& state)
{
  const CGrid low(32, 0.0f, 0.0f), high(128, 0.02f, 0.05f);
  CTransferOptions options;
  options.m_map = ETransferMap::height;
  options.m_front = options.m_rear = 0.2;
  for (auto _ : state)
  {
    CRhinoDoc doc;
    ON_Mesh low_mesh, high_mesh;
    std::string error;
    BuildArrayMesh(low.Arrays(true), "low", low_mesh, error);
    BuildArrayMesh(high.Arrays(false), "high", high_mesh, error);
    const CRhinoObject* target = doc.AddObject(CRhinoObject::CreateMeshObject(std::move(low_mesh)));
    const CRhinoObject* source = doc.AddObject(CRhinoObject::CreateMeshObject(std::move(high_mesh)));
    CRhinoDib image;
    const CTransferResult result = CTransferBaker(256, 256, target, {source}, nullptr, options).Bake(image);
    if (!result.m_bDone) state.SkipWithError(result.m_error.c_str());
    benchmark::DoNotOptimize(image.Row(0));
  }
}
BENCHMARK(BM_ArraysHeightTransfer)->Unit(benchmark::kMillisecond)->MinTime(1.0);
} // namespace

BENCHMARK_MAIN();
