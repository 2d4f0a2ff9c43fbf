// Texture kinds: colours at known points, evaluator failures, and the key integer.

#include "host/rdk/CRhRdkCheckerTexture.h"
#include "host/rdk/CRhRdkGradientTexture.h"
#include "host/rdk/CRhRdkImageTexture.h"
#include "host/rdk/CRhRdkNoiseTexture.h"
#include "tests/rdk/RdkTestSupport.h"
#include "tests/support/TestFolder.h"

#include <sys/stat.h>

#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <memory>

namespace
{
using EvaluatorPtr = CRhRdkTextureEvaluatorPtr;

// Wrapping the raw result gives it a scope: a named evaluator lasts for the test, while one used
// as a temporary, as in Evaluator(image)->GetColor(...), lasts to the end of that full expression.
EvaluatorPtr Evaluator(const CRhRdkTexture& texture)
{
  return EvaluatorPtr(texture.NewTextureEvaluator());
}

// The evaluator's colour at (x, y, z); fails the test when it reports failure.
CRhRdkColor ColourAt(const IRhRdkTextureEvaluator& e, double x, double y, double z = 0.0)
{
  // The grey start value makes an evaluator that reports success without writing show up as
  // half-transparent grey.
  CRhRdkColor colour(0.5f, 0.5f, 0.5f, 0.5f);
  // EXPECT is used because the ASSERT macros return from the function without a value and so do
  // not compile in one that returns a colour. A failure is therefore recorded and the caller goes
  // on with whatever colour was left.
  EXPECT_TRUE(e.GetColor(ON_3dPoint(x, y, z), ON_3dVector(), ON_3dVector(), colour, nullptr))
      << "at " << x << ", " << y << ", " << z;
  return colour;
}

// One sample point and the colour wanted there. The loops pass only u and v to ColourAt, so z
// stays 0 in these cases.
struct CPointCase
{
  double u, v;
  CRhRdkColor expected;
};

const CRhRdkColor kCyan(0, 1, 1), kMagenta(1, 0, 1, 0.5f);
const double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST(CheckerTexture, ColoursCellsByParityOfBothCoordinates)
{
  CRhRdkCheckerTexture checker;
  // Four cells along u and two along v make each cell 0.25 by 0.5 of the unit square. At (0.3,
  // 0.6) both products are 1.2, so the cell is (1, 1), the sum is even and the first colour is
  // due.
  checker.m_params = {kCyan, kMagenta, 4.0, 2.0};
  const EvaluatorPtr e = Evaluator(checker);
  // The negative points tell rounding down from truncation: -0.1 * 4 is -0.4, which belongs to
  // cell -1. Truncating it to 0 would give two cyan cells side by side across the axis.
  const CPointCase cases[] = {
      {0.1, 0.1, kCyan},     // cell (0, 0)
      {0.3, 0.1, kMagenta},  // (1, 0)
      {0.3, 0.6, kCyan},     // (1, 1)
      {0.1, 0.6, kMagenta},  // (0, 1)
      {-0.1, 0.1, kMagenta}, // (-1, 0): negative cells continue the pattern
      {-0.1, -0.1, kCyan},   // (-1, -1)
      {0.25, 0.0, kMagenta}, // a cell starts at its lower edge
      {1.0, 0.0, kCyan},     // (4, 0)
  };
  // The comparison is exact because a checker returns one of its two colours unmixed.
  for (const CPointCase& c : cases)
    EXPECT_EQ(ColourAt(*e, c.u, c.v), c.expected) << c.u << ", " << c.v;
}

TEST(GradientTexture, BlendsAlongUOnlyAndClampsOutsideTheUnit)
{
  CRhRdkGradientTexture gradient;
  gradient.m_params = {CRhRdkColor(0, 0, 0, 0), CRhRdkColor(1, 0.5f, 0.25f, 1)};
  const EvaluatorPtr e = Evaluator(gradient);
  // The blend factor is u limited to 0..1 and applies to alpha as well. At u = 0.5 the second
  // colour (1, 0.5, 0.25, 1) is halved to (0.5, 0.25, 0.125, 0.5), and v = 9 must not matter.
  const CPointCase cases[] = {
      {0.0, 0.0, CRhRdkColor(0, 0, 0, 0)},
      {1.0, 0.3, CRhRdkColor(1, 0.5f, 0.25f, 1)},
      {0.5, 9.0, CRhRdkColor(0.5f, 0.25f, 0.125f, 0.5f)},
      {-2.0, 0.0, CRhRdkColor(0, 0, 0, 0)},
      {3.0, 0.0, CRhRdkColor(1, 0.5f, 0.25f, 1)},
  };
  for (const CPointCase& c : cases)
    ExpectColour(c.expected, ColourAt(*e, c.u, c.v));
}

// Each test gets its own folder and a freshly written picture, so a test may delete or replace the
// file without disturbing the others. The picture has two pixels each way: red and green at low v,
// blue and white at high v.
class ImageTexture : public testing::Test
{
protected:
  CTestFolder m_folder;
  CRhRdkImageTexture m_image;
  void SetUp() override
  {
    m_image.m_params.m_file = ON_wString(WriteQuadImage(m_folder / "quad.png").c_str());
  }
};

TEST_F(ImageTexture, NearestSamplesTheCoveringPixelAndRepeats)
{
  // No filter or repeat is set here, so the test also pins nearest sampling with one tile per unit
  // as the defaults.
  const EvaluatorPtr e = Evaluator(m_image);
  // The fractional part of the coordinate times 2 picks the pixel: -0.25 repeats to 0.75, which
  // gives 1.5 and so pixel 1, green. For 0.999 the product is 1.998, still pixel 1, so nothing is
  // rounded up into the next tile.
  const CPointCase cases[] = {
      {0.25, 0.25, kRed},    {0.75, 0.25, kGreen}, {0.25, 0.75, kBlue},
      {0.75, 0.75, kWhite},  {1.25, 0.25, kRed},   {-0.25, 0.25, kGreen}, // tiles beyond the unit square
      {1.0, 0.0, kRed},      {0.5, 0.5, kWhite}, // 1 wraps to 0; 0.5 begins the second pixel
      {0.999, 0.25, kGreen},
  };
  for (const CPointCase& c : cases)
    EXPECT_EQ(ColourAt(*e, c.u, c.v), c.expected) << c.u << ", " << c.v;
}

TEST_F(ImageTexture, BilinearBlendsPixelCentresAcrossTheWrap)
{
  m_image.m_params.m_filter = CRhRdkImageSampler::bilinear;
  const EvaluatorPtr e = Evaluator(m_image);
  // Pixel centres lie at 0.25 and 0.75. At u = 0 the nearest centres are 0.25 and, through the
  // wrap, -0.25, so red and green weigh one half each. At (0.5, 0.5) red, green, blue and white
  // sum to (2, 2, 2), and a quarter of that is 0.5 per channel.
  const CPointCase cases[] = {
      {0.25, 0.25, kRed},                        // a pixel centre is the pixel
      {0.5, 0.25, CRhRdkColor(0.5f, 0.5f, 0)},   // half way from red to green
      {0.5, 0.5, CRhRdkColor(0.5f, 0.5f, 0.5f)}, // all four
      {0.0, 0.25, CRhRdkColor(0.5f, 0.5f, 0)},   // the left edge blends with the right column
  };
  for (const CPointCase& c : cases)
    ExpectColour(c.expected, ColourAt(*e, c.u, c.v), 1e-5f);
}

TEST_F(ImageTexture, RepeatScalesTheTextureCoordinate)
{
  m_image.m_params.m_repeat_u = 2.0;
  const EvaluatorPtr e = Evaluator(m_image);
  EXPECT_EQ(ColourAt(*e, 0.375, 0.25), kGreen); // 0.75 of the image
  EXPECT_EQ(ColourAt(*e, 0.5, 0.25), kRed);     // the second tile starts
}

TEST_F(ImageTexture, ReadsTheFileOncePerEvaluator)
{
  const EvaluatorPtr e = Evaluator(m_image);
  // The file goes away after the evaluator is made but before its first sample, so the pixels must
  // be loaded at creation and not on the first GetColor.
  std::filesystem::remove(m_image.m_params.m_file.ToUtf8());
  EXPECT_EQ(ColourAt(*e, 0.25, 0.25), kRed);
  CRhRdkColor colour;
  // A new evaluator for the same texture has to read the file again and fails, which shows that
  // the texture keeps no decoded picture for later evaluators.
  EXPECT_FALSE(Evaluator(m_image)->GetColor(ON_3dPoint(0.25, 0.25, 0), {}, {}, colour));
}

TEST_F(ImageTexture, MissingOrBrokenFileGivesAnEvaluatorThatFails)
{
  {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // an evaluator tries to read the file.
    std::ofstream(m_folder / "broken.png") << "not an image";
  }
  for (const char* name : {"missing.png", "broken.png", ""})
  {
    m_image.m_params.m_file = ON_wString(*name ? (m_folder / name).c_str() : "");
    const EvaluatorPtr e = Evaluator(m_image);
    // A bad file is reported by GetColor, not by a null evaluator, so callers can use the pointer
    // without a check for this case. ASSERT stops here because the next steps dereference it.
    ASSERT_NE(e, nullptr);
    // Four different values reveal a write to any single channel: a failing GetColor must leave
    // the caller's colour as it was.
    CRhRdkColor colour(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_FALSE(e->GetColor(ON_3dPoint(0.25, 0.25, 0), {}, {}, colour)) << name;
    EXPECT_EQ(colour, CRhRdkColor(0.1f, 0.2f, 0.3f, 0.4f));
  }
}

TEST(NoiseTexture, IsDeterministicBoundedSmoothAndScaled)
{
  CRhRdkNoiseTexture noise;
  // Black and white end colours make each channel equal to the blend factor, so red alone can
  // stand for the noise value below.
  noise.m_params = {CRhRdkColor(0, 0, 0), CRhRdkColor(1, 1, 1), 2.0, 3};
  const EvaluatorPtr e = Evaluator(noise);
  // A second evaluator with the same parameters must give identical colours, so the pattern may
  // not depend on the object or on a running random state.
  const EvaluatorPtr again = Evaluator(noise);
  // The extremes start at the opposite ends of the range, so the first sample inside it replaces
  // both.
  float lowest = 1, highest = 0;
  for (int i = 0; i < 200; i++)
  {
    // The path runs from x = -20 to about 53.6 and takes z below zero, so cells on both sides of
    // the origin are visited.
    const double x = 0.37 * i - 20, y = 0.11 * i, z = -0.23 * i;
    const CRhRdkColor c = ColourAt(*e, x, y, z);
    EXPECT_EQ(c, ColourAt(*again, x, y, z));
    EXPECT_EQ(c.FRed(), c.FGreen()); // t blends every channel alike
    lowest = std::min(lowest, c.FRed());
    highest = std::max(highest, c.FRed());
    // A step of 1e-7 may move the value by no more than 1e-5, which a jump at a cell border would
    // exceed.
    EXPECT_NEAR(c.FRed(), ColourAt(*e, x + 1e-7, y, z).FRed(), 1e-5);
  }
  EXPECT_GE(lowest, 0.0f);
  EXPECT_LE(highest, 1.0f);
  EXPECT_GT(highest - lowest, 0.3f); // it varies

  // Doubling the scale doubles the size of the pattern.
  CRhRdkNoiseTexture coarse;
  coarse.m_params = noise.m_params;
  coarse.m_params.m_scale = 4.0;
  // Both points reach the same pattern position: 2.6 / 4 and 1.3 / 2 are 0.65, and the other
  // coordinates pair up likewise. Doubling a binary floating-point number is exact, so the colours
  // can be compared without a tolerance.
  EXPECT_EQ(ColourAt(*Evaluator(coarse), 2.6, -1.4, 7.0), ColourAt(*e, 1.3, -0.7, 3.5));
}

TEST(NoiseTexture, OneOctaveAtALatticePointIsItsLatticeValue)
{
  // The lattice value at the origin of octave 0 is 2 mix(0) / 2^32 - 1 = -1: colour1.
  CRhRdkNoiseTexture noise;
  // With a single octave nothing is added to the lattice value, so -1 maps to a blend factor of 0
  // and the first colour comes back exactly.
  noise.m_params = {kCyan, kMagenta, 1.0, 1};
  EXPECT_EQ(ColourAt(*Evaluator(noise), 0, 0, 0), kCyan);
  noise.m_params.m_octaves = 2; // the second octave's lattice value there is another
  EXPECT_NE(ColourAt(*Evaluator(noise), 0, 0, 0), kCyan);
}

TEST(Textures, EvaluatorsRefusePointsTheyCannotColour)
{
  CTestFolder folder;
  CRhRdkCheckerTexture checker;
  CRhRdkGradientTexture gradient;
  CRhRdkImageTexture image;
  image.m_params.m_file = ON_wString(WriteQuadImage(folder / "quad.png").c_str());
  CRhRdkNoiseTexture noise;
  CRhRdkNoiseTexture zero_scale;
  zero_scale.m_params.m_scale = 0.0;
  // This one keeps the default parameters; only its sample point, finite but enormous, is out of
  // reach.
  CRhRdkNoiseTexture far_noise;
  const CRhRdkTexture* textures[] = {&checker, &gradient, &image, &noise};
  for (const CRhRdkTexture* texture : textures)
  {
    const EvaluatorPtr e = Evaluator(*texture);
    // Both points are non-finite in x alone, so one bad coordinate is enough for a refusal, even
    // for the kinds that repeat or clamp.
    for (const ON_3dPoint& p :
         {ON_3dPoint(kNaN, 0.5, 0), ON_3dPoint(std::numeric_limits<double>::infinity(), 0, 0)})
    {
      CRhRdkColor colour(0.1f, 0.2f, 0.3f, 0.4f);
      EXPECT_FALSE(e->GetColor(p, {}, {}, colour)) << texture->TypeName();
      EXPECT_EQ(colour, CRhRdkColor(0.1f, 0.2f, 0.3f, 0.4f));
    }
  }
  CRhRdkColor colour;
  // The point is an ordinary one, so the refusal comes from the zero scale alone.
  EXPECT_FALSE(Evaluator(zero_scale)->GetColor(ON_3dPoint(1, 2, 3), {}, {}, colour));
  EXPECT_FALSE(Evaluator(far_noise)->GetColor(ON_3dPoint(1e300, 0, 0), {}, {}, colour));
}

// The key follows everything that changes colours, and nothing else.
namespace
{
// Changes the row's value to another valid one.
struct CChangeValue
{
  const CRhRdkParameter& m_row;
  const std::string& m_other_file;
  // The value goes up by 0.5, or down when that would pass the maximum: with a maximum of 1, 0.25
  // becomes 0.75 and 0.75 becomes 0.25. The minimum is not consulted, so a row's range must span
  // at least 1 for the result to stay valid; the same holds for the int step below.
  void operator()(double* v) const { *v = *v + 0.5 <= m_row.m_max ? *v + 0.5 : *v - 0.5; }
  void operator()(int* v) const { *v = *v + 1 <= m_row.m_max ? *v + 1 : *v - 1; }
  // Halving changes the colour only if its alpha is not 0, so default colours need some opacity
  // for this test to work.
  void operator()(CRhRdkColor* v) const { v->Set(v->FRed(), v->FGreen(), v->FBlue(), v->FAlpha() * 0.5f); }
  // The other file holds the same picture, so the key has to change through the file's identity
  // and not its pixels.
  void operator()(ON_wString* v) const { *v = ON_wString(m_other_file.c_str()); }
};
} // namespace

TEST(TextureKey, ChangesWithEveryParameterChannelAndProjection)
{
  CTestFolder folder;
  const std::string other = WriteQuadImage(folder / "other.png");
  std::vector<std::unique_ptr<CRhRdkTexture>> textures;
  textures.push_back(std::make_unique<CRhRdkCheckerTexture>());
  textures.push_back(std::make_unique<CRhRdkGradientTexture>());
  textures.push_back(std::make_unique<CRhRdkNoiseTexture>());
  textures.push_back(std::make_unique<CRhRdkImageTexture>());
  // The cast relies on the image texture having been pushed last.
  static_cast<CRhRdkImageTexture&>(*textures.back()).m_params.m_file =
      ON_wString(WriteQuadImage(folder / "quad.png").c_str());
  std::vector<unsigned int> keys;
  for (const auto& texture : textures)
  {
    unsigned int key = texture->TextureKey();
    keys.push_back(key);
    for (CRhRdkParameter& row : texture->Parameters())
    {
      // The row holds a pointer into the texture, so the visitor changes the texture itself.
      // Changes pile up from row to row, which is why each key is compared with the one just
      // before it.
      std::visit(CChangeValue{row, other}, row.m_value);
      EXPECT_NE(texture->TextureKey(), key) << texture->TypeName() << "." << row.m_name;
      key = texture->TextureKey();
    }
    texture->SetMappingChannel(texture->MappingChannel() + 1);
    EXPECT_NE(texture->TextureKey(), key) << texture->TypeName();
    key = texture->TextureKey();
    // Steps through modes 0, 1 and 2, with 2 going back to 0, so the new mode always differs from
    // the old.
    texture->SetProjectionMode((texture->ProjectionMode() + 1) % 3);
    EXPECT_NE(texture->TextureKey(), key) << texture->TypeName();
  }
}

TEST(TextureKey, IgnoresIdNameAndEvaluationButFollowsTheImageFile)
{
  CTestFolder folder;
  CRhRdkImageTexture image;
  const std::string path = WriteQuadImage(folder / "quad.png");
  image.m_params.m_file = ON_wString(path.c_str());
  const unsigned int key = image.TextureKey();

  image.SetName(L"Renamed");
  image.SetId(ON_CreateUuid());
  // Makes an evaluator and drops it at once; reading the image must not alter the key.
  Evaluator(image);
  EXPECT_EQ(image.TextureKey(), key);
  CRhRdkImageTexture twin;
  // A separate object with equal parameters must share the key, so it cannot depend on an address
  // or an id.
  twin.m_params = image.m_params;
  EXPECT_EQ(twin.TextureKey(), key);

  // A new modification time, then new contents of another size.
  const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  // UTIME_OMIT leaves the access time alone and the modification time is set to a fixed value, so
  // the test need not wait for the clock to move on.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  const unsigned int touched = image.TextureKey();
  EXPECT_NE(touched, key);
  CRhinoDib larger(3, 3);
  ASSERT_NE(larger.WriteToFile(ON_wString(path.c_str())), 0);
  // Puts back the same modification time after the rewrite, so the changed key below cannot be due
  // to the time.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_NE(image.TextureKey(), touched);
  std::filesystem::remove(path);
  // A missing file still yields a key, and it differs from the one the file had while present.
  EXPECT_NE(image.TextureKey(), touched);
}
