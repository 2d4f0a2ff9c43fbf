#pragma once
// Progress for a farm's logs (--progress json): one JSON object a line on its stream,
// flushed at each line, for every item a run does and every phase of the progress meter:
//   {"event":"item","state":"started","item":"out/a.png","progress":0}
//   {"event":"phase","state":"done","item":"out/a.png","phase":"Baking","seconds":0.8,"progress":0.85}
//   {"event":"item","state":"failed","item":"out/a.png","reason":"cannot write ...","seconds":0.9,
//    "progress":1}
// "state" is started, done or failed; "seconds" (done and failed only) is how long the item or
// phase took; "reason" (failed only) is the one line the program prints. "progress" (0..1) is,
// on item lines, the share of the run's items ended (done or failed) and, on phase lines, the
// meter's position. "item" is left out of a phase outside any item. A phase ends failed when the
// meter stopped short of its end (the job failed).

#include <nlohmann/json_fwd.hpp>

#include <cstdio>
#include <functional>
#include <string>

class CJsonProgress
{
public:
  // Seconds since any fixed moment; the steady clock unless a test supplies its own.
  using Clock = std::function<double()>;

  // `out` is borrowed and must outlive the writer.
  explicit CJsonProgress(std::FILE* out, Clock clock = {});

  // The number of items the run will do (for "progress"); 1 unless set.
  void SetItemCount(int count);
  // An item starts; one at a time (a new one ends the last as done).
  void ItemStarted(const std::string& item);
  void ItemDone();
  // The item being done failed for `reason`; nothing when no item is being done.
  void ItemFailed(const std::string& reason);

  // The meter, as the user interface is told it: a phase starts with its label; a new label
  // ends it and starts the next; positions run from `lower` to `upper`.
  void MeterStart(int lower, int upper, const std::string& label);
  void MeterLabel(const std::string& label);
  void MeterPos(int pos);
  void MeterEnd();

private:
  void StartPhase(const std::string& label);
  void EndPhase(const char* state);
  void Write(const nlohmann::ordered_json& line);

  std::FILE* m_out;
  Clock m_clock;
  int m_item_count = 1;
  int m_items_ended = 0;
  std::string m_item; // the item being done; empty when none
  double m_item_start = 0.0;
  std::string m_phase; // the phase running; empty when none
  double m_phase_start = 0.0;
  int m_lower = 0;
  int m_upper = 0;
  double m_fraction = 0.0; // the meter's position, 0..1
};
