/*
 * Puts decals on an object and checks the colours that a fetcher composites from them over a
 * colour beneath. A test adds decals to the object's render data through the fixture, builds a
 * fetcher on the object and then queries it at points, the colour going in as what lies beneath
 * and coming out as the result. After changing a decal a test builds a new fetcher instead of
 * reusing the old one. The last tests compare a run of pixels with single queries and put the
 * fetcher behind a texture provider.
 */
#include "sources/DecalColorFetcher.h"

#include "host/rdk/RdkObjectData.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoObject.h"
#include "sources/SingleDecalTextureProvider.h"
#include "tests/sources/TestFiles.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
const CRhRdkColor kRed(1, 0, 0), kBlue(0, 0, 1);
const CRhRdkColor kGrey(0.5f, 0.5f, 0.5f, 1.0f);
const ON_3dVector kUp(0, 0, 1);

class DecalColorFetcherTest : public ::testing::Test
{
protected:
  DecalColorFetcherTest()
  {
    // One vertex is enough: the object only carries the decals, and the queried points are given
    // by the tests, not taken from the mesh.
    ON_Mesh mesh;
    mesh.AddVertex(ON_3fPoint(0, 0, 0));
    m_object = CRhinoObject::CreateMeshObject(mesh);
  }

  // A planar decal over the unit square of the xy plane, facing +z, in a solid colour.
  CRhRdkDecal& AddPlanarDecal(const char* image, const CRhRdkColor& colour, double transparency = 0.0)
  {
    CRhRdkDecal decal;
    decal.m_mapping = IRhRdkDecal::planar;
    decal.m_origin = ON_3dPoint(0, 0, 0);
    decal.m_vector_across = ON_3dVector(1, 0, 0);
    decal.m_vector_up = ON_3dVector(0, 1, 0);
    decal.m_transparency = transparency;
    decal.m_image_file = WriteSolidImage(m_folder / image, colour);
    // The reference points into the vector and may dangle once another decal is added, so callers
    // use it at once.
    return Decals().emplace_back(decal);
  }
  std::vector<CRhRdkDecal>& Decals()
  {
    // The list belongs to the default render application and comes back by reference, so tests can
    // edit decals already added.
    return RhRdkObjectData(*m_object).Decals(RhinoApp().GetDefaultRenderApp());
  }

  // The colour the fetcher composites over `beneath` at `point` (uvw (0.5, 0.5, 0)).
  CRhRdkColor Fetch(CRhRdkDecalColorFetcher& fetcher, const ON_3dPoint& point,
                    const CRhRdkColor& beneath = kGrey)
  {
    CRhRdkColor colour = beneath;
    EXPECT_TRUE(fetcher.FetchColor(point, kUp, ON_3dPoint(0.5, 0.5, 0), colour));
    return colour;
  }

  CTestFolder m_folder;
  std::unique_ptr<CRhinoObject> m_object;
};

void ExpectColour(const CRhRdkColor& actual, const CRhRdkColor& expected)
{
  EXPECT_NEAR(actual.FRed(), expected.FRed(), 1e-6);
  EXPECT_NEAR(actual.FGreen(), expected.FGreen(), 1e-6);
  EXPECT_NEAR(actual.FBlue(), expected.FBlue(), 1e-6);
  EXPECT_NEAR(actual.FAlpha(), expected.FAlpha(), 1e-6);
}

TEST(RhRdkColorOver, WeighsTheUpperColourByItsAlphaOnly)
{
  // Red is 0.25 * 1 = 0.25 and blue 0.75 * 1 = 0.75: the lower colour's own alpha does not weaken
  // it. Alpha is 0.25 + 0.75 * 0.5 = 0.625.
  ExpectColour(RhRdkColorOver(CRhRdkColor(1, 0, 0, 0.25f), CRhRdkColor(0, 0, 1, 0.5f)),
               CRhRdkColor(0.25f, 0, 0.75f, 0.625f));
  ExpectColour(RhRdkColorOver(CRhRdkColor(0, 0, 0, 0), kGrey), kGrey);
}

TEST_F(DecalColorFetcherTest, WithoutDecalsNothingChanges)
{
  CRhRdkDecalColorFetcher fetcher(m_object.get());
  CRhRdkColor colour = kGrey;
  // False means that there was nothing to walk. It differs from a decal that misses the point,
  // where the fetcher still returns true and leaves the colour.
  EXPECT_FALSE(fetcher.FetchColor(ON_3dPoint(0.5, 0.5, 0), kUp, ON_3dPoint(), colour)) << "no iterator";
  EXPECT_EQ(colour, kGrey);
}

TEST_F(DecalColorFetcherTest, AnOpaqueDecalGivesItsColour)
{
  AddPlanarDecal("red.png", kRed);
  CRhRdkDecalColorFetcher fetcher(m_object.get());
  // The grey beneath has alpha 0, yet the result is the full decal colour: an opaque decal
  // replaces alpha too.
  ExpectColour(Fetch(fetcher, ON_3dPoint(0.5, 0.5, 0), CRhRdkColor(0.5f, 0.5f, 0.5f, 0.0f)), kRed);
  EXPECT_EQ(fetcher.DecalCount(), 1);
}

TEST_F(DecalColorFetcherTest, TransparencyWeakensTheDecal)
{
  // Transparency 0.25 leaves the decal a weight of 0.75: red goes from 0.5 to 0.5 + 0.75 * 0.5 =
  // 0.875, green and blue to 0.5 - 0.75 * 0.5 = 0.125.
  AddPlanarDecal("red.png", kRed, 0.25);
  CRhRdkDecalColorFetcher fetcher(m_object.get());
  // X = S + 0.75 (D - S), alpha 1.
  ExpectColour(Fetch(fetcher, ON_3dPoint(0.5, 0.5, 0)), CRhRdkColor(0.875f, 0.125f, 0.125f, 1.0f));
}

TEST_F(DecalColorFetcherTest, TheFirstDecalLiesOnTop)
{
  AddPlanarDecal("red.png", kRed);
  AddPlanarDecal("blue.png", kBlue);
  CRhRdkDecalColorFetcher fetcher(m_object.get());
  ExpectColour(Fetch(fetcher, ON_3dPoint(0.5, 0.5, 0)), kRed);

  // A half-transparent red over opaque blue over grey.
  Decals()[0].m_transparency = 0.5;
  CRhRdkDecalColorFetcher half(m_object.get());
  // Compositing runs from the last decal to the first: blue replaces the grey, then red at half
  // weight gives (0.5, 0, 0.5).
  ExpectColour(Fetch(half, ON_3dPoint(0.5, 0.5, 0)), CRhRdkColor(0.5f, 0.0f, 0.5f, 1.0f));
}

TEST_F(DecalColorFetcherTest, ADecalThatDoesNotCoverThePointIsLeftOutButCounted)
{
  AddPlanarDecal("red.png", kRed);
  // Moves the blue square to 5..6 on both axes, so (3, 3) lies in neither decal and (5.5, 5.5)
  // only in the blue one.
  AddPlanarDecal("blue.png", kBlue).m_origin = ON_3dPoint(5, 5, 0);
  CRhRdkDecalColorFetcher fetcher(m_object.get());
  ExpectColour(Fetch(fetcher, ON_3dPoint(3, 3, 0)), kGrey);
  EXPECT_EQ(fetcher.DecalCount(), 2);
  ExpectColour(Fetch(fetcher, ON_3dPoint(5.5, 5.5, 0)), kBlue);
  EXPECT_EQ(fetcher.DecalCount(), 2) << "counted on the first walk only";
}

TEST_F(DecalColorFetcherTest, ATextureCoordinateDecalIsAskedAtTheTextureCoordinate)
{
  CRhRdkDecal& decal = AddPlanarDecal("red.png", kRed);
  decal.m_mapping = IRhRdkDecal::texture_coordinates;
  decal.m_min_u = decal.m_min_v = 0.25;
  decal.m_max_u = decal.m_max_v = 0.75;
  CRhRdkDecalColorFetcher fetcher(m_object.get());
  // The 3D point lies far from the decal; the texture coordinate (0.5, 0.5) inside its bounds.
  ExpectColour(Fetch(fetcher, ON_3dPoint(40, 40, 40)), kRed);
}

TEST_F(DecalColorFetcherTest, ARunOfPixelsGetsWhatEachPixelAloneGets)
{
  // Two overlapping decals, one half transparent, over a run longer than a stretch: each
  // pixel composited as one query would, the decals counted once.
  AddPlanarDecal("red.png", kRed, 0.5);
  // Red covers x from 0 to 1 and blue from 0.5 to 1.5. With x running from 0 to 1.49 the pixels
  // meet red alone, then both, then blue alone.
  AddPlanarDecal("blue.png", kBlue).m_origin = ON_3dPoint(0.5, 0, 0);
  std::vector<CDecalQuery> queries;
  std::vector<CRhRdkColor> colours;
  for (int i = 0; i < 150; i++)
  {
    queries.push_back({ON_3dPoint(i / 100.0, 0.5, 0), kUp, ON_3dPoint(0.5, 0.5, 0)});
    // Every seventh pixel starts from a value that is easily changed by a shortcut: pixel 0 takes
    // -0, pixel 7 infinity and pixel 14 the out-of-range 2.5.
    const float odd[] = {-0.0f, std::numeric_limits<float>::infinity(), 2.5f};
    colours.push_back(CRhRdkColor(i % 7 == 0 ? odd[i % 3] : i / 150.0f, 0.2f, 0.9f, 0.5f));
  }
  CRhRdkDecalColorFetcher run(m_object.get()), single(m_object.get());
  std::vector<CRhRdkColor> together = colours;
  EXPECT_TRUE(run.FetchColors(queries.data(), together.data(), queries.size()));
  // Two, not two for each of the 150 pixels.
  EXPECT_EQ(run.DecalCount(), 2);
  for (std::size_t i = 0; i < queries.size(); i++)
  {
    CRhRdkColor alone = colours[i];
    EXPECT_TRUE(single.FetchColor(queries[i].m_decal_point, queries[i].m_decal_normal,
                                  queries[i].m_texture_point, alone));
    // Compares the bytes, so that 0 and -0 count as different and a not-a-number result can match
    // itself, which == would get wrong both ways.
    EXPECT_EQ(std::memcmp(&together[i], &alone, sizeof alone), 0) << "pixel " << i;
  }
  EXPECT_EQ(single.DecalCount(), 2);
}

TEST_F(DecalColorFetcherTest, TheDecalProviderTransformsThePointAndAlwaysContributes)
{
  AddPlanarDecal("red.png", kRed);
  CRhRdkDecalColorFetcher fetcher(m_object.get());
  ON_TextureMapping mapping;
  mapping.SetSurfaceParameterMapping();
  // Moves points by -10 in x, so the query at (10.5, 0.5, 0) reaches the decal at (0.5, 0.5, 0).
  // Untransformed it would miss the unit square.
  const ON_Xform moved = ON_Xform::TranslationTransformation(ON_3dVector(-10, 0, 0));
  CSingleDecalTextureProvider provider(&fetcher, &mapping, &moved);
  ON_3dPoint uvw(0.5, 0.5, 0);
  CRhRdkColor colour = kGrey;
  EXPECT_TRUE(provider.GetColor(ON_3dPoint(10.5, 0.5, 0), kUp, uvw, colour));
  ExpectColour(colour, kRed);

  // A fetcher without an object has no decals. The provider still returns true, unlike FetchColor
  // itself, and passes the colour beneath through unchanged.
  CRhinoObject* bare = nullptr;
  CRhRdkDecalColorFetcher none(bare);
  CSingleDecalTextureProvider nothing(&none, &mapping, &moved);
  colour = kGrey;
  EXPECT_TRUE(nothing.GetColor(ON_3dPoint(10.5, 0.5, 0), kUp, uvw, colour));
  EXPECT_EQ(colour, kGrey);
}
} // namespace
