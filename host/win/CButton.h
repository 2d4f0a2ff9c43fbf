#pragma once
// CButton: the class library's wrapper of a button control ("Button"); check states are
// BST_UNCHECKED and BST_CHECKED.

#include "host/win/CWnd.h"

class CButton : public CWnd
{
public:
  using CWnd::Create; // the window class library's general form stays callable
  BOOL Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
  {
    return CreateEx(0, L"Button", caption, style | WS_CHILD, rect, parent, id);
  }
  int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
  UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
};
