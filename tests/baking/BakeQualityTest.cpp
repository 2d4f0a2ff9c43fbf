// The image options through the real bake: padding of two islands, several samples per
// pixel, the centre rule, and what they do to the cache key.

#include "baking/TextureBaker.h"
#include "host/rhino/CRhinoFloatImage.h"
#include "tests/baking/BakeScene.h"
#include "tests/support/FineImageReader.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
const CRhRdkColor kRed(1, 0, 0), kBlue(0, 0, 1), kBlack(0, 0, 0);

// A mesh of texture-space rectangles [u0, u1] x [v0, v1], each a quad whose 3D corners are
// its texture corners (z = 0), with the texture point as surface parameter.
ON_Mesh Rectangles(const std::vector<std::array<double, 4>>& rects)
{
  ON_Mesh mesh;
  for (const auto& [u0, v0, u1, v1] : rects)
  {
    const int first = mesh.m_V.Count();
    for (const ON_2dPoint& s :
         {ON_2dPoint(u0, v0), ON_2dPoint(u1, v0), ON_2dPoint(u1, v1), ON_2dPoint(u0, v1)})
    {
      mesh.AddVertex(ON_3fPoint(static_cast<float>(s.x), static_cast<float>(s.y), 0));
      mesh.m_S.Append(s);
    }
    mesh.AddQuad(first, first + 1, first + 2, first + 3);
  }
  return mesh;
}

class BakeQualityTest : public ::testing::Test
{
protected:
  CRhinoDib Bake(const CSceneRecipe& recipe, int width, int height, const CRhinoImageOptions& options)
  {
    CBakeScene scene(recipe, m_folder / "cache");
    CDiffuseTextureBaker baker(width, height, false, scene.m_object);
    baker.SetImageOptions(options);
    return ReadImage(baker.Bake());
  }

  // The left half of texture space red, the right half blue (a 2 x 1 bitmap).
  ON_Texture RedBlue()
  {
    return BitmapTexture(WriteImage(m_folder / "rb.png", 2, 1, [](int x, int) { return x ? kBlue : kRed; }));
  }

  // 2 x 2 samples about each pixel's centre.
  static CRhinoImageOptions CentredSamples()
  {
    CRhinoImageOptions options;
    options.m_samples = 2;
    options.m_bSampleAtCentre = true;
    return options;
  }

  CTestFolder m_folder;
};

// Each pixel as a letter: r red, b blue, . black, ? anything else; rows top first.
std::vector<std::string> Letters(const CRhinoDib& image)
{
  std::vector<std::string> rows;
  for (int y = image.Height() - 1; y >= 0; y--)
  {
    std::string row;
    for (int x = 0; x < image.Width(); x++)
    {
      const CRhRdkColor c = PixelOf(image, x, y);
      row += c.FRed() == 1 && c.FBlue() == 0   ? 'r'
             : c.FBlue() == 1 && c.FRed() == 0 ? 'b'
             : c.FRed() == 0 && c.FBlue() == 0 ? '.'
                                               : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST_F(BakeQualityTest, PaddingFillsEachIslandsGutterWithItsOwnColourAndBreaksTiesByTheLowerColumn)
{
  // Islands [0, 0.3] (red) and [0.7, 1] (blue) over v in [0, 0.45]: on an 8 x 8 bake they cover
  // columns 0-2 and 6-7 of rows 0-3. Column 4 is two pixels from both: the lower column wins.
  CSceneRecipe recipe;
  recipe.m_meshes = {Rectangles({{0, 0, 0.3, 0.45}, {0.7, 0, 1, 0.45}})};
  recipe.m_material.AddTexture(RedBlue());
  struct Case
  {
    int m_padding;
    std::vector<std::string> m_rows;
  };
  const Case cases[] = {
      {0, {"........", "........", "........", "........", "rrr...bb", "rrr...bb", "rrr...bb", "rrr...bb"}},
      {1, {"........", "........", "........", "rrr...bb", "rrrr.bbb", "rrrr.bbb", "rrrr.bbb", "rrrr.bbb"}},
      {2, {"........", "........", "rrr...bb", "rrrr.bbb", "rrrrrbbb", "rrrrrbbb", "rrrrrbbb", "rrrrrbbb"}},
      {kInfinitePadding,
       {"rrrrrbbb", "rrrrrbbb", "rrrrrbbb", "rrrrrbbb", "rrrrrbbb", "rrrrrbbb", "rrrrrbbb", "rrrrrbbb"}},
  };
  for (const Case& c : cases)
  {
    CRhinoImageOptions options;
    options.m_padding = c.m_padding;
    EXPECT_EQ(Letters(Bake(recipe, 8, 8, options)), c.m_rows) << "padding " << c.m_padding;
  }
}

TEST_F(BakeQualityTest, APixelIsTheMeanOfItsCoveredSamplesInLinearLight)
{
  // One pixel, sampled at its centre (1/2, 1/2) by 2 x 2 samples at u = 1/4 and 3/4: two
  // red, two blue. The mean in linear light is (1/2, 0, 1/2), brighter than the sRGB mean.
  CSceneRecipe straddling;
  straddling.m_material.AddTexture(RedBlue());
  const CRhinoImageOptions options = CentredSamples();
  const CRhRdkColor mean = PixelOf(Bake(straddling, 1, 1, options), 0, 0);
  const float half = 1.055f * std::pow(0.5f, 1 / 2.4f) - 0.055f; // sRGB of linear 1/2
  EXPECT_NEAR(mean.FRed(), half, kByteStep / 2);
  EXPECT_EQ(mean.FGreen(), 0);
  EXPECT_NEAR(mean.FBlue(), half, kByteStep / 2);

  // Red over u in [0, 0.625] on a 4 x 1 bake: pixel 2's samples at u = 0.5625 and 0.6875 are
  // half covered, so it is red, not darkened; pixel 3 has no covered sample and stays black.
  CSceneRecipe half_covered;
  half_covered.m_meshes = {Rectangles({{0, 0, 0.625, 1}})};
  half_covered.m_material.AddTexture(BitmapTexture(WriteSolidImage(m_folder / "red.png", kRed)));
  EXPECT_EQ(Letters(Bake(half_covered, 4, 1, options)), std::vector<std::string>{"rrr."});
}

TEST_F(BakeQualityTest, SixteenBitAndExrFilesHoldTheUnquantisedColour)
{
  // The straddling pixel of the test above: sRGB of linear 1/2 in red and blue, which no
  // 8-bit step holds; EXR keeps linear light, so 1/2.
  CSceneRecipe recipe;
  recipe.m_material.AddTexture(RedBlue());
  CBakeScene scene(recipe, m_folder / "cache");
  CDiffuseTextureBaker baker(1, 1, false, scene.m_object);
  baker.SetImageOptions(CentredSamples());
  CRhinoFloatImage image;
  std::string error;
  ASSERT_TRUE(baker.DrawUnquantised(image, error)) << error;
  ASSERT_TRUE(image.WriteToFile(m_folder / "fine.png", error)) << error;
  ASSERT_TRUE(image.WriteToFile(m_folder / "fine.exr", error)) << error;
  const CFineImage png = ReadPng16(m_folder / "fine.png"), exr = ReadExr(m_folder / "fine.exr");
  const double half = 1.055 * std::pow(0.5, 1 / 2.4) - 0.055;
  EXPECT_EQ(png.At(0, 0, 0), std::lround(65535 * half));
  EXPECT_EQ(png.At(0, 0, 1), 0);
  EXPECT_EQ(png.At(0, 0, 2), std::lround(65535 * half));
  EXPECT_NEAR(exr.At(0, 0, 0), 0.5f, 1e-3f); // half floats: 11 bits
  EXPECT_EQ(exr.At(0, 0, 1), 0.0f);
  EXPECT_NEAR(exr.At(0, 0, 2), 0.5f, 1e-3f);

  EXPECT_FALSE(image.WriteToFile(m_folder / "fine.jpg", error));
  EXPECT_EQ(error, "cannot write " + std::string(m_folder / "fine.jpg") +
                       ": 16-bit output is written as .png or .exr");
}

TEST_F(BakeQualityTest, CentreSamplingShowsTheTexelUnderEachPixelCentre)
{
  const CRhRdkColor texels[2][2] = {{CRhRdkColor(1, 0, 0), CRhRdkColor(0, 1, 0)},
                                    {CRhRdkColor(0, 0, 1), CRhRdkColor(1, 1, 1)}}; // [y][x]
  CSceneRecipe recipe;
  recipe.m_material.AddTexture(
      BitmapTexture(WriteImage(m_folder / "2x2.png", 2, 2, [&](int x, int y) { return texels[y][x]; })));
  CRhinoImageOptions options;
  options.m_bSampleAtCentre = true;
  for (int side : {3, 5})
  {
    const CRhinoDib image = Bake(recipe, side, side, options);
    for (int y = 0; y < side; y++)
      for (int x = 0; x < side; x++)
      {
        // The texel under ((x + 1/2)/side, (y + 1/2)/side), worked out in whole numbers.
        const CRhRdkColor& want = texels[(2 * y + 1) >= side][(2 * x + 1) >= side];
        const CRhRdkColor got = PixelOf(image, x, y);
        EXPECT_EQ(got.FRed(), want.FRed()) << side << ": " << x << ", " << y;
        EXPECT_EQ(got.FGreen(), want.FGreen()) << side << ": " << x << ", " << y;
        EXPECT_EQ(got.FBlue(), want.FBlue()) << side << ": " << x << ", " << y;
      }
  }
}

TEST_F(BakeQualityTest, ABilinearTextureIsSampledBetweenTexelCentresAndRepeats)
{
  // Red at u = 1/4 and blue at u = 3/4; the pixel centres 1/8 .. 7/8 of a 4 x 1 bake lie a
  // quarter texel from them, those at 1/8 and 7/8 between one texel and the other's repeat.
  CSceneRecipe recipe;
  ON_Texture texture = RedBlue();
  texture.m_filter = ON_Texture::linear_filter;
  recipe.m_material.AddTexture(texture);
  CRhinoImageOptions options;
  options.m_bSampleAtCentre = true;
  const CRhinoDib image = Bake(recipe, 4, 1, options);
  const float red[] = {0.75f, 0.75f, 0.25f, 0.25f};
  for (int x = 0; x < 4; x++)
  {
    const CRhRdkColor c = PixelOf(image, x, 0);
    EXPECT_NEAR(c.FRed(), red[x], kByteStep / 2) << x;
    EXPECT_EQ(c.FGreen(), 0) << x;
    EXPECT_NEAR(c.FBlue(), 1 - red[x], kByteStep / 2) << x;
  }

  // The filter is part of what the bake shows, so of its key.
  const auto key = [&](const CSceneRecipe& r)
  {
    CBakeScene scene(r, m_folder / "cache");
    CDiffuseTextureBaker baker(4, 1, false, scene.m_object);
    return baker.ComputeCacheKey(baker.Channel().m_key_seed);
  };
  CSceneRecipe nearest;
  nearest.m_material.AddTexture(RedBlue());
  EXPECT_NE(key(recipe), key(nearest));
}

TEST_F(BakeQualityTest, OptionsThatAreNotDefaultEnterTheCacheKeyAndDefaultsLeaveItAlone)
{
  CSceneRecipe recipe;
  CBakeScene scene(recipe, m_folder / "cache");
  const auto key = [&](const CRhinoImageOptions* options)
  {
    CDiffuseTextureBaker baker(8, 8, false, scene.m_object);
    if (options) baker.SetImageOptions(*options);
    return baker.ComputeCacheKey(baker.Channel().m_key_seed);
  };
  const unsigned plain = key(nullptr);
  const CRhinoImageOptions defaults;
  EXPECT_EQ(key(&defaults), plain);
  const CRhinoImageOptions others[] = {
      {1, 1, false}, {kInfinitePadding, 1, false}, {0, 2, false}, {0, 1, true}, {0, 16, true}, {1, 2, false}};
  std::set<unsigned> keys{plain};
  for (const CRhinoImageOptions& options : others)
    keys.insert(key(&options));
  EXPECT_EQ(keys.size(), std::size(others) + 1);
}
} // namespace
