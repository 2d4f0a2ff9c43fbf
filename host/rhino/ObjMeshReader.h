#pragma once
// Reading OBJ files with tinyobjloader, the meshes as RhinoImportMeshFile states them
// (host/rhino/RhinoMeshImport.h): one mesh per object or group of the file that has faces,
// triangles and quads as stored, larger polygons split into fans, points and lines dropped.
// A vertex is each distinct (position, UV, normal) index triple of the file, numbered in
// the order the faces first use it; positions are not compared. UVs are taken only when
// every corner of the mesh has one, normals likewise; material files are not read.

#include "host/opennurbs/ON_Mesh.h"

#include <string>
#include <vector>

// Appends the meshes of the OBJ file at `path` (UTF-8) to `meshes`. False, `meshes`
// unchanged, with a reason ("OBJ: vertex index out of range") when the file cannot be
// parsed, an index points outside its list, or no mesh has faces.
bool RhinoReadObjMeshes(const std::string& path, std::vector<ON_Mesh>& meshes, std::string& reason);
