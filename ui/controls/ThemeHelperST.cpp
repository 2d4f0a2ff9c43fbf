// The visual-style wrapper.

#include "ui/controls/ThemeHelperST.h"

#include "host/win/WinModules.h"

// Forwards visual-style calls to functions found in UxTheme.dll at run time, so this code needs no
// link-time import of them. The constructor's module handle is the only state, shared by all
// operations until the destructor releases it. Each public method passes a name, a fallback and
// its arguments to Call, which does the lookup.
CThemeHelperST::CThemeHelperST() : m_hUxTheme(LoadLibraryW(L"UxTheme.dll")) {}

CThemeHelperST::~CThemeHelperST()
{
  if (m_hUxTheme) FreeLibrary(m_hUxTheme);
  m_hUxTheme = nullptr;
}

template <class TFunction, class TResult, class... TArgs>
TResult CThemeHelperST::Call(const char* name, TResult fallback, TArgs... args)
{
  // The cast is unchecked: TFunction must match the export's signature and calling convention, or
  // the call corrupts its arguments.
  auto function = m_hUxTheme ? reinterpret_cast<TFunction>(GetProcAddress(m_hUxTheme, name)) : nullptr;
  return function ? function(args...) : fallback;
}

HTHEME CThemeHelperST::OpenThemeData(HWND hwnd, LPCWSTR classList)
{
  // The fallback is typed because TResult is deduced from it; a bare nullptr would deduce the
  // wrong type.
  return Call<CUxOpenThemeData>("OpenThemeData", static_cast<HTHEME>(nullptr), hwnd, classList);
}

HRESULT CThemeHelperST::CloseThemeData(HTHEME theme)
{
  return Call<CUxCloseThemeData>("CloseThemeData", E_FAIL, theme);
}

HRESULT CThemeHelperST::DrawThemeBackground(HTHEME theme, HWND, HDC dc, int part, int state, const RECT* rect,
                                            const RECT* clip)
{
  return Call<CUxDrawThemeBackground>("DrawThemeBackground", E_FAIL, theme, dc, part, state, rect, clip);
}

HRESULT CThemeHelperST::DrawThemeText(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int count,
                                      DWORD textFlags, DWORD textFlags2, const RECT* rect)
{
  return Call<CUxDrawThemeText>("DrawThemeText", E_FAIL, theme, dc, part, state, text, count, textFlags,
                                textFlags2, rect);
}

BOOL CThemeHelperST::IsThemeActive()
{
  return Call<CUxIsThemeActive>("IsThemeActive", FALSE);
}
