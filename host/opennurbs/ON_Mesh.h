#pragma once
// ON_Mesh: vertices, faces of 3 or 4 vertex indices, optional face normals, texture
// coordinates (one per vertex), per-vertex surface parameters with the surface's
// parameter domain, and the packed texture region into which a surface-parameter
// mapping places the texture coordinates.

#include "host/opennurbs/ON_Interval.h"
#include "host/opennurbs/ON_Object.h"
#include "host/opennurbs/ON_Point.h"
#include "host/opennurbs/ON_SimpleArray.h"
#include "host/opennurbs/ON_Uuid.h"

#include <memory>

class ON_TextureMapping;
class ON_Xform;

// A face: vi[0..3]; a triangle repeats its third index (vi[2] == vi[3]).
struct ON_MeshFace
{
  int vi[4];
  bool IsTriangle() const { return vi[2] == vi[3]; }
  bool IsQuad() const { return vi[2] != vi[3]; }
};

class ON_2fPointArray : public ON_SimpleArray<ON_2fPoint>
{
public:
  // Bounding box of the points; false for an empty array.
  bool GetBBox(ON_2fPoint& min, ON_2fPoint& max) const;
};

// An edge of the mesh's topology: two topology-vertex indices and how many faces share it.
struct ON_MeshTopologyEdge
{
  int m_topvi[2];
  int m_topf_count;
};

// A topology vertex: the mesh vertices (indices into m_V) at one location.
struct ON_MeshTopologyVertex
{
  int m_v_count;
  const int* m_vi;
};

// Vertices at identical 3D positions are merged into one topology vertex (numbered in the
// order of their lowest mesh vertex; m_vi ascending); an edge is shared by the faces that
// use both of its topology vertices in succession, and each face counts once. Edges come
// in the order the faces first use them; faces with vertex indices outside m_V and sides
// whose two ends merge are left out.
class ON_MeshTopology
{
public:
  ON_MeshTopology() = default;
  // m_topv[].m_vi point into this object's own storage, so a topology is never copied.
  ON_MeshTopology(const ON_MeshTopology&) = delete;
  ON_MeshTopology& operator=(const ON_MeshTopology&) = delete;

  ON_SimpleArray<ON_MeshTopologyVertex> m_topv;
  ON_SimpleArray<ON_MeshTopologyEdge> m_tope;
  ON_SimpleArray<int> m_topv_map; // mesh vertex index -> topology vertex index

private:
  friend class ON_Mesh;
  ON_SimpleArray<int> m_vi_storage; // the blocks that m_topv[].m_vi point into
};

class ON_Mesh : public ON_Object
{
public:
  ON_Mesh();
  // A copy keeps the texture coordinates with their tag; the topology is rebuilt on demand.
  ON_Mesh(const ON_Mesh& src);
  ON_Mesh& operator=(const ON_Mesh& src);
  // A move takes everything, the topology too; `src` is left empty.
  ON_Mesh(ON_Mesh&& src) noexcept;
  ON_Mesh& operator=(ON_Mesh&& src) noexcept;
  ~ON_Mesh() override;

  unsigned int ObjectType() const override { return ON::mesh_object; }
  // Checksum of vertices, faces, surface parameters, domains and packed region.
  ON__UINT32 DataCRC(ON__UINT32 current_remainder) const override;

  int VertexCount() const { return m_V.Count(); }
  int FaceCount() const { return m_F.Count(); }
  int QuadCount() const;
  int TriangleCount() const;
  bool HasFaceNormals() const { return m_FN.Count() == m_F.Count() && m_F.Count() > 0; }
  bool HasTextureCoordinates() const { return m_T.Count() == m_V.Count() && m_V.Count() > 0; }
  // One surface parameter per vertex.
  bool HasSurfaceParameters() const { return m_S.Count() == m_V.Count() && m_V.Count() > 0; }
  // Both packed-region intervals are increasing and lie within [0, 1].
  bool HasPackedTextureRegion() const;

  // Append a vertex or a face and return its index; a face with a vertex index outside
  // m_V is refused with -1.
  int AddVertex(const ON_3fPoint& p);
  int AddTriangle(int a, int b, int c);
  int AddQuad(int a, int b, int c, int d);

  // Each quad (a, b, c, d) becomes (a, b, c) in its place and (a, c, d) right after it.
  // Face normals, when present (one per face), are duplicated for the new triangle;
  // normals of another count are dropped. False when the mesh has no faces.
  bool ConvertQuadsToTriangles();
  // Unit face normals from the corner points (a quad's from its diagonals); a degenerate
  // face, or one with a vertex index outside m_V, gets the zero vector. False when the
  // mesh has no faces or a face has an index outside m_V.
  bool ComputeFaceNormals();
  // The normal ComputeFaceNormals gives face f (f need not be one of m_F).
  ON_3fVector FaceNormal(const ON_MeshFace& f) const;
  // Texture coordinates from a mapping: a surface-parameter mapping places each vertex at
  // the packed region's point of its surface parameter normalized over m_srf_domain; the
  // plane, cylinder and sphere mappings evaluate the vertex position (transformed by
  // `mesh_xform` when given) with the vertex normal (m_N, when one per vertex) or zero;
  // the surface-parameter mapping ignores m_uvw. The coordinates are tagged with the
  // mapping's id, its DataCRC and the mesh transform; with `bLazy`, coordinates under an
  // equal tag are kept and true is returned at once. Every change through this class's
  // operations, and InvalidateCaches, drops the tag. False, and m_T unchanged, when the
  // mapping cannot be applied (no vertices, no surface parameters for a surface-parameter
  // mapping, an unknown mapping type).
  bool SetTextureCoordinates(const ON_TextureMapping& mapping, const ON_Xform* mesh_xform = nullptr,
                             bool bLazy = true);
  // SetTextureCoordinates in two steps that change nothing: whether m_T carries the tag of
  // `mapping` and `mesh_xform` (so that a lazy call keeps it), and the coordinates the
  // mapping gives, into `t` (one per vertex; false, and `t` unchanged, where
  // SetTextureCoordinates would fail).
  bool HasTextureCoordinatesOf(const ON_TextureMapping& mapping, const ON_Xform* mesh_xform) const;
  bool EvaluateTextureCoordinates(const ON_TextureMapping& mapping, const ON_Xform* mesh_xform,
                                  ON_2fPointArray& t) const;
  // Built on first use and kept until the mesh changes through this class's operations.
  const ON_MeshTopology& Topology() const;
  // Drops the cached topology and the texture-coordinate tag; call it after editing the
  // public arrays or domains directly.
  void InvalidateCaches();

  ON_SimpleArray<ON_3fPoint> m_V;
  ON_SimpleArray<ON_MeshFace> m_F;
  ON_SimpleArray<ON_3fVector> m_FN;
  ON_SimpleArray<ON_3fVector> m_N; // vertex normals, optional
  ON_2fPointArray m_T;
  ON_SimpleArray<ON_2dPoint> m_S; // surface parameters (u, v) per vertex
  ON_Interval m_srf_domain[2] = {ON_Interval(0, 1), ON_Interval(0, 1)};
  ON_Interval m_packed_tex_domain[2] = {ON_Interval(0, 1), ON_Interval(0, 1)};

private:
  void BuildTopology(ON_MeshTopology& top) const;

  mutable std::unique_ptr<ON_MeshTopology> m_topology;
  ON_UUID m_Ttag_mapping_id; // mapping that produced m_T, for lazy updates
  ON__UINT32 m_Ttag_crc = 0; // that mapping's checksum with the mesh transform
  bool m_Ttag_set = false;
};
