#pragma once
// CThemeHelperST: run-time access to the visual-style library "UxTheme.dll". The object loads
// the library when it is made and frees it when it goes. Every operation looks its function up
// by name on each call and answers the fallback when the library is not loaded or lacks the
// function: null theme, E_FAIL, or FALSE for IsThemeActive. Theme handles belong to the
// library and are given back with CloseThemeData.

#include "host/win/UxTheme.h"
#include "host/win/WinTypes.h"

class CThemeHelperST
{
public:
  CThemeHelperST();
  virtual ~CThemeHelperST();
  CThemeHelperST(const CThemeHelperST&) = delete;
  CThemeHelperST& operator=(const CThemeHelperST&) = delete;

  HTHEME OpenThemeData(HWND hwnd, LPCWSTR classList);
  HRESULT CloseThemeData(HTHEME theme);
  // `hwnd` is not used.
  HRESULT DrawThemeBackground(HTHEME theme, HWND hwnd, HDC dc, int part, int state, const RECT* rect,
                              const RECT* clip);
  HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int count, DWORD textFlags,
                        DWORD textFlags2, const RECT* rect);
  BOOL IsThemeActive();

private:
  template <class TFunction, class TResult, class... TArgs>
  TResult Call(const char* name, TResult fallback, TArgs... args);

  HMODULE m_hUxTheme; // null when loading failed
};
