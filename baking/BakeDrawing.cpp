#include "baking/BakeDrawing.h"

#include "geometry/FaceGrid.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"

CBakeDrawing::CBakeDrawing(const ON_SimpleArray<const ON_Mesh*>& meshes,
                           std::unique_ptr<CRhRdkDecalColorFetcher> fetcher)
    : m_fetcher(std::move(fetcher))
{
  for (const ON_Mesh* mesh : meshes)
    if (mesh) m_grids.Append(NewTextureSpaceGrid(*mesh));
}

CBakeDrawing::~CBakeDrawing()
{
  m_sources.clear();
  m_pairs.clear();
  for (CMesh* grid : m_grids)
    delete grid;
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
  CRasterFaceSearch search(m_grids, width, height);
  const float du = 1.0f / static_cast<float>(width);
  const float dv = 1.0f / static_cast<float>(height);
  RhinoApp().StatusBarProgressMeterStart(0, height, L"Baking");
  for (int y = 0; y < height; y++)
  {
    search.StartRow(y);
    const float v = static_cast<float>(y) * dv;
    unsigned char* pixel = bitmap.Row(y);
    for (int x = 0; x < width; x++, pixel += CRhinoUiDib::BytesPerPixel)
    {
      ON_2fVector st;
      const CFace* face = search.Find(x, st);
      if (!face) continue;
      ON_3dPoint point;
      face->PointAt(st, point);
      const ON_3dVector normal = face->Normal();
      const float u = static_cast<float>(x) * du;
      CRhRdkColor colour(0, 0, 0, 1);
      for (const auto& source : m_sources)
      {
        ON_3dPoint uvw(u, v, 0.0);
        source->GetColor(point, normal, uvw, colour);
      }
      pixel[0] = CRhinoUiDib::ToByte(colour.FRed());
      pixel[1] = CRhinoUiDib::ToByte(colour.FGreen());
      pixel[2] = CRhinoUiDib::ToByte(colour.FBlue());
    }
    RhinoApp().StatusBarProgressMeterPos(y + 1);
  }
  RhinoApp().StatusBarProgressMeterEnd();
}
