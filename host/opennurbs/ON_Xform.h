#pragma once
// A 4x4 transformation of homogeneous coordinates, m_xform[row][column], applied to
// column vectors: p' = M p. Points get the translation and the homogeneous divide,
// vectors do not.

#include "host/opennurbs/ON_Point.h"

class ON_Xform
{
public:
  double m_xform[4][4];

  ON_Xform(); // the identity
  static ON_Xform IdentityTransformation();
  static ON_Xform ZeroTransformation();
  static ON_Xform TranslationTransformation(const ON_3dVector& delta);
  static ON_Xform ScaleTransformation(double sx, double sy, double sz);
  // Rotation by `angle` radians about the axis through `center`.
  static ON_Xform RotationTransformation(double angle, const ON_3dVector& axis, const ON_3dPoint& center);

  void Identity();
  bool IsIdentity() const;
  double Determinant() const;
  // Singular means singular to working precision: with rows and columns first scaled to
  // unit size (so units and far translations do not matter), a pivot falls below 256
  // machine epsilons. Non-finite entries count as singular. Determinant is then 0.
  // Inverse in place; false (and unchanged) when the matrix is singular.
  bool Invert();
  ON_Xform Inverse() const; // the zero transformation when singular
  void Transpose();

  ON_Xform operator*(const ON_Xform& rhs) const;
  // Inline: texture mappings apply them once or more per baked pixel. A point whose w comes
  // out exactly 1 (any affine transform) or 0 (a point sent to infinity) is not divided.
  ON_3dPoint operator*(const ON_3dPoint& p) const;
  ON_3dVector operator*(const ON_3dVector& v) const;
  bool operator==(const ON_Xform& rhs) const;

  // The transforms that map points and normals the way this transform maps the object:
  // P_xform = this, N_xform = the inverse transpose. Returns the determinant, which is 0
  // for a singular transform; N_xform is then the zero transformation.
  double GetMappingXforms(ON_Xform& P_xform, ON_Xform& N_xform) const;
};

inline ON_3dPoint ON_Xform::operator*(const ON_3dPoint& p) const
{
  const auto& m = m_xform;
  const double x = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3];
  const double y = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3];
  const double z = m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3];
  const double w = m[3][0] * p.x + m[3][1] * p.y + m[3][2] * p.z + m[3][3];
  // A point sent to infinity (w = 0) keeps its undivided coordinates.
  if (w == 0.0 || w == 1.0) return {x, y, z};
  return {x / w, y / w, z / w};
}

inline ON_3dVector ON_Xform::operator*(const ON_3dVector& v) const
{
  const auto& m = m_xform;
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}
