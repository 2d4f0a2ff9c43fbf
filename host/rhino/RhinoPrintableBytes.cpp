/*
 * Rewrites a byte string for display, walking it once from left to right. Printable ASCII is
 * copied, well-formed UTF-8 is copied whole, and the rest is escaped byte by byte, so the loop
 * moves on by at least one byte each time.
 */
#include "host/rhino/RhinoPrintableBytes.h"

#include <cstdio>

namespace
{
// The length of the well-formed UTF-8 sequence of 2 to 4 bytes at the start of `s` (no
// overlong forms, surrogates or code points above U+10FFFF), or 0.
std::size_t Utf8SequenceLength(std::string_view s, char32_t& code_point)
{
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // A lead byte matches when its bits under m_mask equal m_bits; m_smallest is the first code
  // point that needs this length.
  struct CLead
  {
    unsigned char m_mask, m_bits;
    std::size_t m_length;
    char32_t m_smallest;
  };
  static const CLead kLeads[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
  for (const CLead& lead : kLeads)
  {
    if ((byte(0) & lead.m_mask) != lead.m_bits) continue;
    if (s.size() < lead.m_length) return 0;
    // The bits outside the mask are the payload: E2 82 AC gives 2, then 0x82, then 0x20AC.
    char32_t c = byte(0) & static_cast<unsigned char>(~lead.m_mask);
    for (std::size_t i = 1; i < lead.m_length; i++)
    {
      if ((byte(i) & 0xC0) != 0x80) return 0;
      c = (c << 6) | (byte(i) & 0x3F);
    }
    // C0 80 decodes to 0, below 0x80, and so is refused as overlong.
    if (c < lead.m_smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    code_point = c;
    return lead.m_length;
  }
  return 0;
}

void AppendEscaped(std::string& out, unsigned char byte)
{
  static const struct
  {
    unsigned char m_byte;
    const char* m_text;
  } kNamed[] = {{'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};
  for (const auto& named : kNamed)
    if (named.m_byte == byte)
    {
      out += named.m_text;
      return;
    }
  // Room for the backslash, the x, two digits and the terminating zero.
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02X", byte);
  out += hex;
}
} // namespace

std::string RhinoPrintableBytes(std::string_view bytes)
{
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();)
  {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x20 && byte < 0x7F)
    {
      out += static_cast<char>(byte);
      i++;
      continue;
    }
    char32_t code_point = 0;
    const std::size_t length = byte >= 0x80 ? Utf8SequenceLength(bytes.substr(i), code_point) : 0;
    // C2 85 is well formed but decodes to U+0085, so it comes out as "\xC2\x85".
    if (length == 0 || code_point <= 0x9F)
    {
      // A C1 control is shown byte by byte, as an invalid byte is.
      for (std::size_t j = 0; j < (length == 0 ? 1 : length); j++)
        AppendEscaped(out, static_cast<unsigned char>(bytes[i + j]));
      i += length == 0 ? 1 : length;
      continue;
    }
    out.append(bytes.substr(i, length));
    i += length;
  }
  return out;
}
