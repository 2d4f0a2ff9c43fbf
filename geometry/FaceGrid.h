#pragma once
// CMesh: the triangles of one mesh as CFaces, and a uniform grid of m_cells x m_cells
// cells over a rectangle [m_min, m_max] of texture space. Each cell lists the faces whose
// texture bounding box touches it (upper cell index by ceil, so a box that ends on a cell
// boundary is also listed in the next cell), in the order they were added, so that a
// lookup tests the faces of one cell. Cell (i, j), i along u and j along v, is
// Cell(i + m_cells * j). The lookups are inline in this header: the callers run them once
// or more per pixel.
//
// Ownership: the grid owns the faces of m_faces, which lie side by side in one block per
// AddMesh call (m_blocks). The cells' lists lie end to end in one array of face pointers,
// cell k's from m_cell_first[k] to m_cell_first[k + 1]: a cell costs 4 bytes and 8 per
// face it lists. Never copied.

#include "geometry/Face.h"
#include "host/opennurbs/ON_Mesh.h"
#include "host/opennurbs/ON_Point.h"
#include "host/opennurbs/ON_SimpleArray.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The faces one cell lists, in order; borrowed from the grid.
struct CCellFaces
{
  const CFace* const* m_begin;
  const CFace* const* m_end;
  const CFace* const* begin() const { return m_begin; }
  const CFace* const* end() const { return m_end; }
  int Count() const { return static_cast<int>(m_end - m_begin); }
  bool Lists(const CFace* face) const { return std::find(m_begin, m_end, face) != m_end; }
};

// The face grid of one mesh in texture space (the mesh itself is an ON_Mesh).
class CMesh
{
public:
  // An empty grid of `cells` x `cells` cells over [min, max]. A grid of 0 cells (or a
  // negative count, or cells that cannot be allocated) holds no cell and finds nothing;
  // a domain of zero or negative extent finds nothing either.
  CMesh(const ON_2dPoint& min, const ON_2dPoint& max, int cells);
  // Destroys the faces (index 0 upward) with their blocks, then the cells, then m_faces'
  // block.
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
  const CFace* FaceAt(const ON_2fPoint& X, ON_2fVector& st) const;

  // FaceAt in its three steps, for callers that meet the same v or u many times: the row
  // of cells that X.y falls in, the column that X.x falls in, and the search of that cell.
  // The row of v: m_cell_first from cell (0, j) on, borrowed from the grid, for RowCell;
  // null when v lies in no row.
  const std::uint32_t* RowAt(float v) const;
  // The column i that u falls in; -1 when it lies in none.
  int ColumnAt(float u) const;
  // Cell i of a row that RowAt gave.
  CCellFaces RowCell(const std::uint32_t* row, int i) const
  {
    return {m_cell_faces.data() + row[i], m_cell_faces.data() + row[i + 1]};
  }
  // Cell k = i + m_cells * j (0 <= k < m_cells^2).
  CCellFaces Cell(std::size_t k) const { return RowCell(m_cell_first.data() + k, 0); }
  // The first face of `cell` that contains X; null when none does.
  static const CFace* FaceInCell(const CCellFaces& cell, const ON_2fPoint& X, ON_2fVector& st);

  ON_SimpleArray<const CFace*> m_faces; // every face added, in order; owned
  ON_2dPoint m_min;                     // lower corner (u min, v min)
  ON_2dPoint m_max;                     // upper corner (u max, v max)
  int m_cells;                          // cells per side
  double m_cells_per_u;                 // m_cells / (m_max.u - m_min.u)
  double m_cells_per_v;                 // m_cells / (m_max.v - m_min.v)

private:
  // The cell of an offset (in cells) of a point inside the domain; false beyond the last
  // cell or for an offset that is not a number (a domain of zero extent).
  static bool CellIndex(double offset, int cells, int& index)
  {
    if (!(offset >= 0 && offset < cells)) return false;
    index = static_cast<int>(offset); // truncation is floor for offset >= 0
    return true;
  }
  // Lists every face of m_faces in every cell of its range, anew; false (and no cell
  // left) when the lists cannot be held.
  bool ListInCells();
  // Calls visit(cell index) for every cell of the face's range.
  template <class F> void ForEachCell(const CFace* face, F&& visit) const;

  std::vector<std::vector<CFace>> m_blocks; // the faces of m_faces, one block per AddMesh
  std::vector<std::uint32_t> m_cell_first;  // m_cells^2 + 1 offsets into m_cell_faces; empty for 0 cells
  std::vector<const CFace*> m_cell_faces;   // every cell's list, end to end
};

// The grid of one of an object's meshes, as the normal map and the bakers build it: over
// the mesh's packed texture region, with ceil(3 sqrt(F)) cells per side for F triangles,
// filled from TextureSpaceCopy(mesh) (gone on return). Never null.
std::unique_ptr<CMesh> NewTextureSpaceGrid(const ON_Mesh& mesh);
// The copy a texture-space grid is filled from: quads split, surface-parameter texture
// coordinates and face normals (their results unchecked).
ON_Mesh TextureSpaceCopy(const ON_Mesh& mesh);
// NewTextureSpaceGrid for a copy made by TextureSpaceCopy, which the caller keeps: its
// faces are the grid's, in order, where they index inside its vertex lists.
std::unique_ptr<CMesh> NewGridOfTextureSpaceCopy(const ON_Mesh& copy);

// The grids of an object's meshes, one NewTextureSpaceGrid per non-null mesh in list order,
// owned here; List() is the pointer list the face searches borrow. Never copied.
class CTextureSpaceGrids
{
public:
  explicit CTextureSpaceGrids(const ON_SimpleArray<const ON_Mesh*>& meshes);
  CTextureSpaceGrids(const CTextureSpaceGrids&) = delete;
  CTextureSpaceGrids& operator=(const CTextureSpaceGrids&) = delete;

  const ON_SimpleArray<CMesh*>& List() const { return m_list; }

private:
  std::vector<std::unique_ptr<CMesh>> m_grids;
  ON_SimpleArray<CMesh*> m_list; // borrowed from m_grids
};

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

// FindTextureSpaceFace over the pixels of a width x height image, row by row: pixel (x, y)
// is the texture point (x * (1/width), y * (1/height)), the reciprocals and products in
// single precision, as the callers sample. It finds the same faces with the remembered
// face kept here, each grid's row found once per row and each grid's column of every x
// once. Borrows the grids, which must outlive it and stay unchanged; holds width x grids
// column numbers (4 bytes each).
class CRasterFaceSearch
{
public:
  CRasterFaceSearch(const ON_SimpleArray<CMesh*>& grids, int width, int height);

  // Starts row y (0 <= y < height): the remembered face is forgotten.
  void StartRow(int y);
  // The face under pixel x (0 <= x < width) of the row, trying first the face found last
  // on this row; null when none contains the point (the remembered face is then kept).
  // st as FaceAt.
  const CFace* Find(int x, ON_2fVector& st);

private:
  std::vector<const CMesh*> m_grids;        // the non-null grids, in order
  float m_du;                               // 1 / width
  float m_dv;                               // 1 / height
  std::vector<int> m_columns;               // [x * grids + g]: ColumnAt(u of x)
  std::vector<const std::uint32_t*> m_rows; // [g]: RowAt(v of the row)
  float m_v = 0;
  const CFace* m_last = nullptr; // regular, having contained a point
  ON_2fVector m_last_row;        // m_last's RowTerms(m_v)
};

inline const CFace* CMesh::FaceAt(const ON_2fPoint& X, ON_2fVector& st) const
{
  const std::uint32_t* row = RowAt(X.y);
  const int i = ColumnAt(X.x);
  return row && i >= 0 ? FaceInCell(RowCell(row, i), X, st) : nullptr;
}

inline const std::uint32_t* CMesh::RowAt(float v) const
{
  int j = 0;
  if (v < m_min.y || v > m_max.y || !CellIndex((v - m_min.y) * m_cells_per_v, m_cells, j)) return nullptr;
  return m_cell_first.data() + static_cast<std::size_t>(m_cells) * j;
}

inline int CMesh::ColumnAt(float u) const
{
  int i = 0;
  if (u < m_min.x || u > m_max.x || !CellIndex((u - m_min.x) * m_cells_per_u, m_cells, i)) return -1;
  return i;
}

inline const CFace* CMesh::FaceInCell(const CCellFaces& cell, const ON_2fPoint& X, ON_2fVector& st)
{
  for (const CFace* face : cell)
    if (face->Contains(X, st)) return face;
  return nullptr;
}

inline const CFace* CRasterFaceSearch::Find(int x, ON_2fVector& st)
{
  const float u = static_cast<float>(x) * m_du;
  if (m_last && m_last->ContainsOnRow(u, m_last_row, st)) return m_last;
  const ON_2fPoint X(u, m_v);
  const int* columns = m_columns.data() + static_cast<std::size_t>(x) * m_grids.size();
  for (std::size_t g = 0; g < m_grids.size(); g++)
  {
    if (!m_rows[g] || columns[g] < 0) continue;
    if (const CFace* face = CMesh::FaceInCell(m_grids[g]->RowCell(m_rows[g], columns[g]), X, st))
    {
      m_last = face;
      m_last_row = face->RowTerms(m_v);
      return face;
    }
  }
  return nullptr;
}
