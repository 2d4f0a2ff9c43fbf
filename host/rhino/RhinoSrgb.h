#pragma once
// The sRGB transfer curve, in single precision, for channel values 0..1 (clamped first; NaN
// gives 0): the system's 8-bit colours and images are sRGB-encoded, light is averaged and
// OpenEXR files are stored linear.

#include <array>
#include <cmath>

inline float SrgbToLinear(float c)
{
  c = std::fmin(std::fmax(c, 0.0f), 1.0f);
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

inline float LinearToSrgb(float c)
{
  c = std::fmin(std::fmax(c, 0.0f), 1.0f);
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// SrgbToLinear(b / 255.0f) for every byte b, the same floats: an 8-bit texel decoded
// without a pow per sample.
inline const std::array<float, 256>& SrgbByteToLinear()
{
  static const std::array<float, 256> table = []
  {
    std::array<float, 256> t{};
    for (int b = 0; b < 256; b++)
      t[b] = SrgbToLinear(static_cast<float>(b) / 255.0f);
    return t;
  }();
  return table;
}

// SrgbToLinear(c), from the table when c is exactly a byte's fraction b / 255.0f (as the
// images' texels are), else computed: the same float either way.
inline float SrgbToLinearFast(float c)
{
  if (c >= 0.0f && c <= 1.0f)
  {
    const int b = static_cast<int>(c * 255.0f + 0.5f);
    if (static_cast<float>(b) / 255.0f == c) return SrgbByteToLinear()[b];
  }
  return SrgbToLinear(c);
}
