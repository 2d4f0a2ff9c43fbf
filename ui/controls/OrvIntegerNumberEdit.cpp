// The number edit for whole numbers.

#include "ui/controls/OrvIntegerNumberEdit.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// Added away from zero before truncation: 2.5 becomes 3 and -2.5 becomes -3.
const double kRoundingNudge = 0.5 + 1e-10;
const double kSmallestIncrement = 1e-200;
// The ANSI form that ParseValue reads, in bytes.
const int kMaxParsedBytes = 127;

bool IsCSpace(char c)
{
  return c == ' ' || (c >= '\t' && c <= '\r');
}
} // namespace

COrvIntegerNumberEdit::COrvIntegerNumberEdit()
{
  m_increment = 1.0;
  m_minimum = -kLimitMagnitude;
  m_maximum = kLimitMagnitude;
}

void COrvIntegerNumberEdit::FormatValue(double value, CString& out) const
{
  out.Format(L"%d", TruncateAwayFromZero(value, kRoundingNudge));
}

double COrvIntegerNumberEdit::ParseValue(const wchar_t* text) const
{
  // Characters outside ASCII have no digit form in any ANSI code page: they read as "?".
  char ansi[kMaxParsedBytes + 1] = {};
  for (int i = 0; text && text[i] && i < kMaxParsedBytes; ++i)
    ansi[i] = text[i] >= 0 && text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  const char* p = ansi;
  while (IsCSpace(*p))
    ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long long magnitude = 0;
  // Capping after each digit keeps long input from overflowing. The cap is INT_MAX + 1 so that a
  // negative number can still reach INT_MIN; the clamp below brings a positive one back to
  // INT_MAX.
  for (; *p >= '0' && *p <= '9'; ++p)
    magnitude = std::min(magnitude * 10 + (*p - '0'), static_cast<long long>(INT_MAX) + 1);
  return static_cast<double>(std::clamp(negative ? -magnitude : magnitude, static_cast<long long>(INT_MIN),
                                        static_cast<long long>(INT_MAX)));
}

bool COrvIntegerNumberEdit::DragBy(int dy)
{
  // Multiplying cannot leave zero, so a value smaller than the step moves by one step first: from
  // 0 with step 1, an upward drag gives 1, then 1.1.
  if (StepSize() > std::abs(m_value)) Step(dy < 0 ? 1.0 : -1.0);
  // For a negative value the factors swap, so dragging up turns -10 into about -9.09.
  const int d = m_value < 0 ? -dy : dy;
  return SetValue((d < 0 ? kDragUp : kDragDown) * m_value);
}

double COrvIntegerNumberEdit::StepSize() const
{
  return std::abs(m_increment) > kSmallestIncrement ? m_increment : 1.0;
}

void COrvIntegerNumberEdit::NormalizeLimits()
{
  // OnRButtonDown tests for the exact magnitude, so a limit of 99999995 becomes 99999999 here.
  if (m_minimum < -kNormalizedBeyond) m_minimum = -kLimitMagnitude;
  if (m_maximum > kNormalizedBeyond) m_maximum = kLimitMagnitude;
}
