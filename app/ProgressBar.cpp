/*
 * Draws a one-line meter that overwrites itself with a carriage return and an erase sequence.
 * Start records the range and the time, Pos turns a position into a fraction, and Draw writes only
 * when the whole percentage differs from the one last shown. Setting that percentage to -1 forces
 * the next draw, which is how the line returns after a new label or an interruption.
 */
#include "app/ProgressBar.h"

#include "host/opennurbs/ON_wString.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
constexpr int bar_cells = 30;

double SteadySeconds()
{
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// "m:ss", or "h:mm:ss" from an hour on.
std::string FormatDuration(double seconds)
{
  // Rounded before it is split, so 59.7 seconds reads "1:00" and not "0:60"; 3725 seconds reads
  // "1:02:05".
  const long total = std::lround(std::max(0.0, seconds));
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}
} // namespace

CProgressBar::CProgressBar(std::FILE* out, Clock clock) : m_out(out), m_clock(clock ? clock : SteadySeconds)
{
}

void CProgressBar::Start(int lower, int upper, const wchar_t* label)
{
  m_label = label && *label ? ON_Utf8FromWide(label) : "Working";
  m_lower = lower;
  m_upper = upper;
  m_start = m_clock();
  m_shown_percent = -1;
  m_bActive = true;
  Draw(0.0);
}

void CProgressBar::Pos(int pos)
{
  if (!m_bActive) return;
  const double span = static_cast<double>(m_upper) - m_lower;
  // From 10 to 50, position 20 gives 0.25. An empty or reversed range counts as done, which also
  // avoids dividing by zero.
  Draw(span > 0.0 ? (pos - m_lower) / span : 1.0);
}

void CProgressBar::End()
{
  if (!m_bActive) return;
  m_bActive = false;
  std::fputs("\r\033[K", m_out);
  std::fflush(m_out);
}

void CProgressBar::SetLabel(const wchar_t* label)
{
  if (!m_bActive) return;
  m_label = label && *label ? ON_Utf8FromWide(label) : "Working";
  m_shown_percent = -1;
  Draw(m_fraction);
}

void CProgressBar::Interrupt()
{
  if (!m_bActive) return;
  m_shown_percent = -1;
  std::fputs("\r\033[K", m_out);
  std::fflush(m_out);
}

void CProgressBar::Draw(double fraction)
{
  m_fraction = fraction;
  const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
  if (percent == m_shown_percent) return;
  m_shown_percent = percent;
  std::fprintf(m_out, "\r%s\033[K", FormatLine(m_label, fraction, m_clock() - m_start).c_str());
  std::fflush(m_out);
}

std::string CProgressBar::FormatLine(const std::string& label, double fraction, double elapsed)
{
  fraction = std::clamp(fraction, 0.0, 1.0);
  // Cells and percentage are both cut down, not rounded: 0.999 shows 29 of 30 cells and 99%, so a
  // full bar means the work is done.
  const int filled = static_cast<int>(fraction * bar_cells);
  char percent[16];
  std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100.0));
  std::string line =
      label + " [" + std::string(filled, '#') + std::string(bar_cells - filled, '.') + "] " + percent;
  // Assumes a steady rate: a quarter done after 10 seconds leaves 10 * 0.75 / 0.25 = 30 seconds. A
  // fraction of 0 would divide by zero.
  if (fraction > 0.0 && elapsed > 0.0)
    line += "  " + FormatDuration(elapsed * (1.0 - fraction) / fraction) + " left";
  return line;
}
