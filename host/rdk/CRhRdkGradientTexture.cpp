/*
 * Blends two colours along u; the settings live in one params object, which is handed to the
 * evaluator and listed by name in Parameters.
 */
#include "host/rdk/CRhRdkGradientTexture.h"

#include "host/rdk/CRhRdkParamsEvaluator.h"

#include <algorithm>
#include <cmath>

const ON_UUID uuidRdkGradientTextureType = ON_UuidFromLiteral("9b4daef8-af00-4860-a7d5-b3040f1e5e01");

bool CRhRdkGradientParams::Colour(const ON_3dPoint& uvw, CRhRdkColor& colour) const
{
  // Comes before the clamp, which would not stop a NaN and would turn an infinity into an end
  // colour.
  if (!std::isfinite(uvw.x)) return false;
  colour = RhRdkLerpColor(m_colour1, m_colour2, std::clamp(uvw.x, 0.0, 1.0));
  return true;
}

IRhRdkTextureEvaluator* CRhRdkGradientTexture::NewTextureEvaluator() const
{
  return new CRhRdkParamsEvaluator<CRhRdkGradientParams>(m_params);
}

std::vector<CRhRdkParameter> CRhRdkGradientTexture::Parameters()
{
  return {
      CRhRdkParameter::Colour("colour1", m_params.m_colour1),
      CRhRdkParameter::Colour("colour2", m_params.m_colour2),
  };
}
