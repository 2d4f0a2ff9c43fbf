#pragma once
// Data exchange between a dialog and its members. A failed exchange is recorded, not thrown:
// UpdateData answers FALSE.

#include "host/win/CWnd.h"

class CDataExchange
{
public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
  {
  }
  // The dialog's control with that id; null (and the exchange failed) when there is none.
  HWND PrepareCtrl(int id);
  void Fail() { m_bFailed = true; }

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd; // borrowed
  bool m_bFailed = false;
};

// Attaches `control` to the dialog's control `id` by subclassing, once; later calls leave an
// attached control as it is. A missing control, or one attached elsewhere, fails the exchange.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
