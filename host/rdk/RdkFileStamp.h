#pragma once
// What bake keys know of a file that decides colours: its name, size, modification time
// and inode, read when asked.

#include "host/opennurbs/ON_Defs.h"
#include "host/opennurbs/ON_wString.h"

// CRC-32, continued from `current_remainder`, over the path's UTF-8 bytes, then the file's
// size in bytes, its modification time in nanoseconds and its inode number (8 bytes each).
// A file that cannot be examined enters with all three all ones, so it differs from every
// file.
ON__UINT32 RhRdkFileStampCRC(ON__UINT32 current_remainder, const ON_wString& path);
