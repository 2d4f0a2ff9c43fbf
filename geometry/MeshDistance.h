#pragma once
// CMeshDistance: how far points lie from a triangle mesh (quads split as the bakers split
// them), in the mesh's own (world) coordinates and model units. The triangles are copied
// into a uniform grid once; queries only read it, so they may run on several threads at once.

#include "host/opennurbs/ON_Mesh.h"
#include "host/opennurbs/ON_Point.h"

#include <vector>

class CMeshDistance
{
public:
  // Faces that index outside the vertices are left out.
  explicit CMeshDistance(const ON_Mesh& mesh);

  // The distance from `point` to the nearest point of any triangle; infinity without triangles.
  double Distance(const ON_3dPoint& point) const;
  // The largest Distance of the vertices, edge midpoints and face centres of `mesh`, on the
  // pool's threads; 0 for a mesh without faces.
  double LargestDistanceOf(const ON_Mesh& mesh) const;

private:
  struct CTriangle
  {
    ON_3dPoint m_a, m_b, m_c;
  };
  // The grid cell of `point` along each axis, clamped into the grid.
  void CellOf(const ON_3dPoint& point, int cell[3]) const;

  std::vector<CTriangle> m_triangles;
  std::vector<int> m_cell_start; // [cell]: first entry of m_entries; one more than the cells
  std::vector<int> m_entries;    // triangle numbers, cell by cell
  ON_3dPoint m_min;
  double m_cell = 1.0; // edge of a cubic cell
  int m_cells[3] = {0, 0, 0};
};
