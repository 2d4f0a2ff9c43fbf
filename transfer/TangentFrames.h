#pragma once
// The surface frames a tangent-space normal map is written and read in: smooth normals per
// vertex, and per face corner the tangent of the MikkTSpace convention (the one glTF and
// the common engines use): the direction of increasing u projected into the plane of the
// vertex normal, summed with corner-angle weights over the corners of one vertex whose
// faces keep the texture's orientation alike, and the bitangent sign w (+1 where the
// texture keeps the orientation of the face, -1 where it is mirrored). Bitangent =
// w (normal x tangent). All in the mesh's own coordinates.

#include "host/opennurbs/ON_Mesh.h"
#include "host/opennurbs/ON_Point.h"

#include <vector>

struct CTangent
{
  ON_3fVector m_direction; // unit, perpendicular to the vertex normal
  float m_w;               // +1 or -1
};

// One unit normal per vertex: the mesh's own vertex normals (unitized) when it has one per
// vertex, else the face normals weighted by each face's angle at the vertex, summed over
// all vertices at one position (so that a texture seam is not a crease). A vertex of no
// regular face gets the zero vector.
std::vector<ON_3fVector> SmoothVertexNormals(const ON_Mesh& mesh);

// One tangent per face corner, [3 f + k] for corner k of face f (its first three vertex
// indices; the mesh is expected to hold triangles), from the texture coordinates m_T (one
// per vertex) and `normals` (one per vertex). Faces whose texture triangle has no area
// take no part in the sums; a corner left without any tangent gets a unit vector
// perpendicular to its normal and w = +1. Empty when m_T or `normals` does not have one
// entry per vertex or a face indexes outside them.
std::vector<CTangent> MikkTangents(const ON_Mesh& mesh, const std::vector<ON_3fVector>& normals);

// An orthonormal frame at a surface point, from an interpolated normal and tangent (neither
// need be unit) and the sign w: N unitized, T made perpendicular to N, B = w (N x T). The
// bake and the display both use it, so a normal written in it reads back as written.
struct CTangentFrame
{
  ON_3dVector m_t;
  ON_3dVector m_b;
  ON_3dVector m_n;

  CTangentFrame(const ON_3dVector& normal, const ON_3dVector& tangent, double w);
  // An object-space direction in the frame's (t, b, n) components, and back.
  ON_3dVector ToTangentSpace(const ON_3dVector& v) const { return {v * m_t, v * m_b, v * m_n}; }
  ON_3dVector ToObjectSpace(const ON_3dVector& v) const { return m_t * v.x + m_b * v.y + m_n * v.z; }
};
