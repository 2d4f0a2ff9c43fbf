#pragma once
// Drawing: device contexts that paint into the in-memory screen, clipped to the window (and
// to the update area while painting), with brushes, pens, fonts and text. Coordinates are
// the window's client coordinates (GetWindowDC: window coordinates). Colours are COLORREF
// values 0x00BBGGRR. Objects made with Create* belong to the caller, who frees them with
// DeleteObject; stock objects and system-colour brushes are never freed.
// Fonts are FreeType faces of the DejaVu family (/usr/share/fonts/truetype/dejavu); face
// names map onto it ("MS Sans Serif" -> DejaVu Sans, "Courier New" -> DejaVu Sans Mono ...).

#include "host/win/WinConstants.h"
#include "host/win/WinTypes.h"

// The classic palette: fixed values for every COLOR_ index, 0 for an unknown one.
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
HGDIOBJ GetStockObject(int index);
HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
HFONT CreateFontIndirectW(const LOGFONTW* font);
BOOL DeleteObject(HGDIOBJ object);
// Answers the object selected before (a brush, pen or font), null on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// For a font: fills a LOGFONTW; answers the bytes written, 0 on failure.
int GetObjectW(HGDIOBJ object, int size, void* buffer);

int SetBkMode(HDC dc, int mode); // answers the previous mode
int GetBkMode(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);

// `brush` may also be (HBRUSH)(COLOR_x + 1), the system colour x.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
BOOL DrawFocusRect(HDC dc, const RECT* rect);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y); // 0xFFFFFFFF outside the clipping
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
// Draws from the current position to (x, y) with the selected pen, the end point excluded.
BOOL LineTo(HDC dc, int x, int y);

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
// `count` -1: the text runs to its terminator. Answers the height of the text, 0 on failure.
// DT_MODIFYSTRING with DT_END_ELLIPSIS writes the shortened text back: the buffer must hold
// count + 4 characters. Without DT_NOPREFIX "&x" underlines x and "&&" shows "&".
int DrawTextW(HDC dc, LPWSTR text, int count, RECT* rect, UINT format);
// Only text (DST_TEXT, DST_PREFIXTEXT): `data` is the text, `wData` its length (0: to its
// terminator); drawn at (x, y) in the text colour, or embossed grey with DSS_DISABLED.
BOOL DrawStateW(HDC dc, HBRUSH brush, void* callback, LPARAM data, WPARAM wData, int x, int y, int cx, int cy,
                UINT flags);
// DFC_SCROLL arrows (DFCS_SCROLLUP/DOWN/LEFT/RIGHT) and DFC_BUTTON push buttons and check boxes.
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);
