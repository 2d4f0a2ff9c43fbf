/*
 * Keeps four channels as bytes. Ints come in through SetRGBA, which clamps them, so values out of
 * range saturate instead of wrapping: 300 becomes 255 and -5 becomes 0. Equality and the checksum
 * both take in alpha, so colours that differ in opacity alone are different.
 */
#pragma once
// An 8-bit RGBA colour; alpha 255 is opaque. Fractions are value / 255.

#include "host/opennurbs/ON_CRC32.h"

class ON_Color
{
public:
  ON_Color() = default;
  ON_Color(int red, int green, int blue, int alpha = 255) { SetRGBA(red, green, blue, alpha); }
  void SetRGBA(int red, int green, int blue, int alpha)
  {
    m_r = Clamp(red);
    m_g = Clamp(green);
    m_b = Clamp(blue);
    m_a = Clamp(alpha);
  }
  int Red() const { return m_r; }
  int Green() const { return m_g; }
  int Blue() const { return m_b; }
  int Alpha() const { return m_a; }
  double FractionRed() const { return m_r / 255.0; }
  double FractionGreen() const { return m_g / 255.0; }
  double FractionBlue() const { return m_b / 255.0; }
  double FractionAlpha() const { return m_a / 255.0; }
  // CRC-32 of red, green, blue and alpha (one byte each), continued from `current_remainder`.
  ON__UINT32 DataCRC(ON__UINT32 current_remainder) const
  {
    // Gathered in an array to fix the order of the bytes, whatever the order of the members.
    const unsigned char rgba[4] = {m_r, m_g, m_b, m_a};
    return ON_CRC32(current_remainder, sizeof rgba, rgba);
  }
  bool operator==(const ON_Color& c) const
  {
    return m_r == c.m_r && m_g == c.m_g && m_b == c.m_b && m_a == c.m_a;
  }

private:
  static unsigned char Clamp(int v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
  unsigned char m_r = 0, m_g = 0, m_b = 0, m_a = 255;
};
