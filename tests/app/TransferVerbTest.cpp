// velmora transfer end to end on the bundled example: the program loads the plug-in module,
// opens examples/transfer.velmora and runs TransferTextures from the detailed torus onto the
// low one.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Both tests run the transfer verb and judge it by its exit code, its messages on standard error
// and the files it leaves. Transfer adds the arguments they share, and the fixture's folder holds
// the images, the saved document and the cache. In the first test the second run reads what the
// first one saved, so their order matters.
const std::string kExample = VELMORA_SOURCE_DIR "/examples/transfer.velmora";

class TransferVerbTest : public ::testing::Test
{
protected:
  CProgramRun Transfer(const std::vector<std::string>& more)
  {
    std::vector<std::string> args = {"transfer", kExample,   "--to",   "Low",
                                     "--from",   "Detailed", "--size", "64x32"};
    args.insert(args.end(), more.begin(), more.end());
    // The cache lies in the test's own folder, so no result kept by an earlier test can stand in
    // for this run's work.
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", (m_folder / "cache")}});
  }

  CTestFolder m_folder;
};

TEST_F(TransferVerbTest, WritesBothMapsIntoOneDocumentAndSaysHowManyPixelsWereHit)
{
  const std::string document = (m_folder / "low.velmora");
  const CProgramRun normals =
      Transfer({"--map", "normal-tangent", "--image", (m_folder / "n.png"), "--save", document});
  ASSERT_EQ(normals.m_exit_code, 0) << normals.m_err;
  // A 64x32 image has 64 * 32 = 2,048 pixels, so this text demands a hit for every one; another
  // size in Transfer needs another count here.
  EXPECT_NE(normals.m_err.find("2,048 of 2,048 pixels hit, "), std::string::npos) << normals.m_err;
  CRhinoDib image;
  ASSERT_EQ(image.ReadFromFile(ON_wString((m_folder / "n.png").c_str())), 1);
  EXPECT_EQ(image.Width(), 64);

  // This run reads the saved document instead of the example, and its bare --save writes back to
  // the same file. Finding both image names below shows that the second save kept the first map.
  const CProgramRun colours =
      RunVelmora({"transfer", document, "--to", "Low", "--from", "Detailed", "--map", "appearance", "--image",
                  (m_folder / "c.png"), "--size", "64x32", "--save"},
                 {{"VELMORA_CACHE_DIR", (m_folder / "cache")}});
  ASSERT_EQ(colours.m_exit_code, 0) << colours.m_err;
  const CProgramRun info = RunVelmora({"info", document});
  EXPECT_NE(info.m_out.find("n.png"), std::string::npos) << info.m_out;
  EXPECT_NE(info.m_out.find("c.png"), std::string::npos) << info.m_out;
}

TEST_F(TransferVerbTest, BadArgumentsAndFailuresAreOneLineWithTheirCodes)
{
  struct
  {
    std::vector<std::string> m_args;
    int m_exit_code;
    const char* m_error; // a part of the one line on standard error
  } const rows[] = {
      {{"--map", "shiny", "--image", "x.png"}, 2, "bad --map shiny: expected one of normal-object"},
      {{"--map", "height", "--image", "x.png", "--front", "-1"}, 2, "--front"},
      {{"--map", "height", "--image", "x.png", "--normal-y", "sideways"}, 2, "--normal-y"},
      {{"--map", "height", "--image", "x.png", "--cage", "Nowhere"}, 3, "no cage object Nowhere"},
      {{"--map", "height", "--image", "/nonexistent-folder/x.png"},
       3,
       "cannot write /nonexistent-folder/x.png"},
  };
  for (const auto& row : rows)
  {
    // Rows with code 2 hold a flag value that is refused; rows with code 3 have acceptable flags
    // but name a missing cage or a path that cannot be written.
    const CProgramRun run = Transfer(row.m_args);
    EXPECT_EQ(run.m_exit_code, row.m_exit_code) << row.m_error;
    EXPECT_NE(run.m_err.find(row.m_error), std::string::npos) << run.m_err;
  }
}
} // namespace
