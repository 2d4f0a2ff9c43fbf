/*
 * Colours points from an image file repeated over texture space. NewTextureEvaluator copies the
 * parameters into a CImageColours, which loads the file as it is built and then moves into a
 * CRhRdkParamsEvaluator that forwards GetColor to Colour. Later edits to m_params therefore reach
 * only evaluators made afterwards.
 */
#include "host/rdk/CRhRdkImageTexture.h"

#include "host/rdk/CRhRdkParamsEvaluator.h"

namespace
{
// The image texture's colours: its parameters with the image read once.
class CImageColours
{
public:
  explicit CImageColours(const CRhRdkImageParams& params) : m_params(params)
  {
    m_sampler.Load(params.m_file);
  }

  bool Colour(const ON_3dPoint& uvw, CRhRdkColor& colour) const
  {
    // With m_repeat_u = 4, u = 0.3 is passed as 1.2, which the repeat mode wraps to 0.2.
    return m_sampler.Sample(uvw.x * m_params.m_repeat_u, uvw.y * m_params.m_repeat_v, m_params.m_filter,
                            CRhRdkImageSampler::repeat, colour);
  }

private:
  CRhRdkImageParams m_params;
  CRhRdkImageSampler m_sampler;
};
} // namespace

const ON_UUID uuidRdkImageTextureType = ON_UuidFromLiteral("7d4e1b19-e22c-4850-8849-9a7eeb8e2e5d");

IRhRdkTextureEvaluator* CRhRdkImageTexture::NewTextureEvaluator() const
{
  return new CRhRdkParamsEvaluator<CImageColours>(CImageColours(m_params));
}

std::vector<CRhRdkParameter> CRhRdkImageTexture::Parameters()
{
  return {
      CRhRdkParameter::File("file", m_params.m_file),
      CRhRdkParameter::Choice("filter", m_params.m_filter, RhRdkFilterNames),
      CRhRdkParameter::Number("repeat_u", m_params.m_repeat_u, 0.0, 1e6),
      CRhRdkParameter::Number("repeat_v", m_params.m_repeat_v, 0.0, 1e6),
  };
}
