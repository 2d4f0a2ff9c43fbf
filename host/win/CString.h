#pragma once
// CString: the class library's wide text, a value type. Positions and counts are in
// characters; out-of-range positions are clamped, never undefined.

#include "host/win/WinTypes.h"

#include <string>

class CString
{
public:
  CString() = default;
  CString(const wchar_t* text) : m_s(text ? text : L"") {}
  CString(const wchar_t* text, int count)
      : m_s(text ? std::wstring(text, static_cast<size_t>(count < 0 ? 0 : count)) : L"")
  {
  }
  explicit CString(const std::wstring& text) : m_s(text) {}
  CString(wchar_t ch, int repeat) : m_s(static_cast<size_t>(repeat < 0 ? 0 : repeat), ch) {}

  int GetLength() const { return static_cast<int>(m_s.size()); }
  bool IsEmpty() const { return m_s.empty(); }
  void Empty() { m_s.clear(); }
  const wchar_t* GetString() const { return m_s.c_str(); }
  operator const wchar_t*() const { return m_s.c_str(); }
  const std::wstring& Str() const { return m_s; }
  // 0 outside the text.
  wchar_t GetAt(int i) const { return i >= 0 && i < GetLength() ? m_s[static_cast<size_t>(i)] : 0; }
  void SetAt(int i, wchar_t ch)
  {
    if (i >= 0 && i < GetLength()) m_s[static_cast<size_t>(i)] = ch;
  }

  CString& operator+=(const CString& s)
  {
    m_s += s.m_s;
    return *this;
  }
  CString& operator+=(const wchar_t* s)
  {
    m_s += s ? s : L"";
    return *this;
  }
  CString& operator+=(wchar_t ch)
  {
    m_s += ch;
    return *this;
  }
  friend CString operator+(CString a, const CString& b) { return a += b; }
  friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
  friend bool operator==(const CString& a, const wchar_t* b) { return a.m_s == (b ? b : L""); }

  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;
  // White space: spaces, tabs, line breaks.
  CString& Trim();
  CString& TrimLeft();
  CString& TrimRight();
  // Answer the number of replacements.
  int Replace(wchar_t from, wchar_t to);
  int Replace(const wchar_t* from, const wchar_t* to);
  // Answer the position found, or -1.
  int Find(wchar_t ch, int start = 0) const;
  int Find(const wchar_t* text, int start = 0) const;
  // printf-style with a wide format; the text is empty when formatting fails.
  void Format(const wchar_t* format, ...);
  // A buffer of at least `minLength` characters and a terminator; ReleaseBuffer takes the
  // text up to its terminator (or `length` characters).
  wchar_t* GetBuffer(int minLength);
  void ReleaseBuffer(int length = -1);

private:
  std::wstring m_s;
};
