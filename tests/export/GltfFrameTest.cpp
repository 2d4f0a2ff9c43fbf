// The document's frame as glTF's: z up becomes y up by one right-handed quarter turn about x
// (shown on points off the origin), with the unit scale; texture v flips once.

#include "export/GltfFrame.h"

#include <gtest/gtest.h>

namespace
{
struct CPointCase
{
  ON_3dPoint m_model;
  double m_metres_per_unit;
  ON_3dPoint m_gltf;
};

TEST(GltfFrameTest, ModelPointsTurnAboutX)
{
  const CPointCase cases[] = {
      {{0, 0, 1}, 1, {0, 1, 0}},  // up stays up
      {{0, 1, 0}, 1, {0, 0, -1}}, // the model's depth runs away from a glTF viewer at +z
      {{3, 4, 5}, 1, {3, 5, -4}}, // off the origin: about x through the origin, not the object
      {{3, 4, 5}, 0.001, {0.003, 0.005, -0.004}}, // millimetres
  };
  for (const CPointCase& c : cases)
  {
    const ON_3dPoint p = GltfPointFromModel(c.m_model, c.m_metres_per_unit);
    EXPECT_DOUBLE_EQ(p.x, c.m_gltf.x);
    EXPECT_DOUBLE_EQ(p.y, c.m_gltf.y);
    EXPECT_DOUBLE_EQ(p.z, c.m_gltf.z);
  }
}

TEST(GltfFrameTest, DirectionsKeepTheirHandedness)
{
  const ON_3dVector x = GltfVectorFromModel({1, 0, 0}), y = GltfVectorFromModel({0, 1, 0}),
                    z = GltfVectorFromModel({0, 0, 1});
  // A rotation: the turned x and y still cross to the turned z (a mirror would give -z).
  const ON_3dVector cross = ON_CrossProduct(x, y);
  EXPECT_DOUBLE_EQ(cross.x, z.x);
  EXPECT_DOUBLE_EQ(cross.y, z.y);
  EXPECT_DOUBLE_EQ(cross.z, z.z);
}

TEST(GltfFrameTest, TextureVFlipsAndFlipsBack)
{
  const ON_2fPoint bottom_left = GltfTexCoordFromTexture({0, 0}),
                   t = GltfTexCoordFromTexture({0.25f, 0.125f});
  EXPECT_EQ(bottom_left.x, 0.0f);
  EXPECT_EQ(bottom_left.y, 1.0f); // the image's bottom row is glTF's v = 1
  EXPECT_EQ(t.x, 0.25f);
  EXPECT_EQ(t.y, 0.875f);
  EXPECT_EQ(GltfTexCoordFromTexture(t).y, 0.125f);
}
} // namespace
