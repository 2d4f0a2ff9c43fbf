#pragma once
// CMeshDistance: how far points lie from a triangle mesh (quads split as the bakers split
// them), in the mesh's own (world) coordinates and model units. The triangles are copied
// into a bounding-box tree once; queries only read it, so they may run on several threads at
// once.

#include "host/opennurbs/ON_Mesh.h"
#include "host/opennurbs/ON_Point.h"

#include <vector>

class CMeshDistance
{
public:
  // Faces that index outside the vertices or have a corner that is not finite are left out.
  explicit CMeshDistance(const ON_Mesh& mesh);

  // The distance from `point` to the nearest point of any triangle; infinity without triangles.
  double Distance(const ON_3dPoint& point) const;
  // The largest Distance of the vertices, edge midpoints and face centres of `mesh` (each
  // vertex and, in a mesh whose faces agree in orientation, each edge asked once), on the
  // pool's threads; 0 for a mesh without faces. Faces left out by the constructor's rule are
  // left out here too.
  double LargestDistanceOf(const ON_Mesh& mesh) const;

private:
  struct CTriangle
  {
    ON_3dPoint m_a, m_b, m_c;
  };
  // A box of the tree: its children m_first and m_first + 1, or (m_count > 0) the
  // triangles m_first .. m_first + m_count - 1.
  struct CNode
  {
    ON_3dPoint m_min, m_max;
    int m_first = 0;
    int m_count = 0;
  };
  // Makes the subtree of the triangles [first, first + count) at node `node`.
  void Build(int node, int first, int count);

  std::vector<CTriangle> m_triangles;
  std::vector<CNode> m_nodes; // the root first
};
