// The class library's text.

#include "host/win/CString.h"

#include "host/opennurbs/ON_wString.h"

#include <algorithm>
#include <cstdarg>
#include <cwchar>

namespace
{
bool IsSpace(wchar_t c)
{
  return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}
} // namespace

CString CString::Left(int count) const
{
  return Mid(0, count);
}
CString CString::Mid(int first) const
{
  // The full length is more than enough as a count; the other overload cuts it to what remains.
  return Mid(first, GetLength());
}
CString CString::Mid(int first, int count) const
{
  // `first` is clamped before `count`, whose upper bound depends on it. On "abcdef", Mid(4, 10)
  // gives "ef" and Mid(9, 1) gives an empty text.
  first = std::clamp(first, 0, GetLength());
  count = std::clamp(count, 0, GetLength() - first);
  return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}
CString CString::Right(int count) const
{
  // Clamped here as well, or the start would be negative: Right(5) of "abc" has to become Mid(0,
  // 3).
  count = std::clamp(count, 0, GetLength());
  return Mid(GetLength() - count, count);
}

CString& CString::Trim()
{
  return TrimLeft().TrimRight();
}
CString& CString::TrimLeft()
{
  m_s.erase(m_s.begin(), std::find_if(m_s.begin(), m_s.end(), [](wchar_t c) { return !IsSpace(c); }));
  return *this;
}
CString& CString::TrimRight()
{
  // base() is the position just after the last character kept; for a text of blanks alone it is
  // the beginning, so everything is erased.
  m_s.erase(std::find_if(m_s.rbegin(), m_s.rend(), [](wchar_t c) { return !IsSpace(c); }).base(), m_s.end());
  return *this;
}

int CString::Replace(wchar_t from, wchar_t to)
{
  int n = 0;
  for (wchar_t& c : m_s)
    if (c == from)
    {
      c = to;
      ++n;
    }
  return n;
}

int CString::Replace(const wchar_t* from, const wchar_t* to)
{
  // An empty search text would match at every position.
  if (!from || !*from) return 0;
  const std::wstring a(from), b(to ? to : L"");
  int n = 0;
  // The search goes on behind the inserted text, so a replacement containing `from` still ends:
  // "a" to "aa" turns "aba" into "aabaa" and counts 2.
  for (size_t at = m_s.find(a); at != std::wstring::npos; at = m_s.find(a, at + b.size()), ++n)
    m_s.replace(at, a.size(), b);
  return n;
}

int CString::Find(wchar_t ch, int start) const
{
  // A negative start counts as 0; one past the end finds nothing and gives -1.
  const size_t at = m_s.find(ch, static_cast<size_t>(std::max(0, start)));
  return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const wchar_t* text, int start) const
{
  if (!text) return -1;
  const size_t at = m_s.find(text, static_cast<size_t>(std::max(0, start)));
  return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

void CString::Format(const wchar_t* format, ...)
{
  // Cleared before formatting, so the arguments must not point into this text.
  m_s.clear();
  if (!format) return;
  va_list args;
  va_start(args, format);
  ON_FormatWide(m_s, format, args); // a format that fails leaves the text empty
  va_end(args);
}

wchar_t* CString::GetBuffer(int minLength)
{
  // Grows but does not shrink, and the added characters count in the length until ReleaseBuffer
  // cuts them off.
  if (minLength > GetLength()) m_s.resize(static_cast<size_t>(minLength));
  return m_s.data();
}

void CString::ReleaseBuffer(int length)
{
  // A negative length means up to the first zero: "abc" written after GetBuffer(10) goes from
  // length 10 back to 3.
  if (length < 0) length = static_cast<int>(std::wcslen(m_s.c_str()));
  // The minimum keeps a length that is too large from extending the text.
  m_s.resize(static_cast<size_t>(std::min(length, GetLength())));
}
