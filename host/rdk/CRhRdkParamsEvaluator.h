#pragma once
// The evaluator of a texture kind whose colours follow from a copy of its parameters:
// TParams has `bool Colour(const ON_3dPoint&, CRhRdkColor&) const`.

#include "host/rdk/CRhRdkTexture.h"

template <class TParams> class CRhRdkParamsEvaluator final : public IRhRdkTextureEvaluator
{
public:
  explicit CRhRdkParamsEvaluator(TParams params) : m_params(std::move(params)) {}

  bool GetColor(const ON_3dPoint& uvw, const ON_3dVector&, const ON_3dVector&, CRhRdkColor& colour,
                void*) const override
  {
    return m_params.Colour(uvw, colour);
  }
  void DeleteThis() override { delete this; }

private:
  ~CRhRdkParamsEvaluator() override = default;

  TParams m_params;
};
