/*
 * Builds small flat meshes in texture space, files their faces in square grids of cells, and
 * checks which face a point lookup returns and which cells list a face. The helpers make each
 * vertex's position equal its texture coordinate, so expected answers can be read straight from
 * the corner numbers. Every test fills its own grid through AddMesh before it asks for faces or
 * points. Where several faces contain a point, the tests expect the one added first, so the order
 * of faces and meshes matters throughout.
 */
#include "geometry/FaceGrid.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
struct CCorner
{
  float u, v;
};

// A flat mesh whose vertex k sits at (u, v, 0) with texture coordinate (u, v).
ON_Mesh TextureMesh(const std::vector<CCorner>& corners, const std::vector<std::vector<int>>& faces)
{
  ON_Mesh mesh;
  for (const CCorner& c : corners)
  {
    // Vertices and texture coordinates are appended in step, because the grid leaves out a face
    // with a corner that has no entry in m_T.
    mesh.AddVertex(ON_3fPoint(c.u, c.v, 0));
    mesh.m_T.Append(ON_2fPoint(c.u, c.v));
  }
  for (const std::vector<int>& f : faces)
  {
    // Any size other than four is read as a triangle, so a face needs at least three indices.
    if (f.size() == 4)
      mesh.AddQuad(f[0], f[1], f[2], f[3]);
    else
      mesh.AddTriangle(f[0], f[1], f[2]);
  }
  return mesh;
}

// The unit square split along its diagonal (0,0)-(1,1): face 0 below it, face 1 above it.
ON_Mesh SplitSquare()
{
  return TextureMesh({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1, 2}, {0, 2, 3}});
}

const ON_2dPoint kMin(0, 0), kMax(1, 1);

// Cells are numbered row by row along u: with 4 cells a side, (2, 1) is cell 6. Nothing is checked
// here, so i and j must lie in 0 to m_cells - 1.
bool CellLists(const CMesh& grid, int i, int j, const CFace* face)
{
  return grid.Cell(static_cast<std::size_t>(i + grid.m_cells * j)).Lists(face);
}

// Cells (i, j) that list the face, as i + cells * j, in index order.
std::vector<int> CellsOf(const CMesh& grid, const CFace* face)
{
  std::vector<int> cells;
  for (int j = 0; j < grid.m_cells; j++)
    for (int i = 0; i < grid.m_cells; i++)
      if (CellLists(grid, i, j, face)) cells.push_back(i + grid.m_cells * j);
  return cells;
}
} // namespace

TEST(FaceGridTest, SharedEdgeGoesToTheFaceAddedFirst)
{
  // Both triangles have the whole square as their texture box, so every cell lists both at each of
  // these sizes, and only their order decides who gets a shared point.
  for (const int cells : {1, 3, 7})
  {
    SCOPED_TRACE(cells);
    CMesh grid(kMin, kMax, cells);
    const ON_Mesh mesh = SplitSquare();
    grid.AddMesh(&mesh);
    ASSERT_EQ(grid.FaceCount(), 2);
    ON_2fVector st;
    EXPECT_EQ(grid.FaceAt(ON_2fPoint(0.5f, 0.5f), st), grid.Face(0));
    EXPECT_EQ(grid.FaceAt(ON_2fPoint(0, 0), st), grid.Face(0));
    EXPECT_EQ(grid.FaceAt(ON_2fPoint(0.25f, 0.75f), st), grid.Face(1));

    CMesh reversed(kMin, kMax, cells);
    // The same two triangles in swapped order: the diagonal now goes to the upper one, so the
    // winner follows from order and not from shape.
    const ON_Mesh flipped = TextureMesh({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 2, 3}, {0, 1, 2}});
    reversed.AddMesh(&flipped);
    EXPECT_EQ(reversed.FaceAt(ON_2fPoint(0.5f, 0.5f), st), reversed.Face(0));
  }
}

TEST(FaceGridTest, FaceAtGivesTheFaceParameters)
{
  CMesh grid(kMin, kMax, 3);
  const ON_Mesh mesh = SplitSquare();
  grid.AddMesh(&mesh);
  ON_2fVector st;
  const CFace* face = grid.FaceAt(ON_2fPoint(0.75f, 0.25f), st);
  ASSERT_EQ(face, grid.Face(0));
  // T0 = (0, 0), E1 = (1, 0), E2 = (1, 1): X = 0.5 E1 + 0.25 E2.
  EXPECT_FLOAT_EQ(st.x, 0.5f);
  EXPECT_FLOAT_EQ(st.y, 0.25f);
  ON_3dPoint p;
  // Going back from the parameters gives 0.5 (1, 0, 0) + 0.25 (1, 1, 0) = (0.75, 0.25, 0), the
  // point looked up, since positions equal texture coordinates.
  face->PointAt(st, p);
  EXPECT_FLOAT_EQ(static_cast<float>(p.x), 0.75f);
  EXPECT_FLOAT_EQ(static_cast<float>(p.y), 0.25f);
}

TEST(FaceGridTest, UpperDomainEdgeAndOutsidePointsFindNothing)
{
  CMesh grid(kMin, kMax, 4);
  const ON_Mesh mesh = SplitSquare();
  grid.AddMesh(&mesh);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The value -1e-7 scales to about -4e-7, which a plain cast to int would turn into cell 0. NaN
  // makes every ordered comparison false, so it slips past a test that only rejects too small or
  // too large.
  const ON_2fPoint nothing[] = {
      {1.0f, 0.5f},   {0.5f, 1.0f},       {1.0f, 1.0f}, // scaled offset equals m_cells
      {-1e-7f, 0.5f}, {0.5f, 1.0000001f},               // outside the domain
      {nan, 0.5f},    {0.5f, nan},        {inf, 0.5f},  {0.5f, -inf},
  };
  ON_2fVector st;
  for (const ON_2fPoint& X : nothing)
    EXPECT_EQ(grid.FaceAt(X, st), nullptr) << X.x << ", " << X.y;
  // The largest float below 1 scales to just under 4 and so still belongs to the last column, cell
  // 3.
  EXPECT_EQ(grid.FaceAt(ON_2fPoint(0.99999994f, 0.5f), st), grid.Face(0));
}

TEST(FaceGridTest, CellRangesUseFloorAndCeilAndStopAtTheDomain)
{
  CMesh grid(kMin, kMax, 4);
  const ON_Mesh mesh = TextureMesh(
      {
          {0, 0},
          {0.5f, 0},
          {0, 0.25f}, // box ends on cell boundaries 2 and 1
          {0.6f, 0.6f},
          {1, 0.6f},
          {0.6f, 1}, // box ends on the domain's upper edge
          {0.3f, 0.3f},
          {0.4f, 0.3f},
          {0.3f, 0.4f}, // inside one cell: ceil adds the next
          {1.5f, 0},
          {2, 0},
          {1.5f, 0.5f}, // wholly outside
          {-0.5f, -0.5f},
          {-0.1f, -0.5f},
          {-0.5f, -0.1f}, // below, within one cell's width
      },
      {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}, {12, 13, 14}});
  grid.AddMesh(&mesh);
  ASSERT_EQ(grid.FaceCount(), 5);
  // Scaled by 4, the box is 0 to 2 along u and 0 to 1 along v. Both end cells are included, giving
  // columns 0 to 2 of rows 0 and 1.
  EXPECT_EQ(CellsOf(grid, grid.Face(0)), (std::vector<int>{0, 1, 2, 4, 5, 6}));
  // 0.6 scales to 2.4, whose floor is 2; the upper end 4 is clamped to 3.
  EXPECT_EQ(CellsOf(grid, grid.Face(1)), (std::vector<int>{10, 11, 14, 15}));
  EXPECT_EQ(CellsOf(grid, grid.Face(2)), (std::vector<int>{5, 6, 9, 10}));
  // The range would start at column 6 but its end is clamped to 3, so it is empty. The face still
  // counts in FaceCount.
  EXPECT_EQ(CellsOf(grid, grid.Face(3)), std::vector<int>{});
  EXPECT_EQ(CellsOf(grid, grid.Face(4)), std::vector<int>{0}); // ceil(-0.4) = 0
}

TEST(FaceGridTest, UnsplitQuadUsesItsFirstThreeCorners)
{
  CMesh grid(kMin, kMax, 2);
  const ON_Mesh mesh = TextureMesh({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1, 2, 3}});
  grid.AddMesh(&mesh);
  ASSERT_EQ(grid.FaceCount(), 1);
  ON_2fVector st;
  // Corners 0, 1, 2 cover only the lower half; the point above the diagonal would need corner 3. A
  // caller who wants the whole quad covered must split it before adding the mesh.
  EXPECT_NE(grid.FaceAt(ON_2fPoint(0.75f, 0.25f), st), nullptr);
  EXPECT_EQ(grid.FaceAt(ON_2fPoint(0.25f, 0.75f), st), nullptr);
}

TEST(FaceGridTest, FaceNormalsOnlyWhenThereIsOnePerFace)
{
  const ON_3fVector up(0, 0, 1);
  struct Case
  {
    int normal_count;
    ON_3dVector expected;
  };
  // The mesh has two faces, so only a count of two gives normals. Too few or too many yields the
  // zero vector for every face, not a partial assignment.
  const Case cases[] = {{0, {0, 0, 0}}, {1, {0, 0, 0}}, {2, {0, 0, 1}}, {3, {0, 0, 0}}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.normal_count);
    ON_Mesh mesh = SplitSquare();
    for (int k = 0; k < c.normal_count; k++)
      mesh.m_FN.Append(up);
    CMesh grid(kMin, kMax, 3);
    grid.AddMesh(&mesh);
    for (int f = 0; f < grid.FaceCount(); f++)
      EXPECT_EQ(grid.Face(f)->Normal(), c.expected);
  }
}

TEST(FaceGridTest, EmptyNullAndDegenerateGridsFindNothing)
{
  const ON_Mesh square = SplitSquare();
  const ON_Mesh empty;
  ON_2fVector st;
  const ON_2fPoint X(0.25f, 0.25f);

  CMesh from_null(kMin, kMax, 3);
  from_null.AddMesh(nullptr);
  CMesh from_empty(kMin, kMax, 3);
  from_empty.AddMesh(&empty);
  for (const CMesh* grid : {&from_null, &from_empty})
  {
    EXPECT_EQ(grid->FaceCount(), 0);
    EXPECT_EQ(grid->FaceAt(X, st), nullptr);
  }

  // No cells: the faces are kept, nothing is found.
  for (const int cells : {0, -3})
  {
    // A negative side is stored as 0, so code that reads m_cells does not meet a negative count.
    CMesh grid(kMin, kMax, cells);
    grid.AddMesh(&square);
    EXPECT_EQ(grid.m_cells, 0);
    EXPECT_EQ(grid.FaceCount(), 2);
    EXPECT_EQ(grid.FaceAt(X, st), nullptr);
  }

  // Domains of zero or negative extent.
  const ON_2dPoint domains[][2] = {
      {{0.25, 0}, {0.25, 1}}, {{0, 0.25}, {1, 0.25}}, {{1, 0}, {0, 1}}, {{0, 1}, {1, 0}}};
  // X lies on the zero-width line of each of the first two domains and between the swapped corners
  // of the other two, so a grid that reordered its corners would wrongly find a face.
  for (const auto& d : domains)
  {
    CMesh grid(d[0], d[1], 3);
    grid.AddMesh(&square);
    EXPECT_EQ(grid.FaceAt(X, st), nullptr);
  }
}

TEST(FaceGridTest, DegenerateFaceListedFirstDoesNotHideTheNextFace)
{
  // Face 0 is a sliver of zero area through the whole square; face 1 covers the lower half.
  const ON_Mesh mesh = TextureMesh({{0, 0}, {1, 1}, {0.5f, 0.5f}, {1, 0}}, {{0, 1, 2}, {0, 3, 1}});
  CMesh grid(kMin, kMax, 2);
  grid.AddMesh(&mesh);
  ON_2fVector st;
  // The sliver's box is the whole square, so it stands ahead of face 1 in every cell. This point
  // lies on both, and the lookup must pass over the sliver and go on.
  EXPECT_EQ(grid.FaceAt(ON_2fPoint(0.5f, 0.5f), st), grid.Face(1));
  EXPECT_EQ(grid.FaceAt(ON_2fPoint(0.75f, 0.25f), st), grid.Face(1));
  EXPECT_EQ(grid.FaceAt(ON_2fPoint(0.25f, 0.75f), st), nullptr);
}

TEST(FaceGridTest, FacesIndexingOutsideTheMeshListsAreLeftOut)
{
  ON_Mesh mesh = SplitSquare();
  mesh.m_T.SetCount(3); // vertex 3 has no texture coordinate: face 1 is left out
  ON_MeshFace bad = {{0, 1, 9, 9}};
  mesh.m_F.Append(bad);
  ON_MeshFace negative = {{-1, 1, 2, 2}};
  mesh.m_F.Append(negative);
  CMesh grid(kMin, kMax, 3);
  grid.AddMesh(&mesh);
  // Of four mesh faces one is kept, and FaceCount counts only those. A grid face number can
  // therefore differ from the face's index in m_F.
  ASSERT_EQ(grid.FaceCount(), 1);
  ON_2fVector st;
  EXPECT_EQ(grid.FaceAt(ON_2fPoint(0.75f, 0.25f), st), grid.Face(0));
  EXPECT_EQ(grid.FaceAt(ON_2fPoint(0.25f, 0.75f), st), nullptr);
}

TEST(FaceGridTest, SecondMeshIsAddedBehindTheFirst)
{
  const ON_Mesh lower = TextureMesh({{0, 0}, {1, 0}, {1, 1}}, {{0, 1, 2}});
  const ON_Mesh whole = SplitSquare();
  CMesh grid(kMin, kMax, 2);
  grid.AddMesh(&lower);
  grid.AddMesh(&whole);
  // Numbering runs on across meshes: face 0 is from the first, faces 1 and 2 from the second. Face
  // 1 repeats face 0, so the point they share shows that the earlier mesh wins.
  ASSERT_EQ(grid.FaceCount(), 3);
  ON_2fVector st;
  EXPECT_EQ(grid.FaceAt(ON_2fPoint(0.75f, 0.25f), st), grid.Face(0));
  EXPECT_EQ(grid.FaceAt(ON_2fPoint(0.25f, 0.75f), st), grid.Face(2));
}
