/*
 * Compares, parses, prints and generates 16-byte ids. All comparisons go through one tuple of the
 * fields, so equality and ordering cannot disagree. The parser and the printer share one digit
 * order, so printed text parses back to the same id. New ids come from a random engine that lives
 * for the whole process.
 */
#include "host/opennurbs/ON_Uuid.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <random>
#include <tuple>

const ON_UUID ON_nil_uuid{};

namespace
{
// Positions of the hyphens in the 36-character text form.
bool IsHyphenAt(int i)
{
  return i == 8 || i == 13 || i == 18 || i == 23;
}

int HexValue(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

auto Fields(const ON_UUID& id)
{
  // The tuple holds references into `id`, so it must not outlive it. The Data4 bytes are listed
  // singly because a tied array would compare by address, not by content.
  return std::tie(id.Data1, id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3],
                  id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
}
} // namespace

bool operator==(const ON_UUID& a, const ON_UUID& b)
{
  return Fields(a) == Fields(b);
}
bool operator!=(const ON_UUID& a, const ON_UUID& b)
{
  return !(a == b);
}
bool operator<(const ON_UUID& a, const ON_UUID& b)
{
  return Fields(a) < Fields(b);
}

bool ON_UuidFromString(const char* text, ON_UUID& out)
{
  // With the length fixed at 36, every index in the loop below is inside the text.
  if (!text || std::strlen(text) != 36) return false;
  // The 32 hex digits, in text order, are the 16 bytes of the fields in text order.
  unsigned char bytes[16] = {};
  int digit = 0;
  for (int i = 0; i < 36; i++)
  {
    if (IsHyphenAt(i))
    {
      if (text[i] != '-') return false;
      continue;
    }
    const int v = HexValue(text[i]);
    if (v < 0) return false;
    // The high digit comes first: "a7" makes the byte 0x0a, then 0x0a << 4 | 7 = 0xa7.
    bytes[digit / 2] = static_cast<unsigned char>(bytes[digit / 2] << 4 | v);
    digit++;
  }
  // The first write to `out`, after the last possible failure. Shifting makes the values
  // independent of the machine's byte order.
  out.Data1 = static_cast<ON__UINT32>(bytes[0]) << 24 | static_cast<ON__UINT32>(bytes[1]) << 16 |
              static_cast<ON__UINT32>(bytes[2]) << 8 | bytes[3];
  out.Data2 = static_cast<unsigned short>(bytes[4] << 8 | bytes[5]);
  out.Data3 = static_cast<unsigned short>(bytes[6] << 8 | bytes[7]);
  std::memcpy(out.Data4, bytes + 8, 8);
  return true;
}

ON_UUID ON_UuidFromLiteral(const char* text)
{
  ON_UUID id;
  [[maybe_unused]] const bool ok = ON_UuidFromString(text, id);
  // Where asserts are compiled out, malformed text yields the nil id, because a failed parse
  // leaves the zero defaults.
  assert(ok && "malformed UUID literal");
  return id;
}

std::string ON_UuidToString(const ON_UUID& id)
{
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2],
                id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return text;
}

ON_UUID ON_CreateUuid()
{
  // Seeded once, on the first call; later calls continue the same sequence.
  static std::mt19937_64 engine{[]
                                {
                                  std::random_device device;
                                  std::seed_seq seed{device(), device(), device(), device(),
                                                     device(), device(), device(), device()};
                                  return std::mt19937_64(seed);
                                }()};
  ON_UUID id;
  const ON__UINT64 hi = engine();
  const ON__UINT64 lo = engine();
  id.Data1 = static_cast<ON__UINT32>(hi >> 32);
  id.Data2 = static_cast<unsigned short>(hi >> 16);
  // Version 4 (random) in the high nibble of Data3, variant 10xx in Data4[0].
  id.Data3 = static_cast<unsigned short>((hi & 0x0FFF) | 0x4000);
  for (int i = 0; i < 8; i++)
    id.Data4[i] = static_cast<unsigned char>(lo >> (8 * i));
  // Must follow the loop, which fills Data4[0] with random bits: 0xFF becomes 0x3F, then 0xBF.
  id.Data4[0] = static_cast<unsigned char>((id.Data4[0] & 0x3F) | 0x80);
  return id;
}

bool ON_UuidIsNil(const ON_UUID& id)
{
  return id == ON_nil_uuid;
}
