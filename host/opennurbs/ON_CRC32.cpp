#include "host/opennurbs/ON_CRC32.h"

#include <zlib.h>

ON__UINT32 ON_CRC32(ON__UINT32 current_remainder, std::size_t sizeof_buffer, const void* buffer)
{
  if (!buffer || sizeof_buffer == 0) return current_remainder;
  return static_cast<ON__UINT32>(
    crc32_z(current_remainder, static_cast<const Bytef*>(buffer), static_cast<z_size_t>(sizeof_buffer)));
}
