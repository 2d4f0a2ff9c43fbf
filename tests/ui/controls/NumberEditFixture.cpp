// The number edit tests' fixture.

#include "tests/ui/controls/NumberEditFixture.h"

// Builds a fresh page for each test and turns simple requests into simulated pointer and key
// input. The base class sets up first and tears down last, so the page exists only in between.
// PointOf supplies screen points for the click helpers, and each input helper pumps messages
// before returning.
void CNumberEditTest::SetUp()
{
  CWinTest::SetUp();
  MakePage(IDD_NUMBER_PAGE);
}

void CNumberEditTest::TearDown()
{
  m_page.reset();
  CWinTest::TearDown();
}

void CNumberEditTest::MakePage(UINT templateId)
{
  m_page = std::make_unique<CNumberPage>(templateId);
  ASSERT_TRUE(m_page->Create(templateId));
  WinPumpMessages();
  // Drops what was logged while the page was being made, so tests see only their own events.
  m_page->m_log.clear();
}

CString CNumberEditTest::TextOf(HWND hwnd)
{
  CString text;
  CWnd::FromHandle(hwnd)->GetWindowText(text);
  return text;
}

POINT CNumberEditTest::PointOf(const CWnd& edit, COrvNumberEdit::EPart part, int dy)
{
  RECT c;
  edit.GetClientRect(&c);
  const LONG w = c.right, h = c.bottom;
  // By part: the gap column between the text and the buttons, then text, up, down.
  const POINT points[] = {{w - 16, h / 2}, {w / 3, h / 2}, {w - 8, h / 4}, {w - 8, h * 3 / 4}};
  POINT p = points[part];
  p.y += dy;
  edit.ClientToScreen(&p);
  return p;
}

void CNumberEditTest::PointerTo(POINT screen)
{
  WinInputMouseMove(screen.x, screen.y);
  WinPumpMessages();
}

void CNumberEditTest::Left(bool down)
{
  WinInputMouseButton(VK_LBUTTON, down);
  WinPumpMessages();
}

void CNumberEditTest::Click(const CWnd& edit, COrvNumberEdit::EPart part)
{
  PointerTo(PointOf(edit, part));
  Left(true);
  Left(false);
}

void CNumberEditTest::RightClick(const CWnd& edit, COrvNumberEdit::EPart part)
{
  PointerTo(PointOf(edit, part));
  WinInputMouseButton(VK_RBUTTON, true);
  WinInputMouseButton(VK_RBUTTON, false);
  WinPumpMessages();
}

void CNumberEditTest::Press(UINT virtualKey, wchar_t ch)
{
  WinInputKey(virtualKey, true);
  if (ch) WinInputChar(ch);
  WinInputKey(virtualKey, false);
  WinPumpMessages();
}

void CNumberEditTest::Leave()
{
  m_page->m_on.SetFocus();
  WinPumpMessages();
}
