#include "baking/BakeDrawing.h"

#include "geometry/FaceGrid.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"

#include <array>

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

void CBakeDrawing::DrawPixels(CRhinoDib& bitmap) const
{
  const int width = bitmap.Width(), height = bitmap.Height();
  CRasterFaceSearch search(m_grids.List(), width, height);
  const float du = 1.0f / static_cast<float>(width);
  const float dv = 1.0f / static_cast<float>(height);
  // The covered pixels of a row are coloured in runs: each source colours a whole run in
  // one call, pixel by pixel, after the sources before it.
  constexpr std::size_t kRun = 256;
  std::array<CPixelQuery, kRun> queries;
  std::array<CRhRdkColor, kRun> colours;
  std::array<int, kRun> columns;
  RhinoApp().StatusBarProgressMeterStart(0, height, L"Baking");
  for (int y = 0; y < height; y++)
  {
    search.StartRow(y);
    const float v = static_cast<float>(y) * dv;
    unsigned char* row = bitmap.Row(y);
    for (int x = 0; x < width;)
    {
      std::size_t count = 0;
      for (; x < width && count < kRun; x++)
      {
        ON_2fVector st;
        const CFace* face = search.Find(x, st);
        if (!face) continue;
        CPixelQuery& query = queries[count];
        face->PointAt(st, query.m_world_point);
        query.m_world_normal = face->Normal();
        query.m_texture_point = ON_3dPoint(static_cast<float>(x) * du, v, 0.0);
        colours[count] = CRhRdkColor(0, 0, 0, 1);
        columns[count++] = x;
      }
      ColourPixels(queries.data(), colours.data(), count);
      for (std::size_t i = 0; i < count; i++)
      {
        unsigned char* pixel = row + CRhinoUiDib::BytesPerPixel * columns[i];
        pixel[0] = CRhinoUiDib::ToByte(colours[i].FRed());
        pixel[1] = CRhinoUiDib::ToByte(colours[i].FGreen());
        pixel[2] = CRhinoUiDib::ToByte(colours[i].FBlue());
      }
    }
    RhinoApp().StatusBarProgressMeterPos(y + 1);
  }
  RhinoApp().StatusBarProgressMeterEnd();
}
