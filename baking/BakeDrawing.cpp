#include "baking/BakeDrawing.h"

#include "geometry/FaceGrid.h"
#include "geometry/PixelSamples.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoFloatImage.h"

#include <array>
#include <cassert>

CBakeDrawing::CBakeDrawing(const ON_SimpleArray<const ON_Mesh*>& meshes,
                           std::unique_ptr<CRhRdkDecalColorFetcher> fetcher)
    : m_fetcher(std::move(fetcher)), m_grids(meshes)
{
}

void CBakeDrawing::AddSource(const ON_TextureMapping& mapping, const ON_Xform& xform,
                             const CSourceMaker& make)
{
  const CMappingPair& pair =
      *m_pairs.emplace_back(std::make_unique<CMappingPair>(CMappingPair{mapping, xform}));
  m_sources.push_back(make(&pair.m_mapping, &pair.m_xform));
}

void CBakeDrawing::DrawPixels(CRhinoDib& bitmap, const CRhinoImageOptions& options,
                              std::vector<unsigned char>* coverage, CRhinoFloatImage* unquantised) const
{
  assert(!unquantised ||
         (unquantised->Width() == bitmap.Width() && unquantised->Height() == bitmap.Height()));
  const int width = bitmap.Width(), height = bitmap.Height();
  if (coverage) coverage->assign(static_cast<std::size_t>(width) * height, 0);
  const bool bPlain = options.m_samples == 1 && !options.m_bSampleAtCentre;
  CRasterFaceSearch search(m_grids.List(), width, height);
  const CPixelSamples samples(options, width, height);
  const int per_pixel = samples.Count();
  const float du = 1.0f / static_cast<float>(width);
  const float dv = 1.0f / static_cast<float>(height);
  // The covered samples of a row are coloured in runs: each source colours a whole run in
  // one call, sample by sample, after the sources before it. A pixel's samples lie in one
  // run (at most 16 x 16 = kRun).
  constexpr std::size_t kRun = 256;
  static_assert(kRun >= CRhinoImageOptions::MaxSamples * CRhinoImageOptions::MaxSamples);
  std::array<CPixelQuery, kRun> queries;
  std::array<CRhRdkColor, kRun> colours;
  std::array<int, kRun> columns;   // the pixel of each pixel entry
  std::array<int, kRun + 1> first; // pixel entry i's samples: first[i] .. first[i + 1]
  RhinoApp().StatusBarProgressMeterStart(0, height, L"Baking");
  for (int y = 0; y < height; y++)
  {
    search.StartRow(y);
    const float v = static_cast<float>(y) * dv;
    unsigned char* row = bitmap.Row(y);
    unsigned char* covered = coverage ? coverage->data() + static_cast<std::size_t>(width) * y : nullptr;
    const CFace* last = nullptr;
    for (int x = 0; x < width;)
    {
      std::size_t count = 0, pixels = 0;
      first[0] = 0;
      for (; x < width && count + per_pixel <= kRun; x++)
      {
        const std::size_t before = count;
        for (int k = 0; k < per_pixel; k++)
        {
          ON_2fVector st;
          const CFace* face = nullptr;
          ON_2fPoint X(static_cast<float>(x) * du, v);
          if (bPlain)
            face = search.Find(x, st);
          else
          {
            X = ON_2fPoint(samples.U(x, k), samples.V(y, k));
            face = FindTextureSpaceFace(m_grids.List(), last, X, st);
            if (face) last = face;
          }
          if (!face) continue;
          CPixelQuery& query = queries[count];
          face->PointAt(st, query.m_world_point);
          query.m_world_normal = face->Normal();
          query.m_texture_point = ON_3dPoint(X.x, X.y, 0.0);
          colours[count++] = CRhRdkColor(0, 0, 0, 1);
        }
        if (count == before) continue;
        columns[pixels++] = x;
        first[pixels] = static_cast<int>(count);
      }
      ColourPixels(queries.data(), colours.data(), count);
      for (std::size_t i = 0; i < pixels; i++)
      {
        unsigned char* pixel = row + CRhinoUiDib::BytesPerPixel * columns[i];
        if (covered) covered[columns[i]] = 1;
        float* value = unquantised ? unquantised->Pixel(columns[i], y) : nullptr;
        if (first[i + 1] - first[i] == 1)
        {
          const CRhRdkColor& colour = colours[first[i]];
          pixel[0] = CRhinoUiDib::ToByte(colour.FRed());
          pixel[1] = CRhinoUiDib::ToByte(colour.FGreen());
          pixel[2] = CRhinoUiDib::ToByte(colour.FBlue());
          if (value) value[0] = colour.FRed(), value[1] = colour.FGreen(), value[2] = colour.FBlue();
          continue;
        }
        // The mean of the covered samples, in linear light.
        float sum[3] = {0, 0, 0};
        for (int k = first[i]; k < first[i + 1]; k++)
        {
          sum[0] += SrgbToLinear(colours[k].FRed());
          sum[1] += SrgbToLinear(colours[k].FGreen());
          sum[2] += SrgbToLinear(colours[k].FBlue());
        }
        const float n = static_cast<float>(first[i + 1] - first[i]);
        for (int c = 0; c < 3; c++)
        {
          const float mean = LinearToSrgb(sum[c] / n);
          pixel[c] = CRhinoUiDib::ToByte(mean);
          if (value) value[c] = mean;
        }
      }
    }
    RhinoApp().StatusBarProgressMeterPos(y + 1);
  }
  RhinoApp().StatusBarProgressMeterEnd();
}
