/*
 * Asks a texture provider for a colour at a surface point and a pixel coordinate, then checks
 * which of them reached the evaluator under the chosen projection. AskedAt builds a provider from
 * the fixture's mapping and transform, which a test may change between calls, and reads the answer
 * from a log that outlives the evaluator. An empty answer means that the evaluator was not called.
 */
#include "sources/SingleRdkTextureProvider.h"

#include "host/rdk/CRhRdkTexture.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// An evaluator that answers with a fixed colour and notes where it was asked and whether it
// was disposed of.
class CRecordingEvaluator : public IRhRdkTextureEvaluator
{
public:
  // Held outside the evaluator, which is already deleted when the test reads the log.
  struct CLog
  {
    std::optional<ON_3dPoint> m_asked_at;
    bool m_bDeleted = false;
  };
  explicit CRecordingEvaluator(CLog& log) : m_log(log) {}

  bool GetColor(const ON_3dPoint& uvw, const ON_3dVector& duvwdx, const ON_3dVector& duvwdy,
                CRhRdkColor& colour, void* pvContext) const override
  {
    EXPECT_TRUE(duvwdx.IsZero() && duvwdy.IsZero());
    EXPECT_EQ(pvContext, nullptr);
    m_log.m_asked_at = uvw;
    colour.Set(0.25f, 0.5f, 0.75f, 0.5f);
    return true;
  }
  // The object frees itself, so it has to be created with new.
  void DeleteThis() override
  {
    m_log.m_bDeleted = true;
    delete this;
  }

private:
  CLog& m_log;
};

// The two points differ in every coordinate, so a result shows which one was evaluated.
const ON_3dPoint kPoint(0.5, 0.25, 7.0);
const ON_3dPoint kPixel(0.125, 0.875, 0.0);

class SingleRdkTextureProviderTest : public ::testing::Test
{
protected:
  void SetUp() override { m_mapping.SetSurfaceParameterMapping(); }

  // Asks a provider of `projection` once; the coordinate it was evaluated at, if asked.
  std::optional<ON_3dPoint> AskedAt(int projection)
  {
    CRecordingEvaluator::CLog log;
    {
      CSingleRdkTextureProvider provider(CRhRdkTextureEvaluatorPtr(new CRecordingEvaluator(log)), projection,
                                         &m_mapping, &m_xform);
      ON_3dPoint uvw = kPixel;
      CRhRdkColor colour(1, 1, 1, 1);
      if (provider.GetColor(kPoint, ON_3dVector(0, 0, 1), uvw, colour))
      {
        EXPECT_EQ(colour, CRhRdkColor(0.25f, 0.5f, 0.75f, 0.5f)) << "the texture replaces the colour";
      }
    }
    // The inner scope has ended the provider by now, and that must have disposed of the evaluator.
    EXPECT_TRUE(log.m_bDeleted);
    return log.m_asked_at;
  }

  ON_TextureMapping m_mapping;
  ON_Xform m_xform = ON_Xform::TranslationTransformation(ON_3dVector(0.25, 0.5, 0));
};

TEST_F(SingleRdkTextureProviderTest, WorldProjectionEvaluatesTheUntransformedSurfacePoint)
{
  EXPECT_EQ(AskedAt(CRhRdkTexture::world_projection), kPoint);
}

TEST_F(SingleRdkTextureProviderTest, OtherProjectionsEvaluateThePixelsCoordinate)
{
  EXPECT_EQ(AskedAt(CRhRdkTexture::texture_coordinate_projection), kPixel);
  EXPECT_EQ(AskedAt(7), kPixel);
}

TEST_F(SingleRdkTextureProviderTest, MappingChannelProjectionUsesTheMappingUnlessSurfaceParameters)
{
  EXPECT_EQ(AskedAt(CRhRdkTexture::mapping_channel_projection), kPixel);

  // Axes of length 2 halve the coordinates after the transform has shifted them by (0.25, 0.5, 0).
  // Halving before the shift would give 0.5 and 0.625 instead.
  m_mapping.SetPlaneMapping(ON_3dPoint(0, 0, 0), ON_3dVector(2, 0, 0), ON_3dVector(0, 2, 0),
                            ON_3dVector(0, 0, 2));
  const std::optional<ON_3dPoint> at = AskedAt(CRhRdkTexture::mapping_channel_projection);
  ASSERT_TRUE(at);
  EXPECT_NEAR(at->x, 0.375, 1e-12); // (0.5 + 0.25) / 2
  EXPECT_NEAR(at->y, 0.375, 1e-12); // (0.25 + 0.5) / 2

  m_mapping.m_type = ON_TextureMapping::no_mapping;
  EXPECT_FALSE(AskedAt(CRhRdkTexture::mapping_channel_projection)) << "a mapping that cannot evaluate";
}

TEST(SingleRdkTextureProvider, WithoutAnEvaluatorContributesNothing)
{
  ON_TextureMapping mapping;
  mapping.SetSurfaceParameterMapping();
  ON_Xform xform;
  CSingleRdkTextureProvider provider(nullptr, CRhRdkTexture::world_projection, &mapping, &xform);
  ON_3dPoint uvw = kPixel;
  // Four distinct components, so that a change to any of them shows.
  CRhRdkColor colour(0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_FALSE(provider.GetColor(kPoint, ON_3dVector(0, 0, 1), uvw, colour));
  EXPECT_EQ(colour, CRhRdkColor(0.1f, 0.2f, 0.3f, 0.4f));
}
} // namespace
