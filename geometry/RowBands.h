#pragma once
// Row bands: an image's pixel loop split into bands of whole rows, run on the threads of
// the current task arena within the process's limit (the program's pool; `velmora
// --threads N` sets the limit). Rows must not depend on each other: each thread works
// with a state of its own (its face search, its copies of whatever the sources cache),
// so the pixels are the same however the rows are split. The loop stops early when the
// host's escape key is pressed (CRhinoApp::EscapeKeyPressed), read before every row.

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/RhinoPoolThreads.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <thread>
#include <vector>

// How many states ForEachRowBand needs: one per thread slot of the current arena, or 1
// for the plain loop.
inline int RowBandStates()
{
  return RhinoPoolThreads() == 1 ? 1 : tbb::this_task_arena::max_concurrency();
}

// Calls row(states[i], y) once for every row y of [0, height), bands of rows side by side
// when `states` holds RowBandStates() entries, else (one entry) in order on the calling
// thread. progress(n) is called on the calling thread only, with the rows finished so
// far, increasing and ending at `height`; in the plain loop once per row, after it. The
// progress hook is where a user interface may press the escape key. Returns false when the
// escape key stopped the loop before every row was done (the image is then partial and
// must not be kept); progress then does not reach `height`.
template <class State, class Row, class Progress>
[[nodiscard]] bool ForEachRowBand(int height, std::vector<State>& states, const Row& row,
                                  const Progress& progress)
{
  assert(!states.empty());
  if (states.size() == 1)
  {
    for (int y = 0; y < height; y++)
    {
      if (CRhinoApp::EscapeKeyPressed()) return false;
      row(states[0], y);
      progress(y + 1);
    }
    return true;
  }
  // Bands of a few rows: rows differ much in cost (covered or not), and a thread that
  // finishes early takes more.
  constexpr int kRowsPerBand = 4;
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> done{0};
  int reported = 0; // the calling thread's only
  tbb::parallel_for(tbb::blocked_range<int>(0, height, kRowsPerBand),
                    [&](const tbb::blocked_range<int>& band)
                    {
                      const int slot = tbb::this_task_arena::current_thread_index();
                      assert(slot >= 0 && static_cast<std::size_t>(slot) < states.size());
                      State& state = states[static_cast<std::size_t>(slot)];
                      for (int y = band.begin(); y < band.end(); y++)
                      {
                        if (CRhinoApp::EscapeKeyPressed()) return;
                        row(state, y);
                        const int count = done.fetch_add(1, std::memory_order_relaxed) + 1;
                        if (std::this_thread::get_id() == caller && count > reported)
                        {
                          reported = count;
                          progress(count);
                        }
                      }
                    });
  if (done.load() < height) return false;
  if (reported < height) progress(height);
  return true;
}
