#include "sources/SingleDecalTextureProvider.h"

#include "sources/DecalColorFetcher.h"

CSingleDecalTextureProvider::CSingleDecalTextureProvider(CRhRdkDecalColorFetcher* fetcher,
                                                         const ON_TextureMapping* mapping,
                                                         const ON_Xform* mapping_xform)
    : CMappedTextureProvider(mapping, mapping_xform), m_fetcher(fetcher)
{
}

bool CSingleDecalTextureProvider::GetColor(const ON_3dPoint& point, const ON_3dVector& normal,
                                           ON_3dPoint& uvw, CRhRdkColor& colour)
{
  ON_3dPoint decal_point = point;
  ON_3dVector decal_normal = normal;
  TransformByChannel(decal_point, decal_normal);
  m_fetcher->FetchColor(decal_point, decal_normal, uvw, colour);
  return true;
}

void CSingleDecalTextureProvider::GetColors(const CPixelQuery* queries, CRhRdkColor* colours,
                                            std::size_t count)
{
  GetEachColor(queries, colours, count, [this](auto&... query) { return GetColor(query...); });
}
