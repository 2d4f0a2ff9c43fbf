#pragma once
// Reading PLY mesh files (ASCII, binary little- and big-endian) by a reader of our own: the
// vertex element (x, y, z; nx, ny, nz; the texture coordinates under any of the common
// names s/t, u/v, texture_u/texture_v, texture_s/texture_t) and the face element (a list
// named vertex_indices or vertex_index); other elements are skipped. Every count is
// checked against the bytes that are left before anything is allocated, so a short or
// hostile file fails at once with a one-line reason instead of hanging.

#include "host/opennurbs/ON_Mesh.h"

#include <cstddef>
#include <string>
#include <vector>

// The mesh of the PLY file held in `size` bytes at `data`: vertices as stored, triangles
// and quads as stored, larger polygons as triangle fans, lists of fewer than three corners
// dropped; texture coordinates (v = 0 at the bottom of the image) as surface parameters
// over [0,1]^2 and as texture coordinates. False with a reason ("line 4: unknown property
// type 'int12'", "truncated: 8 vertices declared, 3 read", "face 2 names vertex 9 of 8").
// Header lines of an unknown keyword ("Created by ...") describe no data and are skipped,
// each with a warning in `warnings` when given ("line 3: unknown header line 'Created by
// ...' skipped", the line as it is: quote it for a message); element and property lines
// that cannot be laid out are refused.
bool RhinoReadPlyMesh(const unsigned char* data, std::size_t size, ON_Mesh& mesh, std::string& reason,
                      std::vector<std::string>* warnings = nullptr);
