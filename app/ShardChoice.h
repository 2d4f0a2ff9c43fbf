#pragma once
// Which shard of a farm's task array this run is: `--shard I/N` (I from 0 to N - 1, as Slurm
// numbers its array tasks) or `--shard auto`, read from the scheduler's environment:
// - Slurm: SLURM_ARRAY_TASK_ID with SLURM_ARRAY_TASK_COUNT, or else SLURM_ARRAY_TASK_MIN and
//   SLURM_ARRAY_TASK_MAX; SLURM_ARRAY_TASK_MIN (default 0) and SLURM_ARRAY_TASK_STEP (default
//   1) map the task id to its index, so an array of 0-7, 1-8 or 0-14:2 makes shards 0 to 7;
// - Grid Engine: SGE_TASK_ID with SGE_TASK_LAST, SGE_TASK_FIRST (default 1) and
//   SGE_TASK_STEPSIZE (default 1).
// Slurm is read first when both are set. Arrays of lists (1,3,7) are not ranges and are refused
// when their ids fall outside one.

#include <functional>
#include <string>

struct CShardChoice
{
  int m_index = 0; // 0 to m_count - 1
  int m_count = 1;
  std::string m_source; // what --shard auto read ("SLURM_ARRAY_TASK_ID=3 ..."); empty otherwise
};

// The environment's value of a name, or null when it is not set.
using CEnvironmentReader = std::function<const char*(const char* name)>;

// Reads `text` ("I/N" or "auto"); false with a one-line reason ("bad --shard 8/8: expected
// I/N with I from 0 to N - 1") when it is malformed, out of range, or auto finds no scheduler's
// variables or values that are not whole numbers or out of range. `environment` defaults to
// the process's own.
bool ReadShardChoice(const std::string& text, CShardChoice& choice, std::string& reason,
                     const CEnvironmentReader& environment = {});
