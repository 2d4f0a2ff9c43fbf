#include "geometry/NormalMapGenerator.h"

#include "geometry/FaceGrid.h"
#include "geometry/RowBands.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoObject.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// A pixel's three bytes, R, G, B, as CRhinoUiDib::SetPixel stores them.
struct CPixelBytes
{
  unsigned char m_rgb[3];
};

CPixelBytes Bytes(float red, float green, float blue)
{
  return {{CRhinoUiDib::ToByte(red), CRhinoUiDib::ToByte(green), CRhinoUiDib::ToByte(blue)}};
}

float Encode(double component)
{
  return static_cast<float>(0.5 * component + 0.5);
}

// The colour of a face's normal; mid grey for none.
CPixelBytes FaceColour(const CFace* face)
{
  if (!face) return Bytes(0.5f, 0.5f, 0.5f);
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
  if (meshes.Count() == 0)
  {
    m_error = "nothing to draw: no meshes";
    return false;
  }

  CRhinoDib image;
  // An image that could not be made would fail to write anyway; skip the loop.
  const bool bMade = image.CreateDib(m_width, m_height, 24);
  if (bMade)
  {
    const CTextureSpaceGrids grids(meshes);
    DrawNormals(image, grids.List());
  }
  if (bMade && image.WriteToFile(filename) != 0) return true;
  m_error = image.LastError();
  return false;
}

void CNormalMapGenerator::DrawNormals(CRhinoDib& image, const ON_SimpleArray<CMesh*>& grids) const
{
  // Pixels outside the image are not drawn, as SetPixel would drop them.
  const int width = std::min(m_width, image.Width());
  const int height = std::min(m_height, image.Height());
  if (width <= 0) return;
  // Each thread's face search and colours.
  struct CBandState
  {
    CRasterFaceSearch m_search;
    CFaceColourCache m_colours;
  };
  const CRasterFaceSearch search(grids, m_width, m_height);
  std::vector<CBandState> states(static_cast<std::size_t>(RowBandStates()), CBandState{search, {}});
  const auto draw_row = [&](CBandState& state, int y)
  {
    state.m_search.StartRow(y);
    unsigned char* pixel = image.Row(y);
    // The colour is looked up again only when the face changes.
    const CFace* coloured = nullptr;
    CPixelBytes colour = FaceColour(nullptr);
    for (int x = 0; x < width; x++, pixel += CRhinoUiDib::BytesPerPixel)
    {
      ON_2fVector st;
      const CFace* face = state.m_search.Find(x, st);
      if (face != coloured)
      {
        colour = state.m_colours.Colour(face);
        coloured = face;
      }
      std::memcpy(pixel, colour.m_rgb, sizeof colour.m_rgb);
    }
  };
  ForEachRowBand(height, states, draw_row, [](int) {});
}
