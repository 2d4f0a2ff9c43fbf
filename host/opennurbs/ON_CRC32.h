#pragma once
// The standard CRC-32 (as zlib's crc32), continued from `current_remainder`:
// ON_CRC32(0, 9, "123456789") == 0xCBF43926.

#include "host/opennurbs/ON_Defs.h"

ON__UINT32 ON_CRC32(ON__UINT32 current_remainder, std::size_t sizeof_buffer, const void* buffer);
