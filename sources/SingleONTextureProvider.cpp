#include "sources/SingleONTextureProvider.h"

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
  float tr = 0, tg = 0, tb = 0, ta = 0;
  if (!m_dib.GetPixel(column, row, tr, tg, tb, ta)) return false;

  const float b[4] = {
      static_cast<float>(m_texture->m_blend_RGB[0]), static_cast<float>(m_texture->m_blend_RGB[1]),
      static_cast<float>(m_texture->m_blend_RGB[2]), static_cast<float>(m_texture->m_blend_RGB[3])};
  const ON_Color& k = m_texture->m_blend_constant;
  colour.Set(Blend(b, static_cast<float>(k.FractionRed()), colour.FRed(), tr),
             Blend(b, static_cast<float>(k.FractionGreen()), colour.FGreen(), tg),
             Blend(b, static_cast<float>(k.FractionBlue()), colour.FBlue(), tb),
             Blend(b, static_cast<float>(k.FractionAlpha()), colour.FAlpha(), ta));
  return true;
}
