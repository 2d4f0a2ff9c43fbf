/*
 * Blends two colours by value noise at a scaled point. The evaluator holds its own copy of the
 * parameters and calls their Colour for each point, so no state is shared with the texture.
 */
#include "host/rdk/CRhRdkNoiseTexture.h"

#include "host/rdk/CRhRdkParamsEvaluator.h"

const ON_UUID uuidRdkNoiseTextureType = ON_UuidFromLiteral("dbe76086-c000-48c8-b340-a861bb78934c");

bool CRhRdkNoiseParams::Colour(const ON_3dPoint& p, CRhRdkColor& colour) const
{
  // Written as a negated comparison so that a NaN scale is refused too.
  if (!(m_scale > 0.0)) return false;
  double n = 0.0;
  if (!RhRdkValueNoise(ON_3dPoint(p.x / m_scale, p.y / m_scale, p.z / m_scale), m_octaves, n)) return false;
  // For example, n = -0.5 gives 0.25, a quarter of the way to m_colour2.
  colour = RhRdkLerpColor(m_colour1, m_colour2, 0.5 * (n + 1.0));
  return true;
}

IRhRdkTextureEvaluator* CRhRdkNoiseTexture::NewTextureEvaluator() const
{
  return new CRhRdkParamsEvaluator<CRhRdkNoiseParams>(m_params);
}

std::vector<CRhRdkParameter> CRhRdkNoiseTexture::Parameters()
{
  return {
      CRhRdkParameter::Colour("colour1", m_params.m_colour1),
      CRhRdkParameter::Colour("colour2", m_params.m_colour2),
      CRhRdkParameter::Number("scale", m_params.m_scale, 1e-9, 1e12),
      CRhRdkParameter::Integer("octaves", m_params.m_octaves, 1, RhRdkMaxNoiseOctaves),
  };
}
