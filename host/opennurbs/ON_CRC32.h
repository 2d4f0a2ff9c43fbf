#pragma once
// The standard CRC-32 (as zlib's crc32), continued from `current_remainder`:
// ON_CRC32(0, 9, "123456789") == 0xCBF43926.

#include "host/opennurbs/ON_Defs.h"

#include <type_traits>

ON__UINT32 ON_CRC32(ON__UINT32 current_remainder, std::size_t sizeof_buffer, const void* buffer);

// The CRC continued over the bytes of one plain value as it lies in memory (integers
// little-endian, doubles IEEE 754); for types without padding bytes.
template <class T> ON__UINT32 ON_CRC32Of(ON__UINT32 current_remainder, const T& value)
{
  static_assert(std::is_trivially_copyable_v<T>);
  return ON_CRC32(current_remainder, sizeof(T), &value);
}
