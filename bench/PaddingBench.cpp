// Edge padding of a 2048 x 2048 bake whose islands cover about half the image: the
// distance transform and the colour copy, for an infinite radius and for 8 pixels.

#include "geometry/EdgePadding.h"
#include "host/rhino/CRhinoDib.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int kSide = 2048;

// Discs of radius 40 on a 128-pixel lattice, with the lattice's cells slightly sheared so
// that columns do not repeat.
std::vector<unsigned char> Islands()
{
  std::vector<unsigned char> covered(std::size_t(kSide) * kSide);
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++)
    {
      const double cx = std::fmod(x + 0.3 * y, 128.0) - 64.0, cy = std::fmod(y, 128.0) - 64.0;
      covered[std::size_t(y) * kSide + x] = cx * cx + cy * cy < 40.0 * 40.0 * 1.6;
    }
  return covered;
}

void BM_PadImage(benchmark::State& state)
{
  const std::vector<unsigned char> covered = Islands();
  CRhinoDib image(kSide, kSide);
  const int radius = static_cast<int>(state.range(0));
  for (auto _ : state)
  {
    PadImage(image, covered, radius);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_PadImage)->Arg(kInfinitePadding)->Arg(8)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
