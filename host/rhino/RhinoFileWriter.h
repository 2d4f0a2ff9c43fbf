#pragma once
// The one way the host writes a file (images, documents, cache entries).
//
// - A regular file, or a name that does not exist yet: the bytes go to a new temporary file
//   in the same folder (mode 0666 less the umask, or the mode of the file being replaced),
//   are flushed to disk and renamed over the file. On any failure the temporary file is
//   removed and an earlier file is left as it was.
// - A symbolic link: followed (to its last target, also a dangling one), and the target is
//   replaced as above; the link stays. With bFollowLinks false the link itself is replaced
//   instead and nothing is followed (the texture cache's own entries).
// - Anything else that is not a folder (a device, a FIFO, /dev/stdout): written straight
//   through, every write checked, so that /dev/full reports its error.
// - A folder: refused.
// On failure `error` says "cannot write PATH: REASON" with PATH as given.

#include <cstddef>
#include <string>

bool RhinoWriteFile(const std::string& path, const void* data, std::size_t size, std::string& error,
                    bool bFollowLinks = true);
