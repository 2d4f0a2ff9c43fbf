#pragma once
// A binary archive over a byte buffer: integers as 4 bytes little-endian, booleans as one
// byte 0 or 1, doubles as 8 bytes IEEE 754. Reads fail past the end (and a boolean byte
// other than 0 or 1 fails); writes append and fail past the size limit. A failed
// operation moves nothing and writes nothing. Each operation returns true on success.

#include <cstddef>
#include <vector>

class ON_BinaryArchive
{
public:
  // An archive to write into, empty; `max_size` limits how many bytes writes may add.
  explicit ON_BinaryArchive(std::size_t max_size = static_cast<std::size_t>(-1));
  // An archive to read from these bytes; it accepts no writes.
  explicit ON_BinaryArchive(std::vector<unsigned char> bytes);

  bool WriteInt(int value);
  bool WriteBool(bool value);
  bool WriteDouble(double value);
  bool WriteByte(std::size_t count, const void* bytes);
  bool ReadInt(int* value);
  bool ReadBool(bool* value);
  bool ReadDouble(double* value);
  bool ReadByte(std::size_t count, void* bytes);

  const std::vector<unsigned char>& Buffer() const { return m_buffer; }
  std::size_t Position() const { return m_position; } // the read position
  bool AtEnd() const { return m_position >= m_buffer.size(); }

private:
  std::vector<unsigned char> m_buffer;
  std::size_t m_position = 0;
  std::size_t m_max_size;
};
