#pragma once
// The progress meter on a terminal: one line, redrawn in place, with the label, a bar, the
// percentage and the time left. Whoever makes it decides whether the stream is a terminal;
// the bar itself writes whatever it is given to. It erases its line when it ends.

#include <cstdio>
#include <functional>
#include <string>

class CProgressBar
{
public:
  // Seconds since any fixed moment; the steady clock unless a test supplies its own.
  using Clock = std::function<double()>;

  // `out` is borrowed and must outlive the bar.
  explicit CProgressBar(std::FILE* out, Clock clock = {});

  // Positions run from `lower` to `upper`; `label` may be null (then "Working").
  void Start(int lower, int upper, const wchar_t* label);
  void Pos(int pos);
  void End();
  // A new label; the bar is drawn again at its position.
  void SetLabel(const wchar_t* label);
  // Erases the bar's line so that another line can be written; the bar comes back at the
  // next position.
  void Interrupt();

  // The line for `fraction` (0..1, clamped) done after `elapsed` seconds, without the
  // carriage return: "Baking [#######.............]  35%  0:12 left". The time left is
  // left out until some progress and time give an estimate.
  static std::string FormatLine(const std::string& label, double fraction, double elapsed);

private:
  void Draw(double fraction);

  std::FILE* m_out;
  Clock m_clock;
  std::string m_label;
  int m_lower = 0;
  int m_upper = 0;
  double m_start = 0.0;
  int m_shown_percent = -1; // redraw only when the whole percentage changes
  double m_fraction = 0.0;  // the last fraction drawn
  bool m_bActive = false;
};
