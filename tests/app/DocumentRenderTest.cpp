// The before-and-after picture of the demo: the plain display on the left, the plug-in's
// baked display on the right.

#include "app/DocumentRender.h"
#include "app/ExitCode.h"
#include "app/Program.h"
#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
TEST(DocumentRenderTest, BeforeAndAfterSideBySide)
{
  const CTestFolder dir;
  setenv("VELMORA_CACHE_DIR", (dir / "cache").c_str(), 0);
  CProgram program;
  program.m_bQuiet = true;
  CRenderRequest request;
  request.m_document = VELMORA_TEST_DATA "/planar.velmora";
  request.m_view = "Top";
  request.m_width = 200;
  request.m_height = 100;
  const std::string image = dir / "both.png";
  int baked = -1;
  std::string error;
  ASSERT_EQ(RenderBeforeAndAfter(program, request, image, baked, error), exit_success) << error;
  EXPECT_GE(baked, 0);

  CRhinoDib both;
  ASSERT_EQ(both.ReadFromFile(ON_wString(image.c_str())), 1);
  EXPECT_EQ(both.Width(), 2 * 200 + 16);
  EXPECT_EQ(both.Height(), 100);
  // The plane's top-right corner: black in the plain display, the yellow decal after.
  float r, g, b, a;
  both.GetPixel(100 + 45, 50 + 45, r, g, b, a);
  EXPECT_LT(r, 0.5f);
  both.GetPixel(216 + 100 + 45, 50 + 45, r, g, b, a);
  EXPECT_GT(r, 0.5f);
  EXPECT_GT(g, 0.5f);
  EXPECT_LT(b, 0.5f);
  both.GetPixel(200 + 8, 50, r, g, b, a); // the white gap
  EXPECT_EQ(r + g + b, 3.0f);

  request.m_view = "Side";
  EXPECT_EQ(RenderBeforeAndAfter(program, request, image, baked, error), exit_bad_input);
  EXPECT_NE(error.find("no view named \"Side\""), std::string::npos);
}
} // namespace
