/*
 * Derives the channel's point and normal transforms once, at construction, so that each later
 * query only has to apply them.
 */
#include "sources/SingleTextureProvider.h"

#include <cassert>

CMappedTextureProvider::CMappedTextureProvider(const ON_TextureMapping* mapping,
                                               const ON_Xform* mapping_xform)
    : m_mapping(mapping), m_mapping_xform(mapping_xform)
{
  assert(m_mapping && m_mapping_xform);
  // A result of 0 marks a singular transform; TransformByChannel then still changes the point and
  // normal but returns false.
  m_bSingular = m_mapping_xform->GetMappingXforms(m_point_xform, m_normal_xform) == 0.0;
  m_bIdentity = m_mapping_xform->IsIdentity();
}

bool CMappedTextureProvider::ApplyMappingXforms(ON_3dPoint& point, ON_3dVector& normal) const
{
  return TransformByChannel(point, normal);
}
