// Input that would give the ray caster rays it refuses (Embree aborts on them): distances far
// beyond the scene, points that are not finite or very far, on the target, the cage or a
// source. Each is refused in one line before any ray is cast, or its faces are left out with
// a warning that counts them and the rest of the map is the map without them.

#include "transfer/TransferBaker.h"

#include "host/rhino/RhinoBuiltInSurfaces.h"
#include "tests/support/CollectedWarnings.h"
#include "tests/transfer/TransferScenes.h"
#include "transfer/TransferScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Gives the first mesh of the built-in surface as a plain ON_Mesh, so that a case can spoil single
// vertices before an object is made of it. EXPECT is used because ASSERT needs a function that
// returns void; if no mesh came back, at(0) throws instead of reading past the end.
ON_Mesh PlaneMesh(const CRhinoGeometrySource& plane)
{
  std::vector<ON_Mesh> meshes;
  std::string error;
  EXPECT_TRUE(RhinoMeshBuiltInSurface(plane, meshes, error)) << error;
  return meshes.at(0);
}

// The name matters to the tests: the expected warnings start with it, as in "Target: 4 faces", and
// the cage error quotes it. The attributes are copied, changed and set back before the document
// takes the object over.
const CRhinoObject* AddNamed(CTransferDoc& doc, ON_Mesh mesh, const wchar_t* name)
{
  auto object = CRhinoObject::CreateMeshObject(std::move(mesh));
  ON_3dmObjectAttributes attributes = object->Attributes();
  attributes.m_name = name;
  object->SetAttributes(attributes);
  return doc.m_doc.AddObject(std::move(object));
}

// A height transfer onto a 4 x 4 quad plane (its centre vertex is 12) from a larger 4 x 4
// plane just above it, which every ray hits; a case spoils one part of it.
struct CCase
{
  // Each case builds its own meshes, so spoiling one leaves the others whole. A row has 5
  // vertices, so vertex 12 is column 2 of row 2 and is shared by 4 quads: one bad point there
  // costs 4 faces.
  ON_Mesh m_target = PlaneMesh(Plane(0.0, 1.0, 1.0, 4));
  // Spans -0.5 to 1.5 both ways in quads 0.5 wide, at a height of 0.05, within the 0.1 front
  // distance. The quad at corner vertex 0 covers only -0.5 to 0, outside the target.
  ON_Mesh m_source = PlaneMesh(Plane(0.05, 2.0, 2.0, 4, -0.5, -0.5));
  // The cage mesh is made in any case, but becomes an object only when this is set.
  bool m_bCage = false;
  ON_Mesh m_cage = PlaneMesh(Plane(0.1, 1.0, 1.0, 4));
  CTransferOptions m_options = []
  {
    CTransferOptions options;
    options.m_map = ETransferMap::height;
    options.m_front = options.m_rear = 0.1;
    return options;
  }();
};

constexpr int kSide = 8;

struct CBaked
{
  CTransferResult m_result;
  // Starts at 2 x 2, unlike the 8 x 8 of a bake, so that the width shows whether a refused bake
  // touched the image.
  CRhinoDib m_image{2, 2};
  std::vector<std::string> m_warnings;
};

// Builds a fresh document from the case, bakes it and returns what came out. The collector is made
// after the objects are added, so that the warnings compared are those of the bake.
CBaked Bake(const CCase& c)
{
  CTransferDoc doc;
  const CRhinoObject* target = AddNamed(doc, c.m_target, L"Target");
  const CRhinoObject* source = AddNamed(doc, c.m_source, L"Source");
  const CRhinoObject* cage = c.m_bCage ? AddNamed(doc, c.m_cage, L"Cage") : nullptr;
  CBaked baked;
  const CCollectedWarnings warnings;
  baked.m_result = CTransferBaker(kSide, kSide, target, {source}, cage, c.m_options).Bake(baked.m_image);
  baked.m_warnings = warnings.m_warnings;
  return baked;
}
} // namespace

TEST(TransferScene, RaysEmbreeWouldRefuseAreMissesAndTheRestOfTheirPacketStillHits)
{
  CTransferScene scene;
  scene.AddMesh(PlaneMesh(Plane()), 0);
  std::string error;
  ASSERT_TRUE(scene.Commit(error)) << error;
  const ON_3dVector down(0, 0, -1);
  struct
  {
    const char* m_name;
    ON_3dPoint m_origin;
    ON_3dVector m_direction;
    // The reach is long enough that a miss means refusal: from 1.9e18 the plane is still nearer
    // than the far of 4e18.
    double m_near, m_far;
  } const refused[] = {
      {"origin beyond Embree's range", {0.5, 0.5, 1.9e18}, down, 0.0, 4e18},
      {"origin beyond single precision", {0.5, 0.5, 1e39}, down, 0.0, 2.0},
      {"origin NaN", {0.5, kNaN, 1.0}, down, 0.0, 2.0},
      {"direction infinite", {0.5, 0.5, 1.0}, {0, 0, -kInfinity}, 0.0, 2.0},
      {"far NaN", {0.5, 0.5, 1.0}, down, 0.0, kNaN},
      {"near negative", {0.5, 0.5, 1.0}, down, -1.0, 2.0},
  };
  for (const auto& ray : refused)
  {
    SCOPED_TRACE(ray.m_name);
    EXPECT_FALSE(scene.Intersect(ray.m_origin, ray.m_direction, ray.m_near, ray.m_far).m_bHit);
    EXPECT_FALSE(scene.Occluded(ray.m_origin, ray.m_direction, ray.m_near, ray.m_far));
    // In a packet of rays that Embree takes, first and between them.
    CTransferRays rays;
    for (int i = 0; i < CTransferRays::kSize; i++)
      if (i % 3 == 0)
        rays.Add(ray.m_origin, ray.m_direction, ray.m_far);
      else
        rays.Add(ON_3dPoint((i + 0.5) / CTransferRays::kSize, 0.5, 1.0), down, 2.0);
    CTransferHit hits[CTransferRays::kSize];
    // A packet has one near distance for all its rays, so a negative one cannot be given to every
    // third ray alone. It is raised to 0 here, which turns the "near negative" ray into an
    // ordinary one that hits.
    scene.Intersect(rays, std::fmax(ray.m_near, 0.0), hits);
    for (int i = 0; i < CTransferRays::kSize; i++)
    {
      // Rays 0, 3, 6 and so on are the refused ones, except in the "near negative" row, where the
      // whole packet must hit.
      const bool bRefused = i % 3 == 0 && ray.m_near >= 0.0;
      EXPECT_EQ(hits[i].m_bHit, !bRefused) << "ray " << i;
      if (!bRefused)
      {
        // The ordinary rays start at z = 1 and go straight down to the plane at z = 0, so t is 1.
        EXPECT_NEAR(hits[i].m_t, 1.0, 1e-6) << "ray " << i;
      }
    }
    bool occluded[CTransferRays::kSize];
    scene.Occluded(rays, std::fmax(ray.m_near, 0.0), occluded);
    for (int i = 0; i < CTransferRays::kSize; i++)
      EXPECT_EQ(occluded[i], !(i % 3 == 0 && ray.m_near >= 0.0)) << "ray " << i;
  }
  // A packet short of full, rays that miss among those that are blocked: ray by ray.
  CTransferRays rays;
  // Rays 0, 2 and 4 go down and are blocked; 1 and 3 go up and miss. Only the first 5 results are
  // read, as only 5 rays were added.
  for (int i = 0; i < 5; i++)
    rays.Add(ON_3dPoint(0.1 + 0.2 * i, 0.5, 1.0), i % 2 ? -down : down, 2.0);
  bool occluded[CTransferRays::kSize];
  scene.Occluded(rays, 0.0, occluded);
  for (int i = 0; i < 5; i++)
    EXPECT_EQ(occluded[i], i % 2 == 0) << "ray " << i;
  EXPECT_TRUE(scene.Intersect(ON_3dPoint(0.5, 0.5, 1.0), down, 0.0, 2.0).m_bHit);
}

TEST(TransferBaker, InputThatWouldCastRaysThatAreNotFiniteIsRefusedOrLeftOutWithACountedWarning)
{
  // The unspoilt case is the yardstick: all 64 pixels hit and no warning, so any difference in a
  // row below comes from its spoiling.
  const CBaked clean = Bake(CCase());
  ASSERT_TRUE(clean.m_result.m_bDone) << clean.m_result.m_error;
  ASSERT_EQ(clean.m_result.m_hit, kSide * kSide);
  ASSERT_TRUE(clean.m_warnings.empty());
  // Ends at the bracket because only the start of the reason is compared. The box of both planes
  // is 2 x 2 x 0.05 with a diagonal of 2.82887, and 1000 times that is 2828.87, so the "just
  // beyond" row's 2829.43 lies barely over it.
  const std::string beyond = " beyond 1000 times the size of the target and the sources (";
  const std::string left_out = " with points that are not finite or beyond 1e+12 ";
  struct
  {
    const char* m_name;
    std::function<void(CCase&)> m_spoil;
    std::string m_error; // the start of the reason; empty: done
    // Compared as a whole list, so an empty one demands that nothing was warned of.
    std::vector<std::string> m_warnings;
    bool m_bFewerCovered = false; // target faces are left out
  } const rows[] = {
      {"front far beyond the scene",
       [](CCase& c) { c.m_options.m_front = 1.9e18; },
       "the front distance 1.9e+18 is" + beyond,
       {}},
      {"rear far beyond the scene",
       [](CCase& c) { c.m_options.m_rear = 1e300; },
       "the rear distance 1e+300 is" + beyond,
       {}},
      {"front just beyond the scene",
       [](CCase& c) { c.m_options.m_front = 1000 * 2 * std::sqrt(2.0) + 1; },
       "the front distance 2829.43 is" + beyond,
       {}},
      {"front NaN", [](CCase& c) { c.m_options.m_front = kNaN; }, "the front distance is not a number", {}},
      {"occlusion distance far beyond the scene",
       [](CCase& c)
       {
         c.m_options.m_map = ETransferMap::ambient_occlusion;
         c.m_options.m_ao_distance = 1e30;
       },
       "the ambient-occlusion distance 1e+30 is" + beyond,
       {}},
      {"a NaN target point",
       [](CCase& c) { c.m_target.m_V[12].x = static_cast<float>(kNaN); },
       "",
       {"Target: 4 faces" + left_out + "were left out"},
       true},
      {"an infinite target point",
       [](CCase& c) { c.m_target.m_V[12].z = static_cast<float>(kInfinity); },
       "",
       {"Target: 4 faces" + left_out + "were left out"},
       true},
      {"a target point at 1e30",
       [](CCase& c) { c.m_target.m_V[12].z = 1e30f; },
       "",
       {"Target: 4 faces" + left_out + "were left out"},
       true},
      {"a NaN surface parameter on the target",
       [](CCase& c) { c.m_target.m_S[12].y = kNaN; },
       "",
       {"Target: 4 faces" + left_out + "were left out"},
       true},
      {"every target point NaN",
       [](CCase& c)
       {
         // Spoils all 25 vertices and so all 16 faces. This row expects both the warning and a
         // failure, since nothing is left to bake onto.
         for (ON_3fPoint& p : c.m_target.m_V)
           p.z = static_cast<float>(kNaN);
       },
       "no face of the target is left once those with points that are not finite are left out",
       {"Target: 16 faces" + left_out + "were left out"}},
      {"a cage of the target's topology at z = 1e30",
       [](CCase& c)
       {
         c.m_bCage = true;
         // These points are finite, so no cage face is left out; the whole cage is refused for its
         // reach instead.
         for (ON_3fPoint& p : c.m_cage.m_V)
           p.z = 1e30f;
       },
       "the cage object Cage reaches" + beyond,
       {}},
      {"a NaN cage point",
       [](CCase& c)
       {
         c.m_bCage = true;
         // One bad cage vertex uncovers the target under its 4 faces, so fewer pixels are covered
         // although the target itself is whole.
         c.m_cage.m_V[12].y = static_cast<float>(kNaN);
       },
       "",
       {"Cage: 4 faces with points that are not finite were left out"},
       true},
      {"an infinite source point outside the target's reach",
       [](CCase& c) { c.m_source.m_V[0].x = static_cast<float>(-kInfinity); },
       "",
       {"Source: 1 face" + left_out + "was left out"}},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.m_name);
    CCase c;
    row.m_spoil(c);
    const CBaked baked = Bake(c);
    // Checked before the branch on the error, so refused rows must match their warnings too.
    EXPECT_EQ(baked.m_warnings, row.m_warnings);
    if (!row.m_error.empty())
    {
      EXPECT_FALSE(baked.m_result.m_bDone);
      EXPECT_EQ(baked.m_result.m_error.substr(0, row.m_error.size()), row.m_error) << baked.m_result.m_error;
      EXPECT_EQ(baked.m_image.Width(), 2) << "the image is left as it came";
      continue;
    }
    ASSERT_TRUE(baked.m_result.m_bDone) << baked.m_result.m_error;
    // Each pixel still covered must also hit: a lost source face outside the target costs no hits.
    EXPECT_EQ(baked.m_result.m_hit, baked.m_result.m_covered);
    if (row.m_bFewerCovered)
      EXPECT_LT(baked.m_result.m_covered, clean.m_result.m_covered);
    else
      EXPECT_EQ(baked.m_result.m_covered, clean.m_result.m_covered);
    // The map without those faces: each pixel is the clean map's, or uncovered (black).
    long long uncovered = 0;
    for (int y = 0; y < kSide; y++)
      for (int x = 0; x < kSide; x++)
      {
        // A pixel has three bytes; the first is enough to compare the heights.
        const unsigned char value = baked.m_image.Row(y)[3 * x];
        uncovered += value == 0;
        EXPECT_TRUE(value == 0 || value == clean.m_image.Row(y)[3 * x]) << "pixel " << x << ", " << y;
      }
    // Ties the picture to the counts: the black pixels must be exactly those no longer covered.
    // For the source row both sides are 0, which also shows that no covered pixel of the clean map
    // is black.
    EXPECT_EQ(uncovered, clean.m_result.m_covered - baked.m_result.m_covered);
  }
}
