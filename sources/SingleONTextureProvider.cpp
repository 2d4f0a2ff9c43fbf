#include "sources/SingleONTextureProvider.h"

#include <array>
#include <cmath>

namespace
{
// The fractional part of a texture coordinate, in [0, 1); not-a-number stays so.
double Wrap(double t)
{
  const double f = t - std::floor(t);
  return f >= 1.0 ? 0.0 : f;
}

// The texel index of wrapped coordinate `t` across `size` texels, truncated and clamped;
// 0 for not-a-number.
int TexelIndex(double t, int size)
{
  const double scaled = size * t;
  if (!(scaled >= 0.0)) return 0;
  return scaled >= size - 1 ? size - 1 : static_cast<int>(scaled);
}

// b / 255 for every byte b, as the image's pixel read gives it.
constexpr std::array<float, 256> kByteFraction = []
{
  std::array<float, 256> t{};
  for (int i = 0; i < 256; i++)
    t[i] = static_cast<float>(i) / 255.0f;
  return t;
}();

// One channel of the blend: b0*S + K + b1*T + b2*min(T, S) + b3*max(T, S), summed in double.
float Blend(const float b[4], float k, float s, float t)
{
  const float lower = t <= s ? t : s;
  const float upper = t >= s ? t : s;
  return static_cast<float>(double(b[0]) * s + k + double(b[1]) * t + double(b[2]) * lower +
                            double(b[3]) * upper);
}
} // namespace

CSingleONTextureProvider::CSingleONTextureProvider(const ON_Texture* texture,
                                                   const ON_TextureMapping* mapping,
                                                   const ON_Xform* mapping_xform)
    : CMappedTextureProvider(mapping, mapping_xform), m_texture(texture)
{
  const ON_Color& k = texture->m_blend_constant;
  const double constant[4] = {k.FractionRed(), k.FractionGreen(), k.FractionBlue(), k.FractionAlpha()};
  for (int i = 0; i < 4; i++)
  {
    m_blend[i] = static_cast<float>(texture->m_blend_RGB[i]);
    m_constant[i] = static_cast<float>(constant[i]);
  }
}

bool CSingleONTextureProvider::Load()
{
  if (!m_bTried)
  {
    m_bTried = true;
    m_bLoaded = m_dib.ReadFromFile(m_texture->m_filename) == 1;
  }
  return m_bLoaded;
}

bool CSingleONTextureProvider::GetColor(const ON_3dPoint& point, const ON_3dVector& normal, ON_3dPoint& uvw,
                                        CRhRdkColor& colour)
{
  if (!Load() || !EvaluateMapping(point, normal, uvw)) return false;

  const int column = TexelIndex(Wrap(uvw.x), m_dib.Width());
  const int row = TexelIndex(Wrap(uvw.y), m_dib.Height());
  // The texel as CRhinoUiDib::GetPixel gives it (alpha 1), without its per-call divisions.
  const unsigned char* texel = m_dib.Row(row) + 3 * column;
  const float tr = kByteFraction[texel[0]], tg = kByteFraction[texel[1]], tb = kByteFraction[texel[2]],
              ta = 1.0f;

  colour.Set(
      Blend(m_blend, m_constant[0], colour.FRed(), tr), Blend(m_blend, m_constant[1], colour.FGreen(), tg),
      Blend(m_blend, m_constant[2], colour.FBlue(), tb), Blend(m_blend, m_constant[3], colour.FAlpha(), ta));
  return true;
}
