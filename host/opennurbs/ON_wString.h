#pragma once
// ON_wString: a wide-character text. File paths cross to the operating system as UTF-8
// (ToUtf8, and the constructor from UTF-8 text).

#include "host/opennurbs/ON_Defs.h"

#include <cstdarg>
#include <string>

class ON_wString
{
public:
  ON_wString() = default;
  ON_wString(const wchar_t* text) : m_s(text ? text : L"") {}
  // From UTF-8 text; a null pointer gives the empty text.
  ON_wString(const char* utf8);
  explicit ON_wString(const std::wstring& text) : m_s(text) {}

  bool IsEmpty() const { return m_s.empty(); }
  int Length() const { return static_cast<int>(m_s.size()); }
  const wchar_t* Array() const { return m_s.c_str(); }
  operator const wchar_t*() const { return m_s.c_str(); }
  const std::wstring& Str() const { return m_s; }
  std::string ToUtf8() const;
  // CRC-32 of the length and the characters, continued from `current_remainder`.
  ON__UINT32 DataCRC(ON__UINT32 current_remainder) const;

  void Empty() { m_s.clear(); }
  // printf-style formatting with a wide format (%ls for wide text); false, and the text
  // unchanged, when formatting failed.
  bool Format(const wchar_t* format, ...);

  ON_wString& operator+=(const ON_wString& s)
  {
    m_s += s.m_s;
    return *this;
  }
  friend ON_wString operator+(ON_wString a, const ON_wString& b) { return a += b; }
  friend bool operator==(const ON_wString& a, const ON_wString& b) { return a.m_s == b.m_s; }
  friend bool operator!=(const ON_wString& a, const ON_wString& b) { return a.m_s != b.m_s; }

private:
  std::wstring m_s;
};

// UTF-8 <-> wide conversions shared by the host layers.
std::wstring ON_WideFromUtf8(const std::string& utf8);
std::string ON_Utf8FromWide(const std::wstring& wide);

// printf-style formatting of `args` with a wide format into `out`; false, and `out`
// unchanged, when formatting failed (also beyond 2^20 characters). `args` is left unread.
bool ON_FormatWide(std::wstring& out, const wchar_t* format, va_list args);
