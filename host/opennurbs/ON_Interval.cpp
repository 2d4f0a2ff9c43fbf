/*
 * Tests and normalises intervals; an infinite or NaN end fails both tests, while a decreasing
 * interval still normalises: 3 in [4, 2] gives 0.5.
 */
#include "host/opennurbs/ON_Interval.h"

#include <cmath>

bool ON_Interval::IsIncreasing() const
{
  return std::isfinite(m_t[0]) && std::isfinite(m_t[1]) && m_t[0] < m_t[1];
}

bool ON_Interval::IsInterval() const
{
  return std::isfinite(m_t[0]) && std::isfinite(m_t[1]) && m_t[0] != m_t[1];
}

double ON_Interval::NormalizedParameterAt(double t) const
{
  if (m_t[0] == m_t[1]) return t;
  return (t - m_t[0]) / (m_t[1] - m_t[0]);
}
