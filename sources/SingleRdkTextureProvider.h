#pragma once
// CSingleRdkTextureProvider: one rendering-kit texture, evaluated where its projection
// mode says and replacing the colour so far (no blending):
//   0 (through the mapping channel): at the coordinate the mapping gives, or at the
//     pixel's own coordinate for a surface-parameter mapping;
//   2 (world): at the untransformed surface point;
//   any other mode: at the pixel's own texture coordinate.

#include "host/rdk/CRhRdkTexture.h"
#include "sources/SingleTextureProvider.h"

#include <memory>

class CSingleRdkTextureProvider final : public CMappedTextureProvider
{
public:
  // An evaluator shared by the providers of one texture, one per thread of a bake: its
  // GetColor is const and reads nothing that changes. Null: the provider never contributes.
  // A CRhRdkTextureEvaluatorPtr hands its evaluator over by conversion.
  using CEvaluator = std::shared_ptr<const IRhRdkTextureEvaluator>;

  // `mapping` and `mapping_xform` are borrowed as in CMappedTextureProvider.
  CSingleRdkTextureProvider(CEvaluator evaluator, int projection, const ON_TextureMapping* mapping,
                            const ON_Xform* mapping_xform);

  // The evaluator's answer; false, colour unchanged, without an evaluator or when the
  // mapping cannot evaluate the point. `uvw` is left as the coordinate evaluated at.
  bool GetColor(const ON_3dPoint& point, const ON_3dVector& normal, ON_3dPoint& uvw,
                CRhRdkColor& colour) override;
  void GetColors(const CPixelQuery* queries, CRhRdkColor* colours, std::size_t count) override;

private:
  CEvaluator m_evaluator;
  int m_projection;
};
