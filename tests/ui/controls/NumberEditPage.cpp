// The number edit tests' templates (published by the program that links this file) and page.

#include "tests/ui/controls/NumberEditPage.h"

#include "host/win/WinResources.h"

#include <algorithm>

namespace
{
// Defines two dialog templates with the same control ids and the page that runs on either of them.
// Data exchange attaches the member controls to the template's windows, OnInitDialog then gives
// the edits limits and values, and WindowProc logs what they report from then on. Changed and
// Commands count entries in that log, which grows until a test clears it.
const DWORD kEditStyle = WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL;
const DWORD kLabelStyle = SS_LEFT | SS_CENTERIMAGE | WS_VISIBLE | WS_GROUP;

// The labels are wider than the options page's 76 dialog units, which DejaVu Sans does not fit.
const CWinDialogItem kPageItems[] = {
    {L"Static", L"Velmora options", ID_NUMBER_TITLE, 7, 7, 247, 8, SS_LEFT | WS_VISIBLE | WS_GROUP, 0},
    {L"Button", L"On", ID_NUMBER_ON, 14, 22, 148, 8, BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 0},
    {L"Static", L"Texture width in pixels:", ID_NUMBER_WIDTH_LABEL, 13, 39, 90, 12, kLabelStyle, 0},
    {L"Edit", L"", ID_NUMBER_WIDTH, 105, 38, 50, 12, kEditStyle, 0},
    {L"Static", L"Texture height in pixels:", ID_NUMBER_HEIGHT_LABEL, 13, 55, 90, 12, kLabelStyle, 0},
    {L"Edit", L"", ID_NUMBER_HEIGHT, 105, 55, 50, 12, kEditStyle, 0},
};
const CWinDialogItem kStyleItems[] = {
    {L"Static", L"Other styles", ID_NUMBER_TITLE, 7, 7, 247, 8, SS_LEFT | WS_VISIBLE | WS_GROUP, 0},
    {L"Button", L"On", ID_NUMBER_ON, 14, 22, 148, 8, BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 0},
    {L"Static", L"Disabled, right:", ID_NUMBER_WIDTH_LABEL, 13, 39, 90, 12, kLabelStyle, 0},
    {L"Edit", L"", ID_NUMBER_WIDTH, 105, 38, 50, 12, kEditStyle | WS_DISABLED | ES_RIGHT, 0},
    {L"Static", L"Centred, low:", ID_NUMBER_HEIGHT_LABEL, 13, 55, 90, 12, kLabelStyle, 0},
    {L"Edit", L"", ID_NUMBER_HEIGHT, 105, 55, 50, 8, (kEditStyle & ~ES_NUMBER) | ES_CENTER, 0},
};
// The 6 that ends each entry is the length of its item array, and the 2 in kResources is the
// length of this one; they must be changed together.
const CWinDialogTemplate kDialogs[] = {
    {IDD_NUMBER_PAGE, WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT, 0, L"Document Properties - Velmora", 8,
     L"MS Sans Serif", 20, 20, 261, 76, kPageItems, 6},
    {IDD_NUMBER_STYLES, WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT, 0, L"Number edit styles", 8,
     L"MS Sans Serif", 20, 20, 261, 76, kStyleItems, 6},
};
const CWinResourceTable kResources = {kDialogs, 2, nullptr, 0};
} // namespace

VELMORA_WIN_RESOURCES(kResources)

LRESULT CTestNumberEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // The base class paints first, so the hook finds the finished picture in the window.
  const LRESULT result = COrvIntegerNumberEdit::WindowProc(message, wParam, lParam);
  if (message == WM_PAINT && m_afterPaint) m_afterPaint(m_hWnd);
  return result;
}

// The log holds just two kinds of entry, so whatever is not WM_COMMAND is the registered change
// message.
int CNumberPage::Changed(int id) const
{
  return static_cast<int>(std::count_if(m_log.begin(), m_log.end(),
                                        [&](const CPageNotification& n)
                                        { return n.message != WM_COMMAND && n.id == id; }));
}

int CNumberPage::Commands(int id, WORD code) const
{
  return static_cast<int>(std::count_if(m_log.begin(), m_log.end(),
                                        [&](const CPageNotification& n)
                                        { return n.message == WM_COMMAND && n.id == id && n.code == code; }));
}

void CNumberPage::DoDataExchange(CDataExchange* dx)
{
  DDX_Control(dx, ID_NUMBER_TITLE, m_title);
  DDX_Control(dx, ID_NUMBER_WIDTH, m_width);
  DDX_Control(dx, ID_NUMBER_HEIGHT, m_height);
  DDX_Control(dx, ID_NUMBER_ON, m_on);
  DDX_Control(dx, ID_NUMBER_WIDTH_LABEL, m_widthLabel);
  DDX_Control(dx, ID_NUMBER_HEIGHT_LABEL, m_heightLabel);
}

BOOL CNumberPage::OnInitDialog()
{
  // The base class runs the data exchange, which attaches the controls. Before this call m_width
  // and m_height have no window to work on.
  CDialog::OnInitDialog();
  // The limits go in before the values, which are shown clamped to them.
  m_width.SetRange(8, 4096, 8, L"");
  m_height.SetRange(8, 4096, 8, L"");
  m_width.SetInitialValue(128);
  m_height.SetInitialValue(256);
  m_on.SetCheck(BST_CHECKED);
  return TRUE;
}

LRESULT CNumberPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // The sender's handle is in lParam for both messages of interest. For other messages lParam may
  // be anything, so the lookup uses the permanent map, which yields only windows attached to a C++
  // object, and the cast drops those that are not number edits.
  auto* edit = dynamic_cast<COrvNumberEdit*>(CWnd::FromHandlePermanent(reinterpret_cast<HWND>(lParam)));
  if (edit && message == COrvNumberEdit::ChangedMessage())
  {
    // The operator and operand are copied into the log entry, so tests can read them after the
    // message has been handled.
    const auto* record = reinterpret_cast<const COrvPendingOperation*>(wParam);
    m_log.push_back(CPageNotification{message, edit->GetDlgCtrlID(), 0, edit->GetValue(), record->m_operator,
                                      record->m_operand});
  }
  else if (edit && message == WM_COMMAND)
    m_log.push_back(CPageNotification{message, LOWORD(wParam), HIWORD(wParam), edit->GetValue(), 0, 0});
  else
    edit = nullptr;
  // The hook runs while the edit is still waiting for its message to return, and before the base
  // class sees the message.
  if (edit && m_onNotification) m_onNotification(m_log.back());
  return CDialog::WindowProc(message, wParam, lParam);
}
