#pragma once
// Reading a mesh file with the import library in a process of its own: the mesh reader
// (velmora-mesh-reader, beside the host library) is started for each file, under an
// address-space limit (RhinoLimits::MaxMeshReaderBytes) and a CPU-time limit
// (RhinoLimits::MaxMeshReaderCpuSeconds), with stdin and stderr on /dev/null and no other
// file open but the pipe on its stdout, over which it hands back the meshes
// (host/rhino/RhinoMeshHandback.h). Whatever the file makes it do (abort, crash, grow,
// spin), the host gets a one-line reason.

#include "host/rhino/RhinoMeshHandback.h"

#include <string>

// The mesh reader's file name, looked for in the folder of the host library.
constexpr const char* RhinoMeshReaderFile = "velmora-mesh-reader";
// The mesh reader's exit code when it ran out of memory (its address-space limit).
constexpr int RhinoMeshReaderOutOfMemoryExit = 86;

// Reads the regular file at `path` (UTF-8) in the mesh reader into `out`. False with a
// one-line reason without the path, control bytes of the file's text escaped: the import
// library's refusal, "the mesh reader ran out of its 3 GiB limit", "the mesh reader stopped
// after 30 s of CPU", "the mesh reader crashed (signal 6)", "the mesh reader handed back a
// damaged result (...)", "cannot start the mesh reader ...". `out` is changed only on success.
// Safe from any thread.
bool RhinoReadMeshesInChild(const std::string& path, CRhinoImportedMeshes& out, std::string& reason);
