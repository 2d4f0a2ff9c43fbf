/*
 * Colours a point by the parity of its checker cell; the evaluator is built from the texture's
 * current parameters.
 */
#include "host/rdk/CRhRdkCheckerTexture.h"

#include "host/rdk/CRhRdkParamsEvaluator.h"

#include <cmath>

const ON_UUID uuidRdkCheckerTextureType = ON_UuidFromLiteral("524821e2-87ec-483d-b7c4-13aa06f19a6f");

namespace
{
// Whether floor(x) is odd; x is finite.
bool IsOddCell(double x)
{
  // fmod keeps the sign of its first argument: -0.5 floors to -1 and gives -1, so the test is
  // against 0, not 1.
  return std::fmod(std::floor(x), 2.0) != 0.0;
}
} // namespace

bool CRhRdkCheckerParams::Colour(const ON_3dPoint& uvw, CRhRdkColor& colour) const
{
  const double u = uvw.x * m_repeat_u;
  const double v = uvw.y * m_repeat_v;
  if (!std::isfinite(u) || !std::isfinite(v)) return false;
  // Equal parities mean an even sum: u = 1.2, v = 3.7 lies in cell (1, 3), so colour1.
  colour = IsOddCell(u) == IsOddCell(v) ? m_colour1 : m_colour2;
  return true;
}

IRhRdkTextureEvaluator* CRhRdkCheckerTexture::NewTextureEvaluator() const
{
  return new CRhRdkParamsEvaluator<CRhRdkCheckerParams>(m_params);
}

std::vector<CRhRdkParameter> CRhRdkCheckerTexture::Parameters()
{
  return {
      CRhRdkParameter::Colour("colour1", m_params.m_colour1),
      CRhRdkParameter::Colour("colour2", m_params.m_colour2),
      CRhRdkParameter::Number("repeat_u", m_params.m_repeat_u, 0.0, 1e6),
      CRhRdkParameter::Number("repeat_v", m_params.m_repeat_v, 0.0, 1e6),
  };
}
