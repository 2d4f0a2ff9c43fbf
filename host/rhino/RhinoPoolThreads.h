#pragma once
// The program's pool: the threads of the current task arena within the process's limit
// (`velmora --threads N` sets it with a tbb::global_control).

#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <algorithm>

// The threads a parallel loop may use now, at least 1; 1 means the plain loop on the
// calling thread.
inline int RhinoPoolThreads()
{
  const auto limit = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  return std::max(1, std::min(tbb::this_task_arena::max_concurrency(), static_cast<int>(limit)));
}
