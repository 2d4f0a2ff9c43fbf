#pragma once
// Inside the drawing part of the windowing layer: the records behind drawing objects and
// device contexts. Device contexts keep the picture they draw into alive.

#include "host/win/WinInternal.h"

#include <cwchar>
#include <memory>

struct CWinGdiObject
{
  enum Kind
  {
    brushKind,
    penKind,
    fontKind
  };
  Kind kind = brushKind;
  COLORREF color = 0;
  bool hollow = false;
  int penStyle = PS_SOLID, penWidth = 1;
  LOGFONTW logfont;
  bool stock = false;
};

struct CWinDC
{
  HWND hwnd = nullptr;
  std::shared_ptr<CWinSurface> surface;
  POINT origin;               // picture position of the DC's (0, 0)
  RECT clip;                  // picture coordinates
  std::vector<RECT> excluded; // picture coordinates: children and siblings above
  HGDIOBJ font = nullptr, pen = nullptr, brush = nullptr;
  COLORREF text = 0, bk = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  POINT pos;
};

CWinDC* WinDCOf(HDC dc);
CWinGdiObject* WinObjectOf(HGDIOBJ object);
COLORREF WinBrushColor(HBRUSH brush, bool& hollow);
// Picture coordinates; clipped.
void WinPutPixel(CWinDC& dc, int sx, int sy, COLORREF c);
void WinBlendPixel(CWinDC& dc, int sx, int sy, COLORREF c, int coverage);
