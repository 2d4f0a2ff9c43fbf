#include "geometry/NormalMapGenerator.h"

#include "geometry/BakeFinish.h"
#include "geometry/FaceGrid.h"
#include "geometry/FiniteFaces.h"
#include "geometry/RowBands.h"
#include "geometry/SampleEvaluators.h"
#include "geometry/TexelWalk.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoFloatImage.h"
#include "host/rhino/CRhinoObject.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// The normal map's row of the bakes' evaluators: flat face normals, their mean renormalised.
constexpr const CEvaluatorRow& kFaceNormals = EvaluatorRow(EEvaluator::face_normal);
static_assert(kFaceNormals.m_mean == EMean::normal);

// A pixel's three bytes, R, G, B, as CRhinoUiDib::SetPixel stores them.
struct CPixelBytes
{
  unsigned char m_rgb[3];
};

CPixelBytes Bytes(float red, float green, float blue)
{
  const float value[3] = {red, green, blue};
  CPixelBytes bytes;
  QuantisePixel(value, bytes.m_rgb);
  return bytes;
}

float Encode(double component)
{
  return static_cast<float>(0.5 * component + 0.5);
}

// A normal's colour unquantised; the row's uncovered value (mid grey) for none.
void EncodeInto(const ON_3dVector* normal, float* rgb)
{
  rgb[0] = normal ? Encode(normal->x) : kFaceNormals.m_uncovered[0];
  rgb[1] = normal ? Encode(normal->y) : kFaceNormals.m_uncovered[1];
  rgb[2] = normal ? Encode(normal->z) : kFaceNormals.m_uncovered[2];
}

// The colour of a face's normal; the row's uncovered value (mid grey) for none.
CPixelBytes FaceColour(const CFace* face)
{
  if (!face)
    return Bytes(kFaceNormals.m_uncovered[0], kFaceNormals.m_uncovered[1], kFaceNormals.m_uncovered[2]);
  const ON_3dVector n = face->Normal();
  return Bytes(Encode(n.x), Encode(n.y), Encode(n.z));
}

// FaceColour of the faces met lately, so that a face's colour is worked out once for the
// many rows that cross it. Direct-mapped by the face's address: a slot keeps the last
// face stored in it. 32 KiB.
class CFaceColourCache
{
public:
  CPixelBytes Colour(const CFace* face)
  {
    if (!face) return FaceColour(nullptr);
    // Fibonacci hashing of the address: its top bits pick the slot.
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(face);
    CSlot& slot = m_slots[(address * 0x9E3779B97F4A7C15u) >> (64 - Bits)];
    if (slot.m_face != face) slot = {face, FaceColour(face)};
    return slot.m_colour;
  }

private:
  static constexpr int Bits = 11;
  struct CSlot
  {
    const CFace* m_face = nullptr;
    CPixelBytes m_colour{};
  };
  std::vector<CSlot> m_slots = std::vector<CSlot>(std::size_t(1) << Bits);
};
} // namespace

CNormalMapGenerator::CNormalMapGenerator(int width, int height, const CRhinoObject* object)
    : m_width(width), m_height(height), m_object(object)
{
}

bool CNormalMapGenerator::Generate(const ON_wString& filename) const
{
  ON_SimpleArray<const ON_Mesh*> meshes;
  if (m_object) m_object->GetMeshes(ON::default_mesh, meshes);
  return Generate(meshes, filename);
}

bool CNormalMapGenerator::Generate(const ON_SimpleArray<const ON_Mesh*>& meshes,
                                   const ON_wString& filename) const
{
  assert(m_options.IsValid());
  if (meshes.Count() == 0)
  {
    m_error = "nothing to draw: no meshes";
    return false;
  }

  CRhinoDib image;
  // An image that could not be made would fail to write anyway; skip the loop.
  const bool bMade = image.CreateDib(m_width, m_height, 24);
  // Files of more than 8 bits, and dithered ones, are made from the unquantised vectors.
  const std::string path = filename.ToUtf8();
  CRhinoFloatImage unquantised;
  unquantised.m_bSrgb = false;
  if (bMade && FinishKeepsValues(path, m_options)) unquantised.Create(m_width, m_height);
  if (bMade)
  {
    const CFiniteMeshes finite(meshes);
    finite.Warn(m_object ? ON_wString(m_object->Attributes().m_name).ToUtf8() : std::string());
    const CTextureSpaceGrids grids(finite.List(), m_options.m_tile);
    if (m_error = grids.Error(); !m_error.empty()) return false;
    const bool bPad = m_options.m_padding != 0;
    std::vector<unsigned char> coverage;
    CRhinoFloatImage* values = unquantised.IsEmpty() ? nullptr : &unquantised;
    if (!DrawNormals(image, grids.List(), bPad ? &coverage : nullptr, values))
    {
      m_error = CRhinoApp::kCancelledReason;
      return false;
    }
    FinishBake(image, values, bPad ? &coverage : nullptr, m_options);
  }
  if (!bMade)
  {
    m_error = image.LastError();
    return false;
  }
  return CRhinoFloatImage::WriteBake(path, m_options.m_bits, image, &unquantised, m_error);
}

bool CNormalMapGenerator::DrawNormals(CRhinoDib& image, const ON_SimpleArray<CMesh*>& grids,
                                      std::vector<unsigned char>* coverage,
                                      CRhinoFloatImage* unquantised) const
{
  assert(!unquantised || (unquantised->Width() == image.Width() && unquantised->Height() == image.Height()));
  // Pixels outside the image are not drawn, as SetPixel would drop them.
  const int width = std::min(m_width, image.Width());
  const int height = std::min(m_height, image.Height());
  if (coverage) coverage->assign(static_cast<std::size_t>(std::max(0, image.Width())) * image.Height(), 0);
  m_covered_pixels = 0;
  if (width <= 0) return true;
  const CTexelWalk walk(grids, m_options, m_width, m_height);
  // Each thread's walk and colours, a cache line of its own (the search's remembered face
  // is written every few pixels; a neighbour's state on the same line would be stalled).
  struct alignas(64) CBandState
  {
    CTexelWalk::CRow m_walk;
    CFaceColourCache m_colours;
    std::int64_t m_covered = 0; // pixels of its rows with a covered sample
  };
  std::vector<CBandState> states(static_cast<std::size_t>(RowBandStates()),
                                 CBandState{CTexelWalk::CRow(walk), {}, 0});
  const bool bSeveral = !walk.OneCornerSample();
  const auto draw_row = [&](CBandState& state, int y)
  {
    unsigned char* row = image.Row(y);
    unsigned char* covered =
        coverage ? coverage->data() + static_cast<std::size_t>(image.Width()) * y : nullptr;
    // The colour is looked up again only when the face changes.
    const CFace* coloured = nullptr;
    CPixelBytes colour = FaceColour(nullptr);
    // The face of a pixel's one sample, or the sum of its samples' normals.
    const CFace* found = nullptr;
    ON_3dVector sum(0, 0, 0);
    walk.WalkRow(
        state.m_walk, y, width,
        [&](int, int, const CFace& face, const ON_2fVector&, const ON_2fPoint&)
        {
          found = &face;
          if (bSeveral) sum = sum + face.Normal();
        },
        [&](int x, int hits)
        {
          unsigned char* pixel = row + CRhinoUiDib::BytesPerPixel * static_cast<std::size_t>(x);
          if (covered && hits > 0) covered[x] = 1;
          state.m_covered += hits > 0;
          if (!bSeveral)
          {
            const CFace* face = hits > 0 ? found : nullptr;
            if (face != coloured)
            {
              colour = state.m_colours.Colour(face);
              coloured = face;
            }
            std::memcpy(pixel, colour.m_rgb, sizeof colour.m_rgb);
            if (unquantised)
            {
              const ON_3dVector n = face ? face->Normal() : ON_3dVector();
              EncodeInto(face ? &n : nullptr, unquantised->Pixel(x, y));
            }
            return;
          }
          // The mean of the covered samples' normals, renormalised.
          const double length = sum.Length();
          if (length > 0) sum = sum * (1.0 / length);
          const CPixelBytes mean =
              hits > 0 ? Bytes(Encode(sum.x), Encode(sum.y), Encode(sum.z)) : FaceColour(nullptr);
          std::memcpy(pixel, mean.m_rgb, sizeof mean.m_rgb);
          if (unquantised) EncodeInto(hits > 0 ? &sum : nullptr, unquantised->Pixel(x, y));
          sum = ON_3dVector(0, 0, 0);
        });
  };
  RhinoApp().StatusBarProgressMeterStart(0, height, L"Baking");
  const bool bDone =
      ForEachRowBand(height, states, draw_row, [](int rows) { RhinoApp().StatusBarProgressMeterPos(rows); });
  RhinoApp().StatusBarProgressMeterEnd();
  for (const CBandState& state : states)
    m_covered_pixels += state.m_covered;
  return bDone;
}
