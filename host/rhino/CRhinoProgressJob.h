#pragma once
// A job of named phases on the status-bar progress meter ("baking", then "writing"). While
// it lives, what the code inside it reports on the meter (CRhinoApp's
// StatusBarProgressMeterStart, Pos and End) moves the job's one bar within the share of
// the current phase, and the bar reaches its end only at Done(): a job that fails stops
// short of 100 %. One job at a time, on the user-interface thread.

#include <initializer_list>
#include <vector>

class CRhinoProgressJob
{
public:
  struct CPhase
  {
    const wchar_t* m_label; // shown on the bar while the phase runs
    int m_share;            // the phase's part of the bar, relative to the other phases
  };

  // Starts the meter in the first phase.
  explicit CRhinoProgressJob(std::initializer_list<CPhase> phases);
  ~CRhinoProgressJob(); // ends the meter
  CRhinoProgressJob(const CRhinoProgressJob&) = delete;
  CRhinoProgressJob& operator=(const CRhinoProgressJob&) = delete;

  // Moves to the phase `index` (in the order given): its label, the bar at its start.
  void BeginPhase(int index);
  // The whole job is done: the bar at 100 %.
  void Done();

  // The meter as the code inside the job reports it (called by CRhinoApp).
  void InnerStart(int lower, int upper);
  void InnerPos(int pos);

  // The bar's positions: 0 to Scale.
  static constexpr int Scale = 1000;

private:
  void Show(int position);

  std::vector<CPhase> m_phases;
  int m_total = 0;       // the sum of the shares
  int m_phase = 0;       // the current phase
  int m_inner_lower = 0; // the inner meter's range
  int m_inner_upper = 0;
  int m_position = 0; // the bar's last position, 0..Scale; it never goes back
};
