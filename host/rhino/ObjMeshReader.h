#pragma once
// Reading OBJ files with tinyobjloader, the meshes as RhinoImportMeshFile states them
// (host/rhino/RhinoMeshImport.h): one mesh per run of faces between the file's `g` and `o`
// lines (`usemtl` too, when material names are asked for), triangles and quads as stored, larger polygons
// split into fans (0, k, k + 1); faces of fewer than three corners, points and lines are dropped. A vertex is
// each distinct (position, UV, normal) index triple of the mesh, numbered in the order the faces first use
// it; positions are not compared. UVs are taken only when every corner of the mesh has one, normals likewise;
// material files are not read (their names are kept when asked). Indices count from 1; a negative one counts
// back from the last of its kind read before its line. The file is read in pieces of whole lines, each parsed
// as soon as it is read while the next ones are read: side by side on the threads of the current task arena
// within the process's limit (`velmora --threads N`), piece after piece on one; the meshes are the same as
// from one pass.

#include "host/opennurbs/ON_Mesh.h"

#include <cstddef>
#include <string>
#include <vector>

// What an OBJ file says of its materials: the material files its `mtllib` lines name, in order
// (as written, relative to the file's folder), and each mesh's `usemtl` name and `g`/`o` name
// ("" before any).
struct CRhinoObjMaterialNames
{
  std::vector<std::string> m_libraries;
  std::vector<std::string> m_mesh_materials; // per mesh appended, in order
  std::vector<std::string> m_mesh_names;     // likewise
};

// Appends the meshes of the OBJ file at `path` (UTF-8) to `meshes`: the bytes it has when
// opened (what it grows by while read is not read). False, `meshes` unchanged, with a
// one-line reason when the file cannot be read ("No such file or directory", "larger than
// 1024 MiB", "the file shrank while it was read"), a face index is 0 ("OBJ: line 7: face
// index 0 (OBJ indices start at 1)"), an index points outside its list ("OBJ: vertex index
// out of range"), or no mesh has faces ("the file holds no mesh with faces").
// With `names`, `usemtl` lines also end a mesh, and `names` gets the material names.
bool RhinoReadObjMeshes(const std::string& path, std::vector<ON_Mesh>& meshes, std::string& reason,
                        CRhinoObjMaterialNames* names = nullptr);

// The same for the OBJ text `text`, read in pieces of `piece_bytes` (0: one piece) as a file
// is; tests pass small pieces to spread small texts over many. `text` is released once read,
// before the meshes are built.
bool RhinoParseObjText(std::vector<unsigned char> text, std::size_t piece_bytes, std::vector<ON_Mesh>& meshes,
                       std::string& reason, CRhinoObjMaterialNames* names = nullptr);
