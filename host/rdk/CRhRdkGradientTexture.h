#pragma once
// The gradient texture: colour1 at u <= 0 blending linearly to colour2 at u >= 1, along u
// only (v and w are ignored); alpha blends too. Default projection: through the mapping
// channel.

#include "host/rdk/CRhRdkTexture.h"

extern const ON_UUID uuidRdkGradientTextureType;

class CRhRdkGradientParams
{
public:
  CRhRdkColor m_colour1 = CRhRdkColor(0.0f, 0.0f, 0.0f);
  CRhRdkColor m_colour2 = CRhRdkColor(1.0f, 1.0f, 1.0f);

  // False for a u that is not a finite number.
  bool Colour(const ON_3dPoint& uvw, CRhRdkColor& colour) const;
};

class CRhRdkGradientTexture : public CRhRdkTexture
{
public:
  CRhRdkGradientTexture() : CRhRdkTexture(mapping_channel_projection) {}

  ON_UUID TypeId() const override { return uuidRdkGradientTextureType; }
  const char* TypeName() const override { return "gradient"; }
  IRhRdkTextureEvaluator* NewTextureEvaluator() const override;
  // "colour1", "colour2".
  std::vector<CRhRdkParameter> Parameters() override;

  CRhRdkGradientParams m_params;
};
