#pragma once
// CSingleONTextureProvider: one bitmap texture of the object's material. Its image file
// is read on the first query, sampled at the nearest texel of the wrapped texture
// coordinate (or bilinearly, the image repeating, for a texture whose filter is linear);
// a UDIM set's tile images are sampled alike at the point moved into its tile, without
// the wrap (bilinear clamps to the tile's edges), and a point beyond the set's images adds
// nothing, as a missing file does. The texel is blended into the colour with the texture's blend coefficients
// and constant colour (ON_Texture states the formula), alpha included, whatever the texture's blending mode.
// Results are not clamped.

#include "host/opennurbs/ON_Texture.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoUdimImages.h"
#include "sources/SingleTextureProvider.h"

#include <memory>
#include <mutex>

// A bitmap texture's image, read once for all the providers of the texture (one per
// thread of a bake), at the first query of any of them: one image, or a UDIM image set
// when the file name names one (host/rhino/CRhinoUdimImages.h).
class CONTextureImage
{
public:
  // The image of `filename`, read at the first call from whichever thread; later calls
  // answer from that attempt. Null when the file could not be read, or for a set.
  const CRhinoDib* Get(const ON_wString& filename);
  // The set, once Get has been called; null for a single image, or a set of no image.
  const CRhinoUdimImages* Set() const { return m_set.get(); }

private:
  std::once_flag m_once;
  bool m_bLoaded = false;
  CRhinoDib m_dib;
  std::unique_ptr<CRhinoUdimImages> m_set;
};

class CSingleONTextureProvider final : public CMappedTextureProvider
{
public:
  // `texture`, `mapping` and `mapping_xform` are borrowed, never null, and must outlive
  // the provider. `image` is shared with the texture's other providers; null: one of its own.
  CSingleONTextureProvider(const ON_Texture* texture, const ON_TextureMapping* mapping,
                           const ON_Xform* mapping_xform, std::shared_ptr<CONTextureImage> image = nullptr);

  // False, colour unchanged, when the image file cannot be read (tried once only), the
  // mapping cannot evaluate the point, or the texel cannot be read. `uvw` is overwritten
  // by a mapping that is not a surface-parameter mapping.
  bool GetColor(const ON_3dPoint& point, const ON_3dVector& normal, ON_3dPoint& uvw,
                CRhRdkColor& colour) override;
  void GetColors(const CPixelQuery* queries, CRhRdkColor* colours, std::size_t count) override;

private:
  // GetColor's work, inline in the source so that GetColors runs it without calls.
  bool Colour(const ON_3dPoint& point, const ON_3dVector& normal, ON_3dPoint& uvw, CRhRdkColor& colour);
  // Colour's blend of the texel of m_set's tile at the texture point `uvw`.
  bool SetColour(const ON_3dPoint& uvw, CRhRdkColor& colour) const;
  // Takes the image at the first call; later calls answer from that first attempt, so a
  // missing file costs one failed read per texture, not one per pixel.
  bool Load();

  const ON_Texture* m_texture;
  // The texture's blend coefficients b0..b3 and constant colour (r, g, b, a fractions),
  // rounded to single precision as the blend uses them and kept widened to double, the
  // precision it sums in.
  double m_blend[4];
  double m_constant[4];
  std::size_t m_terms;    // bit i: b[i] is not zero
  bool m_bLoaded = false; // the image has been read
  bool m_bTried = false;  // the read has been attempted
  std::shared_ptr<CONTextureImage> m_image;
  const CRhinoDib* m_dib = nullptr;        // m_image's, once loaded
  const CRhinoUdimImages* m_set = nullptr; // or its set
  // The image's width and height, and its last column and row, as the sampling uses them.
  double m_size[2] = {0, 0};
  double m_last[2] = {0, 0};
};
