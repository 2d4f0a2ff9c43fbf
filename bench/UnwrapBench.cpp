// The low copy's road before the transfer, on one 1,000,000-triangle bumpy sphere: its
// simplification to 5,000 triangles (with the error measured both ways), and the unwrapping of
// that copy into a 2048 x 2048 image with 4 texels between charts. The counters report what
// the unwrapper gives: charts, packing efficiency, the largest and the mean stretch.

#include "geometry/MeshSimplifier.h"
#include "unwrap/MeshUnwrapper.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace
{
// A UV sphere of nu x nv quads split in two (the pole rows one triangle each), its radius
// rippled so that simplifying it has an error to measure: 2 nu (nv - 1) triangles.
ON_Mesh BumpySphere(int nu, int nv)
{
  ON_Mesh mesh;
  const auto add = [&](double theta, double phi)
  {
    const double r = 1 + 0.03 * std::sin(12 * phi) * std::sin(9 * theta) +
                     0.01 * std::sin(40 * phi) * std::cos(37 * theta);
    return mesh.AddVertex(ON_3fPoint(static_cast<float>(r * std::sin(theta) * std::cos(phi)),
                                     static_cast<float>(r * std::sin(theta) * std::sin(phi)),
                                     static_cast<float>(r * std::cos(theta))));
  };
  for (int j = 1; j < nv; j++)
    for (int i = 0; i < nu; i++)
      add(std::numbers::pi * j / nv, 2 * std::numbers::pi * i / nu);
  const int top = add(0, 0), bottom = add(std::numbers::pi, 0);
  const auto at = [nu](int j, int i) { return (j - 1) * nu + i % nu; };
  for (int i = 0; i < nu; i++)
  {
    mesh.AddTriangle(top, at(1, i), at(1, i + 1));
    mesh.AddTriangle(bottom, at(nv - 1, i + 1), at(nv - 1, i));
  }
  for (int j = 1; j < nv - 1; j++)
    for (int i = 0; i < nu; i++)
    {
      mesh.AddTriangle(at(j, i), at(j + 1, i), at(j + 1, i + 1));
      mesh.AddTriangle(at(j, i), at(j + 1, i + 1), at(j, i + 1));
    }
  return mesh;
}

const ON_Mesh& HighSphere()
{
  static const ON_Mesh mesh = BumpySphere(1000, 501);
  return mesh;
}

CSimplifyOptions ToFaces(int faces)
{
  CSimplifyOptions options;
  options.m_faces = faces;
  return options;
}

void BM_Simplify(benchmark::State& state)
{
  const ON_Mesh& high = HighSphere();
  CSimplifiedMesh low;
  for (auto _ : state)
  {
    std::string error;
    if (!SimplifyMesh(high, ToFaces(5000), low, error)) state.SkipWithError(error.c_str());
  }
  state.counters["faces"] = low.m_faces;
  state.counters["error"] = low.m_error;
  state.counters["triangles/s"] =
      benchmark::Counter(double(high.FaceCount()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Simplify)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Unwrap(benchmark::State& state)
{
  CSimplifiedMesh low;
  std::string error;
  if (!SimplifyMesh(HighSphere(), ToFaces(5000), low, error)) state.SkipWithError(error.c_str());
  CUnwrapOptions options;
  options.m_width = options.m_height = 2048;
  options.m_padding = 4;
  CUnwrapResult result;
  for (auto _ : state)
  {
    ON_Mesh mesh = low.m_mesh;
    if (!UnwrapMesh(mesh, options, result, error)) state.SkipWithError(error.c_str());
  }
  state.counters["charts"] = result.m_charts;
  state.counters["efficiency"] = result.m_efficiency;
  state.counters["max_stretch"] = result.m_max_stretch;
  state.counters["mean_stretch"] = result.m_mean_stretch;
}
BENCHMARK(BM_Unwrap)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
