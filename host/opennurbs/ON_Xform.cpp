#include "host/opennurbs/ON_Xform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace
{
// After equilibration (every row and column has its largest entry in [1, 2)), a pivot no
// larger than this counts as zero: the matrix is singular to working precision.
constexpr double kSingularTolerance = 256.0 * std::numeric_limits<double>::epsilon();

using Matrix = double[4][4];

// Power-of-two exponent that brings `max_abs` into [1, 2); scaling by it is exact.
int ScaleExponent(double max_abs)
{
  return -std::ilogb(max_abs);
}

// Gauss-Jordan elimination with partial pivoting on an equilibrated matrix: reduces `a`
// to the identity while applying the same row operations to `inverse` (which starts as
// the identity). Returns the determinant of `a`, 0 when it is singular.
double Eliminate(Matrix& a, Matrix& inverse)
{
  double det = 1.0;
  for (int col = 0; col < 4; col++)
  {
    int pivot = col;
    for (int r = col + 1; r < 4; r++)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (!(std::fabs(a[pivot][col]) > kSingularTolerance)) return 0.0;
    if (pivot != col)
    {
      std::swap(a[pivot], a[col]);
      std::swap(inverse[pivot], inverse[col]);
      det = -det;
    }
    const double p = a[col][col];
    det *= p;
    for (int c = 0; c < 4; c++)
    {
      a[col][c] /= p;
      inverse[col][c] /= p;
    }
    for (int r = 0; r < 4; r++)
    {
      if (r == col || a[r][col] == 0.0) continue;
      const double f = a[r][col];
      for (int c = 0; c < 4; c++)
      {
        a[r][c] -= f * a[col][c];
        inverse[r][c] -= f * inverse[col][c];
      }
    }
  }
  return det;
}

// The inverse of `m` into `inverse` and its determinant into `det`; false when `m` is
// singular or not finite. Rows, then columns, are first scaled by powers of two so that
// the singularity test does not depend on units (a large translation next to a unit
// rotation is not singular).
bool InverseOf(const ON_Xform& m, ON_Xform& inverse, double& det)
{
  det = 0.0;
  Matrix a;
  std::memcpy(a, m.m_xform, sizeof a);
  int row_exp[4], col_exp[4];
  for (int i = 0; i < 4; i++)
  {
    double max_abs = 0.0;
    for (double v : a[i])
    {
      if (!std::isfinite(v)) return false;
      max_abs = std::max(max_abs, std::fabs(v));
    }
    if (max_abs == 0.0) return false;
    row_exp[i] = ScaleExponent(max_abs);
    for (double& v : a[i])
      v = std::ldexp(v, row_exp[i]);
  }
  for (int j = 0; j < 4; j++)
  {
    double max_abs = 0.0;
    for (int i = 0; i < 4; i++)
      max_abs = std::max(max_abs, std::fabs(a[i][j]));
    if (max_abs == 0.0) return false;
    col_exp[j] = ScaleExponent(max_abs);
    for (int i = 0; i < 4; i++)
      a[i][j] = std::ldexp(a[i][j], col_exp[j]);
  }
  ON_Xform scaled_inverse;
  const double scaled_det = Eliminate(a, scaled_inverse.m_xform);
  if (scaled_det == 0.0) return false;
  // m = Dr^-1 a Dc^-1, so m^-1 = Dc a^-1 Dr and det m = det a / (det Dr det Dc).
  int exp_sum = 0;
  for (int i = 0; i < 4; i++)
  {
    exp_sum += row_exp[i] + col_exp[i];
    for (int j = 0; j < 4; j++)
      inverse.m_xform[i][j] = std::ldexp(scaled_inverse.m_xform[i][j], col_exp[i] + row_exp[j]);
  }
  det = std::ldexp(scaled_det, -exp_sum);
  return true;
}
} // namespace

ON_Xform::ON_Xform()
{
  Identity();
}

ON_Xform ON_Xform::IdentityTransformation()
{
  return ON_Xform();
}

ON_Xform ON_Xform::ZeroTransformation()
{
  ON_Xform x;
  std::memset(x.m_xform, 0, sizeof x.m_xform);
  return x;
}

ON_Xform ON_Xform::TranslationTransformation(const ON_3dVector& delta)
{
  ON_Xform x;
  x.m_xform[0][3] = delta.x;
  x.m_xform[1][3] = delta.y;
  x.m_xform[2][3] = delta.z;
  return x;
}

ON_Xform ON_Xform::ScaleTransformation(double sx, double sy, double sz)
{
  ON_Xform x;
  x.m_xform[0][0] = sx;
  x.m_xform[1][1] = sy;
  x.m_xform[2][2] = sz;
  return x;
}

ON_Xform ON_Xform::RotationTransformation(double angle, const ON_3dVector& axis, const ON_3dPoint& center)
{
  ON_3dVector k = axis;
  if (!k.Unitize()) return ON_Xform();
  // Rodrigues: R = cI + s[k]x + (1 - c) k k^T, about the centre.
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  ON_Xform r;
  r.m_xform[0][0] = c + t * k.x * k.x;
  r.m_xform[0][1] = t * k.x * k.y - s * k.z;
  r.m_xform[0][2] = t * k.x * k.z + s * k.y;
  r.m_xform[1][0] = t * k.x * k.y + s * k.z;
  r.m_xform[1][1] = c + t * k.y * k.y;
  r.m_xform[1][2] = t * k.y * k.z - s * k.x;
  r.m_xform[2][0] = t * k.x * k.z - s * k.y;
  r.m_xform[2][1] = t * k.y * k.z + s * k.x;
  r.m_xform[2][2] = c + t * k.z * k.z;
  const ON_3dVector to_center(center.x, center.y, center.z);
  return TranslationTransformation(to_center) * r * TranslationTransformation(-to_center);
}

void ON_Xform::Identity()
{
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      m_xform[i][j] = i == j ? 1.0 : 0.0;
}

bool ON_Xform::IsIdentity() const
{
  return *this == ON_Xform();
}

double ON_Xform::Determinant() const
{
  ON_Xform unused;
  double det;
  return InverseOf(*this, unused, det) ? det : 0.0;
}

bool ON_Xform::Invert()
{
  ON_Xform inverse;
  double det;
  if (!InverseOf(*this, inverse, det)) return false;
  *this = inverse;
  return true;
}

ON_Xform ON_Xform::Inverse() const
{
  ON_Xform inverse;
  double det;
  return InverseOf(*this, inverse, det) ? inverse : ZeroTransformation();
}

void ON_Xform::Transpose()
{
  for (int i = 0; i < 4; i++)
    for (int j = i + 1; j < 4; j++)
      std::swap(m_xform[i][j], m_xform[j][i]);
}

ON_Xform ON_Xform::operator*(const ON_Xform& rhs) const
{
  ON_Xform p = ZeroTransformation();
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      for (int k = 0; k < 4; k++)
        p.m_xform[i][j] += m_xform[i][k] * rhs.m_xform[k][j];
  return p;
}

bool ON_Xform::operator==(const ON_Xform& rhs) const
{
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      if (m_xform[i][j] != rhs.m_xform[i][j]) return false;
  return true;
}

double ON_Xform::GetMappingXforms(ON_Xform& P_xform, ON_Xform& N_xform) const
{
  const ON_Xform source = *this; // P_xform or N_xform may be this transform
  ON_Xform inverse;
  double det;
  const bool invertible = InverseOf(source, inverse, det);
  P_xform = source;
  if (!invertible || det == 0.0)
  {
    N_xform = ZeroTransformation();
    return 0.0;
  }
  inverse.Transpose();
  N_xform = inverse;
  return det;
}
