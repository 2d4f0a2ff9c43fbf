#pragma once
// The number edit tests' fixture: a fresh windowing layer with the page made from
// IDD_NUMBER_PAGE, and input helpers that drive the edits as a pointer and a keyboard do.

#include "tests/ui/controls/NumberEditPage.h"
#include "tests/win/WinTestSupport.h"

class CNumberEditTest : public CWinTest
{
protected:
  void SetUp() override;
  void TearDown() override;
  // Makes the page from a template (the page of the fixture is made from IDD_NUMBER_PAGE).
  void MakePage(UINT templateId);

  static HWND Inner(const CWnd& edit) { return GetDlgItem(edit.m_hWnd, COrvNumberEdit::kInnerId); }
  static CString TextOf(HWND hwnd);
  // Screen point in the middle of a part of the edit.
  static POINT PointOf(const CWnd& edit, COrvNumberEdit::EPart part, int dy = 0);
  static void PointerTo(POINT screen);
  static void Left(bool down);
  // Moves the pointer to the part, presses the left button and releases it.
  static void Click(const CWnd& edit, COrvNumberEdit::EPart part);
  static void RightClick(const CWnd& edit, COrvNumberEdit::EPart part);
  // A key press with its character, as a keyboard makes them.
  static void Press(UINT virtualKey, wchar_t ch = 0);
  // Leaves the edits: the focus goes to the check box.
  void Leave();

  std::unique_ptr<CNumberPage> m_page;
};
