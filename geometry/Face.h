#pragma once
// CFace: one mesh triangle held twice, in texture space (u, v) and in the mesh's 3D
// coordinates, with the inverse of its texture-space edge matrix so that the face
// parameters (s, t) of a texture point cost two multiply-adds each. A texture point X is
// X = T0 + s (T1 - T0) + t (T2 - T0); the corners P0, P1, P2 weigh (1 - s - t, s, t).
// Everything is single precision; results are widened to double where the type says so.
// Of the texture corners only T0 is kept: the inverse holds the rest that a lookup needs,
// and a grid of a million faces holds a million of these. 80 bytes (76 padded), so that a
// cell's face number becomes the face's address by a shift and an add: a multiply there
// slowed the pixel loops by a tenth.

#include "host/opennurbs/ON_Point.h"

class alignas(16) CFace
{
public:
  // Copies the corners and the normal (which may be the zero vector). A triangle whose
  // texture-space determinant is 0, or whose inverse is not finite, is degenerate: it
  // keeps m_inv_det and m_inv all 0 and contains no point.
  CFace(const ON_2fPoint tc[3], const ON_3fPoint pt[3], const ON_3fVector& normal);

  // True when X lies in the triangle, edges and corners included (no tolerance); a
  // parameter that is not a number rejects nothing. On true, st holds (s, t); on false
  // st.x may hold s and st.y is unchanged, or (degenerate face) st is untouched.
  bool Contains(const ON_2fVector& X, ON_2fVector& st) const;
  // Contains in two steps for a run of points of one v: RowTerms(v) is the part of (s, t)
  // that depends on v alone, ContainsOnRow(u, RowTerms(v), st) is Contains((u, v), st)
  // without the test for a degenerate face, which it would wrongly accept: for faces known
  // to be regular, such as one that has contained a point.
  ON_2fVector RowTerms(float v) const;
  bool ContainsOnRow(float u, const ON_2fVector& row, ON_2fVector& st) const;
  // The 3D point at face parameters (s, t), computed in single precision.
  void PointAt(const ON_2fVector& st, ON_3dPoint& point) const;
  ON_3dVector Normal() const { return m_normal; }
  // The bounding box of texture corners tc[0..2], widened to double.
  static void GetTextureBBox(const ON_2fPoint tc[3], ON_2dPoint& min, ON_2dPoint& max);

  // The fields a lookup reads come first.
  ON_2fPoint m_t0;      // texture coordinate T0
  float m_inv_det;      // 1 / det, or 0 for a degenerate face
  float m_inv[4];       // inverse of the matrix with columns E1 = T1 - T0, E2 = T2 - T0
  ON_3fPoint m_pt[3];   // 3D corners P0, P1, P2, in the corner order of the texture corners
  ON_3fVector m_normal; // face normal as given
};

// Inline: they run once or more per output pixel. s = m_inv[0]·du + m_inv[1]·dv and
// t = m_inv[2]·du + m_inv[3]·dv, each product and sum rounded to single precision. Both are
// computed before any test and the tests are combined, not chained: whether a pixel lies
// in a face is hard to predict, and each branch would be mispredicted often.
inline bool CFace::Contains(const ON_2fVector& X, ON_2fVector& st) const
{
  if (m_inv_det == 0.0f) return false;
  return ContainsOnRow(X.x, RowTerms(X.y), st);
}

inline ON_2fVector CFace::RowTerms(float v) const
{
  const float dv = v - m_t0.y;
  return {m_inv[1] * dv, m_inv[3] * dv};
}

inline bool CFace::ContainsOnRow(float u, const ON_2fVector& row, ON_2fVector& st) const
{
  const float du = u - m_t0.x;
  const float s = m_inv[0] * du + row.x;
  const float t = m_inv[2] * du + row.y;
  const bool bInS = !(s > 1.0f) & !(s < 0.0f);
  st.x = s;
  st.y = bInS ? t : st.y;
  return bInS & !(t < 0.0f) & !(static_cast<double>(s) + static_cast<double>(t) > 1.0);
}
