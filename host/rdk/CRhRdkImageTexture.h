#pragma once
// The image texture: a bitmap file tiled over texture space. At (u, v, w) it shows the
// image at (u * repeat_u, v * repeat_v) wrapped into [0, 1) (w is ignored), sampled
// nearest or bilinear; alpha is 1. Default projection: through the mapping channel.

#include "host/rdk/CRhRdkImageSampler.h"
#include "host/rdk/CRhRdkTexture.h"

extern const ON_UUID uuidRdkImageTextureType;

class CRhRdkImageParams
{
public:
  ON_wString m_file; // absolute path; empty: no image
  int m_filter = CRhRdkImageSampler::nearest;
  double m_repeat_u = 1.0;
  double m_repeat_v = 1.0;
};

class CRhRdkImageTexture : public CRhRdkTexture
{
public:
  CRhRdkImageTexture() : CRhRdkTexture(mapping_channel_projection) {}

  ON_UUID TypeId() const override { return uuidRdkImageTextureType; }
  const char* TypeName() const override { return "image"; }
  // Reads the file once for the evaluator; an unreadable file gives an evaluator that fails.
  IRhRdkTextureEvaluator* NewTextureEvaluator() const override;
  // "file", "filter" ("nearest", "bilinear"), "repeat_u", "repeat_v".
  std::vector<CRhRdkParameter> Parameters() override;

  CRhRdkImageParams m_params;
};
