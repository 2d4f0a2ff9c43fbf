/*
 * Chooses the coordinate by projection mode, then lets the texture's evaluator set the colour
 * there. GetColors repeats this for each pixel on a copy of its texture point, so a coordinate
 * overwritten for one pixel does not reach the next.
 */
#include "sources/SingleRdkTextureProvider.h"

#include <utility>

CSingleRdkTextureProvider::CSingleRdkTextureProvider(CEvaluator evaluator, int projection,
                                                     const ON_TextureMapping* mapping,
                                                     const ON_Xform* mapping_xform)
    : CMappedTextureProvider(mapping, mapping_xform), m_evaluator(std::move(evaluator)),
      m_projection(projection)
{
}

bool CSingleRdkTextureProvider::GetColor(const ON_3dPoint& point, const ON_3dVector& normal, ON_3dPoint& uvw,
                                         CRhRdkColor& colour)
{
  if (!m_evaluator) return false;
  // The mode is tested first, so the mapping is evaluated, and can fail the query, in mode 0 only.
  if (m_projection == CRhRdkTexture::mapping_channel_projection && !EvaluateMapping(point, normal, uvw))
    return false;
  if (m_projection == CRhRdkTexture::world_projection) uvw = point;
  const ON_3dVector zero(0, 0, 0);
  return m_evaluator->GetColor(uvw, zero, zero, colour, nullptr);
}

void CSingleRdkTextureProvider::GetColors(const CPixelQuery* queries, CRhRdkColor* colours, std::size_t count)
{
  // GetColor is virtual, but the class is final, so the compiler can call or inline it directly.
  GetEachColor(queries, colours, count, [this](auto&... query) { return GetColor(query...); });
}
