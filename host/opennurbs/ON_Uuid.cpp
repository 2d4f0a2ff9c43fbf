/*
 * Turns 16-byte identifiers into text and back, compares them, and makes new ones either at random
 * or from a name. Parsing and printing work on the text order of the bytes, high byte of each
 * field first, so results don't depend on the machine's byte order. Name-based ids run the name
 * space's bytes and the name through a local SHA-1, then pack the start of the digest into the
 * fields. Random ids draw on one generator that is shared by all calls.
 */
#include "host/opennurbs/ON_Uuid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <tuple>

// All fields are zero through the struct's default initialisers; the header's extern declaration
// gives this const external linkage.
const ON_UUID ON_nil_uuid{};

namespace
{
// SHA-1 (FIPS 180-4) of `message`, for name-based ids.
std::array<unsigned char, 20> Sha1(std::string message)
{
  // Taken before padding, because the trailer must hold the length of the original message in
  // bits.
  const std::uint64_t bits = std::uint64_t(message.size()) * 8;
  message += '\x80';
  // Starting from 120 rather than 56 keeps the unsigned subtraction from wrapping. A 19-byte
  // message is 20 bytes with its marker, so (120 - 20) % 64 = 36 zeros bring it to 56, and the 8
  // length bytes complete the block.
  message.append((120 - message.size() % 64) % 64, '\0'); // to 8 bytes short of a block
  for (int shift = 56; shift >= 0; shift -= 8)
    message += static_cast<char>(bits >> shift);

  std::uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
  for (std::size_t block = 0; block < message.size(); block += 64)
  {
    std::uint32_t w[80];
    // Words are assembled high byte first, as SHA-1 requires on any host.
    for (int t = 0; t < 16; t++)
      w[t] = std::uint32_t(bytes[block + 4 * t]) << 24 | std::uint32_t(bytes[block + 4 * t + 1]) << 16 |
             std::uint32_t(bytes[block + 4 * t + 2]) << 8 | bytes[block + 4 * t + 3];
    for (int t = 16; t < 80; t++)
      w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int t = 0; t < 80; t++)
    {
      const std::uint32_t f = t < 20              ? (b & c) | (~b & d)
                              : t < 40 || t >= 60 ? b ^ c ^ d
                                                  : (b & c) | (b & d) | (c & d);
      const std::uint32_t k = t < 20   ? 0x5A827999u
                              : t < 40 ? 0x6ED9EBA1u
                              : t < 60 ? 0x8F1BBCDCu
                                       : 0xCA62C1D6u;
      // Computed before the shifts below, which overwrite the values it reads; they run from e
      // back to b so that each takes its neighbour's old value.
      const std::uint32_t next = std::rotl(a, 5) + f + e + k + w[t];
      e = d;
      d = c;
      c = std::rotl(b, 30);
      b = a;
      a = next;
    }
    const std::uint32_t add[5] = {a, b, c, d, e};
    for (int i = 0; i < 5; i++)
      h[i] += add[i];
  }
  std::array<unsigned char, 20> digest;
  // Emits each word high byte first: i = 5 takes h[1] >> 16, its second byte.
  for (int i = 0; i < 20; i++)
    digest[i] = static_cast<unsigned char>(h[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

// A UUID as its 16 bytes in the order of its text form, and back.
std::array<unsigned char, 16> UuidBytes(const ON_UUID& id)
{
  std::array<unsigned char, 16> b;
  for (int i = 0; i < 4; i++)
    b[i] = static_cast<unsigned char>(id.Data1 >> (24 - 8 * i));
  b[4] = static_cast<unsigned char>(id.Data2 >> 8);
  b[5] = static_cast<unsigned char>(id.Data2);
  b[6] = static_cast<unsigned char>(id.Data3 >> 8);
  b[7] = static_cast<unsigned char>(id.Data3);
  std::copy(std::begin(id.Data4), std::end(id.Data4), b.begin() + 8);
  return b;
}
// Reads exactly 16 bytes from b, so a longer buffer such as a 20-byte digest is cut short.
ON_UUID UuidFromBytes(const unsigned char* b)
{
  ON_UUID id;
  id.Data1 = ON__UINT32(b[0]) << 24 | ON__UINT32(b[1]) << 16 | ON__UINT32(b[2]) << 8 | b[3];
  id.Data2 = static_cast<unsigned short>(b[4] << 8 | b[5]);
  id.Data3 = static_cast<unsigned short>(b[6] << 8 | b[7]);
  std::copy(b + 8, b + 16, std::begin(id.Data4));
  return id;
}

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

// A tuple of references, so id must outlive it. Comparing the unsigned fields in this order sorts
// ids as their lower-case text would sort.
auto Fields(const ON_UUID& id)
{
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
  // With the length fixed first, the loop can index all 36 characters.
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
    // The first digit of a pair moves to the high nibble when the second arrives: "4f" gives 0x04,
    // then 0x4F.
    bytes[digit / 2] = static_cast<unsigned char>(bytes[digit / 2] << 4 | v);
    digit++;
  }
  // Written only after every character has passed, which keeps `out` unchanged on failure.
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
  // With NDEBUG the assert disappears and `ok` goes unread; a malformed literal then yields the
  // nil id, since parsing left `id` as constructed.
  [[maybe_unused]] const bool ok = ON_UuidFromString(text, id);
  assert(ok && "malformed UUID literal");
  return id;
}

std::string ON_UuidToString(const ON_UUID& id)
{
  // 36 characters and the terminating null.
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
  // Must follow the loop, which fills this byte with random bits; the low six are kept, so 0xFF
  // becomes 0xBF.
  id.Data4[0] = static_cast<unsigned char>((id.Data4[0] & 0x3F) | 0x80);
  return id;
}

bool ON_UuidIsNil(const ON_UUID& id)
{
  return id == ON_nil_uuid;
}

ON_UUID ON_UuidFromName(const ON_UUID& space, const std::string& name)
{
  // RFC 4122 version 5: SHA-1 of the name space's bytes and the name, with the version and
  // variant bits set.
  const std::array<unsigned char, 16> bytes = UuidBytes(space);
  std::array<unsigned char, 20> digest = Sha1(std::string(bytes.begin(), bytes.end()) + name);
  // Byte 6 becomes the high byte of Data3, so its high nibble is the version digit, the first of
  // the third text group.
  digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);
  digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
  return UuidFromBytes(digest.data());
}
