/*
 * Checks the colour a CSingleONTextureProvider gives for a texture, a mapping and a transform,
 * using images written to a test folder. Most tests write a ramp whose red and green tell the
 * texel's column and row, set up the fixture's texture and mapping, build a provider from pointers
 * to them and sample it. The colour argument goes in as the colour beneath and comes out blended;
 * when GetColor gives false it must be unchanged. A change of texture settings is followed by a
 * new provider.
 */
#include "sources/SingleONTextureProvider.h"

#include "host/rhino/CRhinoApp.h"
#include "tests/sources/TestFiles.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
class SingleONTextureProviderTest : public ::testing::Test
{
protected:
  // With this mapping the provider takes the uvw it is given as the texture coordinate, so tests
  // can choose u and v directly.
  void SetUp() override { m_mapping.SetSurfaceParameterMapping(); }

  // A width x height image whose texel (x, y) has red x/10, green y/10, blue 0.5.
  ON_wString WriteRamp(int width, int height, const char* name = "ramp.png")
  {
    // Neighbouring texels differ by 0.1, about 25 byte steps, so a tolerance of one step cannot
    // take one texel for the next.
    return WriteImage(m_folder / name, width, height,
                      [](int x, int y) { return CRhRdkColor(x / 10.0f, y / 10.0f, 0.5f); });
  }

  // The colour the provider gives at texture coordinate (u, v) over `start`.
  bool Sample(CSingleONTextureProvider& provider, double u, double v, CRhRdkColor& colour)
  {
    // This uvw is a local, so what GetColor writes to it is lost; tests that check the coordinate
    // call GetColor themselves.
    ON_3dPoint uvw(u, v, 0);
    return provider.GetColor(ON_3dPoint(7, 8, 9), ON_3dVector(0, 0, 1), uvw, colour);
  }

  CTestFolder m_folder;
  ON_TextureMapping m_mapping;
  ON_Xform m_xform;
  ON_Texture m_texture; // replaces: b1 = 1, transparent black constant
};

constexpr float kByte = kByteStep;

TEST_F(SingleONTextureProviderTest, WrapsAndTakesTheNearestTexel)
{
  m_texture.m_filename = WriteRamp(4, 4);
  CSingleONTextureProvider provider(&m_texture, &m_mapping, &m_xform);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The fraction of m_t times 4, rounded down, is the texel: -0.25 wraps to 0.75 and gives 3,
  // 0.2499 gives 0.9996 and so 0, and 0.25 gives 1. Coordinates that are not finite must give
  // texel 0, not a failure.
  struct Case
  {
    double m_t;
    int m_texel;
  } const cases[] = {{0.0, 0},    {1.0, 0},  {2.0, 0},  {-0.25, 3}, {1.5, 2}, {0.999, 3},
                     {0.2499, 0}, {0.25, 1}, {-1.0, 0}, {nan, 0},   {inf, 0}};
  for (const Case& c : cases)
  {
    CRhRdkColor colour;
    ASSERT_TRUE(Sample(provider, c.m_t, 0.0, colour)) << "u = " << c.m_t;
    EXPECT_NEAR(colour.FRed(), c.m_texel / 10.0f, kByte) << "u = " << c.m_t;
    ASSERT_TRUE(Sample(provider, 0.0, c.m_t, colour)) << "v = " << c.m_t;
    EXPECT_NEAR(colour.FGreen(), c.m_texel / 10.0f, kByte) << "v = " << c.m_t;
  }
}

TEST_F(SingleONTextureProviderTest, BlendsWithTheCoefficientsAndTheConstantColour)
{
  m_texture.m_filename = WriteRamp(4, 4);
  // The texel at (0.6, 0.3) is T = (0.2, 0.1, 0.5, 1); the colour beneath S = (0.4, 0.05, 0.9, 0.5).
  const float t[4] = {0.2f, 0.1f, 0.5f, 1.0f};
  const float s[4] = {0.4f, 0.05f, 0.9f, 0.5f};
  // Each channel is b0*S + K + b1*T + b2*min(S, T) + b3*max(S, T), alpha included. Red of the last
  // case is 0.5*0.4 + 51/255 + 0.5*0.2 = 0.5. The constant's alpha is added as it stands: 204/255
  // = 0.8 in the second case.
  struct Case
  {
    const char* m_what;
    double m_b[4];
    ON_Color m_k;
    float m_expected[4];
  } const cases[] = {
      {"replace", {0, 1, 0, 0}, ON_Color(0, 0, 0, 0), {t[0], t[1], t[2], t[3]}},
      {"constant only", {0, 0, 0, 0}, ON_Color(51, 102, 153, 204), {0.2f, 0.4f, 0.6f, 0.8f}},
      {"keep beneath", {1, 0, 0, 0}, ON_Color(0, 0, 0, 0), {s[0], s[1], s[2], s[3]}},
      {"darker of the two", {0, 0, 1, 0}, ON_Color(0, 0, 0, 0), {0.2f, 0.05f, 0.5f, 0.5f}},
      {"lighter of the two", {0, 0, 0, 1}, ON_Color(0, 0, 0, 0), {0.4f, 0.1f, 0.9f, 1.0f}},
      {"half and half, lifted", {0.5, 0.5, 0, 0}, ON_Color(51, 0, 0, 0), {0.5f, 0.075f, 0.7f, 0.75f}},
  };
  for (const Case& c : cases)
  {
    std::copy(std::begin(c.m_b), std::end(c.m_b), m_texture.m_blend_RGB);
    m_texture.m_blend_constant = c.m_k;
    CSingleONTextureProvider provider(&m_texture, &m_mapping, &m_xform);
    CRhRdkColor colour(s[0], s[1], s[2], s[3]);
    // 0.6*4 = 2.4 and 0.3*4 = 1.2 pick texel (2, 1), whose red is 0.2 and green 0.1.
    ASSERT_TRUE(Sample(provider, 0.6, 0.3, colour)) << c.m_what;
    EXPECT_NEAR(colour.FRed(), c.m_expected[0], kByte) << c.m_what;
    EXPECT_NEAR(colour.FGreen(), c.m_expected[1], kByte) << c.m_what;
    EXPECT_NEAR(colour.FBlue(), c.m_expected[2], kByte) << c.m_what;
    EXPECT_NEAR(colour.FAlpha(), c.m_expected[3], kByte) << c.m_what;
  }
}

TEST_F(SingleONTextureProviderTest, ResultsAreNotClamped)
{
  m_texture.m_filename = WriteRamp(4, 4);
  const double b[4] = {1, 1, 0, 0};
  std::copy(std::begin(b), std::end(b), m_texture.m_blend_RGB);
  CSingleONTextureProvider provider(&m_texture, &m_mapping, &m_xform);
  CRhRdkColor colour(0.9f, 0.9f, 0.9f, 1.0f);
  ASSERT_TRUE(Sample(provider, 0.0, 0.0, colour));
  // Blue is 0.9 + 0.5 and alpha 1 + 1; a clamp to 1 in the blend would fail both.
  EXPECT_NEAR(colour.FBlue(), 1.4f, kByte);
  EXPECT_NEAR(colour.FAlpha(), 2.0f, kByte);
}

TEST_F(SingleONTextureProviderTest, EveryChannelIsTheFullSumToTheLastBit)
{
  // The blend leaves out terms with a zero coefficient; the sums must stay those of the whole
  // formula, signs of zero included, for coefficients and colours of every kind.
  m_texture.m_filename = WriteRamp(4, 4);
  // The image is read back to get the floats the file really holds: 0.1 is rounded to a byte step
  // on the way, and a bit-for-bit comparison cannot use the value written.
  CRhinoDib image;
  ASSERT_EQ(image.ReadFromFile(m_texture.m_filename), 1);
  float t[4] = {0, 0, 0, 0};
  ASSERT_TRUE(image.GetPixel(2, 1, t[0], t[1], t[2], t[3])); // the texel at (0.6, 0.3)
  // 1e-40 is below the normal floats but not zero, so its term may not be left out. 1e30 times
  // 3e38 fits a double but not a float, which tests the overflow on narrowing.
  const double coefficients[][4] = {{0, 1, 0, 0},       {0.5, 0.5, 0, 0},     {0, 0, 0, 0},
                                    {-0.0, 1, -0.0, 0}, {0.3, 0.4, 0.2, 0.1}, {-1, 0, 0, 1},
                                    {0, 0, 1e-40, 0},   {1e30, -1e30, 0, 0}};
  const CRhRdkColor beneath[] = {CRhRdkColor(0, 0, 0, 1), CRhRdkColor(-0.0f, 0.0f, -1e-30f, 0.5f),
                                 CRhRdkColor(0.2f, 0.1f, 0.5f, 1.0f),
                                 CRhRdkColor(3e38f, -3e38f, 1e-45f, -0.0f)};
  const ON_Color constants[] = {ON_Color(0, 0, 0, 0), ON_Color(51, 0, 255, 1)};
  for (const auto& b : coefficients)
    for (const ON_Color& k : constants)
      for (const CRhRdkColor& s : beneath)
      {
        std::copy(std::begin(b), std::end(b), m_texture.m_blend_RGB);
        m_texture.m_blend_constant = k;
        CSingleONTextureProvider provider(&m_texture, &m_mapping, &m_xform);
        CRhRdkColor colour = s;
        ASSERT_TRUE(Sample(provider, 0.6, 0.3, colour));
        const float got[4] = {colour.FRed(), colour.FGreen(), colour.FBlue(), colour.FAlpha()};
        const float below[4] = {s.FRed(), s.FGreen(), s.FBlue(), s.FAlpha()};
        const double kk[4] = {k.FractionRed(), k.FractionGreen(), k.FractionBlue(), k.FractionAlpha()};
        for (int i = 0; i < 4; i++)
        {
          const float lower = t[i] <= below[i] ? t[i] : below[i], upper = t[i] >= below[i] ? t[i] : below[i];
          // The order matters to the last bit: coefficients and constant are narrowed to float,
          // the products and the sum are done in double from left to right, and the result is
          // narrowed once. Tidying this expression can change the expected bits.
          const float want = static_cast<float>(
              double(static_cast<float>(b[0])) * below[i] + static_cast<float>(kk[i]) +
              double(static_cast<float>(b[1])) * t[i] + double(static_cast<float>(b[2])) * lower +
              double(static_cast<float>(b[3])) * upper);
          // Bytes are compared because == takes -0 for +0. With b2 = 1e-40 over a blue of -1e-30
          // and a black constant, the sum is about -1e-70, which narrows to -0.
          EXPECT_EQ(std::memcmp(&got[i], &want, sizeof want), 0)
              << "channel " << i << ": " << got[i] << " for " << want << ", b = " << b[0] << " " << b[1]
              << " " << b[2] << " " << b[3];
        }
      }
}

TEST_F(SingleONTextureProviderTest, ZeroCoefficientsOfAColourThatIsNotFiniteGiveNotANumber)
{
  // The blend's 0 * S of an infinite or not-a-number S is not a number, as in the full sum.
  m_texture.m_filename = WriteRamp(4, 4);
  CSingleONTextureProvider provider(&m_texture, &m_mapping, &m_xform);
  const float inf = std::numeric_limits<float>::infinity();
  // The default blend is 0*S + T, so the three colour channels meet 0 times infinity or NaN, while
  // alpha is 0*0.5 + 1 = 1 exactly.
  CRhRdkColor colour(inf, std::numeric_limits<float>::quiet_NaN(), -inf, 0.5f);
  ASSERT_TRUE(Sample(provider, 0.6, 0.3, colour));
  EXPECT_TRUE(std::isnan(colour.FRed()));
  EXPECT_TRUE(std::isnan(colour.FGreen()));
  EXPECT_TRUE(std::isnan(colour.FBlue()));
  EXPECT_EQ(colour.FAlpha(), 1.0f);
}

TEST_F(SingleONTextureProviderTest, AMissingImageIsTriedOnceAndLeavesTheColour)
{
  m_texture.m_filename = ON_wString((m_folder / "later.png").c_str());
  CSingleONTextureProvider provider(&m_texture, &m_mapping, &m_xform);
  CRhRdkColor colour(0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_FALSE(Sample(provider, 0.5, 0.5, colour));
  EXPECT_EQ(colour, CRhRdkColor(0.1f, 0.2f, 0.3f, 0.4f));

  // The file appearing later does not make this provider read it again.
  WriteRamp(4, 4, "later.png");
  EXPECT_FALSE(Sample(provider, 0.5, 0.5, colour));
  EXPECT_EQ(colour, CRhRdkColor(0.1f, 0.2f, 0.3f, 0.4f));
  CSingleONTextureProvider fresh(&m_texture, &m_mapping, &m_xform);
  // A new provider reads the file, which shows that the image is good and that the refusal above
  // came from the earlier failure being remembered.
  EXPECT_TRUE(Sample(fresh, 0.5, 0.5, colour));
}

TEST_F(SingleONTextureProviderTest, AProjectedMappingEvaluatesTheTransformedPoint)
{
  m_texture.m_filename = WriteRamp(4, 4);
  // Plane mapping of the world's xy unit square; the object transform moves points by (0.5, 0.25, 0).
  m_mapping.SetPlaneMapping(ON_3dPoint(0, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, 1, 0),
                            ON_3dVector(0, 0, 1));
  m_xform = ON_Xform::TranslationTransformation(ON_3dVector(0.5, 0.25, 0));
  CSingleONTextureProvider provider(&m_texture, &m_mapping, &m_xform);
  // These coordinates must be overwritten: the point (0, 0.25) moves to (0.5, 0.5), which is texel
  // (2, 2), while a leftover 0.9 would give texel 3 and red 0.3.
  ON_3dPoint uvw(0.9, 0.9, 0);
  CRhRdkColor colour;
  ASSERT_TRUE(provider.GetColor(ON_3dPoint(0.0, 0.25, 3), ON_3dVector(0, 0, 1), uvw, colour));
  EXPECT_NEAR(uvw.x, 0.5, 1e-12);
  EXPECT_NEAR(uvw.y, 0.5, 1e-12);
  EXPECT_NEAR(colour.FRed(), 0.2f, kByte);
  EXPECT_NEAR(colour.FGreen(), 0.2f, kByte);
}

TEST_F(SingleONTextureProviderTest, ASurfaceParameterMappingKeepsThePixelsCoordinate)
{
  m_texture.m_filename = WriteRamp(4, 4);
  // The transform is here to have no effect: added to u it would give 1.25, which wraps to texel 1
  // and red 0.1 in place of 0.3.
  m_xform = ON_Xform::TranslationTransformation(ON_3dVector(0.5, 0.25, 0));
  CSingleONTextureProvider provider(&m_texture, &m_mapping, &m_xform);
  ON_3dPoint uvw(0.75, 0.5, 0);
  CRhRdkColor colour;
  ASSERT_TRUE(provider.GetColor(ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 1), uvw, colour));
  EXPECT_EQ(uvw, ON_3dPoint(0.75, 0.5, 0));
  EXPECT_NEAR(colour.FRed(), 0.3f, kByte);
}

TEST_F(SingleONTextureProviderTest, AMappingThatCannotEvaluateContributesNothing)
{
  m_texture.m_filename = WriteRamp(4, 4);
  m_mapping.m_type = ON_TextureMapping::no_mapping;
  CSingleONTextureProvider provider(&m_texture, &m_mapping, &m_xform);
  CRhRdkColor colour(0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_FALSE(Sample(provider, 0.5, 0.5, colour));
  EXPECT_EQ(colour, CRhRdkColor(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(MappedTextureProvider, ApplyMappingXformsReportsASingularTransform)
{
  ON_TextureMapping mapping;
  mapping.SetSurfaceParameterMapping();
  ON_Texture texture;
  ON_Xform scale = ON_Xform::ScaleTransformation(2, 2, 2);
  CSingleONTextureProvider scaled(&texture, &mapping, &scale);
  ON_3dPoint point(1, 2, 3);
  ON_3dVector normal(0, 0, 1);
  EXPECT_TRUE(scaled.ApplyMappingXforms(point, normal));
  EXPECT_EQ(point, ON_3dPoint(2, 4, 6));
  // The normal's z scales by the inverse, 1/2, and is not brought back to unit length.
  EXPECT_NEAR(normal.z, 0.5, 1e-12);

  ON_Xform flat = ON_Xform::ScaleTransformation(1, 1, 0);
  CSingleONTextureProvider singular(&texture, &mapping, &flat);
  point = ON_3dPoint(1, 2, 3);
  EXPECT_FALSE(singular.ApplyMappingXforms(point, normal));
  // A scale of 0 in z has no inverse, hence the false, yet the point is still transformed, so a
  // caller cannot count on finding the old point after a failure.
  EXPECT_EQ(point, ON_3dPoint(1, 2, 0));
}
} // namespace

TEST_F(SingleONTextureProviderTest, AUdimSetIsSampledFromItsTileAndAMissingTileAddsNothingWithOneWarning)
{
  // Tiles 1001 (the ramp) and 1002 (blue) of "set"; tile 1003 has no image. "lone.1001.png"
  // has no sibling, so it is an ordinary image.
  WriteRamp(4, 4, "set.1001.png");
  WriteSolidImage(m_folder / "set.1002.png", CRhRdkColor(0, 0, 1));
  WriteRamp(4, 4, "lone.1001.png");
  const CRhRdkColor ramp(0.1f, 0.2f, 0.5f), blue(0, 0, 1), beneath(0.7f, 0.7f, 0.7f);
  // For v from 0 to 1 the tile is 1001 + floor(u), and the fraction of u picks the texel: 1.3 is
  // tile 1002 at 0.3. For the lone file the same 1.3 just wraps to column 1.
  struct
  {
    const char* m_file;
    double m_u, m_v;
    bool m_bColoured;
    CRhRdkColor m_expected;
  } const cases[] = {
      {"set.<UDIM>.png", 0.3, 0.6, true, ramp}, // texel (1, 2) of tile 1001
      {"set.<UDIM>.png", 1.3, 0.6, true, blue}, // tile 1002
      {"set.1001.png", 1.7, 0.2, true, blue},   // a sibling makes a tile's name the set
      {"set.1002.png", 0.3, 0.6, true, ramp},   // whichever tile it names
      {"set.<UDIM>.png", 2.5, 0.5, false, {}},  // tile 1003: no image
      {"set.<UDIM>.png", -0.5, 0.5, false, {}}, // beyond the tiles
      {"lone.1001.png", 1.3, 0.6, true, ramp},  // a lone file wraps as any image
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.m_file) + " at u " + std::to_string(c.m_u));
    m_texture.m_filename = ON_wString((m_folder / c.m_file).c_str());
    CSingleONTextureProvider provider(&m_texture, &m_mapping, &m_xform);
    CRhRdkColor colour = beneath;
    EXPECT_EQ(Sample(provider, c.m_u, c.m_v, colour), c.m_bColoured);
    const CRhRdkColor expected = c.m_bColoured ? c.m_expected : beneath;
    EXPECT_NEAR(colour.FRed(), expected.FRed(), kByte);
    EXPECT_NEAR(colour.FGreen(), expected.FGreen(), kByte);
    EXPECT_NEAR(colour.FBlue(), expected.FBlue(), kByte);
  }

  // The missing tile is told of once, however many points fall in it.
  m_texture.m_filename = ON_wString((m_folder / "set.<UDIM>.png").c_str());
  CSingleONTextureProvider provider(&m_texture, &m_mapping, &m_xform);
  // The loop above has already sampled the missing tile through other providers, so the count must
  // start again from zero here.
  RhinoApp().ClearWarnings();
  CRhRdkColor colour;
  for (const double u : {2.1, 2.5, 2.9})
    EXPECT_FALSE(Sample(provider, u, 0.5, colour));
  EXPECT_EQ(RhinoApp().WarningCount(), 1);
}
