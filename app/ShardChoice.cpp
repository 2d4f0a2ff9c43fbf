/*
 * Turns the text I/N, or auto, into a shard index and count, and refuses everything else with a
 * one-line reason. Explicit text is split at the slash and range-checked in ReadShardChoice
 * itself; auto goes through scheduler_rows to ReadFromScheduler, which works the index out from
 * the task's id, first id and step. Both routes keep to max_shards and write the choice only after
 * their last check, so a refused call leaves the caller's choice as it was.
 */
#include "app/ShardChoice.h"

#include <charconv>
#include <cstdlib>
#include <optional>

namespace
{
// A task array's numbering, as one scheduler names its variables.
struct CSchedulerRow
{
  const char* m_id;    // this task's number; its presence picks the row
  const char* m_count; // the number of tasks; null: the row has none
  const char* m_first;
  const char* m_last;
  const char* m_step;
  long m_default_first; // when m_first is not set
};

// The first row whose id is set decides alone: when its other values are bad the call is refused,
// and the next row is not tried.
const CSchedulerRow scheduler_rows[] = {
    {"SLURM_ARRAY_TASK_ID", "SLURM_ARRAY_TASK_COUNT", "SLURM_ARRAY_TASK_MIN", "SLURM_ARRAY_TASK_MAX",
     "SLURM_ARRAY_TASK_STEP", 0},
    {"SGE_TASK_ID", nullptr, "SGE_TASK_FIRST", "SGE_TASK_LAST", "SGE_TASK_STEPSIZE", 1},
};

// The whole of `text` as a number, else nullopt.
std::optional<long> ReadWhole(std::string_view text)
{
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "4x" gives 4 with `end` at the x;
  // a number too big for long comes back as an error in `ec`.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Keeps the casts to int below lossless too, since an index is always under its count.
constexpr long max_shards = 1'000'000;

bool Refuse(std::string& reason, const std::string& why)
{
  reason = why;
  return false;
}

bool ReadFromScheduler(const CSchedulerRow& row, const CEnvironmentReader& environment, CShardChoice& choice,
                       std::string& reason)
{
  std::string source;
  // The variable's number, nullopt when not set; one that is not a number sets bBad and the reason.
  bool bBad = false;
  // Each value read is also added to `source`, so the order of the calls below is the order in the
  // messages and in m_source.
  auto read = [&](const char* name) -> std::optional<long>
  {
    const char* value = name ? environment(name) : nullptr;
    if (!value) return std::nullopt;
    source += (source.empty() ? "" : " ") + std::string(name) + "=" + value;
    const std::optional<long> number = ReadWhole(value);
    if (!number && !bBad)
    {
      bBad = true;
      reason = "bad --shard auto: " + std::string(name) + " is " + value + ", not a whole number";
    }
    return number;
  };
  const std::optional<long> id = read(row.m_id);
  const std::optional<long> count = read(row.m_count);
  const long first = read(row.m_first).value_or(row.m_default_first);
  const std::optional<long> last = read(row.m_last);
  const long step = read(row.m_step).value_or(1);
  if (bBad) return false;
  if (step < 1) return Refuse(reason, "bad --shard auto: " + source + ": the array's step is below 1");
  long task_count = 0;
  // A count wins over a range. Without one, first 0, last 14 and step 2 make (14 - 0) / 2 + 1 = 8
  // tasks.
  if (count)
    task_count = *count;
  else if (last)
    task_count = *last >= first ? (*last - first) / step + 1 : 0;
  else
    return Refuse(reason, "bad --shard auto: " + source + ": no task count (" +
                              (row.m_count ? std::string(row.m_count) + ", or " : std::string()) +
                              row.m_last + ")");
  if (task_count < 1 || task_count > max_shards)
    return Refuse(reason, "bad --shard auto: " + source + ": a task count of " + std::to_string(task_count));
  // The id has a value here: the row was picked because it is set, and one that is no number has
  // left at bBad. In that 0-14:2 array id 6 becomes index 3, while id 5 falls between two steps
  // and is refused.
  const long offset = *id - first;
  if (offset < 0 || offset % step != 0 || offset / step >= task_count)
    return Refuse(reason, "bad --shard auto: " + source + ": task " + std::to_string(*id) +
                              " is outside the array (a range from " + std::to_string(first) +
                              " in steps of " + std::to_string(step) + ", " + std::to_string(task_count) +
                              " tasks)");
  choice.m_index = static_cast<int>(offset / step);
  choice.m_count = static_cast<int>(task_count);
  choice.m_source = source;
  return true;
}
} // namespace

bool ReadShardChoice(const std::string& text, CShardChoice& choice, std::string& reason,
                     const CEnvironmentReader& environment)
{
  const CEnvironmentReader read =
      environment ? environment : [](const char* name) { return std::getenv(name); };
  if (text == "auto")
  {
    for (const CSchedulerRow& row : scheduler_rows)
      if (read(row.m_id)) return ReadFromScheduler(row, read, choice, reason);
    return Refuse(reason, "bad --shard auto: no task array's variables are set (SLURM_ARRAY_TASK_ID, "
                          "SGE_TASK_ID); give --shard I/N");
  }
  const std::size_t slash = text.find('/');
  const std::optional<long> index =
      slash == std::string::npos ? std::nullopt : ReadWhole(std::string_view(text).substr(0, slash));
  const std::optional<long> count =
      slash == std::string::npos ? std::nullopt : ReadWhole(std::string_view(text).substr(slash + 1));
  if (!index || !count || *count < 1 || *count > max_shards || *index < 0 || *index >= *count)
    return Refuse(reason,
                  "bad --shard " + text + ": expected I/N with I from 0 to N - 1 (0/4 to 3/4), or auto");
  choice.m_index = static_cast<int>(*index);
  choice.m_count = static_cast<int>(*count);
  // A choice used before for auto would otherwise keep its old source, which RunShard prints when
  // it is not empty.
  choice.m_source.clear();
  return true;
}
