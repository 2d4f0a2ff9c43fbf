#pragma once
// CTransferScene: the source meshes of a transfer bake as one Embree scene, built once and
// then asked for the closest hit along rays and whether a ray is blocked. Quads are split
// as the bakers split them ((a, b, c) and (a, c, d)), so that a hit lies on the triangles
// a texture-space bake of the same mesh would draw. Everything is in the meshes' own (world)
// coordinates. The scene may be asked from several threads at once once built.
//
// Embree takes single-precision points and asserts (aborts) on a ray that is not finite or
// reaches beyond about 1.8e18: the scene holds its points to kTransferMaxCoordinate, within
// which its arithmetic stays finite, and casts no ray beyond that assertion's range (such
// a ray is a miss).

#include "host/opennurbs/ON_Mesh.h"
#include "host/opennurbs/ON_Point.h"
#include "host/opennurbs/ON_SimpleArray.h"

#include <cassert>
#include <memory>
#include <string>
#include <vector>

struct RTCFilterFunctionNArguments;

// The largest coordinate magnitude of a point the scene and the transfer take, model units:
// a point beyond it, or one that is not finite, is not usable (geometry/FiniteFaces.h).
constexpr double kTransferMaxCoordinate = 1e12;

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

// Rays cast together, at most kSize, as the ray caster takes them: single precision, one
// array per coordinate, so that a packet is handed over in whole arrays.
struct CTransferRays
{
  static constexpr int kSize = 16;

  // Forgets the rays added.
  void Clear() { m_count = 0; }
  // Appends the ray origin + t direction (unit), t up to `far`; at most kSize.
  void Add(const ON_3dPoint& origin, const ON_3dVector& direction, double far)
  {
    assert(m_count < kSize);
    m_origin_x[m_count] = static_cast<float>(origin.x);
    m_origin_y[m_count] = static_cast<float>(origin.y);
    m_origin_z[m_count] = static_cast<float>(origin.z);
    m_direction_x[m_count] = static_cast<float>(direction.x);
    m_direction_y[m_count] = static_cast<float>(direction.y);
    m_direction_z[m_count] = static_cast<float>(direction.z);
    m_far[m_count++] = static_cast<float>(far);
  }

  int m_count = 0;
  alignas(64) float m_origin_x[kSize];
  alignas(64) float m_origin_y[kSize];
  alignas(64) float m_origin_z[kSize];
  alignas(64) float m_direction_x[kSize];
  alignas(64) float m_direction_y[kSize];
  alignas(64) float m_direction_z[kSize];
  alignas(64) float m_far[kSize];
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
  // outside the vertices are left out, and so are the faces (quads whole) with a corner
  // that is not usable under kTransferMaxCoordinate: their count is returned, for the
  // caller's warning. Before Commit only.
  int AddMesh(const ON_Mesh& mesh, int owner);
  // Lets Intersect pass through faces met from behind when asked (before Commit only).
  void AllowBackfacePassing();
  // Builds the acceleration structure. False with a one-line reason when Embree refuses
  // (no device: the processor lacks what it needs, or the memory ran out).
  bool Commit(std::string& error);

  int MeshCount() const { return static_cast<int>(m_meshes.size()); }
  int Owner(int mesh) const { return m_meshes[mesh].m_owner; }
  // The copy of mesh `mesh` the scene casts against: triangles only, numbered as hits number them.
  const ON_Mesh& MeshCopy(int mesh) const { return m_meshes[mesh].m_mesh; }
  // The diagonal of the bounding box of every usable vertex added; 0 for none.
  double Diagonal() const;
  // That bounding box; false (and the points unchanged) for no usable vertex.
  bool Bounds(ON_3dPoint& min, ON_3dPoint& max) const;

  // The closest hit along `origin` + t `direction` (unit) for t in [near, far]; m_bHit
  // false when nothing lies there, or when the ray (in single precision) is not one that
  // Embree takes: a coordinate of the origin or direction not finite or beyond 1e18, a
  // distance that is NaN or negative. After a successful Commit only.
  CTransferHit Intersect(const ON_3dPoint& origin, const ON_3dVector& direction, double near,
                         double far) const;
  // Intersect for the rays of `rays` at once (t from `near`), hits[i] for ray i. With
  // `bFrontOnly` (after AllowBackfacePassing), a triangle whose normal (by its corners' order)
  // points along the ray is passed through, as if it were not there.
  void Intersect(const CTransferRays& rays, double near, CTransferHit* hits, bool bFrontOnly = false) const;
  // True when something lies along the ray within [near, far]; false for a ray Embree does
  // not take (as Intersect).
  bool Occluded(const ON_3dPoint& origin, const ON_3dVector& direction, double near, double far) const;
  // Occluded for the rays of `rays` at once (t from `near`), occluded[i] for ray i; the same
  // answers as one ray at a time.
  void Occluded(const CTransferRays& rays, double near, bool* occluded) const;
  // The UV shell of each triangle of mesh `mesh` (in the scene's triangle order): triangles
  // that share a corner with the same point and texture coordinate are in one shell. Shells
  // are numbered 0, 1, ... in the order of their first triangle, so the same mesh numbers
  // them alike in every run.
  std::vector<int> TriangleShells(int mesh) const;
  // What the sources show at `hit` (which must be a hit).
  CTransferSurface SurfaceAt(const CTransferHit& hit) const;
  // SurfaceAt(hits[rays[j]]).m_normal alone into normals[j] for j < count, for the maps
  // that need nothing else; each hits[rays[j]] must be a hit.
  void NormalsAt(const CTransferHit* hits, const int* rays, int count, ON_3dVector* normals) const;

private:
  struct CSourceMesh
  {
    ON_Mesh m_mesh; // triangles, m_T from the surface parameters
    bool m_bNormals;
    int m_owner;
  };
  struct CEmbree;
  // Embree's filter for rays that pass through faces met from behind.
  static void PassBackfaces(const RTCFilterFunctionNArguments* args);
  // The unit vertex normal of `source` interpolated with weights `w` over the corners `vi`;
  // false when the mesh has no vertex normals or they sum to zero there.
  static bool VertexNormal(const CSourceMesh& source, const int* vi, const double w[3], ON_3dVector& normal);

  std::unique_ptr<CEmbree> m_embree;
  std::vector<CSourceMesh> m_meshes;
  ON_3dPoint m_min, m_max;
  bool m_bEmpty = true;
  bool m_bBackfacePassing = false;
};
