/*
 * Takes each pixel's surface point and normal through the channel transform and hands them to the
 * fetcher, which composites the decals into the colour. The texture point goes along
 * untransformed. GetColors works from a fixed buffer of 64 queries, so a run of any length needs
 * no buffer of its own size.
 */
#include "sources/SingleDecalTextureProvider.h"

#include "sources/DecalColorFetcher.h"

#include <algorithm>
#include <array>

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
  // The result is dropped: false means only that there is no iterator and the colour is unchanged,
  // which counts as success here.
  m_fetcher->FetchColor(decal_point, decal_normal, uvw, colour);
  return true;
}

void CSingleDecalTextureProvider::GetColors(const CPixelQuery* queries, CRhRdkColor* colours,
                                            std::size_t count)
{
  // The queries with points and normals through the channel transform, a stretch at a time.
  constexpr std::size_t kStretch = 64;
  std::array<CDecalQuery, kStretch> moved;
  for (std::size_t first = 0; first < count; first += kStretch)
  {
    // A run of 150 pixels is split into stretches of 64, 64 and 22.
    const std::size_t n = std::min(kStretch, count - first);
    for (std::size_t i = 0; i < n; i++)
    {
      const CPixelQuery& query = queries[first + i];
      moved[i] = {query.m_world_point, query.m_world_normal, query.m_texture_point};
      TransformByChannel(moved[i].m_decal_point, moved[i].m_decal_normal);
    }
    // Only the first n entries belong to this stretch; after a short last one, the rest still hold
    // earlier queries.
    m_fetcher->FetchColors(moved.data(), colours + first, n);
  }
}
