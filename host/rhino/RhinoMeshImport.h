#pragma once
// Reading mesh files (OBJ, glTF, PLY, FBX and whatever else the import library reads).
// Each mesh of the file becomes an ON_Mesh in world coordinates (the file's node
// transforms applied) with triangles and quads as stored, vertex normals when present,
// and the file's first UV set as surface parameters over [0,1]^2, packed region [0,1]^2,
// also copied as texture coordinates. UVs are delivered with v = 0 at the bottom of an
// image: the v of formats whose v runs downwards (glTF) is flipped. The reader follows the
// extension alone: .gltf and .glb by RhinoReadGltfFile (host/rhino/RhinoGltfReader.h), .obj
// by the OBJ reader, PLY (by its name or first line) by the PLY reader, the rest by the
// import library.
// Polygons of more than four corners are split into triangle fans; points and lines are
// dropped. A mesh without UVs has no surface parameters.

#include "host/opennurbs/ON_Mesh.h"

#include <string>
#include <vector>

// Appends the meshes of the file at `path` (UTF-8) to `meshes`. False with a one-line
// reason naming the file ("cannot read mesh file a.obj: ...") when the file cannot be read
// or holds no mesh; `meshes` is then unchanged.
bool RhinoImportMeshFile(const std::string& path, std::vector<ON_Mesh>& meshes, std::string& error);

// Whether the file at `path` is read as PLY: by its first bytes `head` ("ply" and a line
// end) or its name. The import library's PLY reader hangs on some files, so ours reads them.
bool RhinoIsPlyFile(const std::string& path, const std::vector<unsigned char>& head);

// One mesh holding all of `meshes` (vertices renumbered). When every part has surface
// parameters, each vertex's parameter becomes its point in its part's packed region, over
// the domain [0,1]^2 and packed region [0,1]^2, so the surface-parameter texture
// coordinates stay as they were; otherwise the result has none. Vertex normals and
// texture coordinates are kept when every part has them. A lone part is moved into the
// result rather than copied.
ON_Mesh RhinoJoinMeshes(std::vector<ON_Mesh> meshes);
