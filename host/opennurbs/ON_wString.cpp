#include "host/opennurbs/ON_wString.h"

#include "host/opennurbs/ON_CRC32.h"

#include <cstdarg>
#include <cwchar>
#include <vector>

namespace
{
constexpr char32_t kReplacement = 0xFFFD;
// Formatting gives up beyond this many characters rather than grow without end.
constexpr std::size_t kMaxFormatLength = std::size_t{1} << 20;

bool IsScalarValue(char32_t c)
{
  return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Decodes one UTF-8 sequence at s[i], advancing i; malformed input yields U+FFFD and
// skips one byte.
char32_t DecodeUtf8(const std::string& s, std::size_t& i)
{
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  // Lead byte forms: mask, value under the mask, sequence length.
  struct LeadForm
  {
    unsigned char mask, value;
    int length;
  };
  static constexpr LeadForm kLeadForms[] = {
      {0x80, 0x00, 1}, {0xE0, 0xC0, 2}, {0xF0, 0xE0, 3}, {0xF8, 0xF0, 4}};
  const unsigned char lead = byte(i);
  int length = 0;
  char32_t c = 0;
  for (const LeadForm& form : kLeadForms)
    if ((lead & form.mask) == form.value)
    {
      length = form.length;
      c = lead & static_cast<unsigned char>(~form.mask);
      break;
    }
  if (length == 0 || i + length > s.size())
  {
    i++;
    return kReplacement;
  }
  for (int k = 1; k < length; k++)
  {
    if ((byte(i + k) & 0xC0) != 0x80)
    {
      i++;
      return kReplacement;
    }
    c = c << 6 | (byte(i + k) & 0x3F);
  }
  // Overlong forms and values outside Unicode are malformed.
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMinimum[length] || !IsScalarValue(c))
  {
    i++;
    return kReplacement;
  }
  i += static_cast<std::size_t>(length);
  return c;
}

void AppendWide(std::wstring& out, char32_t c)
{
  if constexpr (sizeof(wchar_t) == 2)
  {
    if (c >= 0x10000)
    {
      c -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (c >> 10));
      out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
      return;
    }
  }
  out += static_cast<wchar_t>(c);
}

// Reads one code point at w[i], advancing i; lone surrogates and values outside Unicode
// yield U+FFFD.
char32_t DecodeWide(const std::wstring& w, std::size_t& i)
{
  char32_t c = static_cast<char32_t>(w[i++]);
  if constexpr (sizeof(wchar_t) == 2)
  {
    if (c >= 0xD800 && c <= 0xDBFF && i < w.size())
    {
      const char32_t low = static_cast<char32_t>(w[i]);
      if (low >= 0xDC00 && low <= 0xDFFF)
      {
        i++;
        return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      }
    }
  }
  return IsScalarValue(c) ? c : kReplacement;
}

void AppendUtf8(std::string& out, char32_t c)
{
  if (c < 0x80)
  {
    out += static_cast<char>(c);
    return;
  }
  if (c < 0x800)
  {
    out += static_cast<char>(0xC0 | (c >> 6));
  }
  else if (c < 0x10000)
  {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  else
  {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (c & 0x3F));
}
} // namespace

std::wstring ON_WideFromUtf8(const std::string& utf8)
{
  std::wstring wide;
  wide.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();)
    AppendWide(wide, DecodeUtf8(utf8, i));
  return wide;
}

std::string ON_Utf8FromWide(const std::wstring& wide)
{
  std::string utf8;
  utf8.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size();)
    AppendUtf8(utf8, DecodeWide(wide, i));
  return utf8;
}

ON_wString::ON_wString(const char* utf8) : m_s(utf8 ? ON_WideFromUtf8(utf8) : std::wstring()) {}

std::string ON_wString::ToUtf8() const
{
  return ON_Utf8FromWide(m_s);
}

ON__UINT32 ON_wString::DataCRC(ON__UINT32 current_remainder) const
{
  const ON__UINT32 crc = ON_CRC32Of(current_remainder, Length());
  return ON_CRC32(crc, sizeof(wchar_t) * m_s.size(), m_s.data());
}

bool ON_FormatWide(std::wstring& out, const wchar_t* format, va_list args)
{
  // vswprintf reports a short buffer and a bad conversion alike (-1), so the buffer
  // grows until the text fits or the length limit is reached.
  std::vector<wchar_t> buffer(256);
  for (;;)
  {
    va_list attempt;
    va_copy(attempt, args);
    const int n = std::vswprintf(buffer.data(), buffer.size(), format, attempt);
    va_end(attempt);
    if (n >= 0 && static_cast<std::size_t>(n) < buffer.size())
    {
      out.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    if (buffer.size() >= kMaxFormatLength) return false;
    buffer.resize(buffer.size() * 4);
  }
}

bool ON_wString::Format(const wchar_t* format, ...)
{
  if (!format) return false;
  va_list args;
  va_start(args, format);
  const bool formatted = ON_FormatWide(m_s, format, args);
  va_end(args);
  return formatted;
}
