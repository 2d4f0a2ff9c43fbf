// The number edit control: value and text, typing and keys, notifications, the spin buttons
// under the mouse, the pointer and the painting.

#include "ui/controls/OrvNumberEdit.h"

#include "host/win/WinGdi.h"
#include "ui/controls/ResourcesModule.h"
#include "ui/controls/ThemeHelperST.h"
#include "ui/controls/WyEdit.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
const wchar_t kClassName[] = L"WyOrvNumberEdit";
// Client heights up to this keep the inner edit at the full height, without a margin.
const int kLowestWithMargin = 14;
// The window text painted by the control itself (when it has no inner edit), in characters.
const int kMaxPaintedText = 259;
// Covers the error floating-point arithmetic leaves just below a whole number: 7.99999999995 moves
// to 8.00000000005 and reads as 8, where plain truncation would give 7.
const double kIntNudge = 1e-10;
const double kSmallestDivisor = 1e-20;

struct CKeyStepRow
{
  UINT virtualKey;
  double direction;
};
// Directions are multiples of StepSize(): with a step of 8, Page Up asks for 80 more and SetValue
// clamps the result.
const CKeyStepRow kKeySteps[] = {{VK_UP, 1.0}, {VK_DOWN, -1.0}, {VK_PRIOR, 10.0}, {VK_NEXT, -10.0}};

struct CModifierRow
{
  int virtualKey;
  double factor;
};
// The factors multiply, so Shift and Ctrl held together cancel out (5 x 0.2 = 1). With a step of
// 8, Ctrl+Up adds 1.6 and Shift+Page Up adds 400.
const CModifierRow kStepModifiers[] = {{VK_SHIFT, 5.0}, {VK_CONTROL, 0.2}};

struct COperatorRow
{
  wchar_t symbol;
  std::int32_t code;
  bool divides; // refused for a divisor of magnitude kSmallestDivisor or less
  double (*apply)(double value, double operand);
};
// The codes are those documented at COrvPendingOperation::m_operator; keep the two in agreement.
const COperatorRow kOperators[] = {
    {L'+', 1, false, [](double v, double o) { return v + o; }},
    {L'-', 2, false, [](double v, double o) { return v - o; }},
    {L'*', 3, false, [](double v, double o) { return v * o; }},
    {L'/', 4, true, [](double v, double o) { return v / o; }},
};

// These VK_ codes equal the character codes of the same keys (8, 9, 13, 27), so they can be
// compared with typed characters.
const int kAllowedControls[] = {VK_BACK, VK_TAB, VK_RETURN, VK_ESCAPE, L'-'};

// Right and bottom edges are excluded, so the row at H / 2, where the two spin buttons meet,
// belongs to the lower one alone.
bool Contains(const RECT& r, POINT p)
{
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Trimmed, with "," read as ".".
CString Normalized(CString text)
{
  text.Trim();
  text.Replace(L',', L'.');
  return text;
}

// Made once from the stock default GUI font's description; kept until the module goes.
HFONT FallbackFont()
{
  static const HFONT font = []
  {
    LOGFONTW description{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(description), &description);
    return CreateFontIndirectW(&description);
  }();
  return font;
}

void RegisterWindowClass()
{
  WNDCLASSW wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = AfxGetStaticModuleState()->m_hCurrentInstanceHandle;
  wc.lpszClassName = kClassName;
  AfxRegisterClass(&wc);
}
} // namespace

// The array size is repeated in the class declaration, so adding a handler means changing both. A
// message listed here reaches the default processing only if its handler passes it on.
const CMessageMapEntry<COrvNumberEdit> COrvNumberEdit::s_messageMap[14] = {
    {WM_PAINT, &COrvNumberEdit::OnPaint},
    {WM_TIMER, &COrvNumberEdit::OnTimer},
    {WM_LBUTTONDOWN, &COrvNumberEdit::OnLButtonDown},
    {WM_LBUTTONDBLCLK, &COrvNumberEdit::OnLButtonDblClk},
    {WM_LBUTTONUP, &COrvNumberEdit::OnLButtonUp},
    {WM_CAPTURECHANGED, &COrvNumberEdit::OnCaptureChanged},
    {WM_RBUTTONDOWN, &COrvNumberEdit::OnRButtonDown},
    {WM_MOUSEMOVE, &COrvNumberEdit::OnMouseMove},
    {WM_MOUSELEAVE, &COrvNumberEdit::OnMouseLeave},
    {WM_SETCURSOR, &COrvNumberEdit::OnSetCursor},
    {WM_SETFOCUS, &COrvNumberEdit::OnSetFocus},
    {WM_ENABLE, &COrvNumberEdit::OnEnable},
    {WM_SIZE, &COrvNumberEdit::OnSize},
    {WM_NCDESTROY, &COrvNumberEdit::OnNcDestroy},
};

// Keyed by the notification code of a WM_COMMAND from the inner edit.
const CMessageMapEntry<COrvNumberEdit> COrvNumberEdit::s_innerNotifications[3] = {
    {EN_CHANGE, &COrvNumberEdit::OnInnerChange},
    {EN_SETFOCUS, &COrvNumberEdit::OnInnerSetFocus},
    {EN_KILLFOCUS, &COrvNumberEdit::OnInnerKillFocus},
};

COrvNumberEdit::COrvNumberEdit() : m_pTheme(std::make_unique<CThemeHelperST>())
{
  RegisterWindowClass();
}

COrvNumberEdit::~COrvNumberEdit()
{
  // The window goes back to its default procedure first: messages that arrive while the inner
  // edit and the window are destroyed must not reach operations of a subclass already gone.
  const HWND hwnd = UnsubclassWindow();
  m_pInner.reset();
  m_pTheme.reset();
  if (hwnd) ::DestroyWindow(hwnd);
}

// Windows gives the same number for the same string throughout a session, so a parent can compare
// incoming messages with this one.
UINT COrvNumberEdit::ChangedMessage()
{
  return RegisterWindowMessageW(kChangedMessageName);
}

// The nudge decides the rounding: 0.5 rounds half away from zero (2.5 gives 3, -2.5 gives -3),
// while 1e-10 only absorbs arithmetic error.
int COrvNumberEdit::TruncateAwayFromZero(double x, double nudge)
{
  const double moved = x + (x < 0 ? -nudge : nudge);
  // Clamped while still a double, because converting a double outside the int range to int is
  // undefined.
  return static_cast<int>(
      std::clamp(std::trunc(moved), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Value and text.

void COrvNumberEdit::SetRange(int lower, int upper, int step, const wchar_t* units)
{
  SetLimits(lower, upper);
  SetIncrement(step);
  SetUnits(units);
}

// The limits are normalized before the value is clamped against them. With 8..4096 a fresh value
// of 0 becomes 8. m_committed and m_notified are not touched here; SetValue or a commit brings
// them up to date.
void COrvNumberEdit::SetLimits(double lower, double upper)
{
  m_minimum = lower;
  m_maximum = upper;
  NormalizeLimits();
  ClampValue();
  UpdateText();
}

void COrvNumberEdit::SetIncrement(double increment)
{
  m_increment = increment;
}

void COrvNumberEdit::SetUnits(const wchar_t* units)
{
  m_units = CString(units);
  if (m_hWnd) UpdateText();
}

bool COrvNumberEdit::SetValue(double value)
{
  // A parent that sets this control's value while handling the change message is ignored here;
  // true then says nothing about the range.
  if (m_bNotifying) return true;
  // Compared before clamping, so a request beyond a limit calls OnValueChanged even if the value
  // ends where it was.
  const bool changed = std::abs(m_value - value) > kChangeTolerance;
  m_value = value;
  const bool inRange = IsValueInRange();
  if (!inRange) ClampValue();
  UpdateText();
  // m_value keeps its fraction while m_committed takes what the user sees: 513.6 in an integer
  // edit is committed as 514. Later steps and drag movements go on from the unrounded value.
  m_committed = ShownValue();
  if (changed) OnValueChanged();
  return inRange;
}

double COrvNumberEdit::ShownValue() const
{
  CString shown;
  FormatValue(m_value, shown);
  return ParseValue(Normalized(shown));
}

void COrvNumberEdit::SetInitialValue(int value)
{
  SetValue(value);
  // With limits 8..4096, an initial 5 is clamped to 8 and 8 is noted as reported, so leaving the
  // edit untouched sends EN_KILLFOCUS but no change message.
  m_notified = m_committed;
}

int COrvNumberEdit::GetIntValue() const
{
  return TruncateAwayFromZero(m_value, kIntNudge);
}

void COrvNumberEdit::ClampValue()
{
  // The upper limit is applied last and so wins when the limits are crossed; std::clamp would be
  // undefined in that case.
  m_value = std::min(std::max(m_minimum, m_value), m_maximum);
}

void COrvNumberEdit::Step(double direction)
{
  double delta = StepSize() * direction;
  for (const CModifierRow& row : kStepModifiers)
    if (GetKeyState(row.virtualKey) < 0) delta *= row.factor;
  SetValue(m_value + delta);
}

void COrvNumberEdit::UpdateText()
{
  CString text;
  FormatValue(m_value, text);
  // Negative zero also compares equal to 0, so a text such as "-0" loses its sign here.
  if (m_value == 0 && text.GetAt(0) == L'-') text = text.Mid(1);
  text += m_units;
  if (!m_hWnd) return;
  // The window's own text is the source for both CopyTextToInner and DrawOwnText, so it is set
  // before either can use it.
  SetWindowText(text);
  Invalidate();
  CopyTextToInner();
}

void COrvNumberEdit::OnValueOutOfRange(const wchar_t*)
{
  ClampValue();
  UpdateText();
}

void COrvNumberEdit::CommitText()
{
  // Without an inner edit there is no typed text to read, and while RefocusInner moves the focus
  // the text has been dealt with already.
  if (m_bRefocusing || !m_pInner) return;
  CString text;
  m_pInner->GetWindowText(text);
  text = Normalized(text);
  const COperatorRow* op = nullptr;
  // The second character must be "=", so "-8" is a plain negative number while "-=8" subtracts 8.
  // From 512, "+=8" gives 520.
  if (text.GetLength() >= 2 && text.GetAt(1) == L'=')
    for (const COperatorRow& row : kOperators)
      if (row.symbol == text.GetAt(0)) op = &row;
  if (op)
  {
    // The operator code is set only for an operation that may run. "/=0" records the operand 0 but
    // no operator, so no division takes place.
    m_pending.m_operator = 0;
    m_pending.m_operand = ParseValue(text.Mid(2));
    if (!op->divides || std::abs(m_pending.m_operand) > kSmallestDivisor) m_pending.m_operator = op->code;
    if (m_pending.m_operator) m_value = op->apply(m_value, m_pending.m_operand);
    m_pending.m_operator = 0;
    // The result is kept as it is shown (128 / 3 keeps 43, not 42.67), so the value read is the one seen.
    m_value = m_committed = ShownValue();
  }
  else
    m_value = m_committed = ParseValue(text);
  // A value within the limits is written back too, which replaces the typed form by the formatted
  // one: "0512" becomes "512", followed by the units.
  if (IsValueInRange())
    UpdateText();
  else
    OnValueOutOfRange(text);
  // Called for each commit of a text, whether or not the number differs from the one before.
  OnValueChanged();
  CommitChange();
}

// Notifications.

void COrvNumberEdit::CommitChange()
{
  // From here until the flag is cleared SetValue does nothing, so the parent's handlers cannot
  // replace the value being reported.
  m_bNotifying = true;
  if (std::abs(m_committed - m_notified) > kChangeTolerance)
  {
    // Noted before the message is sent: if the parent's handler causes another commit of the same
    // value, that one finds no difference and does not report it again.
    m_notified = m_committed;
    NotifyParent();
  }
  AfterNotify();
  // Here EN_KILLFOCUS means "committed": it is also sent after key steps, auto-repeat ticks and
  // drag movements, when the focus has not moved.
  SendCommand(EN_KILLFOCUS);
  m_bNotifying = false;
}

void COrvNumberEdit::NotifyParent()
{
  ::SendMessageW(::GetParent(m_hWnd), ChangedMessage(), reinterpret_cast<WPARAM>(&m_pending),
                 reinterpret_cast<LPARAM>(m_hWnd));
}

void COrvNumberEdit::SendCommand(WORD code)
{
  ::SendMessageW(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code),
                 reinterpret_cast<LPARAM>(m_hWnd));
}

BOOL COrvNumberEdit::OnCommand(WPARAM wParam, LPARAM lParam)
{
  LRESULT result = 0;
  if (LOWORD(wParam) == kInnerId &&
      AfxDispatchMessage(this, s_innerNotifications, HIWORD(wParam), wParam, lParam, result))
    return TRUE;
  return CWnd::OnCommand(wParam, lParam);
}

LRESULT COrvNumberEdit::OnInnerChange(WPARAM, LPARAM)
{
  // Passed on under this control's own id, because the parent knows this control and not the inner
  // edit's kInnerId.
  SendCommand(EN_CHANGE);
  return 0;
}

LRESULT COrvNumberEdit::OnInnerSetFocus(WPARAM, LPARAM)
{
  SendCommand(EN_SETFOCUS);
  return 0;
}

LRESULT COrvNumberEdit::OnInnerKillFocus(WPARAM, LPARAM)
{
  // The loss of focus is not forwarded directly: CommitText ends in CommitChange, which sends
  // EN_KILLFOCUS after the value has been read and clamped.
  CommitText();
  return 0;
}

// Typing.

bool COrvNumberEdit::IsCharAllowed(int ch) const
{
  return (ch >= L'0' && ch <= L'9') || std::find(std::begin(kAllowedControls), std::end(kAllowedControls),
                                                 ch) != std::end(kAllowedControls);
}

bool COrvNumberEdit::OnInnerKeyDown(UINT virtualKey)
{
  for (const CKeyStepRow& row : kKeySteps)
    if (row.virtualKey == virtualKey)
    {
      // Each key press, including those of a held key, is committed at once. The step rewrites the
      // inner text, so RefocusInner selects it again for typing over.
      Step(row.direction);
      CommitChange();
      RefocusInner();
      return true;
    }
  return false;
}

bool COrvNumberEdit::OnInnerChar(wchar_t ch)
{
  // Tab and Enter are taken before the character filter because the inner edit is multi-line and
  // could otherwise put them into the text. ES_NUMBER is tested on this window's style, since
  // CreateInnerEdit does not pass that style on; refusing characters is therefore done here.
  if (ch == L'\t')
    MoveFocusByTab();
  else if (ch == L'\r')
  {
    CommitText();
    RefocusInner();
  }
  else if ((GetStyle() & ES_NUMBER) && !IsCharAllowed(ch))
    Flash();
  else
    return false;
  return true;
}

void COrvNumberEdit::MoveFocusByTab()
{
  // With lParam 0, WM_NEXTDLGCTL takes a non-zero wParam as "previous control" and 0 as "next".
  // The loop offers it to this window and then to each parent until one answers non-zero.
  const WPARAM backwards = GetKeyState(VK_SHIFT) < 0 ? 1 : 0;
  for (HWND hwnd = m_hWnd; hwnd; hwnd = ::GetParent(hwnd))
    if (::SendMessageW(hwnd, WM_NEXTDLGCTL, backwards, 0)) return;
}

void COrvNumberEdit::RefocusInner()
{
  if (!m_pInner) return;
  // Moving the focus can bring a kill-focus notification before SetFocus returns; the flag makes
  // CommitText ignore it, so one action is not committed twice.
  m_bRefocusing = true;
  m_pInner->SetFocus();
  m_pInner->SelectAllFromStart();
  m_bRefocusing = false;
}

void COrvNumberEdit::Flash()
{
  if (!m_pInner) return;
  CString text;
  m_pInner->GetWindowText(text);
  SetWindowText(text);
  // MoveWindow places a child in its parent's client coordinates, so the screen rectangle is
  // converted before it is kept for the way back.
  RECT place;
  m_pInner->GetWindowRect(&place);
  ScreenToClient(&place);
  // Shrunk to nothing so that the background painted by this window shows where the inner edit
  // was.
  m_pInner->MoveWindow(0, 0, 0, 0);
  for (const bool highlight : {true, false})
  {
    m_bHighlight = highlight;
    // Paints immediately; a mere Invalidate would wait for the message loop, which the Sleep below
    // holds up.
    RedrawWindow();
    ::Sleep(kFlashTime);
  }
  m_pInner->MoveWindow(place);
  m_pInner->RedrawWindow();
}

// The window and the inner edit.

void COrvNumberEdit::PreSubclassWindow()
{
  CWnd::PreSubclassWindow();
  ModifyStyle(WS_BORDER, 0);
  ModifyStyleEx(0, WS_EX_CLIENTEDGE);
  // From here on the system edit's own procedure no longer handles the window; otherwise it would
  // paint and edit text beside the inner edit.
  SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
  CreateInnerEdit();
  CopyTextToInner();
}

// A client area of 80 x 20 gives up (65, 0, 80, 10), down (65, 10, 80, 20), text (0, 0, 64, 20)
// and inner (1, 1, 64, 19). The column x = 64 belongs to no part. With an odd height the lower
// button is one pixel taller.
COrvNumberEdit::CLayout COrvNumberEdit::Layout() const
{
  RECT client{};
  if (m_hWnd) GetClientRect(&client);
  const LONG w = client.right, h = client.bottom;
  CLayout layout;
  layout.up = RECT{w - kSpinWidth, 0, w, h / 2};
  layout.down = RECT{w - kSpinWidth, h / 2, w, h};
  layout.text = RECT{0, 0, w - kSpinWidth - 1, h};
  layout.inner =
      h > kLowestWithMargin ? RECT{1, 1, w - kSpinWidth - 1, h - 1} : RECT{1, 0, w - kSpinWidth - 1, h};
  return layout;
}

COrvNumberEdit::EPart COrvNumberEdit::HitTest() const
{
  // The pointer's position now, not the one stored in the message being handled; both can differ
  // if the pointer has moved on.
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(&p);
  const CLayout layout = Layout();
  const struct
  {
    EPart part;
    const RECT& rect;
  } parts[] = {{partText, layout.text}, {partUp, layout.up}, {partDown, layout.down}};
  for (const auto& row : parts)
    if (Contains(row.rect, p)) return row.part;
  return partNone;
}

void COrvNumberEdit::CreateInnerEdit()
{
  RECT client{};
  GetClientRect(&client);
  // Returning without an inner edit is normal for a disabled or zero-width control: OnPaint then
  // draws the text itself and EnsureInnerEdit tries again later.
  if (m_pInner || !IsWindowEnabled() || client.right == 0) return;
  auto inner = std::make_unique<CWyEdit>(this);
  const DWORD passed = GetStyle() & (ES_CENTER | ES_RIGHT | ES_AUTOHSCROLL);
  // m_pInner is set only after the window was created, so the other methods can take a non-null
  // pointer as a usable edit.
  if (!inner->Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | passed, Layout().inner, this, kInnerId)) return;
  inner->SetFont(ControlFont(), TRUE);
  m_pInner = std::move(inner);
}

// Replaces whatever the inner edit holds, including text not yet committed, by the window's text.
void COrvNumberEdit::CopyTextToInner()
{
  if (!m_pInner) return;
  CString text;
  GetWindowText(text);
  m_pInner->SetWindowText(text);
  m_pInner->RedrawWindow();
}

// Needed on focus and pointer movement because a control attached while disabled has no inner
// edit, and OnEnable does not make one.
void COrvNumberEdit::EnsureInnerEdit()
{
  if (m_pInner) return;
  CreateInnerEdit();
  CopyTextToInner();
}

HFONT COrvNumberEdit::ControlFont() const
{
  if (HFONT own = GetFont()) return own;
  if (auto parent = reinterpret_cast<HFONT>(::SendMessageW(::GetParent(m_hWnd), WM_GETFONT, 0, 0)))
    return parent;
  return FallbackFont();
}

LRESULT COrvNumberEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  LRESULT result = 0;
  if (AfxDispatchMessage(this, s_messageMap, message, wParam, lParam, result)) return result;
  return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT COrvNumberEdit::OnSetFocus(WPARAM wParam, LPARAM lParam)
{
  DefWindowProc(WM_SETFOCUS, wParam, lParam);
  EnsureInnerEdit();
  // If no inner edit could be made, the focus stays on this window.
  if (m_pInner) m_pInner->SetFocus();
  return 0;
}

LRESULT COrvNumberEdit::OnEnable(WPARAM wParam, LPARAM lParam)
{
  DefWindowProc(WM_ENABLE, wParam, lParam);
  if (IsPressed()) LeavePress();
  // Only an existing inner edit follows the new state.
  if (m_pInner) m_pInner->EnableWindow(static_cast<BOOL>(wParam));
  Invalidate();
  return 0;
}

LRESULT COrvNumberEdit::OnSize(WPARAM wParam, LPARAM lParam)
{
  DefWindowProc(WM_SIZE, wParam, lParam);
  // CreateInnerEdit does nothing while an inner edit exists, so the old one goes first. reset()
  // empties the pointer before deleting, so a kill-focus notification during the destruction finds
  // no inner edit and commits nothing.
  m_pInner.reset();
  CreateInnerEdit();
  CopyTextToInner();
  Invalidate();
  return 0;
}

LRESULT COrvNumberEdit::OnNcDestroy(WPARAM wParam, LPARAM lParam)
{
  m_pInner.reset(); // its window went with this one's children
  return DefWindowProc(WM_NCDESTROY, wParam, lParam);
}

// Spin buttons.

void COrvNumberEdit::Press(LPARAM lParam, bool startRepeat)
{
  m_pressY = GET_Y_LPARAM(lParam);
  // Taking the focus runs OnSetFocus, which creates the missing inner edit.
  if (!m_pInner) SetFocus();
  const EPart part = HitTest();
  if (part != partUp && part != partDown) return;
  (part == partUp ? m_bUpPressed : m_bDownPressed) = true;
  m_lastY = m_pressY;
  // With the capture, movements and the button's release arrive here even when the pointer is
  // outside the control.
  SetCapture();
  Invalidate();
  if (!startRepeat) return;
  m_repeatInterval = kFirstRepeatPeriod;
  SetTimer(kRepeatTimer, kRepeatDelay);
}

LRESULT COrvNumberEdit::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
  DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
  Press(lParam, true);
  return 0;
}

LRESULT COrvNumberEdit::OnLButtonDblClk(WPARAM wParam, LPARAM lParam)
{
  DefWindowProc(WM_LBUTTONDBLCLK, wParam, lParam);
  // The second press of a double click arrives as this message instead of a button-down; handling
  // it as a press makes quick clicking step once per click.
  Press(lParam, false);
  return 0;
}

LRESULT COrvNumberEdit::OnTimer(WPARAM wParam, LPARAM lParam)
{
  DefWindowProc(WM_TIMER, wParam, lParam);
  if (wParam == kRepeatTimer) RepeatTick();
  return 0;
}

void COrvNumberEdit::RepeatTick()
{
  // The timer is restarted on every tick because its period changes. After the first delay of 500
  // ms the periods run 200, 196, 192, 188 and so on; truncation to int shortens each further until
  // the lower bound of 1 ms holds.
  KillTimer(kRepeatTimer);
  SetTimer(kRepeatTimer, static_cast<UINT>(m_repeatInterval));
  m_repeatInterval = std::max(kShortestRepeatPeriod, static_cast<int>(m_repeatInterval * kRepeatFactor));
  Step(m_bUpPressed ? 1.0 : -1.0);
  BeginChange();
  CommitChange();
  // Tells EndPress that this press has already stepped, so the release adds no step.
  m_bRepeated = true;
}

void COrvNumberEdit::BeginChange()
{
  if (m_bChangeInProgress) return;
  OnBeginTracking();
  m_bChangeInProgress = true;
}

LRESULT COrvNumberEdit::OnMouseMove(WPARAM, LPARAM lParam)
{
  TrackHover();
  EnsureInnerEdit();
  if (IsPressed()) DragMove(GET_Y_LPARAM(lParam));
  return 0;
}

void COrvNumberEdit::DragMove(int y)
{
  const int dy = y - m_lastY;
  // Stored before the threshold test, so movement within the threshold is dropped and not applied
  // later. Pressed at y = 10, moves to 12 and 15 do nothing and a move to 16 starts the drag with
  // dy = 1.
  m_lastY = y;
  if (dy == 0) return;
  if (!m_bDragging && std::abs(y - m_pressY) < kDragThreshold) return;
  m_bDragging = true;
  m_bDragPointer = true;
  ShowPointer();
  // A drag takes over from the auto-repeat; both would otherwise change the value during one
  // press.
  KillTimer(kRepeatTimer);
  WrapPointer();
  DragBy(dy);
  BeginChange();
  CommitChange();
  // Without an inner edit the number is drawn by OnPaint, so it is repainted at once to follow the
  // drag.
  if (!m_pInner) RedrawWindow();
}

void COrvNumberEdit::WrapPointer()
{
  RECT desktop;
  ::GetClientRect(GetDesktopWindow(), &desktop);
  // On a desktop 1080 pixels high a pointer at y = 0 is put at 1079 and m_lastY grows by 1079, so
  // the jump itself gives dy = 0 and the drag can go on without end.
  const int last = desktop.bottom - 1;
  const struct
  {
    int edge, other, shift;
  } wraps[] = {{0, last, last}, {last, 0, -last}};
  POINT p;
  GetCursorPos(&p);
  for (const auto& wrap : wraps)
    if (p.y == wrap.edge)
    {
      SetCursorPos(p.x, wrap.other);
      m_lastY += wrap.shift;
      return;
    }
}

void COrvNumberEdit::EndPress(int, int)
{
  // Reached from both the button's release and the loss of capture; whichever comes second finds
  // no press and does nothing.
  if (!IsPressed()) return;
  // A plain click steps here, on release. After a drag or auto-repeat the value has been changed
  // already, and CommitText reads the shown text back, so a value of 5.5 shown as 6 becomes
  // exactly 6.
  if (!m_bDragging && !m_bRepeated)
  {
    Step(m_bUpPressed ? 1.0 : -1.0);
    CommitChange();
  }
  else
    CommitText();
  if (m_bChangeInProgress)
  {
    OnEndTracking();
    m_bChangeInProgress = false;
  }
  RefocusInner();
  LeavePress();
  Invalidate();
}

void COrvNumberEdit::LeavePress()
{
  // The flags are cleared before the capture is released, because ReleaseCapture sends
  // WM_CAPTURECHANGED and its handler must find the press over.
  m_bUpPressed = m_bDownPressed = m_bDragging = m_bRepeated = m_bDragPointer = false;
  if (::GetCapture() == m_hWnd) ReleaseCapture();
  KillTimer(kRepeatTimer);
}

LRESULT COrvNumberEdit::OnLButtonUp(WPARAM wParam, LPARAM lParam)
{
  DefWindowProc(WM_LBUTTONUP, wParam, lParam);
  EndPress(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  return 0;
}

LRESULT COrvNumberEdit::OnCaptureChanged(WPARAM wParam, LPARAM lParam)
{
  DefWindowProc(WM_CAPTURECHANGED, wParam, lParam);
  // Disabling takes the capture before it tells the control: that ends the press without a step.
  if (!IsWindowEnabled())
  {
    LeavePress();
    return 0;
  }
  // WM_CAPTURECHANGED carries no pointer position, so the current one is fetched.
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(&p);
  EndPress(p.x, p.y);
  return 0;
}

LRESULT COrvNumberEdit::OnRButtonDown(WPARAM wParam, LPARAM lParam)
{
  DefWindowProc(WM_RBUTTONDOWN, wParam, lParam);
  if (IsPressed()) return 0;
  const double unbounded = NoLimitMagnitude();
  const struct
  {
    EPart part;
    double limit, unboundedLimit;
  } jumps[] = {{partUp, m_maximum, unbounded}, {partDown, m_minimum, -unbounded}};
  const EPart part = HitTest();
  // A limit at the unbounded magnitude means there is no limit, so there is nothing to jump to. At
  // most one row matches the part under the pointer.
  for (const auto& jump : jumps)
    if (jump.part == part && jump.limit != jump.unboundedLimit)
    {
      SetValue(jump.limit);
      RefocusInner();
      CommitChange();
    }
  return 0;
}

// Pointer and hover.

void COrvNumberEdit::SetDragCursor()
{
  HMODULE resources = LoadResourcesModule();
  ::SetCursor(resources ? LoadCursorW(resources, MAKEINTRESOURCEW(kDragCursor)) : nullptr);
}

void COrvNumberEdit::ShowPointer()
{
  // The drag pointer stays for the whole drag, wherever the pointer is. The text pointer needs an
  // inner edit, without which nothing can be typed.
  if (m_bDragPointer)
    SetDragCursor();
  else
    ::SetCursor(LoadCursorW(nullptr, HitTest() == partText && m_pInner ? IDC_IBEAM : IDC_ARROW));
}

LRESULT COrvNumberEdit::OnSetCursor(WPARAM, LPARAM)
{
  ShowPointer();
  // TRUE ends the processing; the default would set the window class's pointer over the one just
  // chosen.
  return TRUE;
}

void COrvNumberEdit::TrackHover()
{
  if (!m_bTracking && HitTest() == partNone) return;
  TRACKMOUSEEVENT request;
  request.dwFlags = TME_LEAVE;
  request.hwndTrack = m_hWnd;
  request.dwHoverTime = 1;
  // A leave request is used up when WM_MOUSELEAVE arrives; OnMouseLeave clears the flag and the
  // next movement over a part asks again.
  m_bTracking = TrackMouseEvent(&request) != FALSE;
  Invalidate(TRUE);
}

LRESULT COrvNumberEdit::OnMouseLeave(WPARAM, LPARAM)
{
  m_bTracking = false;
  Invalidate(TRUE);
  return 0;
}

// Painting.

LRESULT COrvNumberEdit::OnPaint(WPARAM, LPARAM)
{
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  const CLayout layout = Layout();
  const bool enabled = IsWindowEnabled();
  const bool themed = m_pTheme->IsThemeActive();
  // Covers the inner edit and its margin up to the spin column: for a width of 80, inner.right is
  // 64 and the fill ends at 65.
  const RECT back{0, 0, layout.inner.right + 1, layout.inner.bottom + 1};
  if (m_bHighlight)
  {
    HBRUSH highlight = CreateSolidBrush(kHighlightColor);
    FillRect(dc, &back, highlight);
    // This brush was created here and must be deleted; the system colour brush in the other branch
    // belongs to Windows and must not be.
    DeleteObject(highlight);
  }
  else
    FillRect(dc, &back, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  DrawButtons(dc, layout, enabled, themed);
  if (!m_pInner) DrawOwnText(dc, layout.inner, enabled, themed);
  EndPaint(m_hWnd, &ps);
  return 0;
}

void COrvNumberEdit::DrawButtons(HDC dc, const CLayout& layout, bool enabled, bool themed)
{
  const EPart hot = HitTest();
  const struct
  {
    EPart part;
    const RECT& rect;
    bool pressed;
    int themePart;
    UINT classic;
  } buttons[] = {{partUp, layout.up, m_bUpPressed, SPNP_UP, DFCS_SCROLLUP},
                 {partDown, layout.down, m_bDownPressed, SPNP_DOWN, DFCS_SCROLLDOWN}};
  if (themed)
  {
    HTHEME theme = m_pTheme->OpenThemeData(m_hWnd, L"spin");
    if (!theme) return;
    for (const auto& button : buttons)
    {
      // Later tests override earlier ones: disabled wins over pressed, pressed over hot. The theme
      // numbers the down button's states like the up button's, so the UPS_ values serve both.
      int state = UPS_NORMAL;
      if (hot == button.part) state = UPS_HOT;
      if (button.pressed) state = UPS_PRESSED;
      if (!enabled) state = UPS_DISABLED;
      m_pTheme->DrawThemeBackground(theme, m_hWnd, dc, button.themePart, state, &button.rect, nullptr);
    }
    m_pTheme->CloseThemeData(theme);
    return;
  }
  for (const auto& button : buttons)
  {
    // A copy, because DrawFrameControl takes a writable rectangle and the layout is const.
    RECT r = button.rect;
    DrawFrameControl(dc, &r, DFC_SCROLL,
                     button.classic | (button.pressed ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
  }
}

void COrvNumberEdit::DrawOwnText(HDC dc, const RECT& box, bool enabled, bool themed)
{
  wchar_t text[kMaxPaintedText + 1] = {};
  GetWindowText(text, kMaxPaintedText + 1);
  const DWORD style = GetStyle();
  const UINT format =
      DT_SINGLELINE | ((style & ES_RIGHT) ? DT_RIGHT : 0) | ((style & ES_CENTER) ? DT_CENTER : 0);
  HGDIOBJ oldFont = SelectObject(dc, ControlFont());
  SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  RECT r = box;
  if (!themed)
    DrawTextW(dc, text, -1, &r, format);
  else if (HTHEME theme = m_pTheme->OpenThemeData(m_hWnd, L"edit"))
  {
    m_pTheme->DrawThemeText(theme, dc, EP_EDITTEXT, ETS_NORMAL, text, -1, format, 0, &r);
    m_pTheme->CloseThemeData(theme);
  }
  // The old font goes back before EndPaint releases the device context, so that the control's font
  // is not left selected in it.
  SelectObject(dc, oldFont);
}
