#pragma once
// COrvNumberEdit: the in-house control for entering one number, an edit field with a column of
// two spin buttons (up over down) at its right edge. The user types the number into an inner edit
// (CWyEdit) placed over the text part, steps it with the spin buttons and the Up, Down, Page Up
// and Page Down keys (Shift: five times larger, Ctrl: five times smaller), holds a spin button
// for an accelerating auto-repeat, drags vertically on one to scale the number, and right-clicks
// one to jump to a limit. A pasted text may also be an arithmetic entry: one of "+-*/", "=", then
// an operand ("+=8" adds 8). Every committed value is clamped into the limits and reported to the
// parent window: WM_COMMAND with EN_KILLFOCUS after every commit, and before it the registered
// message "Orv number edit changed message" when the committed value changed by more than 1e-6.
//
// The control is attached to an ordinary edit control of a dialog template (DDX_Control): it
// then takes over the window entirely (its default processing becomes DefWindowProcW) and paints
// it itself. Values are in the units shown; geometry is in pixels, in client coordinates of the
// control. The abstract base leaves the number conversions to a subclass
// (COrvIntegerNumberEdit). Everything runs on the user-interface thread.

#include "host/win/CWnd.h"

#include <cstdint>
#include <memory>

class CThemeHelperST;
class CWyEdit;

// The pending-operation record; the registered change message carries its address as wParam
// (the control's window as lParam). m_operator is always 0 (none) when the message is sent;
// m_operand holds the operand of the last arithmetic entry, or 0.
struct COrvPendingOperation
{
  std::int32_t m_operator = 0; // 0 none, 1 add, 2 subtract, 3 multiply, 4 divide
  double m_operand = 0;
};

class COrvNumberEdit : public CWnd
{
public:
  // Fixed parameters, the same for every control.
  static constexpr int kSpinWidth = 15;          // pixels, the column of spin buttons
  static constexpr int kInnerId = 100;           // control id of the inner edit
  static constexpr UINT_PTR kRepeatTimer = 259;  // auto-repeat timer id
  static constexpr UINT kRepeatDelay = 500;      // ms before the first auto-repeat tick
  static constexpr int kFirstRepeatPeriod = 200; // ms; each tick multiplies it by kRepeatFactor
  static constexpr double kRepeatFactor = 0.98;
  static constexpr int kShortestRepeatPeriod = 1; // ms
  static constexpr int kDragThreshold = 6;        // pixels from the press point that start a drag
  static constexpr double kChangeTolerance = 1e-6;
  static constexpr COLORREF kHighlightColor = RGB(255, 160, 0); // the flash of a refused character
  static constexpr DWORD kFlashTime = 50;                       // ms highlighted, then ms normal
  static constexpr WORD kDragCursor = 6023;                     // cursor resource of the resources module
  static constexpr const wchar_t* kChangedMessageName = L"Orv number edit changed message";

  // Parts of the control (HitTest); rectangles include their left and top edges only.
  enum EPart
  {
    partNone = 0,
    partText = 1, // (0, 0, W - 16, H)
    partUp = 2,   // (W - 15, 0, W, H / 2)
    partDown = 3  // (W - 15, H / 2, W, H)
  };

  // Registers the window class "WyOrvNumberEdit" for this code's module once per process.
  COrvNumberEdit();
  // Deletes the inner edit and the visual-style wrapper, then destroys the window (if any).
  ~COrvNumberEdit() override;

  // SetLimits(lower, upper), SetIncrement(step), SetUnits(units); `units` may be null (none).
  void SetRange(int lower, int upper, int step, const wchar_t* units);
  // Stores the limits, normalizes them (NormalizeLimits), clamps the value and shows it. A lower
  // limit above the upper one makes every value the upper limit.
  void SetLimits(double lower, double upper);
  // The size of one step; nothing is redrawn.
  void SetIncrement(double increment);
  // Sets and shows the value, clamped into the limits; answers whether it lay within them. Does
  // nothing (and answers true) while a change is being reported to the parent.
  bool SetValue(double value);
  // SetValue, after which the shown value counts as already reported: the next commit reports a
  // change only if the user changes the value.
  void SetInitialValue(int value);
  double GetValue() const { return m_value; }
  // The value moved 1e-10 away from zero and truncated towards zero, within the int range.
  int GetIntValue() const;
  // The part of the control under the pointer's current position.
  EPart HitTest() const;
  // The number of the registered change message.
  static UINT ChangedMessage();

  // Virtual operations, in this order.
  // Whether the value is shown as a percentage.
  virtual bool IsPercent() const = 0;
  // Stores the units text appended to the shown value (null: none) and shows it if the window exists.
  virtual void SetUnits(const wchar_t* units);
  // The value's text, without units.
  virtual void FormatValue(double value, CString& out) const = 0;
  // The number a text stands for; a text that is not a number reads as a subclass decides.
  virtual double ParseValue(const wchar_t* text) const = 0;
  // Reports a commit: the registered message if the committed value changed, then EN_KILLFOCUS.
  virtual void CommitChange();
  // Sends the registered message to the parent.
  virtual void NotifyParent();
  virtual void OnValueChanged() {}
  // Called when the first auto-repeat tick or drag movement of a press changes the value, and
  // when that press ends.
  virtual void OnBeginTracking() {}
  virtual void OnEndTracking() {}
  // A committed text gave a value outside the limits: clamps and shows the value.
  virtual void OnValueOutOfRange(const wchar_t* typed);
  // The characters that may be typed when the control has ES_NUMBER: digits, Backspace, Tab,
  // Enter, Escape and "-".
  virtual bool IsCharAllowed(int ch) const;
  // The limit magnitude that stands for an unbounded limit.
  virtual double NoLimitMagnitude() const = 0;
  // Shows cursor 6023 of the resources module; no pointer shape when the module cannot be loaded.
  virtual void SetDragCursor();
  // An option for users of the control; nothing in the control reads it.
  virtual void SetUserFlag(bool flag) { m_bUserFlag = flag; }
  virtual bool GetUserFlag() const { return m_bUserFlag; }
  // Called after the registered message; the answer is not used.
  virtual int AfterNotify() { return 1; }
  virtual bool IsValueInRange() const { return m_minimum <= m_value && m_value <= m_maximum; }
  // Changes the value for one drag movement of `dy` pixels (positive: downwards, never 0);
  // answers what SetValue answered.
  virtual bool DragBy(int dy) = 0;
  // The size of one step.
  virtual double StepSize() const = 0;
  // Ends a spin-button press: a press that neither dragged nor repeated steps once. The point
  // (client coordinates) is not used.
  virtual void EndPress(int x, int y);
  // Brings the limits into the range the subclass can show.
  virtual void NormalizeLimits() = 0;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Attaching: a sunken edge instead of the border, DefWindowProcW as the procedure, the inner edit.
  void PreSubclassWindow() override;
  // SetValue of the value plus StepSize() x direction, larger with Shift and smaller with Ctrl
  // (the keys' state now).
  void Step(double direction);
  // truncate(x + s x nudge), s the sign of x (+1 for 0), brought into the int range.
  static int TruncateAwayFromZero(double x, double nudge);

private:
  friend class CWyEdit;

  struct CLayout
  {
    RECT up, down, text, inner;
  };
  CLayout Layout() const;

  // Messages.
  LRESULT OnPaint(WPARAM wParam, LPARAM lParam);
  LRESULT OnTimer(WPARAM wParam, LPARAM lParam);
  LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
  LRESULT OnLButtonDblClk(WPARAM wParam, LPARAM lParam);
  LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
  LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnRButtonDown(WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetFocus(WPARAM wParam, LPARAM lParam);
  LRESULT OnEnable(WPARAM wParam, LPARAM lParam);
  LRESULT OnSize(WPARAM wParam, LPARAM lParam);
  LRESULT OnNcDestroy(WPARAM wParam, LPARAM lParam);
  // Notifications of the inner edit.
  LRESULT OnInnerChange(WPARAM wParam, LPARAM lParam);
  LRESULT OnInnerSetFocus(WPARAM wParam, LPARAM lParam);
  LRESULT OnInnerKillFocus(WPARAM wParam, LPARAM lParam);
  // Keys and characters the inner edit offers; true when taken.
  bool OnInnerKeyDown(UINT virtualKey);
  bool OnInnerChar(wchar_t ch);

  void ClampValue();
  void UpdateText();
  // The value as the text shows it: the value formatted and read back (rounded for the integer variant).
  double ShownValue() const;
  // Makes the inner edit's text the value (an arithmetic entry applies to the value) and commits it.
  void CommitText();
  void RefocusInner();
  // Shows the text part in the highlight colour for 50 ms, blocking the thread for 100 ms.
  void Flash();
  void CreateInnerEdit();
  void CopyTextToInner();
  void EnsureInnerEdit();
  HFONT ControlFont() const;
  void SendCommand(WORD code);
  void MoveFocusByTab();

  void Press(LPARAM lParam, bool startRepeat);
  void RepeatTick();
  void DragMove(int y);
  void WrapPointer();
  void BeginChange();
  // Clears the press states, releases the capture and stops the auto-repeat.
  void LeavePress();
  bool IsPressed() const { return m_bUpPressed || m_bDownPressed; }
  void TrackHover();
  void ShowPointer();
  void DrawButtons(HDC dc, const CLayout& layout, bool enabled, bool themed);
  void DrawOwnText(HDC dc, const RECT& box, bool enabled, bool themed);

  std::unique_ptr<CWyEdit> m_pInner; // over the text part; exists only while the window is enabled
                                     // and wide, created on demand, re-created on every resize
  int m_lastY = 0;                   // client y of the last pointer movement during a press
  int m_pressY = 0;                  // client y of the press on a spin button
  double m_committed = 0;            // the value last committed, as shown
  double m_notified = 0;             // the committed value last reported with the registered message
  std::unique_ptr<CThemeHelperST> m_pTheme;
  COrvPendingOperation m_pending;
  int m_repeatInterval = kFirstRepeatPeriod; // ms, the period of the next auto-repeat tick
  bool m_bUpPressed = false;
  bool m_bDownPressed = false;
  bool m_bDragging = false;
  bool m_bRepeated = false;
  bool m_bDragPointer = false;
  bool m_bNotifying = false;  // CommitChange is running: SetValue is ignored
  bool m_bRefocusing = false; // RefocusInner is running: no commit
  bool m_bHighlight = false;
  bool m_bTracking = false; // a mouse-leave notification is requested
  bool m_bUserFlag = false;
  bool m_bChangeInProgress = false; // OnBeginTracking called, OnEndTracking not yet
  CString m_units;

protected:
  double m_value = 0;
  double m_minimum = 0;
  double m_maximum = 0;
  double m_increment = 0.1;

private:
  static const CMessageMapEntry<COrvNumberEdit> s_messageMap[14];
  static const CMessageMapEntry<COrvNumberEdit> s_innerNotifications[3];
};
