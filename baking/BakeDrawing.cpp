#include "baking/BakeDrawing.h"

#include "geometry/BakeFinish.h"
#include "geometry/FaceGrid.h"
#include "geometry/RowBands.h"
#include "geometry/SampleEvaluators.h"
#include "geometry/TexelWalk.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoFloatImage.h"
#include "host/rhino/RhinoSrgb.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

// The colour bakes' row of the bakes' evaluators: the sources' colours, averaged in linear light.
static_assert(EvaluatorRow(EEvaluator::appearance).m_mean == EMean::colour);

CBakeDrawing::CBakeDrawing(const ON_SimpleArray<const ON_Mesh*>& meshes, const CRhinoObject* decal_object,
                           int udim_tile)
    : m_decal_object(decal_object), m_grids(meshes, udim_tile)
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

bool CBakeDrawing::DrawPixels(CRhinoDib& bitmap, const CRhinoImageOptions& options,
                              std::vector<unsigned char>* coverage, CRhinoFloatImage* unquantised)
{
  assert(!unquantised ||
         (unquantised->Width() == bitmap.Width() && unquantised->Height() == bitmap.Height()));
  return Loop(&bitmap, bitmap.Width(), bitmap.Height(), options, coverage, unquantised);
}

std::int64_t CBakeDrawing::CountCoveredPixels(int width, int height, const CRhinoImageOptions& options)
{
  Loop(nullptr, width, height, options, nullptr, nullptr);
  return m_covered_pixels;
}

bool CBakeDrawing::Loop(CRhinoDib* bitmap, int width, int height, const CRhinoImageOptions& options,
                        std::vector<unsigned char>* coverage, CRhinoFloatImage* unquantised)
{
  if (coverage) coverage->assign(static_cast<std::size_t>(width) * height, 0);
  const std::size_t slots = static_cast<std::size_t>(RowBandStates());
  while (m_sets.size() < slots)
    m_sets.push_back(MakeSourceSet());
  const CTexelWalk walk(m_grids.List(), options, width, height);
  const std::size_t per_pixel = static_cast<std::size_t>(walk.SamplesPerPixel());
  // The covered samples of a row are coloured in runs: each source colours a whole run in
  // one call, sample by sample, after the sources before it. A pixel's samples lie in one
  // run (at most 16 x 16 = kRun).
  constexpr std::size_t kRun = 256;
  static_assert(kRun >= CRhinoImageOptions::MaxSamples * CRhinoImageOptions::MaxSamples);
  // A cache line of its own: the face search's remembered face is written every few pixels.
  struct alignas(64) CBandState
  {
    CSourceSet* m_set;
    CTexelWalk::CRow m_walk;
    std::array<CPixelQuery, kRun> m_queries;
    std::array<CRhRdkColor, kRun> m_colours;
    std::array<int, kRun> m_columns;   // the pixel of each pixel entry
    std::array<int, kRun + 1> m_first; // pixel entry i's samples: m_first[i] .. m_first[i + 1]
    std::int64_t m_covered = 0;        // pixels of its rows with a covered sample
  };
  std::vector<CBandState> states;
  states.reserve(slots);
  for (std::size_t i = 0; i < slots; i++)
    states.push_back(CBandState{&m_sets[i], CTexelWalk::CRow(walk), {}, {}, {}, {}, 0});
  // The rows' warnings (a source reading its image) go where the calling thread's go.
  IRhinoReportSink* const sink = CRhinoReportScope::Current();
  const auto draw_row = [&](CBandState& state, int y)
  {
    const CRhinoReportScope scope(sink);
    unsigned char* row = bitmap ? bitmap->Row(y) : nullptr;
    unsigned char* covered = coverage ? coverage->data() + static_cast<std::size_t>(width) * y : nullptr;
    std::size_t count = 0, pixels = 0;
    state.m_first[0] = 0;
    // Colours the run gathered so far and writes its pixels.
    const auto finish_run = [&]
    {
      state.m_covered += static_cast<std::int64_t>(pixels);
      const std::size_t run_pixels = pixels, run_count = count;
      count = pixels = 0;
      if (!row) return; // counting only
      for (const auto& source : state.m_set->m_sources)
        source->GetColors(state.m_queries.data(), state.m_colours.data(), run_count);
      for (std::size_t i = 0; i < run_pixels; i++)
      {
        const int x_i = state.m_columns[i], first = state.m_first[i], end = state.m_first[i + 1];
        unsigned char* pixel = row + CRhinoUiDib::BytesPerPixel * x_i;
        if (covered) covered[x_i] = 1;
        float* value = unquantised ? unquantised->Pixel(x_i, y) : nullptr;
        const CRhRdkColor* colours = state.m_colours.data();
        // One colour, or samples all of one colour (inside a texel): their mean is that colour.
        int same = first + 1;
        while (same < end && colours[same].FRed() == colours[first].FRed() &&
               colours[same].FGreen() == colours[first].FGreen() &&
               colours[same].FBlue() == colours[first].FBlue())
          same++;
        if (same == end)
        {
          const CRhRdkColor& colour = colours[first];
          const float one[3] = {colour.FRed(), colour.FGreen(), colour.FBlue()};
          QuantisePixel(one, pixel);
          if (value) std::copy_n(one, 3, value);
          continue;
        }
        // The mean of the covered samples, in linear light (the appearance row's mean). A channel equal to
        // the sample before's reuses its decoded value (samples often share texels): equal inputs decode
        // alike, and of the two zeros either adds nothing to the sum, which starts at +0.
        float sum[3] = {0, 0, 0};
        float previous[3] = {std::nanf(""), std::nanf(""), std::nanf("")}, decoded[3] = {};
        for (int k = first; k < end; k++)
        {
          const float channels[3] = {colours[k].FRed(), colours[k].FGreen(), colours[k].FBlue()};
          for (int c = 0; c < 3; c++)
          {
            if (channels[c] != previous[c]) decoded[c] = SrgbToLinearFast(previous[c] = channels[c]);
            sum[c] += decoded[c];
          }
        }
        const float n = static_cast<float>(end - first);
        const float mean[3] = {LinearToSrgb(sum[0] / n), LinearToSrgb(sum[1] / n), LinearToSrgb(sum[2] / n)};
        QuantisePixel(mean, pixel);
        if (value) std::copy_n(mean, 3, value);
      }
    };
    walk.WalkRow(
        state.m_walk, y, width,
        [&](int, int, const CFace& face, const ON_2fVector& st, const ON_2fPoint& X)
        {
          CPixelQuery& query = state.m_queries[count];
          face.PointAt(st, query.m_world_point);
          query.m_world_normal = face.Normal();
          query.m_texture_point = ON_3dPoint(X.x, X.y, 0.0);
          state.m_colours[count++] = CRhRdkColor(0, 0, 0, 1);
        },
        [&](int x, int hits)
        {
          if (hits > 0)
          {
            state.m_columns[pixels++] = x;
            state.m_first[pixels] = static_cast<int>(count);
          }
          if (count + per_pixel > kRun) finish_run();
        });
    finish_run();
  };
  // Counting alone is quick and shows no meter.
  if (bitmap) RhinoApp().StatusBarProgressMeterStart(0, height, L"Baking");
  const bool bDone = ForEachRowBand(height, states, draw_row,
                                    [&](int rows)
                                    {
                                      if (bitmap) RhinoApp().StatusBarProgressMeterPos(rows);
                                    });
  if (bitmap) RhinoApp().StatusBarProgressMeterEnd();
  m_covered_pixels = 0;
  for (const CBandState& state : states)
    m_covered_pixels += state.m_covered;
  return bDone;
}
