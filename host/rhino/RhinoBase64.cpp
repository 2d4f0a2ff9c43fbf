/*
 * Converts between bytes and base64 text, 3 bytes to 4 digits at a time, through a 24-bit value
 * whose top byte comes first. The decoder collects its output in a local vector and hands it over
 * only after the whole text has passed.
 */
#include "host/rhino/RhinoBase64.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

std::string RhinoBase64Encode(const std::vector<unsigned char>& bytes)
{
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3)
  {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    unsigned value = unsigned(bytes[i]) << 16;
    if (n > 1) value |= unsigned(bytes[i + 1]) << 8;
    if (n > 2) value |= bytes[i + 2];
    // n bytes need n + 1 digits and the rest is padding: the single byte 0x4D gives the digits 19
    // and 16, hence "TQ==".
    for (std::size_t k = 0; k < 4; k++)
      out += k <= n ? kBase64[(value >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

bool RhinoBase64Decode(const std::string& text, std::vector<unsigned char>& bytes)
{
  if (text.size() % 4 != 0) return false;
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i < text.size(); i += 4)
  {
    unsigned value = 0;
    int padding = 0;
    for (std::size_t k = 0; k < 4; k++)
    {
      const char c = text[i + k];
      const char* at = std::strchr(kBase64, c);
      const bool bPad = c == '=' && i + 4 == text.size() && k >= 2;
      if (bPad || padding > 0)
      {
        if (!bPad) return false;
        padding++;
        // Padding shifts in zero bits so that the digits before it keep their places in the 24-bit
        // value.
        value <<= 6;
        continue;
      }
      // strchr also finds the terminating zero of kBase64, so a NUL character in the text has to
      // be refused separately.
      if (!at || c == '\0') return false;
      value = (value << 6) | unsigned(at - kBase64);
    }
    out.push_back(static_cast<unsigned char>(value >> 16));
    if (padding < 2) out.push_back(static_cast<unsigned char>(value >> 8));
    if (padding < 1) out.push_back(static_cast<unsigned char>(value));
  }
  bytes = std::move(out);
  return true;
}
