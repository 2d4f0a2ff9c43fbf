/*
 * Supplies the Win32 vocabulary that the rest of the layer is written in: sized integers, a
 * separate pointer type for each kind of window handle, plain records, and macros that pack and
 * unpack 16-bit halves. Window procedures receive their arguments as WPARAM and LPARAM, which are
 * pointer-sized and so carry either packed numbers or addresses. The records have default
 * initialisers, so a freshly declared one starts out zeroed.
 */
#pragma once
// Basic types of the windowing layer: integer types, opaque handles, geometry records and
// the packing macros, with the public Win32 names and meanings. Wide strings are wchar_t
// (32 bits here). Handles are opaque pointers that the layer never lets callers
// dereference; a stale handle is refused by every function (it is never reused).

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using SHORT = std::int16_t;
using BOOL = int;
using ATOM = WORD;
using HRESULT = std::int32_t;
using COLORREF = DWORD;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using LPCWSTR = const wchar_t*;
using LPWSTR = wchar_t*;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Declares a struct that is not defined here and a pointer to it, so the compiler rejects an HDC
// where an HWND is expected. Each of these converts to HGDIOBJ, a void pointer, without a cast;
// the way back needs one.
#define VELMORA_WIN_HANDLE(name)                                                                             \
  struct name##__;                                                                                           \
  using name = name##__*
VELMORA_WIN_HANDLE(HWND);
VELMORA_WIN_HANDLE(HDC);
VELMORA_WIN_HANDLE(HFONT);
VELMORA_WIN_HANDLE(HBRUSH);
VELMORA_WIN_HANDLE(HPEN);
VELMORA_WIN_HANDLE(HCURSOR);
VELMORA_WIN_HANDLE(HINSTANCE);
VELMORA_WIN_HANDLE(HTHEME);
VELMORA_WIN_HANDLE(HMENU);
#undef VELMORA_WIN_HANDLE
using HMODULE = HINSTANCE;
using HGDIOBJ = void*;
using HRGN = void*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using FARPROC = void (*)();

struct POINT
{
  LONG x = 0, y = 0;
};
struct SIZE
{
  LONG cx = 0, cy = 0;
};
// Left and top edges are inside, right and bottom edges outside.
struct RECT
{
  LONG left = 0, top = 0, right = 0, bottom = 0;
};
using LPRECT = RECT*;

struct MSG
{
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};

struct WNDCLASSW
{
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  // Bytes of window memory, reached with GetWindowLongPtrW at offsets 0, 8, ...
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  void* hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;
  LPCWSTR lpszMenuName = nullptr;
  LPCWSTR lpszClassName = nullptr;
};

struct CREATESTRUCTW
{
  void* lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  // The order runs backwards, height before width and y before x, as in Win32. Assign these by
  // name, since a positional list is easily swapped.
  int cy = 0, cx = 0, y = 0, x = 0;
  LONG style = 0;
  LPCWSTR lpszName = nullptr;
  LPCWSTR lpszClass = nullptr;
  DWORD dwExStyle = 0;
};

struct PAINTSTRUCT
{
  HDC hdc = nullptr;
  BOOL fErase = FALSE;
  RECT rcPaint;
};

#define LF_FACESIZE 32
struct LOGFONTW
{
  LONG lfHeight = 0; // < 0: character height in pixels; > 0: cell height; 0: default
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0; // 400 normal, 700 bold
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  // Pitch in the low two bits, family in the high four. Font lookup falls back on it when the face
  // name is unknown.
  BYTE lfPitchAndFamily = 0;
  // Holds 31 characters and the terminator.
  wchar_t lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRICW
{
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  // The part of tmHeight above the em size; tmHeight itself is ascent plus descent.
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
};

struct TRACKMOUSEEVENT
{
  // Preset, so callers need not fill in the size themselves.
  DWORD cbSize = sizeof(TRACKMOUSEEVENT);
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
  DWORD dwHoverTime = 0;
};

#define LOWORD(l) (static_cast<WORD>(static_cast<UINT_PTR>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<UINT_PTR>(l) >> 16) & 0xFFFF))
// The first argument becomes the low half. Each is cut to 16 bits, so a negative one cannot spill
// into the other: MAKELONG(5, -3) is 0xFFFD0005.
#define MAKELONG(a, b)                                                                                       \
  (static_cast<LONG>((static_cast<DWORD>(static_cast<WORD>(a))) |                                            \
                     (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
// The step through DWORD stops sign extension. MAKELONG(5, -3) is a negative LONG, and widening it
// directly to 64 bits would set all the upper bits.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELRESULT(l, h) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(l, h))))
// Goes through SHORT to restore the sign, as coordinates left of or above the origin are negative:
// a low half of 0xFFFD reads as -3, where LOWORD alone gives 65533.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<SHORT>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<SHORT>(HIWORD(lp))))
// Red is the lowest byte, so RGB(0x11, 0x22, 0x33) is 0x00332211. Pixel code that stores red first
// must take the bytes apart with the macros below.
#define RGB(r, g, b)                                                                                         \
  (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) |             \
                         (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>(c))
#define GetGValue(c) (static_cast<BYTE>((c) >> 8))
#define GetBValue(c) (static_cast<BYTE>((c) >> 16))
// A resource named by number travels as a pointer whose value is below 0x10000.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPCWSTR>(static_cast<UINT_PTR>(static_cast<WORD>(i))))
// True for a null pointer as well, so null needs its own test where it matters.
#define IS_INTRESOURCE(p) ((reinterpret_cast<UINT_PTR>(p) >> 16) == 0)
// The sign bit tells failure: E_FAIL has it set and is negative as an HRESULT, while S_OK and
// positive codes count as success.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define S_OK (static_cast<HRESULT>(0))
#define E_FAIL (static_cast<HRESULT>(0x80004005))
