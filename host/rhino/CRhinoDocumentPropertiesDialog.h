#pragma once
// The host's document properties dialog: a list of pages at the left (the host's own
// "Document" page first, then the pages that the loaded plug-ins add through their document
// page hook, in load order), the selected page beside it, and OK, Cancel and Apply below.
// Apply and OK apply every page whose window has been made (a page never shown has nothing
// to apply); OK then ends the dialog, Cancel ends it without applying. The pages are made
// when the dialog object is constructed and ended through their Release when it is
// destroyed. The dialog's templates are resources of the host library.

#include "host/opennurbs/ON_SimpleArray.h"
#include "host/rhino/CRhinoOptionsDialogPage.h"

#include <memory>
#include <vector>

class CRhinoDoc;

// Control ids of the dialog's template.
enum : UINT
{
  IDD_RHINO_DOCUMENT_PROPERTIES = 12200,
  IDD_RHINO_DOCUMENT_PAGE = 12201,
  IDC_RHINO_PAGE_LIST = 12210,
  IDC_RHINO_APPLY = 12211,
  IDC_RHINO_DEFAULTS = 12212,
};

class CRhinoDocumentPropertiesDialog : public CRhinoDialog
{
public:
  // `doc` is borrowed and must outlive the dialog; `parent` (may be null) owns the dialog's
  // window and is the window the plug-ins' page hooks get.
  explicit CRhinoDocumentPropertiesDialog(CRhinoDoc& doc, CWnd* parent = nullptr);
  // Releases every page.
  ~CRhinoDocumentPropertiesDialog() override;

  // Runs the dialog under the host's module state; IDOK, IDCANCEL, or -1 when it cannot
  // be made.
  INT_PTR DoModal() override;
  // Shows the dialog as a modeless top-level window (for pictures and scripted use); OK
  // and Cancel then hide it. FALSE when it exists already or cannot be made.
  BOOL CreateModeless();

  int PageCount() const { return static_cast<int>(m_pages.size()); }
  // Null outside 0..PageCount()-1. The dialog keeps the page.
  CRhinoOptionsDialogPage* Page(int index) const;
  // The page whose English, local or list title is `title` (case-insensitive), or -1.
  int FindPage(const wchar_t* title) const;
  // The page shown, or the one that will be shown first.
  int ActivePage() const { return m_active; }
  // Shows the page, making its window the first time; before the dialog's window exists it
  // only chooses the page shown first. FALSE for a bad index, when the shown page refuses
  // to be hidden, or when the page's window cannot be made.
  BOOL SetActivePage(int index);
  // Applies the pages whose window has been made; TRUE when each answered TRUE. The focus
  // moves first to the Apply or OK button, as a click would, so that a control that
  // commits its text when it loses the focus has committed it.
  BOOL ApplyPages(UINT button = IDC_RHINO_APPLY);

protected:
  BOOL OnInitDialog() override;
  // Applies; ends the dialog only when every page agreed.
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
  void AddPages(CRhinoDoc& doc, CWnd* parent);
  POINT PageOrigin() const;
  void UpdateDefaultsButton();

  // A page's owner: ends it through its Release.
  struct CPageReleaser
  {
    void operator()(CRhinoOptionsDialogPage* page) const { page->Release(); }
  };
  std::vector<std::unique_ptr<CRhinoOptionsDialogPage, CPageReleaser>> m_pages;
  int m_active = 0;
};
