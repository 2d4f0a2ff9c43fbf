#pragma once
// The import library's reading of a mesh file into hand-back bytes (host/rhino/RhinoMeshHandback.h).
// It runs in the mesh reader process (velmora-mesh-reader, RhinoMeshReaderMain.cpp), never in
// the host's own: the import library is not safe on hostile files (assertions, double frees,
// counts taken as they come). Built without the sanitizers, linking the import library and
// RhinoInputFile.cpp only, so that the process can run under an address-space limit.

#include <string>
#include <vector>

// Reads the file at `path` (UTF-8) with the importer its extension names (case-insensitive;
// never one found by the content), which opens the file and its side files only through the
// input rules of RhinoInputFile.h (regular files of at most RhinoLimits::MaxInputFileBytes)
// and only inside the file's folder. Returns a hand-back of its meshes with faces, or of the
// refusal (an extension the import library does not read is refused listing those it reads).
std::vector<unsigned char> RhinoAssimpReadHandback(const std::string& path);
