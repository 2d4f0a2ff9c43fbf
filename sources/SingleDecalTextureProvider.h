#pragma once
// CSingleDecalTextureProvider: the object's decals, composited over the colour so far by
// the bake's decal colour fetcher at the surface point taken through the mapping channel's
// object transform.

#include "sources/SingleTextureProvider.h"

class CRhRdkDecalColorFetcher;

class CSingleDecalTextureProvider final : public CMappedTextureProvider
{
public:
  // `fetcher` is borrowed, never null, and outlives the provider; `mapping` is kept but
  // not used by the queries.
  CSingleDecalTextureProvider(CRhRdkDecalColorFetcher* fetcher, const ON_TextureMapping* mapping,
                              const ON_Xform* mapping_xform);

  // Always true, also for an object without decals (colour unchanged then).
  bool GetColor(const ON_3dPoint& point, const ON_3dVector& normal, ON_3dPoint& uvw,
                CRhRdkColor& colour) override;
  void GetColors(const CPixelQuery* queries, CRhRdkColor* colours, std::size_t count) override;

private:
  CRhRdkDecalColorFetcher* m_fetcher;
};
