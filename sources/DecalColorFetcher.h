#pragma once
// CRhRdkDecalColorFetcher: composites all decals of one object, at one surface point, over
// a colour. The decals are walked in the iterator's order and the first one lies on top;
// each decal's alpha is weakened by its transparency. The first query counts the decals,
// so that for an object without decals every later query returns at once.
//
// Compositing, over(O, U) of an upper colour O on a lower U: X = U.X + O.A (O.X - U.X) for
// red, green and blue, A = U.A + O.A (1 - U.A); in double, stored in single precision.

#include "host/opennurbs/ON_Point.h"
#include "host/rdk/CRhRdkColor.h"

#include <cstddef>
#include <memory>

// One pixel as the decals are asked about it: the surface point and face normal in the
// decals' space (world coordinates through the mapping channel's object transform), and
// the pixel's texture point (u, v, 0) for decals placed in texture coordinates.
struct CDecalQuery
{
  ON_3dPoint m_decal_point;
  ON_3dVector m_decal_normal;
  ON_3dPoint m_texture_point;
};

class CRhinoObject;
class CRhRdkDecalIterator;

class CRhRdkDecalColorFetcher
{
public:
  // Takes the object's decal iterator for the current render application; `object` is
  // borrowed and only read here (null: no iterator).
  explicit CRhRdkDecalColorFetcher(const CRhinoObject* object);
  virtual ~CRhRdkDecalColorFetcher();
  CRhRdkDecalColorFetcher(const CRhRdkDecalColorFetcher&) = delete;
  CRhRdkDecalColorFetcher& operator=(const CRhRdkDecalColorFetcher&) = delete;

  // Composites the decals over `colour`. `point` and `normal` are in the space the decals
  // are placed in (world coordinates, after the mapping channel's object transform);
  // decals placed in texture coordinates are asked at `uvw` instead. A decal that does not
  // cover the point is left out. False, `colour` unchanged, only when there is no iterator.
  bool FetchColor(const ON_3dPoint& point, const ON_3dVector& normal, const ON_3dPoint& uvw,
                  CRhRdkColor& colour);
  // FetchColor for each of `count` pixels, query i over colours[i]. The decals are walked once per stretch of
  // pixels, each decal asked about all of them in turn: every pixel still gets its decals composited in the
  // iterator's order, without a walk of its own.
  bool FetchColors(const CDecalQuery* queries, CRhRdkColor* colours, std::size_t count);

  // Decals met by the first query; 0 before it.
  int DecalCount() const { return m_decal_count; }

private:
  std::unique_ptr<CRhRdkDecalIterator> m_iterator; // null when the object has no decals
  bool m_bCounted = false;                         // a query has walked all decals
  int m_decal_count = 0;
};

// over(upper, lower) as stated above. Inline: it runs twice per baked pixel.
inline CRhRdkColor RhRdkColorOver(const CRhRdkColor& upper, const CRhRdkColor& lower)
{
  const double a = upper.FAlpha();
  const auto channel = [a](double u, double l) { return static_cast<float>(l + a * (u - l)); };
  return CRhRdkColor(channel(upper.FRed(), lower.FRed()), channel(upper.FGreen(), lower.FGreen()),
                     channel(upper.FBlue(), lower.FBlue()),
                     static_cast<float>(lower.FAlpha() + a * (1.0 - lower.FAlpha())));
}
