#include "sources/SingleONTextureProvider.h"

#include "host/rdk/CRhRdkImageSampler.h"
#include "host/rhino/CRhinoApp.h"

#include <array>
#include <cmath>
#include <utility>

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

// The texel index of wrapped coordinate `t` across `size` texels, the last of them `last`,
// truncated and clamped; 0 for not-a-number.
int TexelIndex(double t, double size, double last)
{
  const double scaled = size * t;
  if (!(scaled >= 0.0)) return 0;
  return static_cast<int>(scaled >= last ? last : scaled);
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

// The blend of the colour so far S with the texel T (alpha 1): per channel b0*S + K +
// b1*T + b2*min(T, S) + b3*max(T, S), summed in double in this order and stored in single
// precision; S and T are single-precision values widened, so min and max pick as in single
// precision. Bit i of kTerms keeps the term of b[i]: a term left out must have a zero
// coefficient and S must be finite, so that it would add only a zero (to a sum that the
// constant, never negative, keeps from being -0): the sums are the same.
template <std::size_t kTerms> float BlendChannel(const double b[4], double k, double s, double t)
{
  double sum = k;
  if constexpr ((kTerms & 1) != 0) sum = b[0] * s + k;
  if constexpr ((kTerms & 2) != 0) sum += b[1] * t;
  if constexpr ((kTerms & 4) != 0) sum += b[2] * (t <= s ? t : s);
  if constexpr ((kTerms & 8) != 0) sum += b[3] * (t >= s ? t : s);
  return static_cast<float>(sum);
}

// Channel by channel: the four gathered for vector arithmetic would pass through memory.
template <std::size_t kTerms>
void BlendInto(const double b[4], const double k[4], const unsigned char* texel, CRhRdkColor& colour)
{
  colour.Set(BlendChannel<kTerms>(b, k[0], colour.FRed(), kByteFraction[texel[0]]),
             BlendChannel<kTerms>(b, k[1], colour.FGreen(), kByteFraction[texel[1]]),
             BlendChannel<kTerms>(b, k[2], colour.FBlue(), kByteFraction[texel[2]]),
             BlendChannel<kTerms>(b, k[3], colour.FAlpha(), 1.0));
}

constexpr std::size_t kAllTerms = 15;

// A sampled texel (channels 0 .. 1) blended into `colour` with every term.
void BlendSampled(const double b[4], const double k[4], const CRhRdkColor& texel, CRhRdkColor& colour)
{
  colour.Set(BlendChannel<kAllTerms>(b, k[0], colour.FRed(), texel.FRed()),
             BlendChannel<kAllTerms>(b, k[1], colour.FGreen(), texel.FGreen()),
             BlendChannel<kAllTerms>(b, k[2], colour.FBlue(), texel.FBlue()),
             BlendChannel<kAllTerms>(b, k[3], colour.FAlpha(), 1.0));
}
using BlendFunction = void (*)(const double b[4], const double k[4], const unsigned char* texel,
                               CRhRdkColor& colour);
template <std::size_t... kTerms>
constexpr std::array<BlendFunction, 16> BlendTable(std::index_sequence<kTerms...>)
{
  return {BlendInto<kTerms>...};
}
// BlendInto by its set of terms.
constexpr std::array<BlendFunction, 16> kBlends = BlendTable(std::make_index_sequence<16>());
} // namespace

CSingleONTextureProvider::CSingleONTextureProvider(const ON_Texture* texture,
                                                   const ON_TextureMapping* mapping,
                                                   const ON_Xform* mapping_xform,
                                                   std::shared_ptr<CONTextureImage> image)
    : CMappedTextureProvider(mapping, mapping_xform), m_texture(texture),
      m_image(image ? std::move(image) : std::make_shared<CONTextureImage>())
{
  const ON_Color& k = texture->m_blend_constant;
  const double constant[4] = {k.FractionRed(), k.FractionGreen(), k.FractionBlue(), k.FractionAlpha()};
  m_terms = 0;
  for (int i = 0; i < 4; i++)
  {
    m_blend[i] = static_cast<float>(texture->m_blend_RGB[i]);
    m_constant[i] = static_cast<float>(constant[i]);
    if (m_blend[i] != 0.0) m_terms |= std::size_t(1) << i;
  }
}

const CRhinoDib* CONTextureImage::Get(const ON_wString& filename)
{
  // A file that cannot be read is a warning in the command history, once per file and reason.
  std::call_once(m_once,
                 [&]
                 {
                   if (const std::string pattern = UdimSetPattern(filename.ToUtf8()); !pattern.empty())
                   {
                     m_set = std::make_unique<CRhinoUdimImages>(pattern);
                     if (m_set->IsEmpty())
                     {
                       RhinoApp().Warning("the UDIM set " + pattern + " has no image");
                       m_set.reset();
                     }
                     return;
                   }
                   m_bLoaded = m_dib.ReadFromFile(filename) == 1;
                   if (!m_bLoaded) RhinoApp().Warning(m_dib.LastError());
                 });
  return m_bLoaded ? &m_dib : nullptr;
}

bool CSingleONTextureProvider::Load()
{
  if (!m_bTried)
  {
    m_bTried = true;
    m_dib = m_image->Get(m_texture->m_filename);
    m_set = m_image->Set();
    m_bLoaded = m_dib != nullptr || m_set != nullptr;
    if (!m_dib) return m_bLoaded;
    m_size[0] = m_dib->Width();
    m_size[1] = m_dib->Height();
    m_last[0] = m_dib->Width() - 1;
    m_last[1] = m_dib->Height() - 1;
  }
  return m_bLoaded;
}

inline bool CSingleONTextureProvider::Colour(const ON_3dPoint& point, const ON_3dVector& normal,
                                             ON_3dPoint& uvw, CRhRdkColor& colour)
{
  if ((!m_bLoaded && !Load()) || !EvaluateMapping(point, normal, uvw)) return false;
  if (m_set) return SetColour(uvw, colour);
  if (m_texture->m_filter == ON_Texture::linear_filter)
  {
    CRhRdkColor texel;
    if (!CRhRdkImageSampler::Sample(*m_dib, uvw.x, uvw.y, CRhRdkImageSampler::bilinear,
                                    CRhRdkImageSampler::repeat, texel))
      return false;
    // Every term: with the colour so far finite, the zero ones add nothing.
    BlendSampled(m_blend, m_constant, texel, colour);
    return true;
  }

  const int column = TexelIndex(Wrap(uvw.x), m_size[0], m_last[0]);
  const int row = TexelIndex(Wrap(uvw.y), m_size[1], m_last[1]);
  // The texel as CRhinoUiDib::GetPixel gives it, without its per-call divisions.
  const unsigned char* texel = m_dib->Row(row) + 3 * column;
  kBlends[IsFinite(colour) ? m_terms : kAllTerms](m_blend, m_constant, texel, colour);
  return true;
}

bool CSingleONTextureProvider::SetColour(const ON_3dPoint& uvw, CRhRdkColor& colour) const
{
  double u = uvw.x, v = uvw.y;
  const CRhinoDib* tile = m_set->At(u, v);
  CRhRdkColor texel;
  if (!tile || !CRhRdkImageSampler::Sample(*tile, u, v,
                                           m_texture->m_filter == ON_Texture::linear_filter
                                               ? CRhRdkImageSampler::bilinear
                                               : CRhRdkImageSampler::nearest,
                                           CRhRdkImageSampler::clamp, texel))
    return false;
  BlendSampled(m_blend, m_constant, texel, colour);
  return true;
}

bool CSingleONTextureProvider::GetColor(const ON_3dPoint& point, const ON_3dVector& normal, ON_3dPoint& uvw,
                                        CRhRdkColor& colour)
{
  return Colour(point, normal, uvw, colour);
}

void CSingleONTextureProvider::GetColors(const CPixelQuery* queries, CRhRdkColor* colours, std::size_t count)
{
  GetEachColor(queries, colours, count, [this](auto&... query) { return Colour(query...); });
}
