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

// Hears every byte that ON_CRC32 is given on the thread where an ON_CRC32Tap holds it, so
// that a second digest of exactly the same bytes can be made in the same pass.
class ON_CRC32Listener
{
public:
  virtual ~ON_CRC32Listener() = default;
  virtual void Bytes(const void* bytes, std::size_t size) = 0;
};

// While it lives, ON_CRC32 calls on this thread also hand their bytes to `listener`
// (borrowed). Taps nest: the innermost one hears, the outer one is back when it ends.
class ON_CRC32Tap
{
public:
  explicit ON_CRC32Tap(ON_CRC32Listener& listener);
  ~ON_CRC32Tap();
  ON_CRC32Tap(const ON_CRC32Tap&) = delete;
  ON_CRC32Tap& operator=(const ON_CRC32Tap&) = delete;

private:
  ON_CRC32Listener* m_previous;
};
