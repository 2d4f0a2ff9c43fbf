#pragma once
// CStatic: the class library's wrapper of a static control ("Static").

#include "host/win/CWnd.h"

class CStatic : public CWnd
{
public:
  using CWnd::Create; // the window class library's general form stays callable
  BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF)
  {
    return CreateEx(0, L"Static", text, style | WS_CHILD, rect, parent, id);
  }
};
