/*
 * Escapes outside text so that it fits on one line of a message. RhinoOneLine walks the bytes,
 * copying printable ASCII and the multi-byte sequences that Utf8Length accepts, and escaping the
 * rest one byte at a time.
 */
#include "host/rhino/RhinoMessageText.h"

#include <cstdio>

namespace
{
// The length of the valid UTF-8 sequence of two or more bytes at `at`, or 0.
std::size_t Utf8Length(std::string_view text, std::size_t at)
{
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  // c0, c1 and f5 upwards never start valid UTF-8, and a continuation byte cannot lead.
  const std::size_t n = lead >= 0xc2 && lead <= 0xdf   ? 2
                        : lead >= 0xe0 && lead <= 0xef ? 3
                        : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                       : 0;
  if (n == 0 || at + n > text.size()) return 0;
  for (std::size_t i = 1; i < n; i++)
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
  // Overlong forms, surrogates and code points above U+10FFFF.
  const unsigned char second = byte(at + 1);
  // Examples refused here: e0 80 80 (overlong), ed a0 80 (the surrogate U+D800), f4 90 80 80
  // (above U+10FFFF).
  if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f) || (lead == 0xf0 && second < 0x90) ||
      (lead == 0xf4 && second > 0x8f))
    return 0;
  return n;
}
} // namespace

std::string RhinoOneLine(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();)
  {
    const auto byte = static_cast<unsigned char>(text[at]);
    char escape[8];
    if (byte >= 0x20 && byte < 0x7f)
      out += text[at++];
    else if (const std::size_t n = byte >= 0x80 ? Utf8Length(text, at) : 0; n > 0)
    {
      out.append(text.substr(at, n));
      at += n;
    }
    else
    {
      if (byte == '\n')
        std::snprintf(escape, sizeof escape, "\\n");
      else if (byte < 0x80)
        std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      else
        std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
      // Only the bad byte is consumed, so e2 28 becomes "\xe2(" and the bracket survives.
      at++;
    }
  }
  return out;
}
