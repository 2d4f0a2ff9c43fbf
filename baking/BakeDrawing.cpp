#include "baking/BakeDrawing.h"

#include "geometry/FaceGrid.h"
#include "geometry/RowBands.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"

#include <array>

CBakeDrawing::CBakeDrawing(const ON_SimpleArray<const ON_Mesh*>& meshes, const CRhinoObject* decal_object)
    : m_decal_object(decal_object), m_grids(meshes)
{
}

CBakeDrawing::~CBakeDrawing()
{
  m_sets.clear();
  m_pairs.clear();
}

void CBakeDrawing::AddSource(const ON_TextureMapping& mapping, const ON_Xform& xform, CSourceMaker make)
{
  m_pairs.emplace_back(std::make_unique<CMappingPair>(CMappingPair{mapping, xform}));
  m_makers.push_back(std::move(make));
  m_sets.clear();
}

CBakeDrawing::CSourceSet CBakeDrawing::MakeSourceSet() const
{
  CSourceSet set;
  if (m_decal_object) set.m_fetcher = std::make_unique<CRhRdkDecalColorFetcher>(m_decal_object);
  for (std::size_t i = 0; i < m_makers.size(); i++)
    set.m_sources.push_back(m_makers[i](&m_pairs[i]->m_mapping, &m_pairs[i]->m_xform, set.m_fetcher.get()));
  return set;
}

void CBakeDrawing::ColourPixels(const CPixelQuery* queries, CRhRdkColor* colours, std::size_t count)
{
  if (m_sets.empty()) m_sets.push_back(MakeSourceSet());
  for (const auto& source : m_sets.front().m_sources)
    source->GetColors(queries, colours, count);
}

void CBakeDrawing::DrawPixels(CRhinoDib& bitmap)
{
  const int width = bitmap.Width(), height = bitmap.Height();
  const std::size_t slots = static_cast<std::size_t>(RowBandStates());
  while (m_sets.size() < slots)
    m_sets.push_back(MakeSourceSet());
  const float du = 1.0f / static_cast<float>(width);
  const float dv = 1.0f / static_cast<float>(height);
  // The covered pixels of a row are coloured in runs: each source colours a whole run in
  // one call, pixel by pixel, after the sources before it.
  constexpr std::size_t kRun = 256;
  struct CBandState
  {
    CSourceSet* m_set;
    CRasterFaceSearch m_search;
    std::array<CPixelQuery, kRun> m_queries;
    std::array<CRhRdkColor, kRun> m_colours;
    std::array<int, kRun> m_columns;
  };
  const CRasterFaceSearch search(m_grids.List(), width, height);
  std::vector<CBandState> states;
  states.reserve(slots);
  for (std::size_t i = 0; i < slots; i++)
    states.push_back(CBandState{&m_sets[i], search, {}, {}, {}});
  const auto draw_row = [&](CBandState& state, int y)
  {
    state.m_search.StartRow(y);
    const float v = static_cast<float>(y) * dv;
    unsigned char* row = bitmap.Row(y);
    for (int x = 0; x < width;)
    {
      std::size_t count = 0;
      for (; x < width && count < kRun; x++)
      {
        ON_2fVector st;
        const CFace* face = state.m_search.Find(x, st);
        if (!face) continue;
        CPixelQuery& query = state.m_queries[count];
        face->PointAt(st, query.m_world_point);
        query.m_world_normal = face->Normal();
        query.m_texture_point = ON_3dPoint(static_cast<float>(x) * du, v, 0.0);
        state.m_colours[count] = CRhRdkColor(0, 0, 0, 1);
        state.m_columns[count++] = x;
      }
      for (const auto& source : state.m_set->m_sources)
        source->GetColors(state.m_queries.data(), state.m_colours.data(), count);
      for (std::size_t i = 0; i < count; i++)
      {
        unsigned char* pixel = row + CRhinoUiDib::BytesPerPixel * state.m_columns[i];
        pixel[0] = CRhinoUiDib::ToByte(state.m_colours[i].FRed());
        pixel[1] = CRhinoUiDib::ToByte(state.m_colours[i].FGreen());
        pixel[2] = CRhinoUiDib::ToByte(state.m_colours[i].FBlue());
      }
    }
  };
  RhinoApp().StatusBarProgressMeterStart(0, height, L"Baking");
  ForEachRowBand(height, states, draw_row, [](int rows) { RhinoApp().StatusBarProgressMeterPos(rows); });
  RhinoApp().StatusBarProgressMeterEnd();
}
