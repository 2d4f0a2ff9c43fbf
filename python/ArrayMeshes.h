#pragma once
// Host meshes made from arrays that a Python caller holds: the triangles of a mesh in
// memory, as an imported mesh file gives them (texture coordinates also its surface
// parameters over [0,1] x [0,1], the packed region [0,1] x [0,1]). ON_Mesh owns its arrays,
// so the points, faces and texture coordinates are copied once into it; the caller's
// arrays are read in place, never converted on the way.

#include "host/opennurbs/ON_Mesh.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Borrowed views of one mesh's arrays, rows of floats or indices.
struct CMeshArrays
{
  const float* m_positions = nullptr; // m_vertex_count x 3, model units
  std::size_t m_vertex_count = 0;
  const std::uint32_t* m_indices = nullptr; // m_face_count x 3, counter-clockwise
  std::size_t m_face_count = 0;
  const float* m_uvs = nullptr;     // m_vertex_count x 2 texture coordinates; may be null
  const float* m_normals = nullptr; // m_vertex_count x 3 vertex normals; may be null
};

// Fills `mesh` (empty) from `arrays`. False, with a one-line reason
// that names `argument` ("low: index 12 of face 3 is beyond the 10 vertices"), for an index
// outside the vertices or more vertices or faces than a mesh holds (2^31 - 1).
bool BuildArrayMesh(const CMeshArrays& arrays, const std::string& argument, ON_Mesh& mesh,
                    std::string& error);
