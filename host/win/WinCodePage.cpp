// Wide to narrow text.

#include "host/win/WinCodePage.h"

#include "host/opennurbs/ON_wString.h"

#include <algorithm>
#include <cwchar>
#include <string>

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR text, int count, char* out, int outSize,
                        const char* defaultChar, BOOL* usedDefault)
{
  if (!text || (codePage != CP_ACP && codePage != CP_UTF8) || outSize < 0 || (outSize > 0 && !out)) return 0;
  // A negative count includes the terminator in the conversion, and so in the answer.
  const size_t length = count < 0 ? std::wcslen(text) + 1 : static_cast<size_t>(count);
  std::string converted;
  bool defaulted = false;
  if (codePage == CP_UTF8)
    converted = ON_Utf8FromWide(std::wstring(text, length));
  else
    for (size_t i = 0; i < length; ++i)
    {
      const auto c = static_cast<char32_t>(text[i]);
      // Characters above 0xFF do not fit one byte: U+20AC becomes `defaultChar`, or '?' without
      // one, and sets the flag. The UTF-8 branch leaves the flag false.
      defaulted |= c > 0xFF;
      converted += c <= 0xFF ? static_cast<char>(c) : defaultChar ? *defaultChar : '?';
    }
  if (usedDefault) *usedDefault = defaulted ? TRUE : FALSE;
  // Size 0 asks for the bytes needed.
  if (outSize == 0) return static_cast<int>(converted.size());
  const size_t written = std::min(converted.size(), static_cast<size_t>(outSize));
  converted.copy(out, written);
  // A short buffer is filled but answers 0: five bytes into three writes three.
  return written == converted.size() ? static_cast<int>(written) : 0;
}
