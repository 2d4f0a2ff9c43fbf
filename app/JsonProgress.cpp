/*
 * Turns item and meter calls into log lines from two pieces of open state: a non-empty m_item or
 * m_phase means that item or phase is running, and ending it clears the name, so a second end
 * writes nothing. Phases nest in items, so a run calls ItemStarted, then the meter methods, then
 * ItemDone or ItemFailed. MeterPos writes no line; the position it stores goes out with the next
 * phase line.
 */
#include "app/JsonProgress.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
double SteadySeconds()
{
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Milliseconds are enough for a log, and keep the lines short.
double Rounded(double seconds)
{
  return std::round(std::max(seconds, 0.0) * 1000.0) / 1000.0;
}
} // namespace

CJsonProgress::CJsonProgress(std::FILE* out, Clock clock) : m_out(out), m_clock(clock ? clock : SteadySeconds)
{
}

void CJsonProgress::SetItemCount(int count)
{
  // At least 1, because the progress of an item line divides by it.
  m_item_count = std::max(count, 1);
}

void CJsonProgress::ItemStarted(const std::string& item)
{
  // Must come before m_item is overwritten, since ItemDone writes the old name.
  if (!m_item.empty()) ItemDone();
  m_item = item;
  m_item_start = m_clock();
  nlohmann::ordered_json line = {{"event", "item"}, {"state", "started"}, {"item", m_item}};
  line["progress"] = Rounded(static_cast<double>(m_items_ended) / m_item_count);
  Write(line);
}

void CJsonProgress::ItemDone()
{
  if (m_item.empty()) return;
  m_items_ended++;
  nlohmann::ordered_json line = {{"event", "item"}, {"state", "done"}, {"item", m_item}};
  line["seconds"] = Rounded(m_clock() - m_item_start);
  // Capped for a run that ends more items than it announced: 3 ended of 2 gives 1, not 1.5.
  line["progress"] = Rounded(std::min(1.0, static_cast<double>(m_items_ended) / m_item_count));
  Write(line);
  m_item.clear();
}

void CJsonProgress::ItemFailed(const std::string& reason)
{
  if (m_item.empty()) return;
  // Ends the phase while m_item is still set, so its line names the item and precedes the item's
  // own.
  if (!m_phase.empty()) EndPhase("failed");
  m_items_ended++;
  nlohmann::ordered_json line = {
      {"event", "item"}, {"state", "failed"}, {"item", m_item}, {"reason", reason}};
  line["seconds"] = Rounded(m_clock() - m_item_start);
  line["progress"] = Rounded(std::min(1.0, static_cast<double>(m_items_ended) / m_item_count));
  Write(line);
  m_item.clear();
}

void CJsonProgress::MeterStart(int lower, int upper, const std::string& label)
{
  if (!m_phase.empty()) EndPhase("done");
  m_lower = lower;
  m_upper = upper;
  m_fraction = 0.0;
  StartPhase(label);
}

void CJsonProgress::MeterLabel(const std::string& label)
{
  // m_fraction is kept, so the next phase starts at the position reached.
  if (!m_phase.empty()) EndPhase("done");
  StartPhase(label);
}

void CJsonProgress::MeterPos(int pos)
{
  const double span = static_cast<double>(m_upper) - m_lower;
  // From 0 to 200, position 50 gives 0.25. An empty range counts as complete, so MeterEnd reports
  // it done.
  m_fraction = span > 0.0 ? std::clamp((pos - m_lower) / span, 0.0, 1.0) : 1.0;
}

void CJsonProgress::MeterEnd()
{
  // The meter reaches its end only when the job is done.
  if (!m_phase.empty()) EndPhase(m_fraction >= 1.0 ? "done" : "failed");
}

void CJsonProgress::StartPhase(const std::string& label)
{
  // Never empty, since an empty m_phase means that no phase runs.
  m_phase = label.empty() ? "Working" : label;
  m_phase_start = m_clock();
  nlohmann::ordered_json line = {{"event", "phase"}, {"state", "started"}};
  if (!m_item.empty()) line["item"] = m_item;
  line["phase"] = m_phase;
  line["progress"] = Rounded(m_fraction);
  Write(line);
}

void CJsonProgress::EndPhase(const char* state)
{
  nlohmann::ordered_json line = {{"event", "phase"}, {"state", state}};
  if (!m_item.empty()) line["item"] = m_item;
  line["phase"] = m_phase;
  line["seconds"] = Rounded(m_clock() - m_phase_start);
  line["progress"] = Rounded(m_fraction);
  Write(line);
  m_phase.clear();
}

void CJsonProgress::Write(const nlohmann::ordered_json& line)
{
  // Outside bytes (a path, a reason) that are not UTF-8 are replaced, never a throw.
  std::fputs(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str(), m_out);
  std::fputc('\n', m_out);
  std::fflush(m_out);
}
