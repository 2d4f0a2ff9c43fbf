#pragma once
// CDialog: a dialog made from a template of the current resource module (AfxGetResourceHandle
// when Create or DoModal runs). Create makes it modeless (a child page when the template has
// WS_CHILD); DoModal shows it as a top-level window and runs a loop until EndDialog.
// OnInitDialog runs the data exchange (UpdateData(FALSE)) and answers TRUE (focus to the
// first tab stop). IDOK and IDCANCEL commands end a modal dialog.

#include "host/win/CDataExchange.h"
#include "host/win/CWnd.h"

class CDialog : public CWnd
{
public:
  CDialog() = default;
  explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDTemplate(templateId), m_pParentWnd(parent)
  {
  }

  using CWnd::Create; // the window class library's general form stays callable
  // FALSE when the template is missing or the dialog could not be made.
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  // EndDialog's result; -1 when the dialog could not be made or the loop could not go on.
  virtual INT_PTR DoModal();
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  void EndDialog(int result);

  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = nullptr; // borrowed

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
  bool m_modal = false, m_ended = false;
  INT_PTR m_result = 0;
};
