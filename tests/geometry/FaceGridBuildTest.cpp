// How a face grid is built: on any number of threads, and from the document's mesh without
// its texture-space copy, it holds the same faces and the same cell lists.

#include "geometry/FaceGrid.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "tests/support/BuiltInSurfaceMeshes.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
ON_Mesh BuiltIn(CRhinoGeometrySource::kind kind, int u_segments, int v_segments)
{
  std::vector<ON_Mesh> meshes = BuiltInSurfaceMeshes(kind, u_segments, v_segments);
  return meshes.empty() ? ON_Mesh() : meshes.front();
}

// The mesh's faces in a scattered order (face k moves to k * step mod count), so that the
// faces of one row of cells are numbered far apart.
ON_Mesh Scattered(ON_Mesh mesh, int step)
{
  const ON_SimpleArray<ON_MeshFace> faces = mesh.m_F;
  for (int k = 0; k < faces.Count(); k++)
    mesh.m_F[static_cast<int>(static_cast<long long>(k) * step % faces.Count())] = faces[k];
  mesh.InvalidateCaches();
  return mesh;
}

struct CCase
{
  const char* m_name;
  std::function<ON_Mesh()> m_mesh;
};

const std::vector<CCase>& Cases()
{
  static const std::vector<CCase> cases = {
      {"sphere of quads and pole triangles",
       [] { return BuiltIn(CRhinoGeometrySource::kind::sphere, 48, 24); }},
      // 80,000 faces scattered: rows whose faces span more than 16 bits of numbers.
      {"scattered torus",
       [] { return Scattered(BuiltIn(CRhinoGeometrySource::kind::torus, 200, 200), 7919); }},
      {"faces outside the lists, a degenerate face",
       []
       {
         ON_Mesh mesh = BuiltIn(CRhinoGeometrySource::kind::plane, 6, 5);
         mesh.m_F.Append(ON_MeshFace{{0, 1, mesh.VertexCount() + 3, mesh.VertexCount() + 3}});
         mesh.m_F.Append(ON_MeshFace{{-1, 1, 2, 3}});
         mesh.m_F.Append(ON_MeshFace{{0, 1, 2, mesh.VertexCount()}}); // a quad with one bad corner
         mesh.m_F.Append(ON_MeshFace{{4, 4, 4, 4}});
         return mesh;
       }},
      {"no surface parameters: the mesh's own coordinates",
       []
       {
         ON_Mesh mesh = BuiltIn(CRhinoGeometrySource::kind::cylinder, 16, 4);
         mesh.m_T.SetCount(0);
         for (int i = 0; i < mesh.VertexCount(); i++)
           mesh.m_T.Append(ON_2fPoint(0.5f * mesh.m_V[i].x + 0.5f, 0.25f * mesh.m_V[i].z));
         mesh.m_S.Destroy();
         return mesh;
       }},
      {"coordinates tagged by the mapping and then edited",
       []
       {
         // Kept by a lazy mapping of a copy without quads; a quad split drops the tag.
         ON_Mesh mesh = BuiltIn(CRhinoGeometrySource::kind::plane, 4, 4);
         mesh.ConvertQuadsToTriangles();
         ON_TextureMapping mapping;
         mapping.SetSurfaceParameterMapping();
         mesh.SetTextureCoordinates(mapping, nullptr, true);
         for (int i = 0; i < mesh.m_T.Count(); i++)
           mesh.m_T[i].x *= 0.5f;
         return mesh;
       }},
      {"empty", [] { return ON_Mesh(); }},
  };
  return cases;
}

std::unique_ptr<CMesh> OnThreads(int threads, const std::function<std::unique_ptr<CMesh>()>& build)
{
  std::unique_ptr<CMesh> grid;
  tbb::task_arena(threads).execute([&] { grid = build(); });
  return grid;
}

// Every field of every face bit for bit, and every cell's list by face number.
void ExpectSameGrid(const CMesh& a, const CMesh& b)
{
  ASSERT_EQ(a.m_cells, b.m_cells);
  ASSERT_EQ(a.FaceCount(), b.FaceCount());
  for (int f = 0; f < a.FaceCount(); f++)
  {
    const CFace& fa = *a.Face(f);
    const CFace& fb = *b.Face(f);
    const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    ASSERT_TRUE(same(fa.m_t0, fb.m_t0) && same(fa.m_inv_det, fb.m_inv_det) && same(fa.m_inv, fb.m_inv) &&
                same(fa.m_pt, fb.m_pt) && same(fa.m_normal, fb.m_normal))
        << "face " << f;
  }
  const std::size_t cells = static_cast<std::size_t>(a.m_cells) * a.m_cells;
  std::size_t listed = 0;
  for (std::size_t k = 0; k < cells; k++)
  {
    std::vector<long> in_a, in_b;
    for (const CFace* face : a.Cell(k))
      in_a.push_back(face - a.Face(0));
    for (const CFace* face : b.Cell(k))
      in_b.push_back(face - b.Face(0));
    ASSERT_EQ(in_a, in_b) << "cell " << k;
    listed += in_a.size();
  }
  if (a.FaceCount() > 0)
  {
    EXPECT_GT(listed, 0u);
  }
}
// The grid's lists as the rule makes them, one face after another: the triangles of `copy`
// (with all three corners in its lists) in face order, each in the cells from floor to ceil
// of its texture box's offsets, clamped to the grid.
std::vector<std::vector<long>> ListsByTheRule(const CMesh& grid, const ON_Mesh& copy)
{
  const int n = grid.m_cells;
  std::vector<std::vector<long>> lists(static_cast<std::size_t>(n) * n);
  long face = 0;
  for (int f = 0; f < copy.FaceCount(); f++)
  {
    const int* vi = copy.m_F[f].vi;
    bool bInside = true;
    for (int k = 0; k < 3; k++)
      bInside = bInside && vi[k] >= 0 && vi[k] < copy.VertexCount() && vi[k] < copy.m_T.Count();
    if (!bInside) continue;
    const ON_2fPoint tc[3] = {copy.m_T[vi[0]], copy.m_T[vi[1]], copy.m_T[vi[2]]};
    ON_2dPoint lo, hi;
    CFace::GetTextureBBox(tc, lo, hi);
    const auto range = [n](double a, double b, int& first, int& last)
    {
      first = static_cast<int>(std::max(0.0, std::floor(a)));
      last = static_cast<int>(std::min(n - 1.0, std::ceil(b)));
    };
    int i0, i1, j0, j1;
    range((lo.x - grid.m_min.x) * grid.m_cells_per_u, (hi.x - grid.m_min.x) * grid.m_cells_per_u, i0, i1);
    range((lo.y - grid.m_min.y) * grid.m_cells_per_v, (hi.y - grid.m_min.y) * grid.m_cells_per_v, j0, j1);
    for (int j = j0; j <= j1; j++)
      for (int i = i0; i <= i1; i++)
        lists[static_cast<std::size_t>(i + n * j)].push_back(face);
    face++;
  }
  return lists;
}

void ExpectListsByTheRule(const CMesh& grid, const ON_Mesh& copy)
{
  const std::vector<std::vector<long>> expected = ListsByTheRule(grid, copy);
  for (std::size_t k = 0; k < expected.size(); k++)
  {
    std::vector<long> listed;
    for (const CFace* face : grid.Cell(k))
      listed.push_back(face - grid.Face(0));
    ASSERT_EQ(listed, expected[k]) << "cell " << k;
  }
}
// Triangles whose texture boxes start and end on cell boundaries of a side-n grid over the
// unit square, for every start cell and spans up to 9 cells along u (so that ranges begin
// and end at every place in a block and reach over block edges), with v spans that vary
// alike; the last ones run out to the grid's far edges.
ON_Mesh BoundaryTriangles(int n)
{
  ON_Mesh mesh;
  const auto corner = [&](int a, int b)
  {
    mesh.AddVertex(ON_3fPoint(static_cast<float>(a) / n, static_cast<float>(b) / n, 0));
    mesh.m_T.Append(ON_2fPoint(static_cast<float>(a) / n, static_cast<float>(b) / n));
    return mesh.VertexCount() - 1;
  };
  for (int a = 0; a < n; a++)
    for (int b = a; b <= std::min(n, a + 9); b++)
    {
      const int v0 = (a * 7 + b) % n;
      const int v1 = std::min(n, v0 + (a + 2 * b) % 6);
      const int k = corner(a, v0);
      corner(b, v0);
      corner(b, v1);
      mesh.AddTriangle(k, k + 1, k + 2);
    }
  return mesh;
}

// `first`'s vertices and faces (and face normals, where each has one per face), then
// `second`'s.
ON_Mesh Joined(const ON_Mesh& first, const ON_Mesh& second)
{
  ON_Mesh both = first;
  const int base = both.VertexCount();
  for (int i = 0; i < second.VertexCount(); i++)
  {
    both.m_V.Append(second.m_V[i]);
    both.m_T.Append(second.m_T[i]);
  }
  for (int f = 0; f < second.FaceCount(); f++)
  {
    const ON_MeshFace& mf = second.m_F[f];
    both.m_F.Append(ON_MeshFace{{base + mf.vi[0], base + mf.vi[1], base + mf.vi[2], base + mf.vi[3]}});
    if (second.m_FN.Count() == second.FaceCount()) both.m_FN.Append(second.m_FN[f]);
  }
  return both;
}
} // namespace

TEST(FaceGridBuildTest, ManyThreadsBuildTheOneThreadGrid)
{
  for (const CCase& c : Cases())
  {
    SCOPED_TRACE(c.m_name);
    const ON_Mesh mesh = c.m_mesh();
    const auto build = [&] { return NewTextureSpaceGrid(mesh); };
    const std::unique_ptr<CMesh> one = OnThreads(1, build);
    ExpectListsByTheRule(*one, TextureSpaceCopy(mesh));
    for (const int threads : {3, 8})
    {
      SCOPED_TRACE(threads);
      ExpectSameGrid(*one, *OnThreads(threads, build));
    }
  }
}

TEST(FaceGridBuildTest, TheDocumentsMeshGivesTheGridOfItsTextureSpaceCopy)
{
  for (const CCase& c : Cases())
  {
    SCOPED_TRACE(c.m_name);
    const ON_Mesh mesh = c.m_mesh();
    ExpectSameGrid(*NewGridOfTextureSpaceCopy(TextureSpaceCopy(mesh)), *NewTextureSpaceGrid(mesh));
  }
}

// A second mesh's faces go behind the first's in every cell, narrow rows and wide alike.
TEST(FaceGridBuildTest, ASecondMeshIsListedBehindTheFirstOnAnyThreads)
{
  const ON_Mesh first = TextureSpaceCopy(BuiltIn(CRhinoGeometrySource::kind::sphere, 40, 20));
  const ON_Mesh second =
      TextureSpaceCopy(Scattered(BuiltIn(CRhinoGeometrySource::kind::torus, 190, 190), 7919));
  const auto build = [&]
  {
    auto grid = std::make_unique<CMesh>(ON_2dPoint(0, 0), ON_2dPoint(1, 1), 300);
    grid->AddMesh(&first);
    grid->AddMesh(&second);
    return grid;
  };
  const std::unique_ptr<CMesh> one = OnThreads(1, build);
  ExpectSameGrid(*one, *OnThreads(6, build));
  // The grid of both meshes' faces at once has the same lists.
  const ON_Mesh both = Joined(first, second);
  CMesh together(ON_2dPoint(0, 0), ON_2dPoint(1, 1), 300);
  together.AddMesh(&both);
  ExpectSameGrid(*one, together);
  ExpectListsByTheRule(together, both);
}

// Each cell's list, however the lists are stored, is the list of faces whose cell range
// covers the cell, in face order, and FaceAt tests exactly those: on grid sides that are
// and are not multiples of a block's, with face ranges ending on every place of a block,
// and with a second mesh listed behind the first.
TEST(FaceGridBuildTest, EveryCellListsTheFacesOfItsRangeInOrder)
{
  for (const int n : {1, 2, 3, 4, 5, 7, 8, 9, 13, 16, 17})
  {
    SCOPED_TRACE(n);
    const ON_Mesh first = BoundaryTriangles(n);
    const ON_Mesh second = BoundaryTriangles(n + 1);
    const ON_Mesh both = Joined(first, second);
    const auto build = [&]
    {
      auto grid = std::make_unique<CMesh>(ON_2dPoint(0, 0), ON_2dPoint(1, 1), n);
      grid->AddMesh(&first);
      grid->AddMesh(&second);
      return grid;
    };
    const std::unique_ptr<CMesh> grid = OnThreads(1, build);
    ExpectListsByTheRule(*grid, both);
    ExpectSameGrid(*grid, *OnThreads(7, build));

    // At the corner and the middle of every cell, the first face of the rule's list that
    // contains the point.
    const std::vector<std::vector<long>> lists = ListsByTheRule(*grid, both);
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++)
        for (const float d : {0.0f, 0.5f})
        {
          const ON_2fPoint X((static_cast<float>(i) + d) / n, (static_cast<float>(j) + d) / n);
          ON_2fVector st, rule_st;
          const CFace* expected = nullptr;
          for (const long f : lists[static_cast<std::size_t>(i + n * j)])
            if (grid->Face(static_cast<int>(f))->Contains(X, rule_st))
            {
              expected = grid->Face(static_cast<int>(f));
              break;
            }
          ASSERT_EQ(grid->FaceAt(X, st), expected) << i << ", " << j << ", " << d;
        }
  }
}
