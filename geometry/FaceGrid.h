#pragma once
// CMesh: the triangles of one mesh as CFaces, and a uniform grid of m_cells x m_cells
// cells over a rectangle [m_min, m_max] of texture space. Each cell lists the faces whose
// texture bounding box touches it (upper cell index by ceil, so a box that ends on a cell
// boundary is also listed in the next cell), so that a lookup tests the faces of one cell.
// Cell (i, j), i along u and j along v, is m_grid[i + m_cells * j].
//
// Ownership: the grid owns the faces of m_faces and deletes them; cells point into
// m_faces and own nothing but their blocks. An empty cell is 16 bytes and allocates
// nothing. Never copied.

#include "geometry/Face.h"
#include "host/opennurbs/ON_Mesh.h"
#include "host/opennurbs/ON_Point.h"
#include "host/opennurbs/ON_SimpleArray.h"

#include <memory>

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
  const CFace* FaceAt(const ON_2fPoint& X, ON_2fVector& st) const;

  ON_SimpleArray<const CFace*> m_faces;                   // every face added, in order; owned
  ON_2dPoint m_min;                                       // lower corner (u min, v min)
  ON_2dPoint m_max;                                       // upper corner (u max, v max)
  int m_cells;                                            // cells per side
  std::unique_ptr<ON_SimpleArray<const CFace*>[]> m_grid; // m_cells^2 cells, null for 0
  double m_cells_per_u;                                   // m_cells / (m_max.u - m_min.u)
  double m_cells_per_v;                                   // m_cells / (m_max.v - m_min.v)

private:
  // Lists the faces from m_faces[first] on in every cell of their ranges.
  void ListInCells(int first);
  // Calls visit(cell index) for every cell of the face's range.
  template <class F> void ForEachCell(const CFace* face, F&& visit) const;
  const ON_SimpleArray<const CFace*>& Cell(int i, int j) const;
};

// The grid of one of an object's meshes, as the normal map and the bakers build it: over
// the mesh's packed texture region, with ceil(3 sqrt(F)) cells per side for F triangles,
// filled from a copy of the mesh with quads split, surface-parameter texture coordinates
// and face normals (their results unchecked; the copy is gone on return). The caller owns
// the grid. Never null.
CMesh* NewTextureSpaceGrid(const ON_Mesh& mesh);

// The face under texture point X across `grids` (in list order), trying `last` (the face
// found last on this row; may be null) first; null when none contains X. st as FaceAt.
const CFace* FindTextureSpaceFace(const ON_SimpleArray<CMesh*>& grids, const CFace* last, const ON_2fPoint& X,
                                  ON_2fVector& st);
