#pragma once
// The host's dialog classes and the pages that its dialogs stack: a dialog holding pages shows
// one page at a time in its page area. A page is made from a dialog template of the module
// whose state is current when the page object is constructed (a plug-in constructs its pages
// under its own module state), and its window's messages run under that state.
// Page objects belong to the dialog that holds them, which ends each through Release.

#include "host/win/CDialog.h"

// The host user-interface library's dialog.
class CRhinoUiDialog : public CDialog
{
public:
  CRhinoUiDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}
};

// The host application's dialog.
class CRhinoDialog : public CRhinoUiDialog
{
public:
  using CRhinoUiDialog::CRhinoUiDialog;
};

class CRhinoStackedDialogPage : public CRhinoDialog
{
public:
  // `parent` (may be null) is borrowed; the window is made later, by CreatePage.
  CRhinoStackedDialogPage(UINT templateId, CWnd* parent);

  // Makes the page's window, hidden, as a child of `holder` with its top-left corner at
  // `origin` (holder's client pixels), from the page's template without its caption and
  // disabled styles and as a control parent, so that the holder's tab order runs through
  // the page. OnInitDialog runs meanwhile. FALSE when the window exists already, the
  // template is missing from the page's module, or the window cannot be made.
  BOOL CreatePage(CWnd* holder, POINT origin);

  BOOL OnInitDialog() override;
  virtual const wchar_t* EnglishPageTitle() = 0;
  virtual const wchar_t* LocalPageTitle() = 0;
  // Ends the page's life (the window too, if it still exists); the holder calls it once
  // and never uses the page afterwards.
  virtual void Release() = 0;
  // The holder is about to show (TRUE) or hide (FALSE) the page; FALSE keeps the page as
  // it is. Base: TRUE.
  virtual BOOL OnActivate(BOOL active);
  // Whether the holder shows its Defaults button with this page. Base: FALSE.
  virtual BOOL ShowDefaultsButton();
  // The Defaults button was clicked. Base: nothing.
  virtual void OnDefaults();

protected:
  void DoDataExchange(CDataExchange* dx) override;
  // OK and Cancel (Enter and Escape inside the page) go to the dialog that holds the page.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
  AFX_MODULE_STATE* m_pPageModuleState; // current at construction; lives as long as its module
};

// A page of the host's options and document properties dialogs.
class CRhinoOptionsDialogPage : public CRhinoStackedDialogPage
{
public:
  using CRhinoStackedDialogPage::CRhinoStackedDialogPage;

  // Writes what the page shows back to where it came from; TRUE when done. The holder
  // applies only pages whose window has been made.
  virtual BOOL Apply() = 0;
  // A query of the host with one argument; this host does not ask it.
  virtual int HostQuery(int argument) = 0;
  // The text of the page's entry in the holder's list of pages.
  virtual const wchar_t* PageListTitle() = 0;
};
