#pragma once
// A closed interval [m_t[0], m_t[1]] of parameters; may be decreasing.

class ON_Interval
{
public:
  double m_t[2] = {0, 0};
  ON_Interval() = default;
  ON_Interval(double t0, double t1) : m_t{t0, t1} {}
  void Set(double t0, double t1)
  {
    m_t[0] = t0;
    m_t[1] = t1;
  }
  double Min() const { return m_t[0] <= m_t[1] ? m_t[0] : m_t[1]; }
  double Max() const { return m_t[0] <= m_t[1] ? m_t[1] : m_t[0]; }
  double Length() const { return m_t[1] - m_t[0]; }
  // t0 < t1, both finite.
  bool IsIncreasing() const;
  // t0 != t1, both finite.
  bool IsInterval() const;
  // (t - t0) / (t1 - t0); t itself when the interval is a single value.
  double NormalizedParameterAt(double t) const;
  // t0 + s (t1 - t0).
  double ParameterAt(double s) const { return (1.0 - s) * m_t[0] + s * m_t[1]; }
  bool operator==(const ON_Interval& i) const { return m_t[0] == i.m_t[0] && m_t[1] == i.m_t[1]; }
};
