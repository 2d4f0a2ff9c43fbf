// Decals: each mapping's colour inside and outside its bounds, bad settings, the iterator,
// and the object data access that hands iterators out.

#include "host/rdk/CRhRdkDecal.h"
#include "host/rdk/CRhRdkObjectDataAccess.h"
#include "host/rdk/RdkObjectData.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"
#include "tests/rdk/RdkTestSupport.h"
#include "tests/support/TestFolder.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace
{
constexpr double kPi = std::numbers::pi;

// A point and whether the decal covers it (then with the colour expected there).
struct CDecalCase
{
  const char* what;
  ON_3dPoint point;
  bool bCovered;
  CRhRdkColor expected;
};

class Decals : public testing::Test
{
protected:
  // Each test writes its own image. As the checks below show, its quarters are red at lower left,
  // green at lower right, blue at upper left and white at upper right, so a colour tells which
  // quarter was sampled.
  void SetUp() override { m_image = ON_wString(WriteQuadImage(m_folder / "quad.png").c_str()); }

  // Sets only the mapping and the image; the rest keeps its defaults, which the tests of bad
  // settings rely on.
  CRhRdkDecal Decal(int mapping) const
  {
    CRhRdkDecal decal;
    decal.m_mapping = mapping;
    decal.m_image_file = m_image;
    return decal;
  }

  // Runs each case and checks hit or miss. On a hit the colour must match; on a miss both outputs
  // must still hold what they held before the call.
  static void Check(const CRhRdkDecal& decal, std::initializer_list<CDecalCase> cases)
  {
    for (const CDecalCase& c : cases)
    {
      // Marker values that no case expects, so any write to the outputs on a miss is noticed.
      CRhRdkColor colour(0.1f, 0.2f, 0.3f, 0.4f);
      ON_2dPoint uv(-7, -7);
      EXPECT_EQ(decal.Color(c.point, ON_3dVector(0, 0, 1), colour, uv), c.bCovered) << c.what;
      if (c.bCovered)
        EXPECT_EQ(colour, c.expected) << c.what;
      else
        EXPECT_TRUE(colour == CRhRdkColor(0.1f, 0.2f, 0.3f, 0.4f) && uv == ON_2dPoint(-7, -7)) << c.what;
    }
  }

  CTestFolder m_folder;
  ON_wString m_image;
};

// Cylindrical and spherical points at an angle about +z from +x.
ON_3dPoint Polar(double radius, double angle, double z)
{
  return ON_3dPoint(radius * std::cos(angle), radius * std::sin(angle), z);
}
ON_3dPoint OnSphere(double radius, double longitude, double latitude)
{
  // Latitude counts from the equator: the ring has radius r cos(latitude) and lies at height r
  // sin(latitude). Radius 1 at latitude pi/4 gives about 0.707 for both.
  return Polar(radius * std::cos(latitude), longitude, radius * std::sin(latitude));
}
} // namespace

TEST_F(Decals, PlanarCoversItsRectangleOnTheSideItFaces)
{
  CRhRdkDecal decal = Decal(IRhRdkDecal::planar);
  decal.m_origin = ON_3dPoint(1, 0, 0);
  decal.m_vector_across = ON_3dVector(2, 0, 0); // faces across x up = -y
  decal.m_vector_up = ON_3dVector(0, 0, 1);
  // The rectangle spans x from 1 to 3 and z from 0 to 1, so x = 1.5 is (1.5 - 1) / 2 = 0.25 across
  // and x = 2.5 is 0.75. Distance in front does not matter, as y = -3 shows, while y = 0.5 is on
  // the far side. The corner case shows that the edges belong to the decal.
  Check(decal, {
                   {"lower left", {1.5, 0, 0.25}, true, kRed},
                   {"lower right", {2.5, 0, 0.25}, true, kGreen},
                   {"upper left, in front", {1.5, -3, 0.75}, true, kBlue},
                   {"upper right corner", {3, 0, 1}, true, kWhite},
                   {"behind the decal", {1.5, 0.5, 0.25}, false, {}},
                   {"left of it", {0.9, 0, 0.5}, false, {}},
                   {"above it", {1.5, 0, 1.01}, false, {}},
               });
  CRhRdkColor colour;
  ON_2dPoint uv;
  ASSERT_TRUE(decal.Color(ON_3dPoint(1.5, 0, 0.25), ON_3dVector(), colour, uv));
  EXPECT_NEAR(uv.x, 0.25, 1e-12);
  EXPECT_NEAR(uv.y, 0.25, 1e-12);

  // Mirroring turns 0.25 across into 0.75, so the point that was red now takes the green quarter.
  decal.m_bMirrored = true;
  Check(decal, {{"mirrored lower left", {1.5, 0, 0.25}, true, kGreen}});
}

TEST_F(Decals, CylindricalCoversItsSweepHeightAndReach)
{
  CRhRdkDecal decal = Decal(IRhRdkDecal::cylindrical);
  decal.m_height = 2;
  decal.m_radius = 5;
  decal.m_horz_sweep_start = 0;
  decal.m_horz_sweep_end = kPi;
  // The sweep runs from 0 to pi, so pi/4 is a quarter of the way across and 3 pi/4 three quarters;
  // 0.5 of height 2 is a quarter of the way up. Radius 1 and radius 3 are both covered, as
  // m_radius is a reach and not a surface. On the axis there is no angle to place the point by.
  Check(decal, {
                   {"first quarter, low", Polar(1, kPi / 4, 0.5), true, kRed},
                   {"second half, low", Polar(3, 3 * kPi / 4, 0.5), true, kGreen},
                   {"first quarter, high", Polar(1, kPi / 4, 1.5), true, kBlue},
                   {"outside the sweep", Polar(1, -kPi / 2, 0.5), false, {}},
                   {"below the base", Polar(1, kPi / 4, -0.1), false, {}},
                   {"above the height", Polar(1, kPi / 4, 2.1), false, {}},
                   {"beyond the reach", Polar(5.5, kPi / 4, 0.5), false, {}},
                   {"on the axis", {0, 0, 0.5}, false, {}},
               });
  // A sweep across angle 0.
  decal.m_horz_sweep_start = -kPi / 2;
  // With the sweep from -pi/2 to pi/2, the angle -pi/4 lies (-pi/4 + pi/2) / pi = 0.25 across and
  // pi/4 lies 0.75 across. Angles have to be compared relative to the start of the sweep for this
  // to work.
  decal.m_horz_sweep_end = kPi / 2;
  Check(decal, {{"left half", Polar(1, -kPi / 4, 0.5), true, kRed},
                {"right half", Polar(1, kPi / 4, 0.5), true, kGreen}});
}

TEST_F(Decals, SphericalCoversItsLongitudesLatitudesAndReach)
{
  CRhRdkDecal decal = Decal(IRhRdkDecal::spherical);
  decal.m_origin = ON_3dPoint(0, 0, 1);
  decal.m_radius = 2;
  // OnSphere works around the world origin, so each point is shifted up by 1 to the decal's
  // centre. Longitude pi/2 is a quarter of a full turn and 3 pi/2 three quarters; latitude -pi/4
  // is a quarter of the way from pole to pole.
  Check(decal, {
                   {"south west", OnSphere(1, kPi / 2, -kPi / 4) + ON_3dVector(0, 0, 1), true, kRed},
                   {"south east", OnSphere(1.5, 3 * kPi / 2, -kPi / 4) + ON_3dVector(0, 0, 1), true, kGreen},
                   {"north west", OnSphere(1, kPi / 2, kPi / 4) + ON_3dVector(0, 0, 1), true, kBlue},
                   {"beyond the reach", OnSphere(2.5, kPi / 2, 0.1) + ON_3dVector(0, 0, 1), false, {}},
                   {"at the centre", {0, 0, 1}, false, {}},
               });
  // The image now stretches over latitudes 0 to pi/2, so pi/8 is a quarter of the way up and
  // samples the red lower row. Over the full range the same latitude would lie in the upper half.
  decal.m_vert_sweep_start = 0; // the northern half only
  Check(decal, {{"southern", OnSphere(1, kPi / 2, -kPi / 4) + ON_3dVector(0, 0, 1), false, {}},
                {"northern", OnSphere(1, kPi / 2, kPi / 8) + ON_3dVector(0, 0, 1), true, kRed}});
}

TEST_F(Decals, TextureCoordinateDecalsCoverTheirBounds)
{
  CRhRdkDecal decal = Decal(IRhRdkDecal::texture_coordinates);
  decal.m_min_u = 0.5;
  decal.m_min_v = 0.5;
  // The point's x and y are taken as u and v. Bounds from 0.5 to 1 are stretched over the whole
  // image: 0.625 becomes (0.625 - 0.5) / 0.5 = 0.25 and 0.875 becomes 0.75. The last point misses
  // on u alone, as its v is within bounds.
  Check(decal, {
                   {"lower left quarter", {0.625, 0.625, 0}, true, kRed},
                   {"upper right quarter", {0.875, 0.875, 0}, true, kWhite},
                   {"outside", {0.25, 0.75, 0}, false, {}},
               });
}

TEST_F(Decals, BilinearFilterBlends)
{
  CRhRdkDecal decal = Decal(IRhRdkDecal::texture_coordinates);
  decal.m_filter = CRhRdkImageSampler::bilinear;
  CRhRdkColor colour;
  ON_2dPoint uv;
  // The middle of the image is where the four quarters meet, so each has equal weight. Every
  // channel is on in two of red, green, blue and white, which gives 2 / 4 = 0.5.
  ASSERT_TRUE(decal.Color(ON_3dPoint(0.5, 0.5, 0), ON_3dVector(), colour, uv));
  ExpectColour(CRhRdkColor(0.5f, 0.5f, 0.5f), colour, 1e-5f);
}

TEST_F(Decals, BadSettingsCoverNothing)
{
  // Each point is covered by the decal of that mapping with its default settings.
  struct
  {
    const char* what;
    int mapping;
    // Changes a single setting of an otherwise good decal. Some rows sit just past a limit: a
    // sweep ending at 7 exceeds a full turn of about 6.28, and bounds whose maximum equals their
    // minimum have no width.
    void (*spoil)(CRhRdkDecal&);
    ON_3dPoint point;
  } cases[] = {
      {"zero across", 0, [](CRhRdkDecal& d) { d.m_vector_across = {}; }, {0.5, 0, 0.5}},
      {"parallel vectors",
       0,
       [](CRhRdkDecal& d) {
         // The decal's plane is spanned by the two vectors; when they are parallel there is no
         // plane and no facing side.
         d.m_vector_up = {2, 0, 0};
       },
       {0.5, 0, 0.5}},
      {"zero axis", 1, [](CRhRdkDecal& d) { d.m_vector_up = {}; }, {0.5, 0.5, 0.5}},
      {"across along the axis",
       1,
       [](CRhRdkDecal& d) {
         // For a cylinder the up vector is the axis. A vector across that runs along it gives no
         // direction to count angles from.
         d.m_vector_across = {0, 0, 3};
       },
       {0.5, 0.5, 0.5}},
      {"no height", 1, [](CRhRdkDecal& d) { d.m_height = 0; }, {0.5, 0.5, 0}},
      {"negative radius", 1, [](CRhRdkDecal& d) { d.m_radius = -1; }, {0.5, 0.5, 0.5}},
      {"empty sweep", 1, [](CRhRdkDecal& d) { d.m_horz_sweep_end = d.m_horz_sweep_start; }, {0.5, 0.5, 0.5}},
      {"sweep above a turn", 1, [](CRhRdkDecal& d) { d.m_horz_sweep_end = 7; }, {0.5, 0.5, 0.5}},
      {"empty latitudes",
       2,
       [](CRhRdkDecal& d) { d.m_vert_sweep_end = d.m_vert_sweep_start - 1; },
       {0.5, 0.5, 0.5}},
      {"empty bounds", 3, [](CRhRdkDecal& d) { d.m_max_u = d.m_min_u; }, {0, 0.5, 0}},
      {"unknown mapping", 0, [](CRhRdkDecal& d) { d.m_mapping = 7; }, {0.5, 0, 0.5}},
      {"missing image", 0, [](CRhRdkDecal& d) { d.m_image_file = L"/nonexistent/decal.png"; }, {0.5, 0, 0.5}},
      {"no image", 3, [](CRhRdkDecal& d) { d.m_image_file.Empty(); }, {0.5, 0.5, 0}},
      {"not a number", 3, [](CRhRdkDecal& d) { d.m_min_u = std::nan(""); }, {0.5, 0.5, 0}},
  };
  for (const auto& c : cases)
  {
    CRhRdkColor colour;
    ON_2dPoint uv;
    // Proves first that the unspoilt decal covers the point; otherwise the miss below could come
    // from a badly chosen point and not from the spoilt setting.
    ASSERT_TRUE(Decal(c.mapping).Color(c.point, ON_3dVector(), colour, uv)) << c.what << " unspoilt";
    CRhRdkDecal spoilt = Decal(c.mapping);
    c.spoil(spoilt);
    Check(spoilt, {{c.what, c.point, false, {}}});
  }
  // Every comparison with a not-a-number value is false, so a check that only rejects u < min or u
  // > max would let this point through.
  Check(Decal(3), {{"texture coordinate not a number", {std::nan(""), 0.5, 0}, false, {}}});
}

TEST_F(Decals, ReadsItsImageOncePerDecalAndACopyReadsAfresh)
{
  const CRhRdkDecal decal = Decal(IRhRdkDecal::texture_coordinates);
  CRhRdkColor colour;
  ON_2dPoint uv;
  ASSERT_TRUE(decal.Color(ON_3dPoint(0.25, 0.25, 0), ON_3dVector(), colour, uv));
  std::filesystem::remove(m_image.ToUtf8());
  // The file is gone by now, so the image must come from the decal's memory. The point lies in
  // another quarter than the first, which shows that the image is sampled again and not just the
  // last colour repeated.
  EXPECT_TRUE(decal.Color(ON_3dPoint(0.75, 0.25, 0), ON_3dVector(), colour, uv));
  EXPECT_EQ(colour, kGreen);
  const CRhRdkDecal copy = decal;
  // The copy does not take over the loaded image. It tries to read the file itself, finds none and
  // covers nothing.
  EXPECT_FALSE(copy.Color(ON_3dPoint(0.75, 0.25, 0), ON_3dVector(), colour, uv));
}

TEST(DecalIterator, GivesTheDecalsInOrderThenNullAndResets)
{
  std::vector<CRhRdkDecal> decals(3);
  CRhRdkDecalIterator it(decals);
  // The second pass checks that Reset goes back to the first decal after the end was reached.
  for (int pass = 0; pass < 2; pass++)
  {
    for (const CRhRdkDecal& d : decals)
    {
      const IRhRdkDecal* next = it.Next();
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(next->Id(), d.Id());
    }
    EXPECT_EQ(it.Next(), nullptr);
    // Asking again after the end must keep giving null, not start over.
    EXPECT_EQ(it.Next(), nullptr);
    it.Reset();
  }
}

TEST(ObjectDataAccess, MaterialAndDecalIteratorsPerRenderer)
{
  CRhinoDoc doc;
  // An empty mesh is enough, since only the data attached to the object matters here.
  CRhinoObject* object = doc.AddObject(CRhinoObject::CreateMeshObject(ON_Mesh()));
  const ON_UUID renderer = RhinoApp().GetDefaultRenderApp();
  const ON_UUID other_renderer = ON_CreateUuid();

  EXPECT_TRUE(ON_UuidIsNil(CRhRdkObjectDataAccess(object).ObjectMaterial()));
  EXPECT_EQ(CRhRdkObjectDataAccess(object).NewDecalIterator(renderer), nullptr);
  // The cast picks the constructor that takes an object, as the class can also be built from an
  // id.
  EXPECT_EQ(CRhRdkObjectDataAccess(static_cast<const CRhinoObject*>(nullptr)).NewDecalIterator(renderer),
            nullptr);

  CRhRdkObjectData& data = RhRdkObjectData(*object);
  data.m_material_id = ON_CreateUuid();
  // An empty list has to behave like no list: the access gives null for this renderer further
  // down, not an iterator without decals.
  data.Decals(other_renderer); // an empty list
  std::vector<CRhRdkDecal>& decals = data.Decals(renderer);
  decals.resize(2);
  // Copied now because the list is cleared before the iterator is read.
  const ON_UUID first = decals[0].Id();

  // By id, through the active document.
  EXPECT_TRUE(ON_UuidIsNil(CRhRdkObjectDataAccess(object->Attributes().m_uuid).ObjectMaterial()));
  // An id can be resolved only through the active document; just before this, the same id gave a
  // nil material.
  RhinoApp().SetActiveDoc(&doc);
  const CRhRdkObjectDataAccess access(object->Attributes().m_uuid);
  EXPECT_EQ(access.ObjectMaterial(), data.m_material_id);
  EXPECT_EQ(access.NewDecalIterator(other_renderer), nullptr);
  // The caller owns the iterator that is returned, so it goes straight into a unique_ptr.
  std::unique_ptr<CRhRdkDecalIterator> it(access.NewDecalIterator(renderer));
  // Reset before the ASSERT that follows, so that leaving the test early cannot leave the
  // application pointing at the local document.
  RhinoApp().SetActiveDoc(nullptr);
  ASSERT_NE(it, nullptr);

  decals.clear(); // the iterator holds its own copies
  const IRhRdkDecal* next = it->Next();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->Id(), first);
  EXPECT_NE(it->Next(), nullptr);
  EXPECT_EQ(it->Next(), nullptr);
  EXPECT_EQ(CRhRdkObjectDataAccess(ON_CreateUuid()).NewDecalIterator(renderer), nullptr);
}
