// The inner edit of the number edit.

#include "ui/controls/WyEdit.h"

#include "ui/controls/OrvNumberEdit.h"

namespace
{
// Characters scrolled to the left so that the start of the text shows.
const int kScrollToStart = -1000;
} // namespace

// Routes seven messages to handlers that put the owner between the user and the system edit
// control. WindowProc searches this table first and gives unlisted messages to CEdit. Key,
// character and menu handlers ask the owner, then fall back to DefWindowProc; focus and mouse
// handlers manage the selection.
const CMessageMapEntry<CWyEdit> CWyEdit::s_messageMap[7] = {
    {WM_GETDLGCODE, &CWyEdit::OnGetDlgCode},
    {WM_KEYDOWN, &CWyEdit::OnKeyDown},
    {WM_CHAR, &CWyEdit::OnChar},
    {WM_SETFOCUS, &CWyEdit::OnSetFocus},
    {WM_LBUTTONDOWN, &CWyEdit::OnLButtonDown},
    {WM_LBUTTONDBLCLK, &CWyEdit::OnLButtonDblClk},
    {WM_CONTEXTMENU, &CWyEdit::OnContextMenu},
};

CWyEdit::~CWyEdit() {}

void CWyEdit::SelectAllFromStart()
{
  SetSel(0, -1);
  // Must follow SetSel, whose scroll to the caret would otherwise undo it.
  LineScroll(0, kScrollToStart);
}

LRESULT CWyEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  LRESULT result = 0;
  if (AfxDispatchMessage(this, s_messageMap, message, wParam, lParam, result)) return result;
  return CEdit::WindowProc(message, wParam, lParam);
}

LRESULT CWyEdit::OnGetDlgCode(WPARAM, LPARAM)
{
  return DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
}

LRESULT CWyEdit::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
  // Swallowing a key here does not stop its WM_CHAR, which the message loop posts separately;
  // OnInnerChar decides on that.
  if (m_pOwner->OnInnerKeyDown(static_cast<UINT>(wParam))) return 0;
  return DefWindowProc(WM_KEYDOWN, wParam, lParam);
}

LRESULT CWyEdit::OnChar(WPARAM wParam, LPARAM lParam)
{
  if (m_pOwner->OnInnerChar(static_cast<wchar_t>(wParam))) return 0;
  return DefWindowProc(WM_CHAR, wParam, lParam);
}

LRESULT CWyEdit::OnSetFocus(WPARAM wParam, LPARAM lParam)
{
  const LRESULT result = DefWindowProc(WM_SETFOCUS, wParam, lParam);
  SelectAllFromStart();
  return result;
}

LRESULT CWyEdit::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
  // Focus comes first: gaining it selects everything through OnSetFocus, then the default click
  // handling places the caret.
  SetFocus();
  return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}

LRESULT CWyEdit::OnLButtonDblClk(WPARAM, LPARAM)
{
  SetFocus();
  // Needed even after SetFocus, which sends no WM_SETFOCUS when the edit already has the focus.
  SelectAllFromStart();
  return 0;
}

LRESULT CWyEdit::OnContextMenu(WPARAM wParam, LPARAM lParam)
{
  if (m_pOwner->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), lParam)) return 0;
  return DefWindowProc(WM_CONTEXTMENU, wParam, lParam);
}
