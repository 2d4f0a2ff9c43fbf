// What the program's pool can give a pixel loop on this machine: a loop of 2048 rows in
// bands of 4 (as geometry/RowBands.h runs them) whose rows are pure arithmetic, each row
// about as long as a normal map's row of 2048 pixels on one core. Its one-thread time
// against its all-thread time is the ceiling of the pixel loops' scaling here (waking the
// threads and handing out the bands cost the same whatever the rows do).

#include "geometry/RowBands.h"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <vector>

namespace
{
// About 15 us of dependent multiply-adds a row on this machine's cores; not inlined, so
// that no loop runs the chains of several rows interleaved.
[[gnu::noinline]] double ArithmeticRow(int y)
{
  double x = 1.0 + y * 1e-9;
  for (int i = 0; i < 7000; i++)
    x = x * 1.0000001 + 1e-9;
  return x;
}

void BM_ArithmeticRows(benchmark::State& state)
{
  const tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                                    static_cast<std::size_t>(state.range(0)));
  constexpr int kRows = 2048;
  std::vector<double> out(kRows);
  std::vector<int> states(static_cast<std::size_t>(RowBandStates()));
  for (auto _ : state)
  {
    const bool bDone = ForEachRowBand(
        kRows, states, [&](int&, int y) { out[static_cast<std::size_t>(y)] = ArithmeticRow(y); }, [](int) {});
    benchmark::DoNotOptimize(bDone);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(state.range(0) == 1 ? "one thread" : "all threads");
}
BENCHMARK(BM_ArithmeticRows)->Arg(1)->Arg(1 << 10)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
