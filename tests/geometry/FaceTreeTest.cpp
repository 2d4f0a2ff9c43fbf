// The tree that searches a grid's faces where they overlap: for the same mesh it finds the
// face the cell lists find, with the same face parameters, at every point, whichever search
// the grid chose; the grid chooses the tree where the lists would repeat faces; and a search
// that cannot be held leaves the grid failed, never silently empty.

#include "geometry/FaceGrid.h"
#include "geometry/NormalMapGenerator.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoGeometrySource.h"

#include "tests/support/BuiltInSurfaceMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
// n x n quads side by side in 3D, each mapped over the whole texture (a tiled floor).
ON_Mesh TiledFloor(int n)
{
  ON_Mesh mesh;
  const ON_2dPoint corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int a = 0; a < n; a++)
    for (int b = 0; b < n; b++)
    {
      const int first = mesh.VertexCount();
      for (const ON_2dPoint& c : corners)
      {
        mesh.AddVertex(ON_3fPoint(static_cast<float>(a + c.x), static_cast<float>(b + c.y), 0));
        mesh.m_S.Append(c);
      }
      mesh.AddQuad(first, first + 1, first + 2, first + 3);
    }
  return mesh;
}

// Appends triangle (a, b, c) of texture points with 3D corners of its own.
void AddTextureTriangle(ON_Mesh& mesh, const ON_2dPoint (&corners)[3])
{
  const int first = mesh.VertexCount();
  for (const ON_2dPoint& c : corners)
  {
    mesh.AddVertex(ON_3fPoint(static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(first)));
    mesh.m_S.Append(c);
  }
  mesh.AddTriangle(first, first + 1, first + 2);
}

// `count` large triangles that overlap one another, some reaching past the texture; every
// 9th repeats the texture corners of the 4th before it, every 13th has collinear corners
// and every 17th is a sliver.
ON_Mesh Overlapping(int count)
{
  std::mt19937 random(26);
  std::uniform_real_distribution<double> place(-0.05, 1.05);
  ON_Mesh mesh;
  std::vector<std::vector<ON_2dPoint>> made;
  for (int f = 0; f < count; f++)
  {
    ON_2dPoint corners[3];
    for (ON_2dPoint& c : corners)
      c = ON_2dPoint(place(random), place(random));
    if (f % 13 == 0)
      corners[2] = ON_2dPoint((corners[0].x + corners[1].x) / 2, (corners[0].y + corners[1].y) / 2);
    if (f % 17 == 0) corners[2] = ON_2dPoint(corners[1].x + 1e-6, corners[1].y);
    if (f % 9 == 0 && f >= 4)
      for (int k = 0; k < 3; k++)
        corners[k] = made[static_cast<std::size_t>(f - 4)][static_cast<std::size_t>(k)];
    made.push_back({corners[0], corners[1], corners[2]});
    AddTextureTriangle(mesh, corners);
  }
  return mesh;
}

// `count` copies of the lower-left half of the texture, each corner moved by up to 1e-6,
// and slivers along its long edge: points near the edges are where rounding decides.
ON_Mesh JitteredCopies(int count)
{
  std::mt19937 random(28);
  std::uniform_real_distribution<double> jitter(-1e-6, 1e-6);
  ON_Mesh mesh;
  for (int f = 0; f < count; f++)
  {
    const double a = 0.5 + 1e-3 * (f % 7);
    if (f % 5 == 4)
      AddTextureTriangle(mesh,
                         {{a, 1 - a}, {a + jitter(random), 1 - a + jitter(random)}, {0.1, 0.9 + 1e-7 * f}});
    else
      AddTextureTriangle(mesh, {{jitter(random), jitter(random)},
                                {1 + jitter(random), jitter(random)},
                                {jitter(random), 1 + jitter(random)}});
  }
  return mesh;
}

// A 40 x 40 layout of small quads in scattered face order, with a large triangle over most
// of the texture after every 25th quad.
ON_Mesh SmallFacesAndLargeOnes()
{
  ON_Mesh mesh;
  const int n = 40;
  for (int k = 0; k < n * n; k++)
  {
    const int cell = static_cast<int>(static_cast<long long>(k) * 677 % (n * n));
    const double u = (cell % n) / double(n), v = (cell / n) / double(n), d = 1.0 / n;
    const int first = mesh.VertexCount();
    const ON_2dPoint corners[4] = {{u, v}, {u + d, v}, {u + d, v + d}, {u, v + d}};
    for (const ON_2dPoint& c : corners)
    {
      mesh.AddVertex(ON_3fPoint(static_cast<float>(c.x), static_cast<float>(c.y), 0));
      mesh.m_S.Append(c);
    }
    mesh.AddQuad(first, first + 1, first + 2, first + 3);
    if (k % 25 == 24)
    {
      const double s = 0.004 * (k / 25);
      AddTextureTriangle(mesh, {{0.05 + s, 0.02}, {0.98, 0.1 + s}, {0.3, 0.97 - s}});
    }
  }
  return mesh;
}

struct CCase
{
  const char* m_name;
  std::function<ON_Mesh()> m_mesh;
  bool m_bTree; // what the grid chooses by itself
};

const std::vector<CCase>& Cases()
{
  using kind = CRhinoGeometrySource::kind;
  static const std::vector<CCase> cases = {
      {"sphere", [] { return BuiltInSurfaceMeshes(kind::sphere, 48, 24).front(); }, false},
      {"box side", [] { return BuiltInSurfaceMeshes(kind::box, 5, 3).front(); }, false},
      {"tiled floor", [] { return TiledFloor(30); }, true},
      {"overlapping triangles", [] { return Overlapping(1500); }, true},
      {"small faces and large ones", SmallFacesAndLargeOnes, true},
      {"jittered copies", [] { return JitteredCopies(1500); }, true},
  };
  return cases;
}

bool SameBits(const ON_2fVector& a, const ON_2fVector& b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The face's number in its grid, -1 for none.
int Number(const CMesh& grid, const CFace* face)
{
  return face ? static_cast<int>(face - grid.Face(0)) : -1;
}

// Compares FaceAt of two grids of the same faces (those of `copy`) at every pixel of a
// W x H raster, at the corners of every cell (where a face's cells end), and on and beside
// the edges of the copy's first faces (where rounding decides); the count of points either
// finds.
int ExpectSameFaces(const CMesh& a, const CMesh& b, int width, int height, const ON_Mesh& copy)
{
  std::vector<ON_2fPoint> points;
  for (int f = 0; f < std::min(copy.FaceCount(), 300); f++)
    for (int e = 0; e < 3; e++)
    {
      const ON_2fPoint p = copy.m_T[copy.m_F[f].vi[e]], q = copy.m_T[copy.m_F[f].vi[(e + 1) % 3]];
      for (const float along : {0.0f, 0.25f, 0.5f, 0.999f})
      {
        const ON_2fPoint X(p.x + along * (q.x - p.x), p.y + along * (q.y - p.y));
        for (const float ux : {-1.0f, 0.0f, 1.0f})
          for (const float uy : {-1.0f, 0.0f, 1.0f})
            points.emplace_back(std::nextafter(X.x, X.x + ux), std::nextafter(X.y, X.y + uy));
      }
    }
  for (int y = 0; y <= height; y++)
    for (int x = 0; x <= width; x++)
      points.emplace_back(static_cast<float>(x) * (1.0f / static_cast<float>(width)),
                          static_cast<float>(y) * (1.0f / static_cast<float>(height)));
  for (int j = 0; j <= a.m_cells; j++)
    for (int i = 0; i <= a.m_cells; i++)
      points.emplace_back(static_cast<float>(a.m_min.x + i / a.m_cells_per_u),
                          static_cast<float>(a.m_min.y + j / a.m_cells_per_v));
  int found = 0, differences = 0;
  for (const ON_2fPoint& X : points)
  {
    ON_2fVector st_a(7, 7), st_b(7, 7);
    const int fa = Number(a, a.FaceAt(X, st_a)), fb = Number(b, b.FaceAt(X, st_b));
    if ((fa != fb || (fa >= 0 && !SameBits(st_a, st_b))) && differences++ == 0)
      ADD_FAILURE() << "at (" << X.x << ", " << X.y << "): face " << fa << " against " << fb;
    found += fa >= 0;
  }
  EXPECT_EQ(differences, 0);
  return found;
}

// The raster search over one grid, pixel by pixel: face numbers and parameters.
struct CRasterFaces
{
  std::vector<int> m_faces;
  std::vector<ON_2fVector> m_st;
};
CRasterFaces RasterFaces(CMesh& grid, int width, int height)
{
  ON_SimpleArray<CMesh*> grids;
  grids.Append(&grid);
  CRasterFaceSearch search(grids, width, height);
  CRasterFaces faces;
  for (int y = 0; y < height; y++)
  {
    search.StartRow(y);
    for (int x = 0; x < width; x++)
    {
      ON_2fVector st(0, 0);
      const int f = Number(grid, search.Find(x, st));
      faces.m_faces.push_back(f);
      faces.m_st.push_back(f >= 0 ? st : ON_2fVector(0, 0));
    }
  }
  return faces;
}
} // namespace

TEST(FaceTreeTest, ListsAndTreeFindTheSameFaceEverywhere)
{
  for (const CCase& c : Cases())
  {
    SCOPED_TRACE(c.m_name);
    const ON_Mesh copy = TextureSpaceCopy(c.m_mesh());
    const auto lists = NewGridOfTextureSpaceCopy(copy, EFaceSearch::lists);
    const auto tree = NewGridOfTextureSpaceCopy(copy, EFaceSearch::tree);
    const auto chosen = NewGridOfTextureSpaceCopy(copy);
    ASSERT_FALSE(lists->Failed() || tree->Failed() || chosen->Failed());
    EXPECT_EQ(lists->Tree(), nullptr);
    ASSERT_NE(tree->Tree(), nullptr);
    EXPECT_EQ(chosen->Tree() != nullptr, c.m_bTree);
    ASSERT_EQ(tree->FaceCount(), lists->FaceCount());

    EXPECT_GT(ExpectSameFaces(*lists, *tree, 203, 157, copy), 0);
    const CRasterFaces by_lists = RasterFaces(*lists, 203, 157), by_tree = RasterFaces(*tree, 203, 157);
    EXPECT_EQ(by_lists.m_faces, by_tree.m_faces);
    for (std::size_t k = 0; k < by_lists.m_st.size(); k++)
      if (!SameBits(by_lists.m_st[k], by_tree.m_st[k]))
      {
        ADD_FAILURE() << "face parameters differ at pixel " << k;
        break;
      }
  }
}

TEST(FaceTreeTest, FacesAddedLaterMayTurnTheListsIntoATree)
{
  // A sphere's faces go into lists; a tiled floor added behind them needs the tree.
  const ON_Mesh first =
      TextureSpaceCopy(BuiltInSurfaceMeshes(CRhinoGeometrySource::kind::sphere, 24, 12).front());
  ON_Mesh second = TextureSpaceCopy(TiledFloor(20));
  const ON_2dPoint min(0, 0), max(1, 1);
  CMesh chosen(min, max, 60), lists(min, max, 60, EFaceSearch::lists);
  for (CMesh* grid : {&chosen, &lists})
    grid->AddMesh(&first);
  EXPECT_EQ(chosen.Tree(), nullptr);
  for (CMesh* grid : {&chosen, &lists})
    grid->AddMesh(&second);
  ASSERT_NE(chosen.Tree(), nullptr);
  EXPECT_GT(ExpectSameFaces(lists, chosen, 131, 97, second), 0);
}

TEST(FaceTreeTest, RepeatedFacesAreFoundAsTheFirstOfThem)
{
  // 100,000 triangles of the same texture corners: the first is found everywhere it lies.
  ON_Mesh mesh;
  const ON_2dPoint corners[3] = {{0, 0}, {1, 0}, {0, 1}};
  for (const ON_2dPoint& c : corners)
  {
    mesh.AddVertex(ON_3fPoint(static_cast<float>(c.x), static_cast<float>(c.y), 0));
    mesh.m_S.Append(c);
  }
  for (int f = 0; f < 100000; f++)
    mesh.AddTriangle(0, 1, 2);
  const ON_Mesh copy = TextureSpaceCopy(mesh);
  const auto grid = NewGridOfTextureSpaceCopy(copy);
  ASSERT_NE(grid->Tree(), nullptr);
  ASSERT_EQ(grid->FaceCount(), 100000);
  EXPECT_LT(grid->Tree()->Bytes(), std::size_t(1) << 16);
  ON_2fVector st;
  EXPECT_EQ(grid->FaceAt(ON_2fPoint(0.25f, 0.5f), st), grid->Face(0));
  EXPECT_EQ(grid->FaceAt(ON_2fPoint(0.75f, 0.5f), st), nullptr);

  // The lists would hold more entries than their offsets can count: refused before any is
  // made, and the grid says so.
  const auto lists = NewGridOfTextureSpaceCopy(copy, EFaceSearch::lists);
  EXPECT_TRUE(lists->Failed());
  EXPECT_NE(lists->Error().find("100000 faces"), std::string::npos) << lists->Error();
  EXPECT_EQ(lists->FaceAt(ON_2fPoint(0.25f, 0.5f), st), nullptr);
  EXPECT_TRUE(grid->Error().empty());
}

TEST(FaceTreeTest, ATiledFloorsNormalMapIsItsFirstTilesMap)
{
  // Every tile lies over the whole texture with the same normal, and the first tile's faces
  // come first: the 150 x 150 tiles draw what the first one alone draws.
  const auto draw = [](const ON_Mesh& mesh)
  {
    ON_SimpleArray<const ON_Mesh*> meshes;
    meshes.Append(&mesh);
    const CTextureSpaceGrids grids(meshes);
    EXPECT_TRUE(grids.Error().empty());
    CRhinoDib image(97, 61, 24);
    CNormalMapGenerator(97, 61, nullptr).DrawNormals(image, grids.List());
    return image;
  };
  const CRhinoDib floor = draw(TiledFloor(150)), tile = draw(TiledFloor(1));
  for (int y = 0; y < 61; y++)
    ASSERT_EQ(std::memcmp(floor.Row(y), tile.Row(y), 3 * 97), 0) << "row " << y;
}
