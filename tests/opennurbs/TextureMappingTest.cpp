/*
 * Checks how ON_TextureMapping turns a point and a normal into texture coordinates for plane,
 * cylinder and sphere mappings, and when it declines to do so. A setter fills the mapping's type
 * and transforms, then Evaluate reads them and reports 1 with a result or 0 without one. The
 * shared helper runs tables of named points through one mapping, so a failure tells which point
 * went wrong. The remaining tests cover refused setters, the fields a reset keeps and the checksum
 * over the mapping's data.
 */
#include "host/opennurbs/ON_TextureMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
struct EvaluationCase
{
  const char* name;
  ON_3dPoint point;
  ON_3dVector normal;
  ON_3dPoint expected;
};

// The ASSERT inside leaves this helper at the first point that is not evaluated, but the calling
// test carries on with its next statement.
void ExpectEvaluations(const ON_TextureMapping& mapping, std::initializer_list<EvaluationCase> cases)
{
  for (const EvaluationCase& c : cases)
  {
    // A start value that no case expects, so a call that returns 1 without writing its output
    // fails.
    ON_3dPoint t(-9, -9, -9);
    ASSERT_EQ(mapping.Evaluate(c.point, c.normal, &t), 1) << c.name;
    EXPECT_NEAR(t.x, c.expected.x, 1e-12) << c.name;
    EXPECT_NEAR(t.y, c.expected.y, 1e-12) << c.name;
    EXPECT_NEAR(t.z, c.expected.z, 1e-12) << c.name;
  }
}
} // namespace

TEST(TextureMapping, PlaneMapsTheFrameToTheUnitSquare)
{
  ON_TextureMapping m;
  // The axis lengths set the size of one texture unit. Point (2, 3, 5) lies (1, 1, 2) from the
  // origin; dividing by 2, 4 and 1 gives (0.5, 0.25, 2). Points outside the frame are neither
  // clamped nor wrapped, hence u = -1 two units before the origin.
  ASSERT_TRUE(m.SetPlaneMapping(ON_3dPoint(1, 2, 3), ON_3dVector(2, 0, 0), ON_3dVector(0, 4, 0),
                                ON_3dVector(0, 0, 1)));
  EXPECT_EQ(m.m_type, ON_TextureMapping::plane_mapping);
  const ON_3dVector up(0, 0, 1);
  ExpectEvaluations(m, {
                           {"origin", ON_3dPoint(1, 2, 3), up, ON_3dPoint(0, 0, 0)},
                           {"far corner", ON_3dPoint(3, 6, 3), up, ON_3dPoint(1, 1, 0)},
                           {"inside, above", ON_3dPoint(2, 3, 5), up, ON_3dPoint(0.5, 0.25, 2)},
                           {"outside", ON_3dPoint(-1, 2, 3), up, ON_3dPoint(-1, 0, 0)},
                       });
  // m_uvw is applied last: here a repeat of 2 in u.
  m.m_uvw = ON_Xform::ScaleTransformation(2, 1, 1);
  // The frame gives u = 0.5 for this point, and the repeat doubles it to 1.
  ExpectEvaluations(m, {{"repeated", ON_3dPoint(2, 3, 3), up, ON_3dPoint(1, 0.25, 0)}});
}

TEST(TextureMapping, DependentFrameIsRefusedAndLeavesTheMapping)
{
  ON_TextureMapping m;
  // Starts from a type that none of the refused setters would store, so a setter that writes
  // before validating shows up in the last check.
  m.SetSurfaceParameterMapping();
  // The second axis is twice the first, so the frame spans no plane and cannot be inverted. The
  // calls after it give a zero radius, a zero axis and a negative radius.
  EXPECT_FALSE(
      m.SetPlaneMapping(ON_3dPoint(), ON_3dVector(1, 0, 0), ON_3dVector(2, 0, 0), ON_3dVector(0, 0, 1)));
  EXPECT_FALSE(m.SetCylinderMapping(ON_3dPoint(), ON_3dVector(0, 0, 1), 0.0, false));
  EXPECT_FALSE(m.SetCylinderMapping(ON_3dPoint(), ON_3dVector(0, 0, 0), 1.0, false));
  EXPECT_FALSE(m.SetSphereMapping(ON_3dPoint(), -1.0));
  EXPECT_EQ(m.m_type, ON_TextureMapping::srfp_mapping);
}

TEST(TextureMapping, CylinderSideAndCaps)
{
  ON_TextureMapping m;
  // Axis along +z from (0, 0, 1), two units per v, radius 2.
  ASSERT_TRUE(m.SetCylinderMapping(ON_3dPoint(0, 0, 1), ON_3dVector(0, 0, 2), 2.0, true));
  EXPECT_TRUE(m.m_bCapped);
  // On the side, u is the angle as a fraction of a turn, v the height over the axis length and z
  // the distance over the radius: (0, 2, 2) is a quarter turn, 1 of 2 units up, at 2 / 2, giving
  // (0.25, 0.5, 1). On a cap, x and y are divided by the radius and z is 1 at the top, 0 at the
  // bottom: (1, 0.5) becomes (0.5, 0.25). The normal picks between them, and (1, 0, 0.9) still
  // counts as side because it leans more outward than along the axis.
  ExpectEvaluations(
      m, {
             {"side at +x", ON_3dPoint(2, 0, 1), ON_3dVector(1, 0, 0), ON_3dPoint(0, 0, 1)},
             {"side at +y, halfway", ON_3dPoint(0, 2, 2), ON_3dVector(0, 1, 0), ON_3dPoint(0.25, 0.5, 1)},
             {"side at -y", ON_3dPoint(0, -2, 3), ON_3dVector(0, -1, 0), ON_3dPoint(0.75, 1, 1)},
             {"inside the side", ON_3dPoint(-1, 0, 1), ON_3dVector(-1, 0, 0), ON_3dPoint(0.5, 0, 0.5)},
             {"zero normal takes the side", ON_3dPoint(-2, 0, 1), ON_3dVector(), ON_3dPoint(0.5, 0, 1)},
             {"top cap", ON_3dPoint(1, 0.5, 3), ON_3dVector(0, 0, 1), ON_3dPoint(0.5, 0.25, 1)},
             {"bottom cap", ON_3dPoint(-1, 0, 1), ON_3dVector(0, 0.1, -1), ON_3dPoint(-0.5, 0, 0)},
             {"steep side", ON_3dPoint(2, 0, 1), ON_3dVector(1, 0, 0.9), ON_3dPoint(0, 0, 1)},
         });
  m.m_bCapped = false;
  // The normal would select the top cap, but without caps the point takes the side rule: height 2
  // / 2 = 1 and distance 1 / 2 = 0.5.
  ExpectEvaluations(m, {{"uncapped top", ON_3dPoint(1, 0, 3), ON_3dVector(0, 0, 1), ON_3dPoint(0, 1, 0.5)}});
}

TEST(TextureMapping, CylinderAboutAnotherAxisKeepsAUnitOfVAlongIt)
{
  ON_TextureMapping m;
  ASSERT_TRUE(m.SetCylinderMapping(ON_3dPoint(5, 0, 0), ON_3dVector(4, 0, 0), 1.0, false));
  ON_3dPoint t;
  // The point is 2 of 4 units along the axis and 1 from it. The direction where u starts is left
  // open for a tilted axis, so u is held just to the range from 0 up to but excluding 1.
  ASSERT_EQ(m.Evaluate(ON_3dPoint(7, 1, 0), ON_3dVector(0, 1, 0), &t), 1);
  EXPECT_NEAR(t.y, 0.5, 1e-12);
  EXPECT_NEAR(t.z, 1.0, 1e-12);
  EXPECT_GE(t.x, 0.0);
  EXPECT_LT(t.x, 1.0);
}

TEST(TextureMapping, SphereLongitudeAndLatitude)
{
  ON_TextureMapping m;
  ASSERT_TRUE(m.SetSphereMapping(ON_3dPoint(1, 1, 1), 2.0));
  const ON_3dVector n;
  const double s = std::sqrt(0.5);
  // Here v runs from 0 at the south pole to 1 at the north, so 45 degrees north is (45 + 90) / 180
  // = 0.75. Longitude is undefined at the poles and the centre, where u is expected to be 0; the
  // centre also has no latitude and takes v = 0.5.
  ExpectEvaluations(
      m, {
             {"equator +x", ON_3dPoint(3, 1, 1), n, ON_3dPoint(0, 0.5, 1)},
             {"equator -x", ON_3dPoint(-1, 1, 1), n, ON_3dPoint(0.5, 0.5, 1)},
             {"equator -y", ON_3dPoint(1, -1, 1), n, ON_3dPoint(0.75, 0.5, 1)},
             {"north pole", ON_3dPoint(1, 1, 3), n, ON_3dPoint(0, 1, 1)},
             {"south pole", ON_3dPoint(1, 1, -1), n, ON_3dPoint(0, 0, 1)},
             {"45 degrees north", ON_3dPoint(1, 1 + 2 * s, 1 + 2 * s), n, ON_3dPoint(0.25, 0.75, 1)},
             {"centre", ON_3dPoint(1, 1, 1), n, ON_3dPoint(0, 0.5, 0)},
         });
  // Just below a full turn, where the fraction rounds to 1, wraps to 0.
  ON_3dPoint t;
  m.Evaluate(ON_3dPoint(3, 1 - 1e-15, 1), n, &t);
  EXPECT_LT(t.x, 1.0);
}

TEST(TextureMapping, SurfaceParameterAndUnknownTypesAreNotEvaluated)
{
  ON_TextureMapping m;
  ON_3dPoint t(7, 7, 7);
  EXPECT_EQ(m.Evaluate(ON_3dPoint(), ON_3dVector(), &t), 0); // no mapping
  EXPECT_TRUE(m.SetSurfaceParameterMapping());
  EXPECT_EQ(m.Evaluate(ON_3dPoint(), ON_3dVector(), &t), 0);
  EXPECT_EQ(t, ON_3dPoint(7, 7, 7));
  m.SetSphereMapping(ON_3dPoint(), 1);
  // A sphere can be evaluated, so the 0 comes from the null output pointer alone.
  EXPECT_EQ(m.Evaluate(ON_3dPoint(), ON_3dVector(), nullptr), 0);
}

TEST(TextureMapping, SurfaceParameterMappingKeepsIdAndName)
{
  ON_TextureMapping m;
  m.m_mapping_id = ON_CreateUuid();
  m.m_mapping_name = ON_wString(L"planar 1");
  // Gives the mapping a frame away from the origin, so that the later identity checks have
  // something to reset.
  m.SetPlaneMapping(ON_3dPoint(1, 1, 1), ON_3dVector(1, 0, 0), ON_3dVector(0, 1, 0), ON_3dVector(0, 0, 1));
  const ON_UUID id = m.m_mapping_id;
  m.SetSurfaceParameterMapping();
  EXPECT_EQ(m.m_mapping_id, id);
  EXPECT_EQ(m.m_mapping_name, ON_wString(L"planar 1"));
  EXPECT_TRUE(m.m_Pxyz.IsIdentity());
  EXPECT_TRUE(m.m_Nxyz.IsIdentity());
  EXPECT_TRUE(m.m_uvw.IsIdentity());
}

TEST(TextureMapping, DataCRCChangesWithEveryField)
{
  ON_TextureMapping base;
  base.SetCylinderMapping(ON_3dPoint(), ON_3dVector(0, 0, 1), 1, false);
  const ON__UINT32 crc = base.DataCRC(0);
  EXPECT_EQ(ON_TextureMapping(base).DataCRC(0), crc);
  using Edit = void (*)(ON_TextureMapping&);
  // One edit per field, matrices included; a field added to the checksum needs its own entry to be
  // covered.
  const Edit edits[] = {
      [](ON_TextureMapping& m) { m.m_mapping_id = ON_CreateUuid(); },
      [](ON_TextureMapping& m) { m.m_mapping_name = ON_wString(L"n"); },
      [](ON_TextureMapping& m) { m.m_type = ON_TextureMapping::sphere_mapping; },
      [](ON_TextureMapping& m) { m.m_bCapped = true; },
      [](ON_TextureMapping& m) { m.m_Pxyz.m_xform[0][3] = 1; },
      [](ON_TextureMapping& m) { m.m_Nxyz.m_xform[1][1] = 2; },
      [](ON_TextureMapping& m) { m.m_uvw.m_xform[2][0] = 3; },
  };
  for (std::size_t i = 0; i < std::size(edits); i++)
  {
    // Starts again from base, so a difference comes from this edit and not from an earlier one.
    ON_TextureMapping m = base;
    edits[i](m);
    EXPECT_NE(m.DataCRC(0), crc) << "edit " << i;
  }
}
