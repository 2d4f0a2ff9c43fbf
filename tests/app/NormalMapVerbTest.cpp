// velmora normalmap end to end: the program loads the plug-in module, opens the document
// and runs GenerateNormalMap on the named object.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
namespace fs = std::filesystem;
using CRgb = std::array<int, 3>;

class NormalMapVerbTest : public testing::Test
{
protected:
  // Runs `velmora normalmap <arguments>`; returns the exit code and keeps standard error.
  int Velmora(const std::string& arguments)
  {
    const std::string err = m_dir / "stderr.txt";
    const std::string command = "'" VELMORA_BIN_DIR "/velmora' normalmap " + arguments + " 2>'" + err + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    m_stderr = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string Document() { return "'" VELMORA_TEST_DATA "/tile.velmora'"; }
  std::string Image(const char* name = "map.png") const { return "'" + (m_dir / name) + "'"; }

  CTestFolder m_dir;
  std::string m_stderr;
};
} // namespace

TEST_F(NormalMapVerbTest, WritesTheMapOfTheNamedObject)
{
  ASSERT_EQ(Velmora(Document() + " Tile --image " + Image() + " --size 8x8"), 0) << m_stderr;
  CRhinoDib image;
  ASSERT_EQ(image.ReadFromFile(ON_wString((m_dir / "map.png").c_str())), 1) << image.LastError();
  ASSERT_EQ(image.Width(), 8);
  ASSERT_EQ(image.Height(), 8);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
    {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      const unsigned char* p = image.Row(y) + 3 * x;
      // The +z tile takes u <= 0.5 (column 4 samples its edge), the -x wall the upper
      // right quarter; the rest is uncovered.
      const CRgb expected = x <= 4 ? CRgb{128, 128, 255} : (y >= 4 ? CRgb{0, 128, 128} : CRgb{128, 128, 128});
      EXPECT_EQ((CRgb{p[0], p[1], p[2]}), expected);
    }
}

TEST_F(NormalMapVerbTest, ExitCodesAndMessages)
{
  struct Case
  {
    const char* what;
    std::string arguments;
    int exit_code;
    const char* message; // a part of the error line
  };
  const Case cases[] = {
      {"unknown object", Document() + " Nothing --image " + Image() + " --size 8x8", 2,
       "no object named Nothing"},
      {"bad size", Document() + " Tile --image " + Image() + " --size 8", 2, "bad --size 8"},
      {"missing size", Document() + " Tile --image " + Image(), 2, "--size"},
      {"missing document", "'" + (m_dir / "none.velmora") + "' Tile --image " + Image() + " --size 8x8", 2,
       "none.velmora"},
      {"unwritable image", Document() + " Tile --image " + Image("no/such/map.png") + " --size 8x8", 3,
       "GenerateNormalMap"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Velmora(c.arguments), c.exit_code);
    EXPECT_NE(m_stderr.find(c.message), std::string::npos) << m_stderr;
    EXPECT_EQ(std::count(m_stderr.begin(), m_stderr.end(), '\n'), 1) << m_stderr;
    EXPECT_FALSE(fs::exists(m_dir / "map.png"));
  }
}
