// UDIM tiles: which tiles a mesh's triangles touch, the --tiles list and each tile's file name.

#include "geometry/UdimTiles.h"
#include "host/opennurbs/ON_Mesh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
// One triangle per corner triple of `uvs`, with those texture coordinates.
ON_Mesh Triangles(const std::vector<ON_2fPoint>& uvs)
{
  ON_Mesh mesh;
  for (std::size_t i = 0; i < uvs.size(); i++)
  {
    // The points lie on the curve y = x * x, so no three are in line and a face has area in space
    // even where its texture coordinates have none.
    mesh.AddVertex(ON_3fPoint(static_cast<float>(i), static_cast<float>(i * i), 0));
    mesh.m_T.Append(uvs[i]);
  }
  for (int i = 0; i + 2 < static_cast<int>(uvs.size()); i += 3)
    mesh.AddTriangle(i, i + 1, i + 2);
  return mesh;
}
} // namespace

TEST(UdimTilesTest, ATriangleTouchesEveryTileItsBoxOverlapsAndNoneBeyondTheTiles)
{
  const struct
  {
    const char* m_name;
    std::vector<ON_2fPoint> m_uvs;
    // In ascending order, since the vectors are compared element by element. The box decides, not
    // the triangle: "across four tiles" meets 1011 only at the corner (1, 1), yet its box, 0.5 to
    // 1.5 both ways, brings that tile in.
    std::vector<int> m_tiles;
    bool m_bBeyond;
  } cases[] = {
      {"inside 1001", {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.5f, 0.9f}}, {1001}, false},
      {"ending on the border", {{0.5f, 0.1f}, {1.0f, 0.1f}, {1.0f, 0.9f}}, {1001}, false},
      {"starting on the border", {{1.0f, 0.1f}, {1.5f, 0.1f}, {1.0f, 0.9f}}, {1002}, false},
      {"across four tiles", {{0.5f, 0.5f}, {1.5f, 0.5f}, {1.5f, 1.5f}}, {1001, 1002, 1011, 1012}, false},
      {"the last tile", {{9.1f, 9.1f}, {9.9f, 9.1f}, {9.5f, 9.9f}}, {1100}, false},
      {"partly left of u = 0", {{-0.5f, 0.1f}, {0.5f, 0.1f}, {0.5f, 0.9f}}, {1001}, true},
      {"wholly beyond", {{10.1f, 0.1f}, {10.9f, 0.1f}, {10.5f, 0.9f}}, {}, true},
      {"no area", {{1.5f, 0.5f}, {1.5f, 0.5f}, {1.5f, 0.5f}}, {}, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_name);
    const ON_Mesh mesh = Triangles(c.m_uvs);
    ON_SimpleArray<const ON_Mesh*> meshes;
    meshes.Append(&mesh);
    // A null entry has to be passed over, adding neither a tile nor a count.
    meshes.Append(nullptr);
    std::int64_t beyond = 0;
    EXPECT_EQ(TouchedUdimTiles(meshes, &beyond), c.m_tiles);
    EXPECT_EQ(beyond, c.m_bBeyond ? 1 : 0);
  }
}

TEST(UdimTilesTest, TileListsReadTilesAndRangesAndRefuseAnythingElse)
{
  std::vector<int> tiles;
  std::string error;
  // 1002 comes both inside the range and alone, yet the result holds it once, and 1011 moves from
  // first to last.
  ASSERT_TRUE(ParseUdimTileList("1011,1001-1003,1002", tiles, error)) << error;
  EXPECT_EQ(tiles, (std::vector<int>{1001, 1002, 1003, 1011}));
  for (const char* bad :
       {"", "1001,", "1000", "1101", "1003-1001", "1001-", "-1001", "10O1", "1001 ", "1001--1002"})
  {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseUdimTileList(bad, tiles, error));
    // rfind from position 0 can match only at the start, so the message has to begin with the
    // refused text and a colon.
    EXPECT_EQ(error.rfind(std::string("bad --tiles ") + bad + ":", 0), 0u) << error;
  }
}

TEST(UdimTilesTest, ATilesFileHasTheTokenReplacedOrElseTheTileBeforeTheExtension)
{
  const struct
  {
    const char* m_path;
    const char* m_file;
  } cases[] = {
      {"out/body.png", "out/body.1001.png"},
      {"out/body.<UDIM>.exr", "out/body.1001.exr"},
      {"<UDIM>/body_<UDIM>.png", "1001/body_1001.png"},
      {"out.d/body", "out.d/body.1001"},
      {"out/.hidden", "out/.hidden.1001"},
      {"body.tar.png", "body.tar.1001.png"},
  };
  // The token is replaced wherever it occurs, folders included. Without one the tile goes before
  // the last dot of the file name; a dot in a folder or at the start of the name does not count.
  for (const auto& c : cases)
    EXPECT_EQ(UdimTilePath(c.m_path, 1001), c.m_file) << c.m_path;
}
