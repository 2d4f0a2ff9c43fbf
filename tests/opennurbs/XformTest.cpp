/*
 * Checks the 4x4 transform ON_Xform: composing, applying to points and vectors, determinants,
 * inversion and the pair of transforms used for texture mappings. Expected results come from
 * simple scales and translations where they can be worked out by hand, and from identities such as
 * inverse times transform for the general sample. Several tests concern the border between
 * singular and merely extreme matrices, where Determinant, Invert and Inverse must agree.
 */
#include "host/opennurbs/ON_Xform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
void ExpectNear(const ON_Xform& a, const ON_Xform& b, double tolerance = 1e-12)
{
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      EXPECT_NEAR(a.m_xform[i][j], b.m_xform[i][j], tolerance) << i << "," << j;
}

// A general affine transform: rotation, non-uniform scale and translation.
ON_Xform SampleAffine()
{
  // The rightmost factor acts first: scale, then rotation about (1, 0, 0), then translation.
  // Rotation and translation keep volume, so the determinant is 2 * 0.5 * 4 = 4, which the tests
  // below rely on.
  return ON_Xform::TranslationTransformation(ON_3dVector(3, -2, 5)) *
         ON_Xform::RotationTransformation(0.7, ON_3dVector(1, 2, 3), ON_3dPoint(1, 0, 0)) *
         ON_Xform::ScaleTransformation(2, 0.5, 4);
}
} // namespace

TEST(Xform, DefaultIsIdentityAndPointsTakeTheTranslation)
{
  EXPECT_TRUE(ON_Xform().IsIdentity());
  const ON_Xform t = ON_Xform::TranslationTransformation(ON_3dVector(1, 2, 3));
  EXPECT_EQ(t * ON_3dPoint(1, 1, 1), ON_3dPoint(2, 3, 4));
  // Vectors are directions and ignore the translation.
  EXPECT_EQ(t * ON_3dVector(1, 1, 1), ON_3dVector(1, 1, 1));
  const ON_Xform r =
      ON_Xform::RotationTransformation(std::numbers::pi / 2, ON_3dVector(0, 0, 1), ON_3dPoint(1, 0, 0));
  // The point is (1, 0, 0) from the rotation centre; a quarter turn makes that (0, 1, 0), giving
  // (1, 1, 0).
  const ON_3dPoint p = r * ON_3dPoint(2, 0, 0);
  EXPECT_NEAR(p.x, 1, 1e-15);
  EXPECT_NEAR(p.y, 1, 1e-15);
}

TEST(Xform, InverseTimesTransformIsIdentityAndDeterminantIsTheVolumeFactor)
{
  const ON_Xform m = SampleAffine();
  EXPECT_NEAR(m.Determinant(), 4.0, 1e-12);
  ON_Xform inverse = m;
  ASSERT_TRUE(inverse.Invert());
  ExpectNear(inverse * m, ON_Xform());
  ExpectNear(m * m.Inverse(), ON_Xform());
  // A row swap (partial pivoting) flips the sign.
  ON_Xform swap = ON_Xform::ZeroTransformation();
  // The zero in the top left corner cannot serve as pivot, so elimination has to exchange two
  // rows.
  swap.m_xform[0][1] = swap.m_xform[1][0] = swap.m_xform[2][2] = swap.m_xform[3][3] = 1;
  EXPECT_EQ(swap.Determinant(), -1.0);
}

// Third row a combination of the first two, which elimination does not cancel exactly.
ON_Xform DependentRows()
{
  // Rounding leaves a tiny residue instead of a zero pivot, so an exact test against zero would
  // take this matrix for invertible. The fourth row and column stay those of the identity.
  const double r0[3] = {0.3, -0.8, 0.55}, r1[3] = {0.91, 0.12, -0.4};
  const double a = 0.99436961646053112, b = 0.86511472273633094;
  ON_Xform m;
  for (int j = 0; j < 3; j++)
  {
    m.m_xform[0][j] = r0[j];
    m.m_xform[1][j] = r1[j];
    m.m_xform[2][j] = a * r0[j] + b * r1[j];
  }
  return m;
}

TEST(Xform, SingularTransformsAreRefused)
{
  const ON_Xform singular[] = {
      ON_Xform::ScaleTransformation(1, 0, 1),
      DependentRows(),
      ON_Xform::ZeroTransformation(),
  };
  for (const ON_Xform& m : singular)
  {
    EXPECT_EQ(m.Determinant(), 0.0);
    ON_Xform copy = m;
    EXPECT_FALSE(copy.Invert());
    EXPECT_EQ(copy, m); // unchanged
    // Inverse has no status to return, so the zero transform is its sign of failure.
    EXPECT_EQ(m.Inverse(), ON_Xform::ZeroTransformation());
  }
  ON_Xform nan = ON_Xform();
  // Comparisons with NaN are false, so a test of the form "pivot below limit" would let it
  // through.
  nan.m_xform[1][2] = std::nan("");
  EXPECT_FALSE(nan.Invert());
}

TEST(Xform, FarTranslationsAndSmallScalesAreNotSingular)
{
  // The translation dwarfs the unit diagonal; a singularity limit scaled by the largest entry of
  // the whole matrix would wrongly refuse this one.
  ON_Xform distant = ON_Xform::TranslationTransformation(ON_3dVector(1e20, -1e20, 1e20));
  EXPECT_EQ(distant.Determinant(), 1.0);
  ASSERT_TRUE(distant.Invert());
  EXPECT_EQ(distant * ON_3dPoint(1e20, -1e20, 1e20), ON_3dPoint(0, 0, 0));
  const ON_Xform tiny = ON_Xform::ScaleTransformation(1e-9, 1e-9, 1e-9);
  EXPECT_NEAR(tiny.Determinant(), 1e-27, 1e-40);
}

TEST(Xform, MappingXformsGiveTheInverseTransposeForNormals)
{
  const ON_Xform m = ON_Xform::ScaleTransformation(2, 1, 1);
  ON_Xform P, N;
  EXPECT_EQ(m.GetMappingXforms(P, N), 2.0);
  EXPECT_EQ(P, m);
  ExpectNear(N, ON_Xform::ScaleTransformation(0.5, 1, 1));
  // A normal of the plane x = y stays perpendicular to the scaled plane x = 2y.
  const ON_3dVector n = N * ON_3dVector(1, -1, 0);
  // Here n is (0.5, -1, 0) and along is (2, 1, 0), so the product is 1 - 1 = 0. Using P for the
  // normal would give (2, -1, 0) and a product of 3.
  const ON_3dVector along = P * ON_3dVector(1, 1, 0);
  EXPECT_NEAR(n * along, 0.0, 1e-15);

  const ON_Xform general = SampleAffine();
  const double det = general.GetMappingXforms(P, N);
  EXPECT_NEAR(det, 4.0, 1e-12);
  ON_Xform expected = general.Inverse();
  expected.Transpose();
  ExpectNear(N, expected);
}

TEST(Xform, SingularMappingXformsGiveZeroAndAZeroNormalTransform)
{
  const ON_Xform flat = ON_Xform::ScaleTransformation(1, 1, 0);
  ON_Xform P, N;
  EXPECT_EQ(flat.GetMappingXforms(P, N), 0.0);
  EXPECT_EQ(P, flat);
  EXPECT_EQ(N, ON_Xform::ZeroTransformation());
  // The same transform may be passed as the output.
  ON_Xform self = ON_Xform::ScaleTransformation(2, 2, 2);
  // The source is overwritten during the call, yet the result must still be its determinant, 2 * 2
  // * 2.
  EXPECT_EQ(self.GetMappingXforms(self, N), 8.0);
  EXPECT_EQ(self, ON_Xform::ScaleTransformation(2, 2, 2));
}
