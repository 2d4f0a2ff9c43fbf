#pragma once
// ISingleTextureProvider: one texture source of a bake, asked about each covered pixel to
// change the pixel's colour in place (GetColor, or GetColors for a run of pixels).
// CMappedTextureProvider holds what every source has: the texture mapping and the mapping
// channel's object transform it samples with.

#include "host/opennurbs/ON_Point.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "host/opennurbs/ON_Xform.h"
#include "host/rdk/CRhRdkColor.h"
#include "sources/PixelQuery.h"

#include <cstddef>

class ISingleTextureProvider
{
public:
  virtual ~ISingleTextureProvider() = default;

  // `point` and `normal` are the surface point under the pixel and the face normal there,
  // in the object's 3D coordinates; `uvw` comes in as the pixel's texture coordinate
  // (u, v, 0) and may be overwritten with a coordinate the source computed; `colour` comes
  // in as the colour so far and leaves as the colour after this source. False when the
  // source did not contribute; `colour` is then unchanged.
  virtual bool GetColor(const ON_3dPoint& point, const ON_3dVector& normal, ON_3dPoint& uvw,
                        CRhRdkColor& colour) = 0;
  // Transforms `point` and `normal` in place by the mapping channel's object transform;
  // false when that transform is singular (the normal then becomes the zero vector).
  virtual bool ApplyMappingXforms(ON_3dPoint& point, ON_3dVector& normal) const = 0;
  // GetColor for each of `count` pixels in order, query i into colours[i], each with a copy
  // of the query's uvw; the results are dropped. A bake asks once per run of pixels, so that
  // a source pays no virtual call per pixel; a source's answer for a pixel must therefore
  // not depend on which other pixels it has been asked about (a one-time image read aside).
  virtual void GetColors(const CPixelQuery* queries, CRhRdkColor* colours, std::size_t count) = 0;
};

// GetColors through `colour_of(point, normal, uvw, colour)`: a provider's GetColor, called
// directly so that the compiler can inline it and keep its per-provider tests out of the
// loop.
template <class ColourOf>
void GetEachColor(const CPixelQuery* queries, CRhRdkColor* colours, std::size_t count,
                  const ColourOf& colour_of)
{
  for (std::size_t i = 0; i < count; i++)
  {
    ON_3dPoint uvw = queries[i].m_texture_point;
    colour_of(queries[i].m_world_point, queries[i].m_world_normal, uvw, colours[i]);
  }
}

class CMappedTextureProvider : public ISingleTextureProvider
{
public:
  // Both borrowed, never null: the baker keeps them alive and unchanged while the provider
  // is used.
  CMappedTextureProvider(const ON_TextureMapping* mapping, const ON_Xform* mapping_xform);

  bool ApplyMappingXforms(ON_3dPoint& point, ON_3dVector& normal) const override;

protected:
  // The texture coordinate of `point` and `normal` through the object transform and the
  // mapping, into `uvw`. A surface-parameter mapping leaves `uvw` as it came (the pixel's
  // own coordinate is the answer); false when the mapping cannot evaluate the point.
  bool EvaluateMapping(const ON_3dPoint& point, const ON_3dVector& normal, ON_3dPoint& uvw) const
  {
    return m_mapping->m_type == ON_TextureMapping::srfp_mapping || EvaluateProjection(point, normal, uvw);
  }

  // ApplyMappingXforms without the virtual call.
  bool TransformByChannel(ON_3dPoint& point, ON_3dVector& normal) const
  {
    if (m_bIdentity) return true;
    point = m_point_xform * point;
    normal = m_normal_xform * normal;
    return !m_bSingular;
  }

  const ON_TextureMapping* m_mapping;
  const ON_Xform* m_mapping_xform;

private:
  // EvaluateMapping for the mappings that project the point.
  bool EvaluateProjection(const ON_3dPoint& point, const ON_3dVector& normal, ON_3dPoint& uvw) const
  {
    ON_3dPoint mapped_point = point;
    ON_3dVector mapped_normal = normal;
    TransformByChannel(mapped_point, mapped_normal);
    return m_mapping->Evaluate(mapped_point, mapped_normal, &uvw) != 0;
  }

  // m_mapping_xform's point and normal transforms, taken once: it does not change while
  // the provider is used.
  ON_Xform m_point_xform;
  ON_Xform m_normal_xform;
  bool m_bSingular;
  bool m_bIdentity; // nothing to transform
};
