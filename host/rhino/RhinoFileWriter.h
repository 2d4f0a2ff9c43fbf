#pragma once
// The one way the host writes a file (images, documents, cache entries).
//
// - A regular file, or a name that does not exist yet: the bytes go to a new temporary file
//   in the same folder, "FILE.velmora-tmp-PID-N-SALT" (mode 0666 less the umask, or the mode
//   of the file being replaced), are flushed to disk and renamed over the file. On any
//   failure the temporary file is removed and an earlier file is left as it was. The
//   temporary files of FILE that a killed writer left (RhinoRemoveDeadWritersFiles) are
//   removed first (one pass over the folder).
// - A symbolic link: followed (to its last target, also a dangling one), and the target is
//   replaced as above; the link stays. With bFollowLinks false the link itself is replaced
//   instead and nothing is followed, and no leftovers are looked for (the texture cache's
//   own entries: the cache sweeps its folder itself, once per process).
// - Anything else that is not a folder (a device, a FIFO, /dev/stdout): written straight
//   through, every write checked, so that /dev/full reports its error.
// - A folder: refused.
// On failure `error` says "cannot write PATH: REASON" with PATH as given.

#include <cstddef>
#include <string>

bool RhinoWriteFile(const std::string& path, const void* data, std::size_t size, std::string& error,
                    bool bFollowLinks = true);

// The file that RhinoWriteFile(path) writes (following links): the last target of the
// chain of links that starts at `path`, also a dangling one; `path` itself when it is no
// link or the chain cannot be followed.
std::string RhinoWrittenFile(const std::string& path);

// Whether RhinoWriteFile could write `path` now, found without writing anything: the
// path's last link target is no folder, and either it is a file that is not regular and
// this process may open it for writing, or it is a regular file or a new name in a folder
// that exists and where this process may make files. False with "cannot write PATH:
// REASON" in `error`.
bool RhinoCanWriteFile(const std::string& path, std::string& error);

// Removes the temporary files that writers killed during a write left in `folder` (UTF-8):
// regular files of this process's user named as RhinoWriteFile names them (or as earlier
// versions did, "FILE.tmp-PID-N-SALT"), for the file `file` of the folder (any file when
// empty), whose writer process is gone or that have not changed for an hour (so a pid
// used again does not keep them). Returns how many were removed; a folder that cannot be
// read removes none.
int RhinoRemoveDeadWritersFiles(const std::string& folder, const std::string& file = {});
