#pragma once
// CBakeDrawing: the working data of one bake that the cache could not serve, and its pixel
// loop. It holds a face grid per mesh, the texture sources in the order they colour a
// pixel, the mapping and transform each source samples with, and the decal colour fetcher
// the decal source borrows. Everything is owned and released in the order: sources, their
// mappings and transforms, grids, fetcher.

#include "geometry/FaceGrid.h"
#include "host/opennurbs/ON_Mesh.h"
#include "host/opennurbs/ON_SimpleArray.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "host/opennurbs/ON_Xform.h"
#include "host/rhino/RhinoImageOptions.h"
#include "sources/DecalColorFetcher.h"
#include "sources/SingleTextureProvider.h"

#include <functional>
#include <memory>
#include <vector>

class CRhinoDib;
class CRhinoFloatImage;

class CBakeDrawing
{
public:
  // One grid per non-null mesh of `meshes` (borrowed for the call), over its packed texture
  // region. `fetcher` may be null (channels without decals).
  CBakeDrawing(const ON_SimpleArray<const ON_Mesh*>& meshes,
               std::unique_ptr<CRhRdkDecalColorFetcher> fetcher);
  CBakeDrawing(const CBakeDrawing&) = delete;
  CBakeDrawing& operator=(const CBakeDrawing&) = delete;

  using CSourceMaker = std::function<std::unique_ptr<ISingleTextureProvider>(const ON_TextureMapping* mapping,
                                                                             const ON_Xform* mapping_xform)>;
  // Appends the source that `make` makes with copies of `mapping` and `xform`, which the
  // drawing keeps unchanged for the source to borrow.
  void AddSource(const ON_TextureMapping& mapping, const ON_Xform& xform, const CSourceMaker& make);
  CRhRdkDecalColorFetcher* Fetcher() const { return m_fetcher.get(); }

  // Pixel (x, y) of `bitmap` shows texture point (x/W, y/H), computed in single precision:
  // where a triangle covers it, the sources in order colour the pixel starting from black,
  // each given the surface point, the face normal and uvw = (u, v, 0); other pixels are left
  // as they are. The face found last on a row is tried first. The covered pixels of a row
  // go to the sources in runs (GetColors), each source colouring a run after the sources
  // before it. The host's progress meter runs from 0 to H, one step per row.
  // With `options` of several samples or the centre rule, each pixel's samples
  // (geometry/PixelSamples.h) are coloured so, and a pixel with a covered sample is the mean
  // of its covered samples in linear light (sRGB decoded, averaged, encoded). `coverage`
  // (may be null) is given W x H flags, index y * W + x, 1 where the pixel is covered.
  // `unquantised` (may be null; W x H) gets each covered pixel's colour before rounding.
  void DrawPixels(CRhinoDib& bitmap, const CRhinoImageOptions& options, std::vector<unsigned char>* coverage,
                  CRhinoFloatImage* unquantised = nullptr) const;
  // The sources in order colour `count` pixels, query i over colours[i]: the one step every
  // pixel query takes, whether it comes from the face grid or from elsewhere (a ray's hit).
  void ColourPixels(const CPixelQuery* queries, CRhRdkColor* colours, std::size_t count) const
  {
    for (const auto& source : m_sources)
      source->GetColors(queries, colours, count);
  }

private:
  struct CMappingPair
  {
    ON_TextureMapping m_mapping;
    ON_Xform m_xform;
  };

  std::unique_ptr<CRhRdkDecalColorFetcher> m_fetcher;
  CTextureSpaceGrids m_grids;
  std::vector<std::unique_ptr<CMappingPair>> m_pairs;
  std::vector<std::unique_ptr<ISingleTextureProvider>> m_sources;
};
