#pragma once
// CTransferScene: the source meshes of a transfer bake as one Embree scene, built once and
// then asked for the closest hit along rays and whether a ray is blocked. Quads are split
// as the bakers split them ((a, b, c) and (a, c, d)), so that a hit lies on the triangles
// a texture-space bake of the same mesh would draw. Everything is in the meshes' own (world)
// coordinates. The scene may be asked from several threads at once once built.

#include "host/opennurbs/ON_Mesh.h"
#include "host/opennurbs/ON_Point.h"
#include "host/opennurbs/ON_SimpleArray.h"

#include <memory>
#include <string>
#include <vector>

// The closest hit of a ray: which mesh and triangle, where along the ray, and the
// triangle's weights (1 - u - v, u, v) of its corners at the hit.
struct CTransferHit
{
  bool m_bHit = false;
  double m_t = 0;         // distance from the origin along the unit direction
  int m_mesh = -1;        // index of the mesh in the order they were added
  int m_triangle = -1;    // triangle of that mesh's split copy
  float m_u = 0, m_v = 0; // weights of the triangle's corners 1 and 2
};

// What the sources show at a hit, in world coordinates.
struct CTransferSurface
{
  ON_3dPoint m_point;
  ON_3dVector m_face_normal; // unit normal of the hit triangle (zero for a degenerate one)
  ON_3dVector m_normal;      // unit interpolated vertex normal, the face normal without them
  ON_3dPoint m_uvw;          // interpolated surface-parameter texture coordinate (u, v, 0)
};

class CTransferScene
{
public:
  // `device_config` is Embree's device configuration ("threads=1" for one core; empty:
  // Embree's defaults).
  explicit CTransferScene(const char* device_config = "");
  ~CTransferScene();
  CTransferScene(const CTransferScene&) = delete;
  CTransferScene& operator=(const CTransferScene&) = delete;

  // Adds a copy of `mesh` (quads split, texture coordinates from its surface parameters)
  // for `owner` (the caller's number for the object it belongs to). Faces that index
  // outside the vertices are left out. Before Commit only.
  void AddMesh(const ON_Mesh& mesh, int owner);
  // Builds the acceleration structure. False with a one-line reason when Embree refuses
  // (no device: the processor lacks what it needs, or the memory ran out).
  bool Commit(std::string& error);

  int MeshCount() const { return static_cast<int>(m_meshes.size()); }
  int Owner(int mesh) const { return m_meshes[mesh].m_owner; }
  // The diagonal of the bounding box of every vertex added; 0 for none.
  double Diagonal() const;

  // The closest hit along `origin` + t `direction` (unit) for t in [near, far]; m_bHit
  // false when nothing lies there. After a successful Commit only.
  CTransferHit Intersect(const ON_3dPoint& origin, const ON_3dVector& direction, double near,
                         double far) const;
  // Intersect for `count` rays at once (a packet, up to 16), hits[i] for ray i.
  void Intersect(const ON_3dPoint* origins, const ON_3dVector* directions, double near, const double* far,
                 CTransferHit* hits, int count) const;
  // True when something lies along the ray within [near, far].
  bool Occluded(const ON_3dPoint& origin, const ON_3dVector& direction, double near, double far) const;
  // What the sources show at `hit` (which must be a hit).
  CTransferSurface SurfaceAt(const CTransferHit& hit) const;

private:
  struct CSourceMesh
  {
    ON_Mesh m_mesh; // triangles, m_T from the surface parameters
    bool m_bNormals;
    int m_owner;
  };
  struct CEmbree;

  std::unique_ptr<CEmbree> m_embree;
  std::vector<CSourceMesh> m_meshes;
  ON_3dPoint m_min, m_max;
  bool m_bEmpty = true;
};
