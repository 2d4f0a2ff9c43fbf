#pragma once
// A rendering-kit colour: red, green, blue and alpha as floats, nominally 0..1 (alpha 1 is
// opaque). Values are stored as given, never clamped: compositing may leave them outside
// 0..1 and whoever stores the colour in an image clamps it there.

class CRhRdkColor
{
public:
  // Opaque black.
  CRhRdkColor() = default;
  CRhRdkColor(float red, float green, float blue, float alpha = 1.0f)
      : m_r(red), m_g(green), m_b(blue), m_a(alpha)
  {
  }

  float FRed() const { return m_r; }
  float FGreen() const { return m_g; }
  float FBlue() const { return m_b; }
  float FAlpha() const { return m_a; }

  void Set(float red, float green, float blue, float alpha = 1.0f)
  {
    m_r = red;
    m_g = green;
    m_b = blue;
    m_a = alpha;
  }
  void SetAlpha(float alpha) { m_a = alpha; }

  bool operator==(const CRhRdkColor& c) const
  {
    return m_r == c.m_r && m_g == c.m_g && m_b == c.m_b && m_a == c.m_a;
  }

  // Opaque white (1, 1, 1, 1).
  static const CRhRdkColor white;

private:
  float m_r = 0.0f;
  float m_g = 0.0f;
  float m_b = 0.0f;
  float m_a = 1.0f;
};

// The colour a + t (b - a), channel by channel (alpha too), in single precision.
CRhRdkColor RhRdkLerpColor(const CRhRdkColor& a, const CRhRdkColor& b, double t);
