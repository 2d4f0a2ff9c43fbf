/*
 * Composites an object's decals over pixel colours in stretches of up to 64 pixels. Each stretch
 * walks the iterator from its start, gathers the decals in one accumulator per pixel, and only
 * then lays the accumulators over the incoming colours. The iterator's position and the decal
 * count belong to the fetcher, so calls on one fetcher must not overlap.
 */
#include "sources/DecalColorFetcher.h"

#include "host/rdk/CRhRdkDecal.h"
#include "host/rdk/CRhRdkObjectDataAccess.h"
#include "host/rhino/CRhinoApp.h"

#include <algorithm>
#include <array>

CRhRdkDecalColorFetcher::CRhRdkDecalColorFetcher(const CRhinoObject* object)
    : m_iterator(CRhRdkObjectDataAccess(object).NewDecalIterator(RhinoApp().GetDefaultRenderApp()))
{
}

CRhRdkDecalColorFetcher::~CRhRdkDecalColorFetcher() = default;

bool CRhRdkDecalColorFetcher::FetchColor(const ON_3dPoint& point, const ON_3dVector& normal,
                                         const ON_3dPoint& uvw, CRhRdkColor& colour)
{
  const CDecalQuery query{point, normal, uvw};
  return FetchColors(&query, &colour, 1);
}

bool CRhRdkDecalColorFetcher::FetchColors(const CDecalQuery* queries, CRhRdkColor* colours, std::size_t count)
{
  if (!m_iterator) return false; // nothing is counted without one

  constexpr std::size_t kStretch = 64;
  for (std::size_t first = 0; first < count; first += kStretch)
  {
    // Can hold from the second stretch or call on; without decals the remaining colours are
    // already final.
    if (m_bCounted && m_decal_count == 0) return true;
    const std::size_t n = std::min(kStretch, count - first);
    std::array<CRhRdkColor, kStretch> acc;
    acc.fill(CRhRdkColor(0, 0, 0, 0));
    m_iterator->Reset();
    for (const IRhRdkDecal* decal = m_iterator->Next(); decal; decal = m_iterator->Next())
    {
      // Counted during the first stretch only, since later stretches walk the same decals again.
      if (!m_bCounted) m_decal_count++;
      const bool bTextureCoordinates = decal->Mapping() == IRhRdkDecal::texture_coordinates;
      for (std::size_t i = 0; i < n; i++)
      {
        const CDecalQuery& query = queries[first + i];
        CRhRdkColor dc(0, 0, 0, 0);
        ON_2dPoint uv;
        if (!decal->Color(bTextureCoordinates ? query.m_texture_point : query.m_decal_point,
                          query.m_decal_normal, dc, uv))
          continue;
        // A decal colour of alpha 0.8 with transparency 0.25 enters the accumulator at alpha 0.6.
        dc.SetAlpha(static_cast<float>(dc.FAlpha() * (1.0f - static_cast<float>(decal->Transparency()))));
        // What has been gathered is the upper colour, so a decal met earlier stays on top.
        // Gathered alpha 0.6 over a decal of alpha 0.5 gives 0.5 + 0.6 * 0.5 = 0.8.
        acc[i] = RhRdkColorOver(acc[i], dc);
      }
    }
    m_bCounted = true;
    // Without decals only the first query composites (nothing); the later ones return at once.
    const std::size_t composited = m_decal_count == 0 ? 1 : n;
    for (std::size_t i = 0; i < composited; i++)
      colours[first + i] = RhRdkColorOver(acc[i], colours[first + i]);
  }
  return true;
}
