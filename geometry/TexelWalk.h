#pragma once
// CTexelWalk: the target texels of a bake, the first stage that every bake shares (the colour
// bakes, the normal map and the transfer): the W x H raster of a target's texture space under
// one sampling rule (geometry/PixelSamples.h), walked one row at a time. Each sample that a
// face covers is handed on with its face, its barycentric coordinates st (as CMesh::FaceAt:
// the point is (1 - s - t) A + s B + t C of the face's corners) and its texture point; each
// pixel then with how many of its samples were covered. What is shown at a sample, and how
// a pixel's samples make its value, is the caller's.
//
// One sample at the corner finds its face through the raster face search (CRasterFaceSearch);
// several samples, or the centre, through FindTextureSpaceFace; either way trying first the
// face found last on the row. Borrows the grids, which must outlive the walk and stay
// unchanged. Rows may be walked on several threads at once, each with a CRow of its own.

#include "geometry/FaceGrid.h"
#include "geometry/PixelSamples.h"
#include "host/opennurbs/ON_SimpleArray.h"
#include "host/rhino/RhinoImageOptions.h"

class CTexelWalk
{
public:
  // A raster of width x height pixels (at least 1 each) over `grids` (null entries skipped),
  // sampled as `options` say (which must be valid).
  CTexelWalk(const ON_SimpleArray<CMesh*>& grids, const CRhinoImageOptions& options, int width, int height)
      : m_grids(grids), m_samples(options, width, height), m_search(grids, width, height),
        m_bPlain(options.m_samples == 1 && !options.m_bSampleAtCentre),
        m_du(1.0f / static_cast<float>(width)), m_dv(1.0f / static_cast<float>(height))
  {
  }

  // One thread's state of the walk (its face search, with the face it remembers).
  class CRow
  {
  public:
    explicit CRow(const CTexelWalk& walk) : m_search(walk.m_search) {}

  private:
    friend class CTexelWalk;
    CRasterFaceSearch m_search;
  };

  // Samples per pixel (N x N).
  int SamplesPerPixel() const { return m_samples.Count(); }
  // One sample per pixel, at its corner: a pixel is its sample, with nothing to average.
  bool OneCornerSample() const { return m_bPlain; }

  // Walks pixels 0 .. width - 1 of row y (0 <= y < the raster's height, width at most the
  // raster's): for each covered sample k of pixel x, in order along u first,
  // sample(x, k, face, st, X) with the face (const CFace&), st (ON_2fVector) and the texture
  // point X (ON_2fPoint); after a pixel's samples, pixel(x, covered samples).
  template <class Sample, class Pixel>
  void WalkRow(CRow& row, int y, int width, Sample&& sample, Pixel&& pixel) const
  {
    row.m_search.StartRow(y);
    if (m_bPlain)
    {
      const float v = static_cast<float>(y) * m_dv;
      for (int x = 0; x < width; x++)
      {
        ON_2fVector st;
        const CFace* face = row.m_search.Find(x, st);
        if (face) sample(x, 0, *face, st, ON_2fPoint(static_cast<float>(x) * m_du, v));
        pixel(x, face ? 1 : 0);
      }
      return;
    }
    const int count = m_samples.Count();
    const CFace* last = nullptr;
    for (int x = 0; x < width; x++)
    {
      int covered = 0;
      for (int k = 0; k < count; k++)
      {
        ON_2fVector st;
        const ON_2fPoint X(m_samples.U(x, k), m_samples.V(y, k));
        if (const CFace* face = FindTextureSpaceFace(m_grids, last, X, st))
        {
          last = face;
          sample(x, k, *face, st, X);
          covered++;
        }
      }
      pixel(x, covered);
    }
  }

private:
  const ON_SimpleArray<CMesh*>& m_grids;
  CPixelSamples m_samples;
  CRasterFaceSearch m_search; // copied into each CRow
  bool m_bPlain;              // one sample at the corner: the raster face search
  float m_du;                 // 1 / width
  float m_dv;                 // 1 / height
};
