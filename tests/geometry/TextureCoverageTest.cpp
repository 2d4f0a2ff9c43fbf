// Why a mesh covers no pixel: no faces, no texture-space area, coordinates beyond the
// square (with the UDIM tiles named), or faces too small for the image.

#include "geometry/TextureCoverage.h"
#include "host/opennurbs/ON_Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// One triangle per corner triple of `uvs`, with those texture coordinates (no surface
// parameters, so the grids use them as they are).
ON_Mesh Triangles(const std::vector<ON_2fPoint>& uvs)
{
  ON_Mesh mesh;
  for (std::size_t i = 0; i < uvs.size(); i++)
  {
    mesh.AddVertex(ON_3fPoint(static_cast<float>(i), static_cast<float>(i * i), 0));
    mesh.m_T.Append(uvs[i]);
  }
  for (int i = 0; i + 2 < static_cast<int>(uvs.size()); i += 3)
    mesh.AddTriangle(i, i + 1, i + 2);
  return mesh;
}

// A small triangle at the centre of tile (i, j).
std::vector<ON_2fPoint> InTile(float i, float j)
{
  return {{i + 0.4f, j + 0.4f}, {i + 0.6f, j + 0.4f}, {i + 0.5f, j + 0.6f}};
}
} // namespace

TEST(TextureCoverageTest, TheReasonNamesWhatKeepsTheFacesOffThePixels)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<ON_2fPoint> seven_tiles;
  for (int i = 1; i <= 7; i++)
    for (const ON_2fPoint& p : InTile(static_cast<float>(i), 0))
      seven_tiles.push_back(p);
  std::vector<ON_2fPoint> beyond = InTile(-1, 0);
  for (const ON_2fPoint& p : InTile(0, 2))
    beyond.push_back(p);
  struct
  {
    std::vector<ON_2fPoint> m_uvs;
    const char* m_reason;
  } const cases[] = {
      {{}, "it has no faces"},
      {{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, "its texture coordinates have no area"},
      {{{0.1f, 0.1f}, {0.5f, 0.5f}, {0.9f, 0.9f}}, "its texture coordinates have no area"}, // on one line
      {{{nan, 0.1f}, {0.5f, 0.2f}, {0.9f, 0.9f}}, "its texture coordinates have no area"},
      {InTile(1, 0), "its texture coordinates lie outside 0..1 (tile 1002)"},
      {seven_tiles,
       "its texture coordinates lie outside 0..1 (tiles 1002, 1003, 1004, 1005, 1006 and 2 more)"},
      {beyond, "its texture coordinates lie outside 0..1 (tile 1021, beyond the UDIM tiles)"},
      {{{1.0f, 0.2f}, {1.5f, 0.2f}, {1.0f, 0.8f}}, "its texture coordinates lie outside 0..1 (tile 1002)"},
      {{{0.01f, 0.01f}, {0.02f, 0.01f}, {0.01f, 0.02f}},
       "its faces are too small in texture space to cover a pixel of a 16x8 image"},
  };
  for (const auto& c : cases)
  {
    const ON_Mesh mesh = Triangles(c.m_uvs);
    ON_SimpleArray<const ON_Mesh*> meshes;
    meshes.Append(nullptr);
    meshes.Append(&mesh);
    EXPECT_EQ(UncoveredTextureReason(meshes, 16, 8), c.m_reason);
  }
}
