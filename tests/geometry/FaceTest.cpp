#include "geometry/Face.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
CFace MakeFace(ON_2fPoint t0, ON_2fPoint t1, ON_2fPoint t2, ON_3fVector normal = {0, 0, 1})
{
  const ON_2fPoint tc[3] = {t0, t1, t2};
  const ON_3fPoint pt[3] = {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}};
  return CFace(tc, pt, normal);
}

// The unit right triangle: s = u and t = v.
CFace UnitFace()
{
  return MakeFace({0, 0}, {1, 0}, {0, 1});
}
} // namespace

TEST(FaceTest, ContainsIncludesEdgesAndCornersWithoutTolerance)
{
  struct Case
  {
    float u, v;
    bool inside;
  };
  const Case cases[] = {
      {0, 0, true},           // T0: s = t = 0
      {1, 0, true},           // T1
      {0, 1, true},           // T2
      {0.5f, 0.5f, true},     // on the hypotenuse, s + t = 1
      {0.25f, 0.75f, true},   // s + t = 1 exactly
      {0.5f, 0.25f, true},    // interior
      {0.5f, 0, true},        // on the edge t = 0
      {0, 0.5f, true},        // on the edge s = 0
      {0.6f, 0.5f, false},    // s + t > 1
      {-1e-7f, 0.5f, false},  // s < 0 by a hair
      {0.5f, -1e-7f, false},  // t < 0 by a hair
      {1.0000001f, 0, false}, // s > 1
      {1e-8f, 1.0f, false},   // s + t rounds to 1 in float, exceeds 1 in double
  };
  const CFace face = UnitFace();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "(" << c.u << ", " << c.v << ")");
    ON_2fVector st(-9, -9);
    EXPECT_EQ(face.Contains(ON_2fVector(c.u, c.v), st), c.inside);
    if (c.inside)
    {
      EXPECT_EQ(st.x, c.u);
      EXPECT_EQ(st.y, c.v);
    }
  }
}

TEST(FaceTest, InverseAndParametersOfAGeneralTriangle)
{
  const CFace face = MakeFace({0.2f, 0.1f}, {0.6f, 0.1f}, {0.2f, 0.5f});
  // E1 = (0.4, 0), E2 = (0, 0.4): det = 0.16, inverse diag(2.5, 2.5).
  EXPECT_FLOAT_EQ(face.m_inv_det, 1.0f / 0.16f);
  EXPECT_FLOAT_EQ(face.m_inv[0], 2.5f);
  EXPECT_FLOAT_EQ(face.m_inv[1], 0.0f);
  EXPECT_FLOAT_EQ(face.m_inv[2], 0.0f);
  EXPECT_FLOAT_EQ(face.m_inv[3], 2.5f);

  // A sheared triangle: T0 = (0, 0), E1 = (2, 1), E2 = (1, 3); X = 0.25 E1 + 0.5 E2.
  const CFace sheared = MakeFace({0, 0}, {2, 1}, {1, 3});
  ON_2fVector st;
  ASSERT_TRUE(sheared.Contains(ON_2fVector(1.0f, 1.75f), st));
  EXPECT_NEAR(st.x, 0.25f, 1e-6f);
  EXPECT_NEAR(st.y, 0.5f, 1e-6f);

  ON_3dPoint p;
  sheared.PointAt(st, p);
  EXPECT_NEAR(p.x, 0.5, 1e-6); // P0 + 0.25 (2, 0, 0) + 0.5 (0, 4, 0)
  EXPECT_NEAR(p.y, 2.0, 1e-6);
  EXPECT_EQ(p.z, 0.0);
}

TEST(FaceTest, RejectionBySLeavesTUnchanged)
{
  const CFace face = UnitFace();
  ON_2fVector st(-9, -9);
  EXPECT_FALSE(face.Contains(ON_2fVector(2.0f, 0.5f), st));
  EXPECT_EQ(st.x, 2.0f);
  EXPECT_EQ(st.y, -9.0f);
}

// A triangle without texture-space area, or one so thin that its inverse is not finite,
// would otherwise claim every point of its cells; it contains none.
TEST(FaceTest, DegenerateFacesContainNoPoint)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const CFace faces[] = {
      MakeFace({0, 0}, {1, 1}, {0.5f, 0.5f}),             // collinear: det = 0
      MakeFace({0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, 0.3f}), // one point
      MakeFace({0, 0}, {1, 0}, {0, 1e-39f}),              // 1/det overflows to infinity
      MakeFace({0, 0}, {1e-20f, 0}, {0, 1e-20f}),         // det underflows to a denormal
      MakeFace({0, 0}, {3e38f, 0}, {0, 3e38f}),           // det overflows: 1/det = 0
      MakeFace({0, 0}, {nan, 0}, {0, 1}),                 // not a number
  };
  const ON_2fVector points[] = {{0, 0}, {0.5f, 0.5f}, {0.3f, 0.3f}, {0.25f, 0.0f}, {7, -3}};
  for (const CFace& face : faces)
  {
    EXPECT_EQ(face.m_inv_det, 0.0f);
    for (const float entry : face.m_inv)
      EXPECT_EQ(entry, 0.0f);
    for (const ON_2fVector& X : points)
    {
      ON_2fVector st(-9, -9);
      EXPECT_FALSE(face.Contains(X, st)) << X.x << ", " << X.y;
      EXPECT_EQ(st.x, -9.0f);
    }
  }
}

TEST(FaceTest, TinyButRegularTriangleStillContainsItsPoints)
{
  const CFace face = MakeFace({0, 0}, {1, 0}, {0, 1e-30f});
  ON_2fVector st;
  ASSERT_TRUE(face.Contains(ON_2fVector(0.25f, 5e-31f), st));
  EXPECT_FLOAT_EQ(st.x, 0.25f);
  EXPECT_FLOAT_EQ(st.y, 0.5f);
  EXPECT_FALSE(face.Contains(ON_2fVector(0.25f, 1e-30f), st));
}

TEST(FaceTest, NormalAndTextureBoundingBox)
{
  const ON_2fPoint tc[3] = {{0.5f, 0.25f}, {0.125f, 0.75f}, {0.375f, 0.0625f}};
  const CFace face = MakeFace(tc[0], tc[1], tc[2], {0.6f, 0, -0.8f});
  EXPECT_EQ(face.Normal(), ON_3dVector(0.6f, 0.0f, -0.8f));
  ON_2dPoint min, max;
  CFace::GetTextureBBox(tc, min, max);
  EXPECT_EQ(min, ON_2dPoint(0.125, 0.0625));
  EXPECT_EQ(max, ON_2dPoint(0.5, 0.75));
}
