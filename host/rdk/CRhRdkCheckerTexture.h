#pragma once
// The 2D checker texture: at (u, v, w) the cell (i, j) = (floor(u * repeat_u),
// floor(v * repeat_v)) shows colour1 where i + j is even and colour2 where it is odd; w is
// ignored. With repeats 4 the unit square holds 4 x 4 cells. Default projection: through
// the mapping channel.

#include "host/rdk/CRhRdkTexture.h"

extern const ON_UUID uuidRdkCheckerTextureType;

class CRhRdkCheckerParams
{
public:
  CRhRdkColor m_colour1 = CRhRdkColor(1.0f, 1.0f, 1.0f);
  CRhRdkColor m_colour2 = CRhRdkColor(0.0f, 0.0f, 0.0f);
  double m_repeat_u = 4.0;
  double m_repeat_v = 4.0;

  // False for a coordinate that is not a finite number.
  bool Colour(const ON_3dPoint& uvw, CRhRdkColor& colour) const;
};

class CRhRdkCheckerTexture : public CRhRdkTexture
{
public:
  CRhRdkCheckerTexture() : CRhRdkTexture(mapping_channel_projection) {}

  ON_UUID TypeId() const override { return uuidRdkCheckerTextureType; }
  const char* TypeName() const override { return "checker"; }
  IRhRdkTextureEvaluator* NewTextureEvaluator() const override;
  // "colour1", "colour2", "repeat_u", "repeat_v".
  std::vector<CRhRdkParameter> Parameters() override;

  CRhRdkCheckerParams m_params;
};
