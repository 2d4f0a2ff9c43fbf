#pragma once
// The interface of the visual-style library "UxTheme.dll", which is bound at run time: the
// types of its five functions (looked up by these names with GetProcAddress) and the parts
// and states of the classes it draws. Class lists are names separated by ";" ("spin",
// "edit"); theme handles belong to the library until CloseThemeData.

#include "host/win/WinTypes.h"

using CUxOpenThemeData = HTHEME (*)(HWND hwnd, LPCWSTR classList);
using CUxCloseThemeData = HRESULT (*)(HTHEME theme);
using CUxDrawThemeBackground = HRESULT (*)(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                           const RECT* clip);
using CUxDrawThemeText = HRESULT (*)(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int count,
                                     DWORD textFlags, DWORD textFlags2, const RECT* rect);
using CUxIsThemeActive = BOOL (*)();

// "spin" parts and states.
#define SPNP_UP 1
#define SPNP_DOWN 2
#define UPS_NORMAL 1
#define UPS_HOT 2
#define UPS_PRESSED 3
#define UPS_DISABLED 4
#define DNS_NORMAL 1
#define DNS_HOT 2
#define DNS_PRESSED 3
#define DNS_DISABLED 4
// "edit" parts and states.
#define EP_EDITTEXT 1
#define ETS_NORMAL 1
#define ETS_DISABLED 4
