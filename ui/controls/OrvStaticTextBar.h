#pragma once
// COrvStaticTextBar: a static control that paints its text followed by an etched horizontal
// rule, as a group heading. Attach it to an ordinary static control (DDX_Control); the static
// control keeps handling everything but painting and enabling. The bar keeps no state: each
// paint uses the window's text, its WS_DISABLED style, and the parent's answers to
// WM_CTLCOLORSTATIC (background brush; none: not filled) and WM_GETFONT (none: the device
// context's default font).

#include "host/win/CStatic.h"

class COrvStaticTextBar : public CStatic
{
public:
  COrvStaticTextBar() = default;
  ~COrvStaticTextBar() override;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  // The text at the left, vertically centred, shortened with an ellipsis (and then without a
  // rule) when it does not fit; the two-pixel rule from 5 pixels after the text to the right
  // edge, centred on the bar's height, or along the top edge when the text is empty.
  LRESULT OnPaint(WPARAM wParam, LPARAM lParam);
  // Lets the static control enable or disable itself without painting, then repaints once.
  LRESULT OnEnable(WPARAM wParam, LPARAM lParam);

  static const CMessageMapEntry<COrvStaticTextBar> s_messageMap[2];
};
