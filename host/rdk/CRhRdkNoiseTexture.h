#pragma once
// The 3D noise texture: at the point p it shows colour1 + t (colour2 - colour1) with
// t = (F(p / scale) + 1) / 2 and F the value noise of host/rdk/RdkValueNoise.h with
// `octaves` octaves; `scale` is the size of the coarsest noise cells, in the units of p.
// Meant for world projection (its default), where p is the world point in model units.

#include "host/rdk/CRhRdkTexture.h"
#include "host/rdk/RdkValueNoise.h"

extern const ON_UUID uuidRdkNoiseTextureType;

class CRhRdkNoiseParams
{
public:
  CRhRdkColor m_colour1 = CRhRdkColor(0.0f, 0.0f, 0.0f);
  CRhRdkColor m_colour2 = CRhRdkColor(1.0f, 1.0f, 1.0f);
  double m_scale = 1.0; // > 0
  int m_octaves = 4;    // 1..RhRdkMaxNoiseOctaves

  // False for a scale that is not positive, an octave count out of range, or a point the
  // noise does not take (RhRdkValueNoise).
  bool Colour(const ON_3dPoint& p, CRhRdkColor& colour) const;
};

class CRhRdkNoiseTexture : public CRhRdkTexture
{
public:
  CRhRdkNoiseTexture() : CRhRdkTexture(world_projection) {}

  ON_UUID TypeId() const override { return uuidRdkNoiseTextureType; }
  const char* TypeName() const override { return "noise"; }
  IRhRdkTextureEvaluator* NewTextureEvaluator() const override;
  // "colour1", "colour2", "scale", "octaves".
  std::vector<CRhRdkParameter> Parameters() override;

  CRhRdkNoiseParams m_params;
};
