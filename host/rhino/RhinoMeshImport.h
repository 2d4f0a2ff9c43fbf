#pragma once
// Reading mesh files (OBJ, glTF, PLY, FBX and whatever else the import library reads).
// Each mesh of the file becomes an ON_Mesh in world coordinates (the file's node
// transforms applied) with triangles and quads as stored, vertex normals when present,
// and the file's first UV set as surface parameters over [0,1]^2, packed region [0,1]^2,
// also copied as texture coordinates. Formats whose v runs downwards (glTF) get v flipped,
// so that v = 0 is the bottom of an image. A mesh without UVs has no surface parameters.

#include "host/opennurbs/ON_Mesh.h"

#include <string>
#include <vector>

// Appends the meshes of the file at `path` (UTF-8) to `meshes`. False with a one-line
// reason naming the file ("cannot read mesh file a.obj: ...") when the file cannot be read
// or holds no mesh; `meshes` is then unchanged.
bool RhinoImportMeshFile(const std::string& path, std::vector<ON_Mesh>& meshes, std::string& error);

// One mesh holding all of `meshes` (vertices renumbered); surface parameters are kept
// only when every part has them.
ON_Mesh RhinoJoinMeshes(const std::vector<ON_Mesh>& meshes);
