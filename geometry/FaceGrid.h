#pragma once
// CMesh: the triangles of one mesh as CFaces, and a uniform grid of m_cells x m_cells
// cells over a rectangle [m_min, m_max] of texture space. Each cell lists the faces whose
// texture bounding box touches it (upper cell index by ceil, so a box that ends on a cell
// boundary is also listed in the next cell), so that a lookup tests the faces of one cell.
// Cell (i, j), i along u and j along v, is m_grid[i + m_cells * j]. The lookups are inline
// in this header: the callers run them once or more per pixel.
//
// Ownership: the grid owns the faces of m_faces and deletes them; cells point into
// m_faces and own nothing but their blocks. An empty cell is 16 bytes and allocates
// nothing. Never copied.

#include "geometry/Face.h"
#include "host/opennurbs/ON_Mesh.h"
#include "host/opennurbs/ON_Point.h"
#include "host/opennurbs/ON_SimpleArray.h"

#include <cstddef>
#include <memory>
#include <vector>

class CMesh
{
public:
  // An empty grid of `cells` x `cells` cells over [min, max]. A grid of 0 cells (or a
  // negative count, or cells that cannot be allocated) holds no cell and finds nothing;
  // a domain of zero or negative extent finds nothing either.
  CMesh(const ON_2dPoint& min, const ON_2dPoint& max, int cells);
  // Deletes every face of m_faces (index 0 upward), then the cells, then m_faces' block.
  ~CMesh();
  CMesh(const CMesh&) = delete;
  CMesh& operator=(const CMesh&) = delete;

  // Adds every face of `mesh` (null: nothing) behind the faces already added, using the
  // first three vertex indices of each face, the mesh's texture coordinate per vertex, and
  // its face normals when there is one per face (else the zero normal). Faces that index
  // outside the vertex or texture-coordinate lists are left out. The mesh may be deleted
  // afterwards.
  void AddMesh(const ON_Mesh* mesh);

  // The first face in X's cell that contains X, with its face parameters in st; null when
  // X lies outside [m_min, m_max], is not finite, falls on u = m_max.u or v = m_max.v
  // (beyond the last cell), or no face of the cell contains it. The face stays valid
  // until the grid is deleted.
  const CFace* FaceAt(const ON_2fPoint& X, ON_2fVector& st) const { return RowAt(X.y).FaceAt(X, st); }

  // The row of cells that the texture v falls in: FaceAt with the work that depends on v
  // done once, for a run of points of the same v. Borrows the grid's cells.
  struct CCellRow
  {
    const ON_SimpleArray<const CFace*>* m_cells; // cell (0, j); null when v finds no cell
    double m_min_u;
    double m_max_u;
    double m_cells_per_u;
    int m_count; // cells in the row

    // FaceAt for a point X whose X.y is the row's v.
    const CFace* FaceAt(const ON_2fPoint& X, ON_2fVector& st) const;
  };
  CCellRow RowAt(float v) const;

  ON_SimpleArray<const CFace*> m_faces;                   // every face added, in order; owned
  ON_2dPoint m_min;                                       // lower corner (u min, v min)
  ON_2dPoint m_max;                                       // upper corner (u max, v max)
  int m_cells;                                            // cells per side
  std::unique_ptr<ON_SimpleArray<const CFace*>[]> m_grid; // m_cells^2 cells, null for 0
  double m_cells_per_u;                                   // m_cells / (m_max.u - m_min.u)
  double m_cells_per_v;                                   // m_cells / (m_max.v - m_min.v)

private:
  // The cell of an offset (in cells) of a point inside the domain; false beyond the last
  // cell or for an offset that is not a number (a domain of zero extent).
  static bool CellIndex(double offset, int cells, int& index)
  {
    if (!(offset >= 0 && offset < cells)) return false;
    index = static_cast<int>(offset); // truncation is floor for offset >= 0
    return true;
  }
  // Lists the faces from m_faces[first] on in every cell of their ranges.
  void ListInCells(int first);
  // Calls visit(cell index) for every cell of the face's range.
  template <class F> void ForEachCell(const CFace* face, F&& visit) const;
};

// The grid of one of an object's meshes, as the normal map and the bakers build it: over
// the mesh's packed texture region, with ceil(3 sqrt(F)) cells per side for F triangles,
// filled from a copy of the mesh with quads split, surface-parameter texture coordinates
// and face normals (their results unchecked; the copy is gone on return). The caller owns
// the grid. Never null.
CMesh* NewTextureSpaceGrid(const ON_Mesh& mesh);

// The face under texture point X across `grids` (in list order, null grids skipped), trying
// `last` (the face found last on this row; may be null) first; null when none contains X.
// st as FaceAt.
inline const CFace* FindTextureSpaceFace(const ON_SimpleArray<CMesh*>& grids, const CFace* last,
                                         const ON_2fPoint& X, ON_2fVector& st)
{
  // The last face would be tried again before each grid, with the same answer.
  if (last && grids.Count() > 0 && last->Contains(X, st)) return last;
  for (const CMesh* grid : grids)
  {
    if (const CFace* face = grid ? grid->FaceAt(X, st) : nullptr) return face;
  }
  return nullptr;
}

// FindTextureSpaceFace along the rows of an image: the same faces, with the remembered face
// kept here and each grid's row of cells found once per row. Borrows the grids, which must
// outlive it and stay unchanged.
class CFaceRowSearch
{
public:
  explicit CFaceRowSearch(const ON_SimpleArray<CMesh*>& grids);

  // Starts the row of texture v: the remembered face is forgotten.
  void StartRow(float v);
  // The face under (u, v), trying first the face found last on this row; null when none
  // contains the point (the remembered face is then kept). st as FaceAt.
  const CFace* Find(float u, ON_2fVector& st);

private:
  const ON_SimpleArray<CMesh*>& m_grids;
  std::vector<CMesh::CCellRow> m_rows; // one per non-null grid, in list order
  float m_v = 0;
  const CFace* m_last = nullptr;
};

inline const CFace* CMesh::CCellRow::FaceAt(const ON_2fPoint& X, ON_2fVector& st) const
{
  if (!m_cells || X.x < m_min_u || X.x > m_max_u) return nullptr;
  int i = 0;
  if (!CellIndex((X.x - m_min_u) * m_cells_per_u, m_count, i)) return nullptr;
  for (const CFace* face : m_cells[i])
    if (face && face->Contains(X, st)) return face;
  return nullptr;
}

inline CMesh::CCellRow CMesh::RowAt(float v) const
{
  CCellRow row{nullptr, m_min.x, m_max.x, m_cells_per_u, m_cells};
  int j = 0;
  if (v < m_min.y || v > m_max.y || !CellIndex((v - m_min.y) * m_cells_per_v, m_cells, j)) return row;
  row.m_cells = &m_grid[static_cast<std::size_t>(m_cells) * j];
  return row;
}

inline const CFace* CFaceRowSearch::Find(float u, ON_2fVector& st)
{
  const ON_2fPoint X(u, m_v);
  if (m_last && m_last->Contains(X, st)) return m_last;
  for (const CMesh::CCellRow& row : m_rows)
  {
    if (const CFace* face = row.FaceAt(X, st)) return m_last = face;
  }
  return nullptr;
}
