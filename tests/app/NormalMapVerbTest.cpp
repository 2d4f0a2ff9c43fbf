// velmora normalmap end to end: the program loads the plug-in module, opens the document
// and runs GenerateNormalMap on the named object.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "tests/geometry/NormalMapExpectation.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

class NormalMapVerbTest : public testing::Test
{
protected:
  // Runs `velmora normalmap <arguments>`; returns the exit code and keeps standard error.
  int Velmora(const std::string& arguments)
  {
    // The redirection truncates this file on each run, so m_stderr holds only the latest run's
    // text.
    const std::string err = m_dir / "stderr.txt";
    // The shell splits `arguments` as they stand, so callers quote each path themselves, as
    // Document() and Image() do.
    const std::string command = "'" VELMORA_BIN_DIR "/velmora' normalmap " + arguments + " 2>'" + err + "'";
    const int status = std::system(command.c_str());
    m_stderr = ReadFileBytes(err);
    // A status that is not a normal exit becomes -1, which matches none of the codes expected
    // below.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string Document() { return "'" VELMORA_TEST_DATA "/tile.velmora'"; }
  // `name` may include folders: "no/such/map.png" names a folder that does not exist, which makes
  // the write fail.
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
  ExpectTileAndWallMap(image);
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
  // Each row breaks one thing in an otherwise valid command: code 2 for bad input, 3 for an image
  // that cannot be written.
  const Case cases[] = {
      {"unknown object", Document() + " Nothing --image " + Image() + " --size 8x8", 2,
       "no object named Nothing"},
      {"bad size", Document() + " Tile --image " + Image() + " --size 8", 2, "bad --size 8"},
      {"missing size", Document() + " Tile --image " + Image(), 2, "--size"},
      {"missing document", "'" + (m_dir / "none.velmora") + "' Tile --image " + Image() + " --size 8x8", 2,
       "none.velmora"},
      {"unwritable image", Document() + " Tile --image " + Image("no/such/map.png") + " --size 8x8", 3,
       "no/such/map.png: No such file or directory"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Velmora(c.arguments), c.exit_code);
    EXPECT_NE(m_stderr.find(c.message), std::string::npos) << m_stderr;
    // One line break means one error line, with no usage text or second message after it.
    EXPECT_EQ(std::count(m_stderr.begin(), m_stderr.end(), '\n'), 1) << m_stderr;
    // The cases share m_dir, so a picture left by one would also fail the cases after it.
    EXPECT_FALSE(fs::exists(m_dir / "map.png"));
  }
}
