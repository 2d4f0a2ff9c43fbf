// Images that come out empty are results, told by a warning that says why, and exit code 2
// under --strict: a bake or normal map whose texture coordinates have no area or lie outside
// 0..1 (from the cache too), a mesh of only zero-area faces, a transfer whose rays all miss.

#include "tests/app/ProgramRunner.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using testing::HasSubstr;

namespace
{
// A unit square of the given four texture points, as an OBJ file.
std::string Square(const char* uvs)
{
  return std::string("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n") + uvs + "f 1/1 2/2 3/3 4/4\n";
}

class EmptyResultsTest : public testing::Test
{
protected:
  // A document of one mesh object "Wuson" of `obj`, and a plane "Near" and a sphere "Far",
  // a hundred units away, for transfers.
  std::string Document(const std::string& obj)
  {
    const std::string mesh = m_dir / "mesh.obj";
    std::ofstream(mesh, std::ios::binary) << obj;
    const nlohmann::json doc = {
        {"format", "velmora"},
        {"version", 1},
        {"objects",
         {{{"name", "Wuson"}, {"kind", "mesh"}, {"geometry", {{"file", mesh}}}},
          {{"name", "Near"}, {"kind", "mesh"}, {"geometry", {{"surface", "plane"}}}},
          {{"name", "Far"},
           {"kind", "mesh"},
           {"geometry", {{"surface", "sphere"}, {"origin", {100, 0, 0}}, {"radius", 1.0}}}}}},
    };
    const std::string path = m_dir / "doc.velmora";
    std::ofstream(path, std::ios::binary) << doc.dump(2);
    return path;
  }
  CProgramRun Velmora(std::vector<std::string> args, bool bStrict = false) const
  {
    if (bStrict) args.insert(args.begin(), "--strict");
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", m_dir / "cache"}});
  }
  std::string Path(const char* name) const { return m_dir / name; }

  CTestFolder m_dir;
};
} // namespace

TEST_F(EmptyResultsTest, ABakeThatCoversNoPixelIsWarnedAboutAndStrictEndsItWithExit2)
{
  struct
  {
    const char* m_name;
    std::string m_obj;
    const char* m_reason;
    bool m_bUdimHint; // the bakes, which take --udim, say to use it
  } const cases[] = {
      {"one point", Square("vt 0.5 0.5\nvt 0.5 0.5\nvt 0.5 0.5\nvt 0.5 0.5\n"),
       "its texture coordinates have no area", false},
      {"tile 1002", Square("vt 1.1 0.1\nvt 1.9 0.1\nvt 1.9 0.9\nvt 1.1 0.9\n"),
       "its texture coordinates lie outside 0..1 (tile 1002)", true},
      {"zero-area faces", "v 1 1 1\nv 1 1 1\nv 1 1 1\nvt 0.2 0.2\nvt 0.2 0.2\nvt 0.2 0.2\nf 1/1 2/2 3/3\n",
       "its texture coordinates have no area", false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_name);
    const std::string doc = Document(c.m_obj);
    const std::string plain_warning =
        std::string("warning: Wuson covers no pixel of the image: ") + c.m_reason;
    const std::string bake_warning =
        plain_warning + (c.m_bUdimHint ? "; use --udim to bake each tile into its own image" : "");
    const std::vector<std::vector<std::string>> runs = {
        {"bake", doc, "Wuson", "--image", Path("b.png"), "--size", "32x32"},
        {"normalmap", doc, "Wuson", "--image", Path("n.png"), "--size", "32x32"},
        {"run", doc, "BakeTextures", "--select", "Wuson", "--image", Path("r.png"), "--size", "32x32"},
    };
    for (const std::vector<std::string>& args : runs)
    {
      SCOPED_TRACE(args[0]);
      const std::string& warning = args[0] == "normalmap" ? plain_warning : bake_warning;
      const CProgramRun plain = Velmora(args);
      EXPECT_EQ(plain.m_exit_code, 0) << plain.m_err;
      EXPECT_EQ(Lines(plain.m_err), std::vector<std::string>{warning});
      // The second bake is served by the cache and is told alike.
      const CProgramRun strict = Velmora(args, true);
      EXPECT_EQ(strict.m_exit_code, 2) << strict.m_err;
      EXPECT_EQ(Lines(strict.m_err), (std::vector<std::string>{warning, "velmora: 1 warning with --strict"}));
    }
  }
  // A bake that covers pixels says nothing.
  const std::string covered = Document(Square("vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"));
  const CProgramRun run =
      Velmora({"bake", covered, "Wuson", "--image", Path("c.png"), "--size", "32x32"}, true);
  EXPECT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_EQ(run.m_err, "");
  // One that covers pixels while some faces lie beyond 0..1 is told of them.
  const std::string partial = Document("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
                                       "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 1.5 0.5\nvt 1.9 0.5\nvt 1.9 0.9\n"
                                       "f 1/1 2/2 3/3 4/4\nf 2/5 5/6 6/7\n");
  const CProgramRun some = Velmora({"bake", partial, "Wuson", "--image", Path("p.png"), "--size", "32x32"});
  EXPECT_EQ(some.m_exit_code, 0) << some.m_err;
  EXPECT_EQ(Lines(some.m_err),
            std::vector<std::string>{"warning: Wuson has faces outside 0..1 that the image "
                                     "does not show (tile 1002); use --udim to bake each "
                                     "tile into its own image"});
}

TEST_F(EmptyResultsTest, ATransferWhoseRaysAllMissIsWarnedAbout)
{
  const std::string doc = Document(Square("vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"));
  const std::vector<std::string> args = {"transfer", doc,      "--to",   "Near",  "--from",  "Far",
                                         "--map",    "height", "--size", "16x16", "--image", Path("t.png")};
  const CProgramRun plain = Velmora(args);
  EXPECT_EQ(plain.m_exit_code, 0) << plain.m_err;
  EXPECT_THAT(plain.m_err, HasSubstr("0 of 256 pixels hit"));
  EXPECT_THAT(plain.m_err, HasSubstr("\nwarning: no ray hit a source: Near covers 256 pixels of the image"));
  const CProgramRun strict = Velmora(args, true);
  EXPECT_EQ(strict.m_exit_code, 2) << strict.m_err;
  // A target that covers nothing is told as a bake is.
  const CProgramRun empty =
      Velmora({"transfer", Document(Square("vt 2 2\nvt 2 2\nvt 2 2\nvt 2 2\n")), "--to", "Wuson", "--from",
               "Far", "--map", "height", "--size", "16x16", "--image", Path("e.png")});
  EXPECT_EQ(empty.m_exit_code, 0) << empty.m_err;
  EXPECT_THAT(empty.m_err,
              HasSubstr("warning: Wuson covers no pixel of the image: its texture coordinates have "
                        "no area"));
  EXPECT_THAT(empty.m_err, testing::Not(HasSubstr("no ray hit")));
}
