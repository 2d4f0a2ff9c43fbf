#pragma once
// CWyEdit: the inner edit of a number edit, a multi-line system edit control placed over the
// owner's text part, in which the user types. It asks the dialog for every key (so Tab, Enter,
// Escape and the arrows reach it), offers keys and characters to its owner first, selects its
// whole text whenever it gets the focus, and hands context-menu requests to the owner (its own
// menu when the owner answers 0). Everything else is the system edit control's.

#include "host/win/CEdit.h"

class COrvNumberEdit;

// The number edit's inner edit.
class CWyEdit : public CEdit
{
public:
  // `owner` made this edit and outlives it; not owned.
  explicit CWyEdit(COrvNumberEdit* owner) : m_pOwner(owner) {}
  ~CWyEdit() override;

  // Selects the whole text, scrolls the caret into view, then back to the start of the text.
  void SelectAllFromStart();

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
  LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
  LRESULT OnChar(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetFocus(WPARAM wParam, LPARAM lParam);
  LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
  LRESULT OnLButtonDblClk(WPARAM wParam, LPARAM lParam);
  LRESULT OnContextMenu(WPARAM wParam, LPARAM lParam);

  COrvNumberEdit* m_pOwner;

  static const CMessageMapEntry<CWyEdit> s_messageMap[7];
};
