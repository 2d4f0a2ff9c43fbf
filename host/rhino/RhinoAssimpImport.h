#pragma once
// The import library's reading of mesh files, built as a module of its own
// (VelmoraAssimpImport.so beside the host library) so that only runs which read such a file
// load the import library. RhinoImportMeshFile (host/rhino/RhinoMeshImport.h) loads it on
// first use through CRhinoOnDemandModule and calls its one entry point below.

#include "host/opennurbs/ON_Mesh.h"

#include <string>
#include <vector>

// Appends each mesh of the file at `path` (UTF-8) that has faces to `*meshes`, as
// RhinoImportMeshFile states them. False with the import library's one-line reason in
// `*error` when it cannot read the file; `*meshes` is then unchanged. No pointer may be null.
extern "C" bool VelmoraAssimpReadMeshes(const char* path, std::vector<ON_Mesh>* meshes, std::string* error);

// The module's file and its entry point's name and type, for the loader.
constexpr const char* RhinoAssimpModuleFile = "VelmoraAssimpImport.so";
constexpr const char* RhinoAssimpEntryName = "VelmoraAssimpReadMeshes";
using RhinoAssimpReadMeshesFn = decltype(&VelmoraAssimpReadMeshes);
