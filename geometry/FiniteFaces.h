#pragma once
// Faces whose corners are not finite, kept out of the bakes. A mesh file may hold a NaN or
// infinite point or texture coordinate; a face that uses one would give a bake NaN points,
// normals and colours, and a ray caster a ray it refuses. The bakes take their meshes
// through CFiniteMeshes, which leaves such faces out and counts them for a warning.
//
// A corner is usable when its point's coordinates are finite and at most `limit` in
// magnitude (model units; the ray caster holds points to a smaller range than the bakes,
// which take any finite point), and its surface parameter and texture coordinate (where
// the mesh has one per vertex) are finite. Corners whose index lies outside the vertex list
// are not judged here: the face grid and the ray scene leave such faces out themselves.

#include "host/opennurbs/ON_Mesh.h"
#include "host/opennurbs/ON_SimpleArray.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

constexpr double kAnyFinitePoint = std::numeric_limits<double>::max();

// Whether vertex `v` of `mesh` is a usable corner under `limit` (see above); true for an
// index outside the vertex list.
bool IsUsableVertex(const ON_Mesh& mesh, int v, double limit);
// Which faces of `mesh` to keep: `keep` gets one flag per face, false for a face with a
// corner (of three or four) that is not usable. Returns the number of faces not kept. One
// pass over the vertices when all of them are usable.
long long FacesToKeep(const ON_Mesh& mesh, double limit, std::vector<bool>& keep);

// A copy of `mesh` with face f kept where keep[f] (one flag per face), in order, with its
// face normal when the mesh has one per face; the vertices and their lists are all kept.
ON_Mesh MeshWithFaces(const ON_Mesh& mesh, const std::vector<bool>& keep);

// "NAME: 3 faces with points that are not finite were left out" (one line, for a warning;
// without "NAME: " for an empty name). `beyond` > 0 adds the limit the points are held to:
// "... not finite or beyond 1e+12 ...".
std::string LeftOutFacesWarning(const std::string& name, long long faces, double beyond = 0.0);

// The meshes of one object as a bake takes them: each mesh without a face to leave out is
// borrowed as it is (so the bake is exactly the mesh's), each other one is a copy without
// those faces, owned here. Null entries stay null.
class CFiniteMeshes
{
public:
  // `meshes` borrowed (they must outlive this); `limit` as above.
  explicit CFiniteMeshes(const ON_SimpleArray<const ON_Mesh*>& meshes, double limit = kAnyFinitePoint);
  CFiniteMeshes(const CFiniteMeshes&) = delete;
  CFiniteMeshes& operator=(const CFiniteMeshes&) = delete;

  // One entry per mesh given, in order, borrowed from here or from the caller.
  const ON_SimpleArray<const ON_Mesh*>& List() const { return m_list; }
  // Sends LeftOutFacesWarning(name, the faces left out over every mesh) to the host's
  // warnings when a face was left out, and nothing otherwise.
  void Warn(const std::string& name) const;

private:
  std::vector<std::unique_ptr<ON_Mesh>> m_copies;
  ON_SimpleArray<const ON_Mesh*> m_list;
  long long m_left_out = 0;
  double m_limit;
};
