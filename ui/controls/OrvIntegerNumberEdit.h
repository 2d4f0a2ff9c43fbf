#pragma once
// COrvIntegerNumberEdit: the number edit for whole numbers. Values are shown rounded half away
// from zero and typed as decimal integers; limits lie within -99999999..99999999, which also
// stand for unbounded limits (a right-click on a spin button does not jump to them). The step
// starts as 1; a drag movement upwards multiplies the value's magnitude by 1.1 if it is positive
// and divides it by 1.1 if it is negative (so the value always rises), downwards the reverse.

#include "ui/controls/OrvNumberEdit.h"

class COrvIntegerNumberEdit : public COrvNumberEdit
{
public:
  static constexpr double kLimitMagnitude = 99999999.0;
  // Limits beyond this magnitude become kLimitMagnitude.
  static constexpr double kNormalizedBeyond = 99999990.0;
  static constexpr double kDragUp = 1.1;
  static constexpr double kDragDown = 0.9090909090909091; // 1 / 1.1

  COrvIntegerNumberEdit();

  bool IsPercent() const override { return false; }
  // "%d" of the value rounded half away from zero (with a nudge of 1e-10).
  void FormatValue(double value, CString& out) const override;
  // The text's first 127 characters as ANSI, read as atoi does: leading white space, an optional
  // sign, the digits up to the first other character; 0 without digits. Saturates at the int range.
  double ParseValue(const wchar_t* text) const override;
  double NoLimitMagnitude() const override { return kLimitMagnitude; }
  bool DragBy(int dy) override;
  // The increment, or 1 when its magnitude is not above 1e-200.
  double StepSize() const override;
  void NormalizeLimits() override;
};
