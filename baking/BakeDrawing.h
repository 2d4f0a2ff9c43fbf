#pragma once
// CBakeDrawing: the working data of one bake that the cache could not serve, and its pixel
// loop. It holds a face grid per mesh and the texture sources in the order they colour a
// pixel, with the mapping and transform each source samples with. The pixel loop runs in
// bands of rows on several threads (geometry/RowBands.h); each thread has its own set of
// sources, made by the same makers, and its own decal colour fetcher, so that nothing a
// source caches is shared between threads. Everything is owned and released in the order:
// source sets (each: sources, then fetcher), mappings and transforms, grids (in list order).

#include "geometry/FaceGrid.h"
#include "host/opennurbs/ON_Mesh.h"
#include "host/opennurbs/ON_SimpleArray.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "host/opennurbs/ON_Xform.h"
#include "host/rhino/RhinoImageOptions.h"
#include "sources/DecalColorFetcher.h"
#include "sources/SingleTextureProvider.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CRhinoDib;
class CRhinoObject;
class CRhinoFloatImage;

class CBakeDrawing
{
public:
  // One grid per non-null mesh of `meshes` (borrowed for the call), over its packed texture
  // region, or over `udim_tile`'s square moved onto [0,1]^2 (0: none; geometry/FaceGrid.h).
  // `decal_object` (borrowed; null for channels without decals) is the object whose decals
  // each source set's fetcher composites.
  CBakeDrawing(const ON_SimpleArray<const ON_Mesh*>& meshes, const CRhinoObject* decal_object,
               int udim_tile = 0);
  ~CBakeDrawing();
  CBakeDrawing(const CBakeDrawing&) = delete;
  CBakeDrawing& operator=(const CBakeDrawing&) = delete;

  // Makes one source for one thread: `fetcher` is that thread's decal colour fetcher (null
  // without a decal object), to be borrowed by a decal source. Called once per source set,
  // on the thread that calls DrawPixels.
  using CSourceMaker = std::function<std::unique_ptr<ISingleTextureProvider>(
      const ON_TextureMapping* mapping, const ON_Xform* mapping_xform, CRhRdkDecalColorFetcher* fetcher)>;
  // Appends the source that `make` makes with copies of `mapping` and `xform`, which the
  // drawing keeps unchanged for the sources to borrow.
  void AddSource(const ON_TextureMapping& mapping, const ON_Xform& xform, CSourceMaker make);
  // Why a mesh's face search could not be held, in one line; empty when every grid holds
  // one (DrawPixels would draw nothing of a failed grid's mesh).
  std::string GridError() const { return m_grids.Error(); }

  // Pixel (x, y) of `bitmap` shows texture point (x/W, y/H), computed in single precision:
  // where a triangle covers it, the sources in order colour the pixel starting from black,
  // each given the surface point, the face normal and uvw = (u, v, 0); other pixels are left
  // as they are. The face found last on a row is tried first. The covered pixels of a row
  // go to the sources in runs (GetColors), each source colouring a run after the sources
  // before it. The host's progress meter runs from 0 to H, counting the rows finished on
  // every thread, and is moved from the calling thread only; the rows' warnings go to the
  // calling thread's report sink (CRhinoReportScope) when it has one. The source sets are made at
  // the first call and kept for later ones.
  // With `options` of several samples or the centre rule, each pixel's samples
  // (geometry/PixelSamples.h) are coloured so, and a pixel with a covered sample is the mean
  // of its covered samples in linear light (sRGB decoded, averaged, encoded). `coverage`
  // (may be null) is given W x H flags, index y * W + x, 1 where the pixel is covered.
  // `unquantised` (may be null; W x H) gets each covered pixel's colour before rounding.
  // False when the host's escape key stopped it (the bitmap is then partial).
  [[nodiscard]] bool DrawPixels(CRhinoDib& bitmap, const CRhinoImageOptions& options,
                                std::vector<unsigned char>* coverage,
                                CRhinoFloatImage* unquantised = nullptr);
  // The pixels of a width x height image with a covered sample, as DrawPixels finds them,
  // counted without asking any source or showing the progress meter (stopped by the escape
  // key, the count so far).
  std::int64_t CountCoveredPixels(int width, int height, const CRhinoImageOptions& options);
  // The pixels the last DrawPixels or CountCoveredPixels found covered; 0 before.
  std::int64_t CoveredPixels() const { return m_covered_pixels; }
  // The sources in order colour `count` pixels, query i over colours[i], on the calling
  // thread with the first source set (made at the first call): the one step every pixel
  // query takes, whether it comes from the face grid or from elsewhere (a ray's hit).
  void ColourPixels(const CPixelQuery* queries, CRhRdkColor* colours, std::size_t count);

private:
  struct CMappingPair
  {
    ON_TextureMapping m_mapping;
    ON_Xform m_xform;
  };
  // One thread's sources, in order, and the fetcher its decal source borrows.
  struct CSourceSet
  {
    std::unique_ptr<CRhRdkDecalColorFetcher> m_fetcher;
    std::vector<std::unique_ptr<ISingleTextureProvider>> m_sources;
  };
  CSourceSet MakeSourceSet() const;
  // The pixel loop of both: with a null `bitmap` it only counts (no source is asked). False
  // when the escape key stopped it.
  bool Loop(CRhinoDib* bitmap, int width, int height, const CRhinoImageOptions& options,
            std::vector<unsigned char>* coverage, CRhinoFloatImage* unquantised);

  const CRhinoObject* m_decal_object;
  CTextureSpaceGrids m_grids;
  std::vector<std::unique_ptr<CMappingPair>> m_pairs;
  std::vector<CSourceMaker> m_makers; // parallel to m_pairs
  std::vector<CSourceSet> m_sets;     // one per thread slot, made by DrawPixels
  std::int64_t m_covered_pixels = 0;
};
