// The standard edit control ("Edit"): single- and multi-line text with a caret and a
// selection, typing, the arrow keys, the mouse, the layer's clipboard, undo of the last
// change, its own context menu, and EN_CHANGE / EN_SETFOCUS / EN_KILLFOCUS to the parent.
// Positions are character indices into the window text; multi-line text breaks lines at
// "\r\n" (or "\n"), and also at spaces when the control has no ES_AUTOHSCROLL.

#include "host/win/WinGdi.h"
#include "host/win/WinInternal.h"
#include "host/win/WinUser.h"

#include <algorithm>
#include <cwctype>

namespace
{
// Keeps an edit control's state in CWinEditData and acts on it through a CEdit, a helper that
// WinEditProc builds for one message and drops when the handler returns. kMessageRows maps the
// message to its handler. Typing, deleting, pasting and EM_REPLACESEL change text through Replace,
// and caret moves by key or mouse go through Move; both call ScrollCaret, which brings the caret
// into view and repaints. The text lives in the window, and Lines works the layout out again on
// request, so there is no stored layout to keep in step.
const int kMargin = 1;

class CWinEditData : public CWinControlData
{
public:
  HFONT m_font = nullptr;
  // The anchor is the fixed end of the selection and the caret the moving one, in either order;
  // equal values mean no selection.
  int m_caret = 0, m_anchor = 0;
  int m_scrollX = 0;   // pixels
  int m_firstLine = 0; // multi-line
  bool m_focused = false, m_selecting = false;
  int m_limit = 0x7FFFFFFE;
  // The whole text as it was before the last undoable change.
  std::wstring m_undoText;
  int m_undoCaret = 0;
  bool m_canUndo = false;
};

struct CLine
{
  int start, end; // [start, end) without the line break
};

// Everything one operation needs: the window, its state, its text, a measuring context.
class CEdit
{
public:
  // m_text refers to the window's own string, so changes to it need no writing back. The font is
  // selected here so that measuring agrees with what Paint draws.
  CEdit(HWND hwnd, CWinEditData& data)
      : m_hwnd(hwnd), m_data(data), m_text(WinWindowOf(hwnd)->text),
        m_style(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)))
  {
    m_dc = GetDC(hwnd);
    m_old = data.m_font ? SelectObject(m_dc, data.m_font) : nullptr;
    // At least 1, because CharAt and ScrollCaret divide by it.
    m_lineHeight = std::max(1, WinLineHeight(m_dc));
  }
  ~CEdit()
  {
    if (m_old) SelectObject(m_dc, m_old);
    ReleaseDC(m_hwnd, m_dc);
  }
  // A copy would release the same context twice.
  CEdit(const CEdit&) = delete;
  CEdit& operator=(const CEdit&) = delete;

  bool Multi() const { return (m_style & ES_MULTILINE) != 0; }
  int Len() const { return static_cast<int>(m_text.size()); }
  int SelMin() const { return std::min(m_data.m_caret, m_data.m_anchor); }
  int SelMax() const { return std::max(m_data.m_caret, m_data.m_anchor); }
  RECT Format() const
  {
    RECT c;
    GetClientRect(m_hwnd, &c);
    return RECT{c.left + kMargin, c.top, c.right - kMargin, c.bottom};
  }
  int Width(int from, int to) const { return WinTextWidth(m_dc, m_text.data() + from, to - from); }

  // Gives at least one line even for empty text, which callers rely on when they index or use
  // size() - 1. Text ending in a break gets an empty last line: "ab\r\n" gives [0, 2) and [4, 4).
  std::vector<CLine> Lines() const
  {
    std::vector<CLine> lines;
    if (!Multi()) return {CLine{0, Len()}};
    const bool wrap = !(m_style & ES_AUTOHSCROLL);
    const int width = ::Width(Format());
    for (int start = 0;;)
    {
      size_t nl = m_text.find(L'\n', static_cast<size_t>(start));
      int end = nl == std::wstring::npos ? Len() : static_cast<int>(nl);
      const int next = end + 1;
      if (end > start && m_text[end - 1] == L'\r') --end;
      while (wrap && end > start && Width(start, end) > width)
      {
        int fit = end;
        // At least one character stays on the line, so the loop moves on even when the control is
        // narrower than a character.
        while (fit > start + 1 && Width(start, fit) > width)
          --fit;
        // Breaks after the last space that fits, or inside the word if there is none. With "hello
        // world" and room for 8 characters, fit is 8, the space is at 5, and the lines are [0, 6)
        // and [6, 11).
        const size_t space = m_text.rfind(L' ', static_cast<size_t>(fit - 1));
        if (space != std::wstring::npos && static_cast<int>(space) > start) fit = static_cast<int>(space) + 1;
        lines.push_back(CLine{start, fit});
        start = fit;
      }
      lines.push_back(CLine{start, end});
      if (nl == std::wstring::npos) return lines;
      start = next;
    }
  }

  // Searching from the end puts a position at a wrap on the lower line, where it is that line's
  // start, and a position inside a line break on the line before it.
  int LineOf(const std::vector<CLine>& lines, int pos) const
  {
    for (size_t i = lines.size(); i-- > 0;)
      if (pos >= lines[i].start) return static_cast<int>(i);
    return 0;
  }

  int LineX(const CLine& line) const
  {
    const RECT f = Format();
    const int free = ::Width(f) - Width(line.start, line.end);
    if (m_style & ES_CENTER) return f.left + std::max(0, free / 2);
    if (m_style & ES_RIGHT) return f.left + std::max(0, free);
    return f.left;
  }

  // Gives client coordinates, which lie outside the client area when the position is scrolled out
  // of view. A position inside "\r\n" counts as the line's end.
  POINT PosOf(int pos) const
  {
    const std::vector<CLine> lines = Lines();
    const int i = LineOf(lines, pos);
    const CLine& line = lines[i];
    const int x = LineX(line) + Width(line.start, std::min(pos, line.end)) - m_data.m_scrollX;
    return POINT{x, Format().top + (i - m_data.m_firstLine) * m_lineHeight};
  }

  // Picks the character boundary nearest to the point, the earlier one on a tie, so the right half
  // of a character gives the position after it. Points beyond the first or last line are taken to
  // that line.
  int CharAt(POINT p) const
  {
    const std::vector<CLine> lines = Lines();
    const int i = std::clamp(m_data.m_firstLine + (p.y - Format().top) / m_lineHeight, 0,
                             static_cast<int>(lines.size()) - 1);
    const CLine& line = lines[i];
    int best = line.start, bestDistance = 1 << 30;
    for (int pos = line.start; pos <= line.end; ++pos)
    {
      const int d = std::abs(LineX(line) + Width(line.start, pos) - m_data.m_scrollX - p.x);
      if (d < bestDistance) best = pos, bestDistance = d;
    }
    return best;
  }

  void ScrollCaret()
  {
    const RECT f = Format();
    // An edit with no room for text (shrunk to nothing for a moment) keeps its view.
    if (::Width(f) <= 0 || ::Height(f) <= 0) return;
    const std::vector<CLine> lines = Lines();
    const int i = LineOf(lines, m_data.m_caret);
    const CLine& line = lines[i];
    const int x = LineX(line) - f.left + Width(line.start, std::min(m_data.m_caret, line.end));
    // The - 1 further down leaves room for the one-pixel caret: with a width of 100 and x 150,
    // m_scrollX becomes 51 and the caret falls on 99, the last column.
    if (x < m_data.m_scrollX)
      m_data.m_scrollX = x;
    else if (x > m_data.m_scrollX + ::Width(f) - 1)
      m_data.m_scrollX = x - ::Width(f) + 1;
    const int visible = std::max(1, ::Height(f) / m_lineHeight);
    if (i < m_data.m_firstLine)
      m_data.m_firstLine = i;
    else if (i >= m_data.m_firstLine + visible)
      m_data.m_firstLine = i - visible + 1;
    Invalidate();
  }

  void Invalidate() { InvalidateRect(m_hwnd, nullptr, TRUE); }

  // Replaces the selection, or inserts at the caret when there is none, and leaves nothing
  // selected. It does not look at ES_READONLY: callers acting for the user check that first, while
  // EM_REPLACESEL goes ahead.
  void Replace(const std::wstring& with, bool undoable = true)
  {
    std::wstring insert = with;
    if (!Multi()) std::erase_if(insert, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
    // The selection about to go is counted as free space: limit 10, length 10 and 3 selected leave
    // room for 3.
    const int room = std::max(0, m_data.m_limit - (Len() - (SelMax() - SelMin())));
    insert.resize(std::min<size_t>(insert.size(), static_cast<size_t>(room)));
    // With nothing to insert and nothing to delete, the undo state is kept and no EN_CHANGE is
    // sent.
    if (insert.empty() && SelMin() == SelMax()) return;
    if (undoable)
    {
      m_data.m_undoText = m_text;
      m_data.m_undoCaret = m_data.m_caret;
      m_data.m_canUndo = true;
    }
    const int at = SelMin();
    m_text.replace(static_cast<size_t>(at), static_cast<size_t>(SelMax() - at), insert);
    m_data.m_caret = m_data.m_anchor = at + static_cast<int>(insert.size());
    ScrollCaret();
    // Sent last, when text, caret and scrolling agree, because the parent's handler may read or
    // change them.
    WinNotifyParent(m_hwnd, EN_CHANGE);
  }

  void Move(int pos, bool extend)
  {
    m_data.m_caret = std::clamp(pos, 0, Len());
    if (!extend) m_data.m_anchor = m_data.m_caret;
    ScrollCaret();
  }

  // Moves over "\r\n" as one character, so the caret does not land inside it: in "a\r\nb" forward
  // from 1 gives 3, and back from 3 gives 1.
  int Step(int pos, int direction) const
  {
    if (direction < 0)
      return pos >= 2 && m_text.compare(static_cast<size_t>(pos - 2), 2, L"\r\n") == 0 ? pos - 2
                                                                                       : std::max(0, pos - 1);
    return pos + 2 <= Len() && m_text.compare(static_cast<size_t>(pos), 2, L"\r\n") == 0
               ? pos + 2
               : std::min(Len(), pos + 1);
  }

  // Backwards it goes to the start of a word, forwards to the start of the next. In "foo bar" 7
  // goes back to 4, and 1 goes forward to 4.
  int Word(int pos, int direction) const
  {
    auto isWord = [this](int i) { return !std::iswspace(m_text[static_cast<size_t>(i)]); };
    if (direction < 0)
    {
      while (pos > 0 && !isWord(pos - 1))
        --pos;
      while (pos > 0 && isWord(pos - 1))
        --pos;
      return pos;
    }
    while (pos < Len() && isWord(pos))
      ++pos;
    while (pos < Len() && !isWord(pos))
      ++pos;
    return pos;
  }

  void Paint(HDC dc)
  {
    RECT client;
    GetClientRect(m_hwnd, &client);
    const bool disabled = (m_style & WS_DISABLED) != 0;
    // Disabled and read-only controls ask for the static colours. The parent may set colours in dc
    // while answering and return a brush.
    const UINT colorMessage = (disabled || (m_style & ES_READONLY)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
        GetParent(m_hwnd), colorMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hwnd)));
    if (!brush) brush = GetSysColorBrush(colorMessage == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE);
    FillRect(dc, &client, brush);
    HGDIOBJ old = m_data.m_font ? SelectObject(dc, m_data.m_font) : nullptr;
    if (disabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    // Read after the parent's answer and the grey override, so unselected text returns to that
    // colour after a selected part has changed it.
    const COLORREF textColor = GetTextColor(dc);
    SetBkMode(dc, TRANSPARENT);
    const bool showSelection = m_data.m_focused || (m_style & ES_NOHIDESEL);
    const std::vector<CLine> lines = Lines();
    for (int i = m_data.m_firstLine; i < static_cast<int>(lines.size()); ++i)
    {
      const int y = Format().top + (i - m_data.m_firstLine) * m_lineHeight;
      if (y >= client.bottom) break;
      const CLine& line = lines[i];
      int x = LineX(line) - m_data.m_scrollX;
      // Cuts the line before, within and after the selection, clamped to the line. Line [10, 20)
      // with selection 15 to 30 gives 10, 15, 20, 20, leaving the last part empty.
      const int cuts[4] = {line.start, std::clamp(SelMin(), line.start, line.end),
                           std::clamp(SelMax(), line.start, line.end), line.end};
      for (int part = 0; part < 3; ++part)
      {
        const int from = cuts[part], to = cuts[part + 1];
        const int w = Width(from, to);
        const bool selected = part == 1 && showSelection && from < to;
        if (selected)
        {
          RECT band{x, y, x + w, y + m_lineHeight};
          FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColor);
        WinDrawTextLine(dc, x, y, m_text.data() + from, to - from);
        x += w;
      }
    }
    if (m_data.m_focused && !disabled)
    {
      const POINT c = PosOf(m_data.m_caret);
      RECT caret{c.x, c.y, c.x + 1, c.y + m_lineHeight};
      FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    if (old) SelectObject(dc, old);
  }

  HWND m_hwnd;
  CWinEditData& m_data;
  std::wstring& m_text;
  // Read when the CEdit is built; a style change made while handling a message shows from the next
  // CEdit on.
  DWORD m_style;
  HDC m_dc = nullptr;
  HGDIOBJ m_old = nullptr;
  int m_lineHeight = 1;
};

void Copy(CEdit& e)
{
  if (e.SelMin() < e.SelMax())
    WinSetClipboardText(
        e.m_text.substr(static_cast<size_t>(e.SelMin()), static_cast<size_t>(e.SelMax() - e.SelMin())));
}

bool ReadOnly(const CEdit& e)
{
  return (e.m_style & ES_READONLY) != 0;
}

void Undo(CEdit& e)
{
  if (!e.m_data.m_canUndo || ReadOnly(e)) return;
  // Swapping keeps the replaced text as the new undo text, so a second undo brings the change
  // back.
  std::swap(e.m_text, e.m_data.m_undoText);
  e.m_data.m_caret = e.m_data.m_anchor = std::min(e.m_data.m_undoCaret, e.Len());
  e.ScrollCaret();
  WinNotifyParent(e.m_hwnd, EN_CHANGE);
}

LRESULT Char(CEdit& e, wchar_t ch)
{
  switch (ch)
  {
  case 1: // Ctrl+A
    e.m_data.m_anchor = 0;
    e.Move(e.Len(), true);
    return 0;
  case 3: // Ctrl+C
    Copy(e);
    return 0;
  case 22: // Ctrl+V
    if (!ReadOnly(e)) e.Replace(WinGetClipboardText());
    return 0;
  case 24: // Ctrl+X
    Copy(e);
    if (!ReadOnly(e)) e.Replace(L"");
    return 0;
  case 26: // Ctrl+Z
    Undo(e);
    return 0;
  default:
    break;
  }
  // Comes after the control codes, so selecting everything and copying still work in a read-only
  // control.
  if (ReadOnly(e)) return 0;
  if (ch == VK_BACK)
  {
    // With no selection, the preceding character or line break becomes one. At position 0 it stays
    // empty and Replace does nothing.
    if (e.SelMin() == e.SelMax()) e.m_data.m_anchor = e.Step(e.m_data.m_caret, -1);
    e.Replace(L"");
  }
  else if (ch == L'\r' && e.Multi())
    e.Replace(L"\r\n");
  else if (ch == L'\t' && e.Multi())
    e.Replace(L"\t");
  else if (ch >= 32 && !((e.m_style & ES_NUMBER) && !std::iswdigit(ch)))
    e.Replace(std::wstring(1, ch));
  return 0;
}

LRESULT Key(CEdit& e, UINT vk)
{
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  const std::vector<CLine> lines = e.Lines();
  const int caret = e.m_data.m_caret;
  const int line = e.LineOf(lines, caret);
  // Finds the character nearest the caret's x on the target line; in a single-line control Up and
  // Down act as Left and Right. With m_firstLine 5 and target 4, y is one line above the top,
  // which CharAt turns back into 5 - 1 = 4.
  auto vertical = [&](int delta)
  {
    if (!e.Multi()) return delta < 0 ? e.Step(caret, -1) : e.Step(caret, +1);
    const int target = std::clamp(line + delta, 0, static_cast<int>(lines.size()) - 1);
    const POINT p = e.PosOf(caret);
    return e.CharAt(POINT{p.x, e.Format().top + (target - e.m_data.m_firstLine) * e.m_lineHeight});
  };
  switch (vk)
  {
  case VK_LEFT:
  case VK_RIGHT:
  {
    const int direction = vk == VK_LEFT ? -1 : 1;
    if (!shift && e.SelMin() != e.SelMax())
      e.Move(direction < 0 ? e.SelMin() : e.SelMax(), false);
    else
      e.Move(ctrl ? e.Word(caret, direction) : e.Step(caret, direction), shift);
    return 0;
  }
  case VK_HOME:
    e.Move(ctrl ? 0 : lines[line].start, shift);
    return 0;
  case VK_END:
    e.Move(ctrl ? e.Len() : lines[line].end, shift);
    return 0;
  case VK_UP:
  case VK_DOWN:
    e.Move(vertical(vk == VK_UP ? -1 : 1), shift);
    return 0;
  case VK_DELETE:
    if (shift) return Char(e, 24);
    if (!ReadOnly(e))
    {
      if (e.SelMin() == e.SelMax()) e.m_data.m_anchor = e.Step(caret, +1);
      e.Replace(L"");
    }
    return 0;
  case VK_INSERT:
    return shift ? Char(e, 22) : (ctrl ? Char(e, 3) : 0);
  default:
    return 0;
  }
}

// The point in a mouse message's lParam.
POINT PointOf(LPARAM lParam)
{
  return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

void ContextMenu(CEdit& e, LPARAM lParam)
{
  const bool selection = e.SelMin() < e.SelMax(), writable = !ReadOnly(e);
  // The ids are the messages themselves, so the choice can be sent straight back to the control;
  // rows with id 0 cannot be chosen.
  const std::vector<CWinMenuItem> items = {
      {WM_UNDO, L"&Undo", e.m_data.m_canUndo && writable},
      {0, L"", false},
      {WM_CUT, L"Cu&t", selection && writable},
      {WM_COPY, L"&Copy", selection},
      {WM_PASTE, L"&Paste", writable && !WinGetClipboardText().empty()},
      {WM_CLEAR, L"&Delete", selection && writable},
      {0, L"", false},
      {EM_SETSEL, L"Select &All", e.Len() > 0},
  };
  POINT p = PointOf(lParam);
  // -1 means the menu was asked for from the keyboard, without a pointer position, so it opens at
  // the caret.
  if (lParam == -1)
  {
    p = e.PosOf(e.m_data.m_caret);
    ClientToScreen(e.m_hwnd, &p);
  }
  SetFocus(e.m_hwnd);
  const UINT chosen = WinTrackPopupMenu(items, p);
  for (const CWinMenuItem& item : items)
    if (item.id && item.id == chosen && item.enabled)
      SendMessageW(e.m_hwnd, chosen, 0, chosen == EM_SETSEL ? -1 : 0);
}

// One message's handling: the message, its two parameters; what the message returns.
using MessageHandler = LRESULT (*)(CEdit& e, UINT message, WPARAM wParam, LPARAM lParam);

// The messages the control does not handle itself.
LRESULT DefaultProcessing(CEdit& e, UINT message, WPARAM wParam, LPARAM lParam)
{
  return DefWindowProcW(e.m_hwnd, message, wParam, lParam);
}

LRESULT OnPaint(CEdit& e, UINT, WPARAM, LPARAM)
{
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(e.m_hwnd, &ps);
  e.Paint(dc);
  EndPaint(e.m_hwnd, &ps);
  return 0;
}

LRESULT OnChar(CEdit& e, UINT, WPARAM wParam, LPARAM)
{
  return Char(e, static_cast<wchar_t>(wParam));
}

LRESULT OnKeyDown(CEdit& e, UINT, WPARAM wParam, LPARAM)
{
  return Key(e, static_cast<UINT>(wParam));
}

LRESULT OnLButtonDown(CEdit& e, UINT, WPARAM wParam, LPARAM lParam)
{
  CWinEditData& d = e.m_data;
  if (!d.m_focused) SetFocus(e.m_hwnd);
  if (WinControlData<CWinEditData>(e.m_hwnd) != &d) return 0; // the focus change ended the window
  e.Move(e.CharAt(PointOf(lParam)), (wParam & MK_SHIFT) != 0);
  d.m_selecting = true;
  // With the capture, dragging goes on when the pointer leaves the control, and moves out there
  // scroll the text through Move and ScrollCaret.
  SetCapture(e.m_hwnd);
  return 0;
}

LRESULT OnMouseMove(CEdit& e, UINT, WPARAM, LPARAM lParam)
{
  if (e.m_data.m_selecting) e.Move(e.CharAt(PointOf(lParam)), true);
  return 0;
}

LRESULT OnLButtonUp(CEdit& e, UINT, WPARAM, LPARAM)
{
  // Releasing the capture sends WM_CAPTURECHANGED, whose handler clears m_selecting; the same
  // happens when another window takes the capture.
  if (e.m_data.m_selecting) ReleaseCapture();
  return 0;
}

LRESULT OnCaptureChanged(CEdit& e, UINT, WPARAM, LPARAM)
{
  e.m_data.m_selecting = false;
  return 0;
}

// Selects the word under the pointer.
LRESULT OnLButtonDblClk(CEdit& e, UINT, WPARAM, LPARAM lParam)
{
  const int at = e.CharAt(PointOf(lParam));
  // Word is called just after a non-space character, because from a space it would run back to the
  // preceding word. In "foo bar" a click at 5 selects 4 to 7, without a trailing space.
  e.m_data.m_anchor =
      at > 0 && at <= e.Len() && !std::iswspace(e.m_text[static_cast<size_t>(at - 1)]) ? e.Word(at, -1) : at;
  int end = at;
  while (end < e.Len() && !std::iswspace(e.m_text[static_cast<size_t>(end)]))
    ++end;
  e.Move(end, true);
  return 0;
}

// WM_SETFOCUS and WM_KILLFOCUS.
LRESULT OnFocus(CEdit& e, UINT message, WPARAM, LPARAM)
{
  e.m_data.m_focused = message == WM_SETFOCUS;
  e.Invalidate();
  WinNotifyParent(e.m_hwnd, e.m_data.m_focused ? EN_SETFOCUS : EN_KILLFOCUS);
  return 0;
}

LRESULT OnSetText(CEdit& e, UINT message, WPARAM wParam, LPARAM lParam)
{
  CWinEditData& d = e.m_data;
  // Default processing stores the text first. The old positions may lie beyond the new text and so
  // go back to 0, and the undo text no longer applies.
  DefWindowProcW(e.m_hwnd, message, wParam, lParam);
  d.m_caret = d.m_anchor = d.m_scrollX = d.m_firstLine = 0;
  d.m_canUndo = false;
  e.Invalidate();
  if (!e.Multi()) WinNotifyParent(e.m_hwnd, EN_CHANGE);
  return TRUE;
}

LRESULT OnSetSel(CEdit& e, UINT, WPARAM wParam, LPARAM lParam)
{
  CWinEditData& d = e.m_data;
  // The cast to LONG brings back -1 when a 64-bit parameter holds it as 0xFFFFFFFF.
  const int start = static_cast<int>(static_cast<LONG>(wParam)),
            end = static_cast<int>(static_cast<LONG>(lParam));
  // A start of -1 drops the selection and keeps the caret; a negative end means the end of the
  // text, so 0 and -1 select it whole. The view does not scroll; EM_SCROLLCARET does that.
  if (start == -1)
    d.m_anchor = d.m_caret;
  else
  {
    d.m_anchor = std::clamp(start, 0, e.Len());
    d.m_caret = end < 0 ? e.Len() : std::clamp(end, 0, e.Len());
  }
  e.Invalidate();
  return 0;
}

LRESULT OnGetSel(CEdit& e, UINT, WPARAM wParam, LPARAM lParam)
{
  if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(e.SelMin());
  if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(e.SelMax());
  // Each half has 16 bits, so positions above 65535 come through whole only by the two pointers.
  return MAKELRESULT(e.SelMin(), e.SelMax());
}

LRESULT OnReplaceSel(CEdit& e, UINT, WPARAM wParam, LPARAM lParam)
{
  // wParam says whether the change can be undone; a null text deletes the selection.
  e.Replace(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"", wParam != 0);
  return 0;
}

LRESULT OnScrollCaret(CEdit& e, UINT, WPARAM, LPARAM)
{
  e.ScrollCaret();
  return TRUE;
}

// Scrolls by wParam average characters across and lParam lines down (multi-line only).
LRESULT OnLineScroll(CEdit& e, UINT, WPARAM wParam, LPARAM lParam)
{
  if (!e.Multi()) return FALSE;
  CWinEditData& d = e.m_data;
  TEXTMETRICW tm;
  GetTextMetricsW(e.m_dc, &tm);
  int widest = 0;
  const std::vector<CLine> lines = e.Lines();
  for (const CLine& line : lines)
    widest = std::max(widest, e.Width(line.start, line.end));
  d.m_scrollX = std::clamp(d.m_scrollX + static_cast<int>(static_cast<LONG>(wParam)) * tm.tmAveCharWidth, 0,
                           std::max(0, widest));
  d.m_firstLine = std::clamp(d.m_firstLine + static_cast<int>(static_cast<LONG>(lParam)), 0,
                             static_cast<int>(lines.size()) - 1);
  e.Invalidate();
  return TRUE;
}

LRESULT OnGetLineCount(CEdit& e, UINT, WPARAM, LPARAM)
{
  return static_cast<LRESULT>(e.Lines().size());
}

LRESULT OnGetFirstVisibleLine(CEdit& e, UINT, WPARAM, LPARAM)
{
  return e.Multi() ? e.m_data.m_firstLine : 0;
}

LRESULT OnLimitText(CEdit& e, UINT, WPARAM wParam, LPARAM)
{
  e.m_data.m_limit = wParam ? static_cast<int>(wParam) : 0x7FFFFFFE;
  return 0;
}

LRESULT OnCanUndo(CEdit& e, UINT, WPARAM, LPARAM)
{
  return e.m_data.m_canUndo;
}

// EM_UNDO and WM_UNDO.
LRESULT OnUndo(CEdit& e, UINT, WPARAM, LPARAM)
{
  Undo(e);
  return TRUE;
}

LRESULT OnSetReadOnly(CEdit& e, UINT, WPARAM wParam, LPARAM)
{
  SetWindowLongW(e.m_hwnd, GWL_STYLE,
                 static_cast<LONG>(wParam ? (e.m_style | ES_READONLY) : (e.m_style & ~ES_READONLY)));
  e.Invalidate();
  return TRUE;
}

LRESULT OnPosFromChar(CEdit& e, UINT, WPARAM wParam, LPARAM)
{
  const POINT p = e.PosOf(std::clamp(static_cast<int>(wParam), 0, e.Len()));
  return MAKELRESULT(p.x, p.y);
}

LRESULT OnCharFromPos(CEdit& e, UINT, WPARAM, LPARAM lParam)
{
  const int at = e.CharAt(PointOf(lParam));
  return MAKELRESULT(at, e.LineOf(e.Lines(), at));
}

// WM_CUT, WM_COPY and WM_PASTE do what their control characters do.
LRESULT OnClipboard(CEdit& e, UINT message, WPARAM, LPARAM)
{
  return Char(e, message == WM_CUT ? 24 : message == WM_COPY ? 3 : 22);
}

LRESULT OnClear(CEdit& e, UINT, WPARAM, LPARAM)
{
  if (!ReadOnly(e)) e.Replace(L"");
  return 0;
}

LRESULT OnContextMenu(CEdit& e, UINT, WPARAM, LPARAM lParam)
{
  ContextMenu(e, lParam);
  return 0;
}

// WM_ENABLE: drawn anew.
LRESULT OnEnable(CEdit& e, UINT, WPARAM, LPARAM)
{
  e.Invalidate();
  return 0;
}

LRESULT OnSize(CEdit& e, UINT, WPARAM, LPARAM)
{
  e.ScrollCaret();
  return 0;
}

LRESULT OnSetFont(CEdit& e, UINT, WPARAM wParam, LPARAM lParam)
{
  // The font stays the sender's and is not deleted here. The current CEdit still has the previous
  // one selected; the next one measures with this.
  e.m_data.m_font = reinterpret_cast<HFONT>(wParam);
  if (lParam) e.Invalidate();
  return 0;
}

LRESULT OnGetFont(CEdit& e, UINT, WPARAM, LPARAM)
{
  return reinterpret_cast<LRESULT>(e.m_data.m_font);
}

LRESULT OnGetDlgCode(CEdit& e, UINT, WPARAM, LPARAM)
{
  // DLGC_HASSETSEL lets DialogSetFocus select the text on entry, and DLGC_WANTARROWS keeps the
  // arrows from moving between controls. A multi-line control also takes Tab, Enter and Escape; a
  // single-line one leaves them to the dialog.
  return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (e.Multi() ? DLGC_WANTALLKEYS : 0);
}

// The control paints its whole background itself.
LRESULT OnEraseBackground(CEdit&, UINT, WPARAM, LPARAM)
{
  return 1;
}

struct CMessageRow
{
  UINT m_message;
  MessageHandler m_handler;
};
const CMessageRow kMessageRows[] = {
    {WM_PAINT, OnPaint},
    {WM_CHAR, OnChar},
    {WM_KEYDOWN, OnKeyDown},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_LBUTTONUP, OnLButtonUp},
    {WM_CAPTURECHANGED, OnCaptureChanged},
    {WM_LBUTTONDBLCLK, OnLButtonDblClk},
    {WM_SETFOCUS, OnFocus},
    {WM_KILLFOCUS, OnFocus},
    {WM_SETTEXT, OnSetText},
    {EM_SETSEL, OnSetSel},
    {EM_GETSEL, OnGetSel},
    {EM_REPLACESEL, OnReplaceSel},
    {EM_SCROLLCARET, OnScrollCaret},
    {EM_LINESCROLL, OnLineScroll},
    {EM_GETLINECOUNT, OnGetLineCount},
    {EM_GETFIRSTVISIBLELINE, OnGetFirstVisibleLine},
    {EM_LIMITTEXT, OnLimitText},
    {EM_CANUNDO, OnCanUndo},
    {EM_UNDO, OnUndo},
    {WM_UNDO, OnUndo},
    {EM_SETREADONLY, OnSetReadOnly},
    {EM_POSFROMCHAR, OnPosFromChar},
    {EM_CHARFROMPOS, OnCharFromPos},
    {WM_CUT, OnClipboard},
    {WM_COPY, OnClipboard},
    {WM_PASTE, OnClipboard},
    {WM_CLEAR, OnClear},
    {WM_CONTEXTMENU, OnContextMenu},
    {WM_ENABLE, OnEnable},
    {WM_SIZE, OnSize},
    {WM_SETFONT, OnSetFont},
    {WM_GETFONT, OnGetFont},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_ERASEBKGND, OnEraseBackground},
};

// The row's handler for `message`; DefaultProcessing for a message without a row.
MessageHandler HandlerOf(UINT message)
{
  for (const CMessageRow& row : kMessageRows)
    if (row.m_message == message) return row.m_handler;
  return DefaultProcessing;
}
} // namespace

LRESULT WinEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  // The state exists from here on. Messages that find none, and the two at the ends of the
  // window's life, go straight to default processing with no CEdit built.
  if (message == WM_NCCREATE) WinSetControlData(hwnd, std::make_unique<CWinEditData>());
  auto* data = WinControlData<CWinEditData>(hwnd);
  if (!data || message == WM_NCCREATE || message == WM_NCDESTROY)
    return DefWindowProcW(hwnd, message, wParam, lParam);
  // Messages sent from inside a handler come back here and get a CEdit of their own over the same
  // state, so a handler may find m_data changed after such a call.
  CEdit edit(hwnd, *data);
  return HandlerOf(message)(edit, message, wParam, lParam);
}
