// The document properties dialog, its list of pages, the host's own "Document" page and the
// host library's dialog templates.

#include "host/rhino/CRhinoDocumentPropertiesDialog.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoPlugIn.h"
#include "host/rhino/CRhinoPlugInManager.h"
#include "host/win/windows.h"

#include <cwctype>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The ids after the first count up from 12220, so IDC_RHINO_DOC_RECORDS is 12225. They must stay
// distinct within the page, because OnInitDialog finds each value control by its id.
enum : UINT
{
  IDC_RHINO_DOC_FILE = 12220,
  IDC_RHINO_DOC_FOLDER,
  IDC_RHINO_DOC_OBJECTS,
  IDC_RHINO_DOC_MATERIALS,
  IDC_RHINO_DOC_MAPPINGS,
  IDC_RHINO_DOC_RECORDS,
};
const UINT LBN_SELCHANGE = 1;
const wchar_t kPageListClass[] = L"RhinoPageList";

// The page area, in dialog units: the size of a standard page.
const short kPageX = 94, kPageY = 7, kPageWidth = 261, kPageHeight = 171;
// In dialog units: 7 + 171 + 7 = 185, which leaves a margin of 7 between the page area and the
// button row.
const short kButtonY = kPageY + kPageHeight + 7;

// The buttons are placed back from the page area's right edge at 94 + 261 = 355: OK at 197, Cancel
// at 251 and Apply at 305, each 50 wide with gaps of 4. Defaults has no WS_VISIBLE, so it stays
// hidden until UpdateDefaultsButton shows it for a page that wants it.
const CWinDialogItem kPropertiesItems[] = {
    {kPageListClass, L"", IDC_RHINO_PAGE_LIST, 7, 7, 80, kPageHeight, WS_VISIBLE | WS_TABSTOP | WS_GROUP,
     WS_EX_CLIENTEDGE},
    {L"Button", L"Defaults", IDC_RHINO_DEFAULTS, kPageX, kButtonY, 50, 14, WS_TABSTOP | WS_GROUP, 0},
    {L"Button", L"OK", IDOK, kPageX + kPageWidth - 158, kButtonY, 50, 14,
     BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0},
    {L"Button", L"Cancel", IDCANCEL, kPageX + kPageWidth - 104, kButtonY, 50, 14, WS_VISIBLE | WS_TABSTOP, 0},
    {L"Button", L"Apply", IDC_RHINO_APPLY, kPageX + kPageWidth - 50, kButtonY, 50, 14,
     WS_VISIBLE | WS_TABSTOP, 0},
};

// Label and value rows of the Document page.
struct CDocumentRow
{
  const wchar_t* label;
  UINT valueId;
};
// The order matters: CRhinoDocumentPage::OnInitDialog fills these rows by index from its own array
// of values, so a row added, removed or moved here needs the same change there.
constexpr CDocumentRow kDocumentRows[] = {
    {L"File name:", IDC_RHINO_DOC_FILE},
    {L"Folder:", IDC_RHINO_DOC_FOLDER},
    {L"Objects:", IDC_RHINO_DOC_OBJECTS},
    {L"Materials:", IDC_RHINO_DOC_MATERIALS},
    {L"Texture mappings:", IDC_RHINO_DOC_MAPPINGS},
    {L"Plug-in records:", IDC_RHINO_DOC_RECORDS},
};
constexpr int kDocumentRowCount = static_cast<int>(std::size(kDocumentRows));

// Builds the page's control array at compile time from kDocumentRows: a heading, then a label and
// a value control for each row.
struct CDocumentItems
{
  CWinDialogItem items[1 + 2 * kDocumentRowCount];
  constexpr CDocumentItems() : items{}
  {
    items[0] = {L"Static", L"Document", 0xFFFF, 7, 7, 247, 8, SS_LEFT | WS_VISIBLE | WS_GROUP, 0};
    for (int i = 0; i < kDocumentRowCount; ++i)
    {
      // Rows are 13 units apart, so the six rows start at 24, 37, 50, 63, 76 and 89, within the
      // page height of 171.
      const auto y = static_cast<short>(24 + 13 * i);
      // Labels take the odd slots and values the even ones after the heading: row 2 fills items[5]
      // and items[6]. Labels share the id 0xFFFF because nothing looks them up; the values need
      // their own ids. SS_NOPREFIX on a value keeps an ampersand in a file or folder name visible.
      items[1 + 2 * i] = {L"Static", kDocumentRows[i].label, 0xFFFF, 13, y, 72, 8, SS_LEFT | WS_VISIBLE, 0};
      items[2 + 2 * i] = {L"Static", L"", static_cast<WORD>(kDocumentRows[i].valueId),  88, y,
                          166,       8,   SS_LEFTNOWORDWRAP | SS_NOPREFIX | WS_VISIBLE, 0};
    }
  }
};
constexpr CDocumentItems kDocumentItems;

const CWinDialogTemplate kDialogs[] = {
    {IDD_RHINO_DOCUMENT_PROPERTIES, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0,
     L"Document Properties", 8, L"MS Sans Serif", 40, 40, kPageX + kPageWidth + 7, kButtonY + 14 + 7,
     kPropertiesItems, static_cast<int>(std::size(kPropertiesItems))},
    {IDD_RHINO_DOCUMENT_PAGE, WS_CHILD | WS_DISABLED | WS_CAPTION | DS_SETFONT, 0, L"Document", 8,
     L"MS Sans Serif", 0, 0, kPageWidth, kPageHeight, kDocumentItems.items,
     static_cast<int>(std::size(kDocumentItems.items))},
};
const CWinResourceTable kResources = {kDialogs, static_cast<int>(std::size(kDialogs)), nullptr, 0};

// The list of pages: one title per line, the selected one highlighted. A click or the Up and
// Down keys select; each change of the selection by the user is reported to the parent as
// WM_COMMAND with LBN_SELCHANGE.
class CPageList : public CWnd
{
public:
  // Must run before the dialog's window is made, since the template names this class and the
  // dialog manager cannot create a control of an unknown class. AfxRegisterClass accepts a class
  // that is registered already, so each opening of a dialog may call it.
  static void Register()
  {
    WNDCLASSW wc;
    wc.style = CS_DBLCLKS;
    // The class itself has only default behaviour; the list's own handling starts when
    // OnInitDialog subclasses the control with a CPageList.
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kPageListClass;
    AfxRegisterClass(&wc);
  }

  void SetItems(std::vector<std::wstring> items)
  {
    m_items = std::move(items);
    Invalidate();
  }
  int Selection() const { return m_selection; }
  // Unlike Choose, this sends nothing to the parent, so the dialog can set the highlight from
  // SetActivePage or put it back after a refusal without starting another page change.
  void SetSelection(int index)
  {
    m_selection = index;
    Invalidate();
  }

protected:
  // Owned by its window.
  void PostNcDestroy() override { delete this; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    switch (message)
    {
    case WM_PAINT:
      Paint();
      return 0;
    // Paint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    // CS_DBLCLKS turns the second of two quick clicks into this message; treating it as a plain
    // click keeps fast clicking on different rows working.
    case WM_LBUTTONDBLCLK:
      SetFocus();
      // The row is the click's y divided by the row height: with rows of 19 pixels, y = 40 gives
      // row 2. Choose drops a click below the last title.
      Choose(GET_Y_LPARAM(lParam) / RowHeight());
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_UP || wParam == VK_DOWN) Choose(m_selection + (wParam == VK_UP ? -1 : 1));
      return 0;
    case WM_GETDLGCODE:
      // Without this answer the dialog manager would use the arrow keys to move the focus, and
      // WM_KEYDOWN would not see them.
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      m_focused = message == WM_SETFOCUS;
      Invalidate();
      return 0;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
    }
  }

private:
  HFONT Font() const
  {
    // The control stores no font of its own, so painting and measuring both ask the dialog for its
    // font.
    return reinterpret_cast<HFONT>(::SendMessageW(::GetParent(m_hWnd), WM_GETFONT, 0, 0));
  }

  int RowHeight() const
  {
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, Font());
    TEXTMETRICW tm;
    // The text height plus 6 pixels of padding, or 19 when the font cannot be measured. The result
    // is above zero, as the division in WindowProc needs.
    const int height = ::GetTextMetricsW(dc, &tm) ? tm.tmHeight + 6 : 19;
    if (old) ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return height;
  }

  // Ignores an index outside the list, so Up on the first row and Down on the last do nothing, and
  // ignores the row already selected, so the parent hears only real changes.
  void Choose(int index)
  {
    if (index < 0 || index >= static_cast<int>(m_items.size()) || index == m_selection) return;
    // The selection changes before the message goes out, because the dialog's OnCommand reads
    // Selection() to learn which page is wanted.
    SetSelection(index);
    ::SendMessageW(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), LBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(m_hWnd));
  }

  void Paint()
  {
    const int rowHeight = RowHeight();
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ old = ::SelectObject(dc, Font());
    ::SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
    {
      RECT row{0, i * rowHeight, client.right, (i + 1) * rowHeight};
      const bool selected = i == m_selection;
      if (selected) ::FillRect(dc, &row, ::GetSysColorBrush(COLOR_HIGHLIGHT));
      ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      RECT text{row.left + 4, row.top, row.right - 2, row.bottom};
      std::wstring title = m_items[static_cast<size_t>(i)];
      title.resize(title.size() + 4); // room for the ellipsis
      ::DrawTextW(dc, title.data(), static_cast<int>(m_items[static_cast<size_t>(i)].size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      if (selected && m_focused) ::DrawFocusRect(dc, &row);
    }
    if (old) ::SelectObject(dc, old);
    ::EndPaint(m_hWnd, &ps);
  }

  std::vector<std::wstring> m_items;
  int m_selection = -1;
  bool m_focused = false;
};

// The host's own page: what the document is, read only.
class CRhinoDocumentPage : public CRhinoOptionsDialogPage
{
public:
  CRhinoDocumentPage(CRhinoDoc& doc, CWnd* parent)
      : CRhinoOptionsDialogPage(IDD_RHINO_DOCUMENT_PAGE, parent), m_doc(doc)
  {
  }

  BOOL OnInitDialog() override
  {
    CRhinoOptionsDialogPage::OnInitDialog();
    const std::filesystem::path path = std::filesystem::u8path(m_doc.Path());
    // One value for each entry of kDocumentRows, in the same order. An empty path means the
    // document has no file yet.
    const std::wstring values[] = {
        path.empty() ? L"(not saved)" : path.filename().wstring(),
        path.empty() ? L"" : path.parent_path().wstring(),
        std::to_wstring(m_doc.ObjectCount()),
        std::to_wstring(m_doc.m_material_table.MaterialCount()),
        std::to_wstring(m_doc.m_texture_mapping_table.MappingCount()),
        std::to_wstring(m_doc.PlugInRecords().size()),
    };
    for (int i = 0; i < kDocumentRowCount; ++i)
      ::SetDlgItemTextW(m_hWnd, static_cast<int>(kDocumentRows[i].valueId), values[i].c_str());
    return TRUE;
  }
  const wchar_t* EnglishPageTitle() override { return L"Document"; }
  const wchar_t* LocalPageTitle() override { return L"Document"; }
  // Pages end themselves, so this one must be made with new; the dialog's CPageReleaser makes the
  // call.
  void Release() override { delete this; }
  BOOL Apply() override { return TRUE; }
  int HostQuery(int) override { return 0; }
  const wchar_t* PageListTitle() override { return LocalPageTitle(); }

private:
  CRhinoDoc& m_doc;
};

// Compares without regard to case; a null title matches nothing, not even another null.
bool SameTitle(const wchar_t* a, const wchar_t* b)
{
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (std::towlower(*a) != std::towlower(*b)) return false;
  // The loop stops at the end of the shorter title, so only titles that end together are equal:
  // "Doc" against "Document" compares the terminator with 'u' and fails.
  return *a == *b;
}
} // namespace

VELMORA_WIN_RESOURCES(kResources)

CRhinoDocumentPropertiesDialog::CRhinoDocumentPropertiesDialog(CRhinoDoc& doc, CWnd* parent)
    : CRhinoDialog(IDD_RHINO_DOCUMENT_PROPERTIES, parent)
{
  AddPages(doc, parent);
}

CRhinoDocumentPropertiesDialog::~CRhinoDocumentPropertiesDialog() = default;

void CRhinoDocumentPropertiesDialog::AddPages(CRhinoDoc& doc, CWnd* parent)
{
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // The host's page goes in first, so index 0 exists even with no plug-ins, and the initial
  // m_active of 0 names a real page.
  m_pages.emplace_back(new CRhinoDocumentPage(doc, parent));
  HWND parentWindow = parent ? parent->m_hWnd : nullptr;
  CRhinoPlugInManager& plugins = RhinoApp().PlugIns();
  for (int i = 0; i < plugins.PlugInCount(); ++i)
  {
    // A new array for each plug-in, so pages already taken into m_pages are not added, and later
    // released, twice.
    ON_SimpleArray<CRhinoOptionsDialogPage*> added;
    plugins.PlugInInfo(i).m_plugin->AddPagesToDocumentPropertiesDialog(doc, parentWindow, added);
    for (CRhinoOptionsDialogPage* page : added)
      if (page) m_pages.emplace_back(page);
  }
}

INT_PTR CRhinoDocumentPropertiesDialog::DoModal()
{
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CPageList::Register();
  return CRhinoDialog::DoModal();
}

BOOL CRhinoDocumentPropertiesDialog::CreateModeless()
{
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CPageList::Register();
  if (!Create(IDD_RHINO_DOCUMENT_PROPERTIES, m_pParentWnd)) return FALSE;
  ShowWindow(SW_SHOW);
  return TRUE;
}

CRhinoOptionsDialogPage* CRhinoDocumentPropertiesDialog::Page(int index) const
{
  return index >= 0 && index < PageCount() ? m_pages[static_cast<std::size_t>(index)].get() : nullptr;
}

int CRhinoDocumentPropertiesDialog::FindPage(const wchar_t* title) const
{
  // The first match wins, so with equal titles the host's page comes before a plug-in's, and an
  // earlier plug-in's before a later one's.
  for (int i = 0; i < PageCount(); ++i)
  {
    CRhinoOptionsDialogPage* page = Page(i);
    if (SameTitle(title, page->EnglishPageTitle()) || SameTitle(title, page->LocalPageTitle()) ||
        SameTitle(title, page->PageListTitle()))
      return i;
  }
  return -1;
}

// The new page's window is made before the shown page is asked to give way, so a failure there
// leaves the old page in view. Only after both steps succeed do m_active, the list's highlight and
// the Defaults button change.
BOOL CRhinoDocumentPropertiesDialog::SetActivePage(int index)
{
  CRhinoOptionsDialogPage* next = Page(index);
  if (!next) return FALSE;
  if (!m_hWnd)
  {
    m_active = index;
    return TRUE;
  }
  CRhinoOptionsDialogPage* shown = Page(m_active);
  // The shown page is asked and hidden only if it is another page whose window is really visible;
  // on the first call from OnInitDialog there is none, so that step is skipped.
  const bool switching = shown != next && shown->m_hWnd && (shown->GetStyle() & WS_VISIBLE);
  if (!next->m_hWnd)
  {
    if (!next->CreatePage(this, PageOrigin())) return FALSE;
    ::SetWindowPos(next->m_hWnd, ::GetDlgItem(m_hWnd, IDC_RHINO_PAGE_LIST), 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); // tab order: list, page, buttons
  }
  if (switching && !shown->OnActivate(FALSE)) return FALSE;
  if (switching) shown->ShowWindow(SW_HIDE);
  m_active = index;
  next->OnActivate(TRUE);
  next->ShowWindow(SW_SHOW);
  if (auto* list =
          static_cast<CPageList*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, IDC_RHINO_PAGE_LIST))))
    list->SetSelection(index);
  UpdateDefaultsButton();
  return TRUE;
}

BOOL CRhinoDocumentPropertiesDialog::ApplyPages(UINT button)
{
  if (HWND pressed = ::GetDlgItem(m_hWnd, static_cast<int>(button))) ::SetFocus(pressed);
  BOOL all = TRUE;
  // Goes on after a refusal, so each page with a window gets its Apply call and one refusal only
  // turns the result to FALSE.
  for (const auto& page : m_pages)
    if (page->m_hWnd && !page->Apply()) all = FALSE;
  return all;
}

BOOL CRhinoDocumentPropertiesDialog::OnInitDialog()
{
  CRhinoDialog::OnInitDialog();
  auto* list = new CPageList; // the list's window owns it from here on (see PostNcDestroy)
  // The list must be attached before SetActivePage runs below, which finds it through
  // FromHandlePermanent to set the highlight.
  list->SubclassWindow(::GetDlgItem(m_hWnd, IDC_RHINO_PAGE_LIST));
  std::vector<std::wstring> titles;
  for (const auto& page : m_pages)
    titles.emplace_back(page->PageListTitle() ? page->PageListTitle() : L"");
  list->SetItems(std::move(titles));
  // Shows the page chosen before the window existed, or the host's page if that one cannot be
  // shown.
  if (!SetActivePage(m_active)) SetActivePage(0);
  return TRUE;
}

void CRhinoDocumentPropertiesDialog::OnOK()
{
  if (ApplyPages(IDOK)) CRhinoDialog::OnOK();
}

BOOL CRhinoDocumentPropertiesDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
  switch (LOWORD(wParam))
  {
  case IDC_RHINO_PAGE_LIST:
    if (HIWORD(wParam) == LBN_SELCHANGE)
    {
      auto* list = static_cast<CPageList*>(CWnd::FromHandlePermanent(reinterpret_cast<HWND>(lParam)));
      // The list has already moved its highlight, so a refused change must set it back to the page
      // still shown.
      if (list && !SetActivePage(list->Selection())) list->SetSelection(m_active);
    }
    return TRUE;
  case IDC_RHINO_APPLY:
    ApplyPages(IDC_RHINO_APPLY);
    return TRUE;
  case IDC_RHINO_DEFAULTS:
    if (CRhinoOptionsDialogPage* page = Page(m_active)) page->OnDefaults();
    return TRUE;
  default:
    return CRhinoDialog::OnCommand(wParam, lParam);
  }
}

POINT CRhinoDocumentPropertiesDialog::PageOrigin() const
{
  // MapDialogRect converts dialog units to pixels by the dialog's font, so the window must exist.
  // Only the corner is used: with base units of 6 by 13 pixels, (94, 7) becomes (141, 11).
  RECT r{kPageX, kPageY, kPageX + 1, kPageY + 1};
  ::MapDialogRect(m_hWnd, &r);
  return POINT{r.left, r.top};
}

// Reads m_active, so SetActivePage calls it after changing that.
void CRhinoDocumentPropertiesDialog::UpdateDefaultsButton()
{
  CRhinoOptionsDialogPage* page = Page(m_active);
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_RHINO_DEFAULTS),
               page && page->ShowDefaultsButton() ? SW_SHOW : SW_HIDE);
}
