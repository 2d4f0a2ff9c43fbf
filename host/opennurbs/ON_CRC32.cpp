/*
 * Runs the CRC through zlib, after handing the same bytes to the thread's current listener, a
 * thread-local pointer that taps set and put back.
 */
#include "host/opennurbs/ON_CRC32.h"

#include <zlib.h>

namespace
{
thread_local ON_CRC32Listener* t_listener = nullptr;
}

ON_CRC32Tap::ON_CRC32Tap(ON_CRC32Listener& listener) : m_previous(t_listener)
{
  t_listener = &listener;
}

ON_CRC32Tap::~ON_CRC32Tap()
{
  t_listener = m_previous;
}

ON__UINT32 ON_CRC32(ON__UINT32 current_remainder, std::size_t sizeof_buffer, const void* buffer)
{
  // zlib answers a null buffer with 0, which would lose the running remainder of an empty array.
  if (!buffer || sizeof_buffer == 0) return current_remainder;
  if (t_listener) t_listener->Bytes(buffer, sizeof_buffer);
  return static_cast<ON__UINT32>(
      crc32_z(current_remainder, static_cast<const Bytef*>(buffer), static_cast<z_size_t>(sizeof_buffer)));
}
