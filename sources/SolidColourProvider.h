#pragma once
// A source of one colour everywhere: what a material shows where its channel has no texture
// and no decal (its diffuse colour), so that such a bake is that colour, not black.

#include "sources/SingleTextureProvider.h"

#include "host/rdk/CRhRdkColor.h"

class CSolidColourProvider final : public ISingleTextureProvider
{
public:
  explicit CSolidColourProvider(const CRhRdkColor& colour) : m_colour(colour) {}

  // Always contributes: `colour` becomes the source's colour; `uvw` is kept.
  bool GetColor(const ON_3dPoint&, const ON_3dVector&, ON_3dPoint&, CRhRdkColor& colour) override
  {
    colour = m_colour;
    return true;
  }
  // No mapping: nothing to transform.
  bool ApplyMappingXforms(ON_3dPoint&, ON_3dVector&) const override { return true; }
  void GetColors(const CPixelQuery*, CRhRdkColor* colours, std::size_t count) override
  {
    for (std::size_t i = 0; i < count; i++)
      colours[i] = m_colour;
  }

private:
  CRhRdkColor m_colour;
};
