// Wide to narrow text.

#include "host/win/WinCodePage.h"

#include <cwchar>
#include <string>

namespace
{
void AppendUtf8(std::string& out, char32_t c)
{
  if (c < 0x80)
    out += static_cast<char>(c);
  else if (c < 0x800)
  {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  else if (c < 0x10000)
  {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  else
  {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}
} // namespace

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR text, int count, char* out, int outSize,
                        const char* defaultChar, BOOL* usedDefault)
{
  if (!text || (codePage != CP_ACP && codePage != CP_UTF8) || outSize < 0 || (outSize > 0 && !out)) return 0;
  const size_t length = count < 0 ? std::wcslen(text) + 1 : static_cast<size_t>(count);
  std::string converted;
  bool defaulted = false;
  for (size_t i = 0; i < length; ++i)
  {
    const auto c = static_cast<char32_t>(text[i]);
    if (codePage == CP_UTF8)
      AppendUtf8(converted, c);
    else if (c <= 0xFF)
      converted += static_cast<char>(c);
    else
    {
      converted += defaultChar ? *defaultChar : '?';
      defaulted = true;
    }
  }
  if (usedDefault) *usedDefault = defaulted ? TRUE : FALSE;
  if (outSize == 0) return static_cast<int>(converted.size());
  const size_t written = std::min(converted.size(), static_cast<size_t>(outSize));
  converted.copy(out, written);
  return written == converted.size() ? static_cast<int>(written) : 0;
}
