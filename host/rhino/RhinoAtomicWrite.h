#pragma once
// Writing a whole file atomically: the bytes go to a new temporary file in the same folder
// (mode 0666 less the umask, or the mode of the file being replaced), are flushed to disk
// and renamed over `path`. On any failure the temporary file is removed, an earlier file
// at `path` is left as it was, and `error` says "cannot write PATH: REASON".

#include <cstddef>
#include <string>

bool RhinoWriteFileAtomic(const std::string& path, const void* data, std::size_t size, std::string& error);
