// Dialogs of the class library and their data exchange.

#include "host/win/CDialog.h"
#include "host/win/WinResources.h"

HWND CDataExchange::PrepareCtrl(int id)
{
  // A missing dialog object is treated like a missing control: null, and the exchange is marked as
  // failed.
  HWND control = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
  if (!control) Fail();
  return control;
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
  // Leaving before the lookup lets the exchange run again and again over controls that are already
  // attached.
  if (control.m_hWnd) return;
  HWND hwnd = dx->PrepareCtrl(id);
  if (hwnd && !control.SubclassWindow(hwnd)) dx->Fail();
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
  m_nIDTemplate = templateId;
  // A null parent keeps the one given to the constructor.
  if (parent) m_pParentWnd = parent;
  const CWinDialogTemplate* t = WinFindDialogTemplate(AfxGetResourceHandle(), MAKEINTRESOURCEW(templateId));
  if (!t || m_hWnd) return FALSE;
  HWND parentWindow = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  return AttachCreated(
      [&] { return ::CreateDialogIndirectParamW(AfxGetResourceHandle(), t, parentWindow, nullptr, 0); });
}

// Makes a modeless window, disables the owner and runs its own message loop until the window is
// gone or EndDialog sets m_ended.
INT_PTR CDialog::DoModal()
{
  const CWinDialogTemplate* t =
      WinFindDialogTemplate(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDTemplate));
  if (!t || m_hWnd) return -1;
  // The style is changed in a copy, so the found template stays intact for other uses.
  CWinDialogTemplate popup = *t;
  popup.style = (popup.style & ~WS_CHILD) | WS_POPUP | WS_VISIBLE;
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  // An owner that was already disabled, for example by an outer modal dialog, must not be enabled
  // on the way out.
  const bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
  if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
  // Set before the window is made, because OnInitDialog may already call EndDialog; the loop is
  // then skipped and its result kept.
  m_modal = true;
  m_ended = false;
  m_result = -1;
  if (AttachCreated(
          [&] { return ::CreateDialogIndirectParamW(AfxGetResourceHandle(), &popup, owner, nullptr, 0); }))
  {
    MSG msg;
    while (m_hWnd && !m_ended)
    {
      const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
      if (got <= 0)
      {
        // WM_QUIT is posted again so that the loop outside this one ends too.
        if (got == 0) ::PostQuitMessage(static_cast<int>(msg.wParam));
        m_result = -1;
        break;
      }
      if (!::IsDialogMessageW(m_hWnd, &msg)) ::DispatchMessageW(&msg);
    }
  }
  // The owner is enabled before the dialog is destroyed, so that it can take the activation back.
  if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
  DestroyWindow();
  m_modal = false;
  return m_result;
}

BOOL CDialog::OnInitDialog()
{
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK()
{
  // A failed exchange leaves the dialog open.
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel()
{
  EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int result)
{
  m_result = result;
  m_ended = true;
  // For a modal dialog the flag is enough: the loop sees it after the current message, and DoModal
  // destroys the window.
  if (!m_modal) ::EndDialog(m_hWnd, result);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_INITDIALOG)
  {
    // The default handling runs first, so OnInitDialog finds it done and its answer becomes the
    // message's result.
    DefWindowProc(message, wParam, lParam);
    return OnInitDialog();
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM)
{
  switch (LOWORD(wParam))
  {
  case IDOK:
    OnOK();
    return TRUE;
  case IDCANCEL:
    OnCancel();
    return TRUE;
  default:
    return FALSE;
  }
}
