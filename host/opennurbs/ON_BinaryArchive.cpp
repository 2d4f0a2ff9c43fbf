/*
 * Turns single values into bytes on a buffer and back, with shifts fixing the byte order whatever
 * the host's own. The typed writes fill a small array and append it through WriteByte, which
 * checks the limit; ReadInt and ReadDouble fetch theirs through ReadByte, which moves the read
 * position. ReadBool looks at the buffer itself, since it must judge the byte before consuming it.
 * No type marks are stored, so reads must follow the order of the writes.
 */
#include "host/opennurbs/ON_BinaryArchive.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace
{
// The bytes of an unsigned value, least significant first.
template <class U> void ToLittleEndian(U value, unsigned char* out)
{
  // For example 0x01020304 is stored as 04 03 02 01.
  for (std::size_t k = 0; k < sizeof(U); k++)
    out[k] = static_cast<unsigned char>(value >> (8 * k));
}

template <class U> U FromLittleEndian(const unsigned char* in)
{
  U value = 0;
  for (std::size_t k = 0; k < sizeof(U); k++)
    value |= static_cast<U>(in[k]) << (8 * k);
  return value;
}
} // namespace

ON_BinaryArchive::ON_BinaryArchive(std::size_t max_size) : m_max_size(max_size) {}

// A read archive accepts no writes: its limit is the size it was given.
ON_BinaryArchive::ON_BinaryArchive(std::vector<unsigned char> bytes)
    : m_buffer(std::move(bytes)), m_max_size(m_buffer.size())
{
}

bool ON_BinaryArchive::WriteByte(std::size_t count, const void* bytes)
{
  if (count == 0) return true;
  // The limit is tested by subtraction because size + count could wrap round; testing count first
  // keeps the subtraction from wrapping too. With a limit of 10 and 8 bytes held, 2 more fit and 3
  // are refused.
  if (!bytes || count > m_max_size || m_buffer.size() > m_max_size - count) return false;
  const auto* p = static_cast<const unsigned char*>(bytes);
  m_buffer.insert(m_buffer.end(), p, p + count);
  return true;
}

bool ON_BinaryArchive::ReadByte(std::size_t count, void* bytes)
{
  if (count == 0) return true;
  if (!bytes || m_position > m_buffer.size() || count > m_buffer.size() - m_position) return false;
  std::memcpy(bytes, m_buffer.data() + m_position, count);
  m_position += count;
  return true;
}

bool ON_BinaryArchive::WriteInt(int value)
{
  unsigned char b[4];
  ToLittleEndian(static_cast<std::uint32_t>(value), b);
  return WriteByte(sizeof b, b);
}

bool ON_BinaryArchive::WriteBool(bool value)
{
  const unsigned char b = value ? 1 : 0;
  return WriteByte(1, &b);
}

bool ON_BinaryArchive::WriteDouble(double value)
{
  unsigned char b[8];
  ToLittleEndian(std::bit_cast<std::uint64_t>(value), b);
  return WriteByte(sizeof b, b);
}

bool ON_BinaryArchive::ReadInt(int* value)
{
  unsigned char b[4];
  if (!value || !ReadByte(sizeof b, b)) return false;
  *value = static_cast<int>(FromLittleEndian<std::uint32_t>(b));
  return true;
}

// Only 0 and 1 are booleans; any other byte is refused and not consumed.
bool ON_BinaryArchive::ReadBool(bool* value)
{
  if (!value || AtEnd() || m_buffer[m_position] > 1) return false;
  *value = m_buffer[m_position++] == 1;
  return true;
}

bool ON_BinaryArchive::ReadDouble(double* value)
{
  unsigned char b[8];
  if (!value || !ReadByte(sizeof b, b)) return false;
  *value = std::bit_cast<double>(FromLittleEndian<std::uint64_t>(b));
  return true;
}
