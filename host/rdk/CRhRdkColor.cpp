/*
 * Defines the shared white constant and blends two colours.
 */
#include "host/rdk/CRhRdkColor.h"

const CRhRdkColor CRhRdkColor::white(1.0f, 1.0f, 1.0f, 1.0f);

CRhRdkColor RhRdkLerpColor(const CRhRdkColor& a, const CRhRdkColor& b, double t)
{
  // Computed in double and rounded to float once; t is not clamped.
  const auto lerp = [t](float x, float y)
  { return static_cast<float>(x + t * (static_cast<double>(y) - x)); };
  return {lerp(a.FRed(), b.FRed()), lerp(a.FGreen(), b.FGreen()), lerp(a.FBlue(), b.FBlue()),
          lerp(a.FAlpha(), b.FAlpha())};
}
