#include "sources/SingleONTextureProvider.h"

#include <array>
#include <cmath>

namespace
{
// The fractional part of a texture coordinate, in [0, 1); not-a-number stays so. A
// coordinate already in [0, 1) skips the floor; adding 0 turns -0 into +0 as t - floor(t)
// does.
double Wrap(double t)
{
  if (t >= 0.0 && t < 1.0) return t + 0.0;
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

// b / 255 in single precision for every byte b, as the image's pixel read gives it,
// widened to double for the blend.
constexpr std::array<double, 256> kByteFraction = []
{
  std::array<double, 256> t{};
  for (int i = 0; i < 256; i++)
    t[i] = static_cast<float>(i) / 255.0f;
  return t;
}();

bool IsFinite(const CRhRdkColor& c)
{
  return std::isfinite(c.FRed()) && std::isfinite(c.FGreen()) && std::isfinite(c.FBlue()) &&
         std::isfinite(c.FAlpha());
}

// One channel of the blend: b0*S + K + b1*T + b2*min(T, S) + b3*max(T, S), summed in double.
// S and T are single-precision values widened, so min and max pick as in single precision.
float Blend(const double b[4], double k, double s, double t)
{
  const double lower = t <= s ? t : s;
  const double upper = t >= s ? t : s;
  return static_cast<float>(b[0] * s + k + b[1] * t + b[2] * lower + b[3] * upper);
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
  m_bReplace = m_blend[0] == 0.0 && m_blend[1] == 1.0 && m_blend[2] == 0.0 && m_blend[3] == 0.0;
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
  if ((!m_bLoaded && !Load()) || !EvaluateMapping(point, normal, uvw)) return false;

  const int column = TexelIndex(Wrap(uvw.x), m_dib.Width());
  const int row = TexelIndex(Wrap(uvw.y), m_dib.Height());
  // The texel as CRhinoUiDib::GetPixel gives it (alpha 1), without its per-call divisions.
  const unsigned char* texel = m_dib.Row(row) + 3 * column;
  const double t[4] = {kByteFraction[texel[0]], kByteFraction[texel[1]], kByteFraction[texel[2]], 1.0};
  if (m_bReplace && IsFinite(colour))
  {
    // The blend without its zero terms, which add only zeros to a finite colour after the
    // constant (never negative) has made a zero sum +0: the same sums.
    colour.Set(static_cast<float>(m_constant[0] + t[0]), static_cast<float>(m_constant[1] + t[1]),
               static_cast<float>(m_constant[2] + t[2]), static_cast<float>(m_constant[3] + t[3]));
    return true;
  }
  const double s[4] = {colour.FRed(), colour.FGreen(), colour.FBlue(), colour.FAlpha()};
  float blended[4];
  for (int i = 0; i < 4; i++)
    blended[i] = Blend(m_blend, m_constant[i], s[i], t[i]);
  colour.Set(blended[0], blended[1], blended[2], blended[3]);
  return true;
}

void CSingleONTextureProvider::GetColors(const CPixelQuery* queries, CRhRdkColor* colours, std::size_t count)
{
  GetEachColor(*this, queries, colours, count);
}
