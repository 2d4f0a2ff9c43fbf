/*
 * Turns a page object into a hidden child window of the dialog that holds it, and supplies the
 * plain answers that pages may override. The constructor records the current module state and
 * CreatePage later switches to it, so the template is looked up in the module that made the page,
 * whichever module calls.
 */
#include "host/rhino/CRhinoOptionsDialogPage.h"

#include "host/win/WinResources.h"

CRhinoStackedDialogPage::CRhinoStackedDialogPage(UINT templateId, CWnd* parent)
    : CRhinoDialog(templateId, parent), m_pPageModuleState(AfxGetModuleState())
{
}

BOOL CRhinoStackedDialogPage::CreatePage(CWnd* holder, POINT origin)
{
  if (m_hWnd || !holder || !holder->m_hWnd) return FALSE;
  AFX_MANAGE_STATE(m_pPageModuleState);
  const CWinDialogTemplate* t =
      WinFindDialogTemplate(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDTemplate));
  if (!t) return FALSE;
  // The page lives inside the holder: no frame of its own, enabled, shown by the holder.
  CWinDialogTemplate page = *t;
  // The edits go to the copy, as the template found is const. WS_POPUP has to go because a window
  // cannot be both a popup and a child.
  page.style = (page.style & ~(WS_CAPTION | WS_DISABLED | WS_VISIBLE | WS_POPUP)) | WS_CHILD | DS_CONTROL;
  page.exStyle |= WS_EX_CONTROLPARENT;
  page.x = page.y = 0;
  if (!AttachCreated(
          [&] {
            return ::CreateDialogIndirectParamW(AfxGetResourceHandle(), &page, holder->m_hWnd, nullptr, 0);
          }))
    return FALSE;
  RECT r;
  GetWindowRect(&r);
  MoveWindow(origin.x, origin.y, r.right - r.left, r.bottom - r.top, FALSE);
  return TRUE;
}

BOOL CRhinoStackedDialogPage::OnInitDialog()
{
  return CRhinoDialog::OnInitDialog();
}

BOOL CRhinoStackedDialogPage::OnActivate(BOOL)
{
  return TRUE;
}

BOOL CRhinoStackedDialogPage::ShowDefaultsButton()
{
  return FALSE;
}

void CRhinoStackedDialogPage::OnDefaults() {}

void CRhinoStackedDialogPage::DoDataExchange(CDataExchange* dx)
{
  CRhinoDialog::DoDataExchange(dx);
}

BOOL CRhinoStackedDialogPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const WORD id = LOWORD(wParam);
  if (id != IDOK && id != IDCANCEL) return CRhinoDialog::OnCommand(wParam, lParam);
  // TRUE is returned even without a parent, so the base class does not see these two commands.
  if (HWND holder = ::GetParent(m_hWnd)) ::SendMessageW(holder, WM_COMMAND, wParam, lParam);
  return TRUE;
}
