// velmora bake --udim end to end: each texture tile an object touches baked into its own
// image, as the same mesh moved so that the tile lies on 0..1 bakes without --udim (the
// normal map alike); a face
// that spans two tiles drawn in both; --tiles bakes exactly its subset; the transfer's tiles alike.

#include "host/rhino/CRhinoDib.h"
#include "tests/app/ProgramRunner.h"
#include "tests/baking/BakeScene.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

using testing::HasSubstr;
using testing::Not;

namespace
{
namespace fs = std::filesystem;

// A quad's world corners (x0, y0)-(x1, y1) at z = 0 and texture corners (u0, v0)-(u1, v1).
struct CQuad
{
  double m_x0, m_y0, m_x1, m_y1;
  double m_u0, m_v0, m_u1, m_v1;
};

// Quads in tiles 1001, 1002, 1011 and 1012, and one (the last) across the border of 1001
// and 1002. The texture points are dyadic, so that a tile's move onto 0..1 is exact.
const CQuad kQuads[] = {
    {0, 0, 1, 1, 0.25, 0.25, 0.75, 0.75},     {2, 0, 3, 1, 1.25, 0.25, 1.75, 0.75},
    {0, 2, 1, 3, 0.25, 1.25, 0.75, 1.75},     {2, 2, 3, 3, 1.25, 1.25, 1.75, 1.75},
    {0, 4, 1, 5, 0.75, 0.8125, 1.25, 0.9375},
};

// The quads as an OBJ file, their texture points less (du, dv).
std::string Obj(double du, double dv)
{
  std::ostringstream obj;
  for (const CQuad& q : kQuads)
    obj << "v " << q.m_x0 << ' ' << q.m_y0 << " 0\nv " << q.m_x1 << ' ' << q.m_y0 << " 0\nv " << q.m_x1 << ' '
        << q.m_y1 << " 0\nv " << q.m_x0 << ' ' << q.m_y1 << " 0\n";
  for (const CQuad& q : kQuads)
    obj << "vt " << q.m_u0 - du << ' ' << q.m_v0 - dv << "\nvt " << q.m_u1 - du << ' ' << q.m_v0 - dv
        << "\nvt " << q.m_u1 - du << ' ' << q.m_v1 - dv << "\nvt " << q.m_u0 - du << ' ' << q.m_v1 - dv
        << '\n';
  for (int k = 0; k < static_cast<int>(std::size(kQuads)); k++)
  {
    const int a = 4 * k + 1;
    obj << "f " << a << '/' << a << ' ' << a + 1 << '/' << a + 1 << ' ' << a + 2 << '/' << a + 2 << ' '
        << a + 3 << '/' << a + 3 << '\n';
  }
  return obj.str();
}

class UdimBakeTest : public testing::Test
{
protected:
  // A document of one mesh object "Body" of `obj`, whose material's checker is laid on by a
  // plane mapping of world space, so that each texel shows the world point of its face. With
  // `bSource`, a second object "High" of the same mesh and material for the transfer's rays.
  std::string Document(const std::string& name, const std::string& obj, bool bSource = false)
  {
    const std::string mesh = m_dir / (name + ".obj");
    std::ofstream(mesh, std::ios::binary) << obj;
    const std::string mapping = "a3c5e7f9-0b1d-4f3a-8c5e-7a9b1c3d5e7f";
    nlohmann::json doc = {
        {"format", "velmora"},
        {"version", 1},
        {"materials",
         {{{"name", "Checker"},
           {"textures",
            {{{"file", VELMORA_SOURCE_DIR "/examples/images/checker.png"},
              {"type", 1},
              {"mapping_channel", 2}}}}}}},
        {"texture_mappings",
         {{{"id", mapping},
           {"type", 2},
           {"frame", {{"origin", {0, 0, 0}}, {"x", {1.5, 0, 0}}, {"y", {0, 2.5, 0}}, {"z", {0, 0, 1}}}}}}},
        {"objects",
         {{{"name", "Body"},
           {"kind", "mesh"},
           {"geometry", {{"file", mesh}}},
           {"attributes",
            {{"material_index", 0},
             {"material_source", 1},
             {"mappings",
              {{{"renderer", "current"}, {"channels", {{{"channel", 2}, {"mapping", mapping}}}}}}}}}}}},
    };
    if (bSource)
    {
      nlohmann::json high = doc["objects"][0];
      high["name"] = "High";
      doc["objects"].push_back(high);
    }
    const std::string path = m_dir / (name + ".velmora");
    std::ofstream(path, std::ios::binary) << doc.dump(2);
    return path;
  }
  CProgramRun Bake(const std::string& doc, const std::string& image, std::vector<std::string> more = {})
  {
    std::vector<std::string> args = {"bake", doc, "Body", "--image", image, "--size", "32x32"};
    args.insert(args.end(), more.begin(), more.end());
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", m_dir / "cache"}});
  }
  std::string Path(const std::string& name) const { return m_dir / name; }

  CTestFolder m_dir;
  const bool m_bOut = fs::create_directory(m_dir / "out");
};
} // namespace

TEST_F(UdimBakeTest, EachTileBakesAsTheMeshMovedOntoZeroToOne)
{
  const std::string udim = Document("udim", Obj(0, 0));
  const CProgramRun run = Bake(udim, Path("out/body.png"), {"--udim"});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_THAT(run.m_err, HasSubstr("tile 1012: " + Path("out/body.1012.png")));
  // The program reports the files written, not the path it was given.
  EXPECT_THAT(run.m_out, HasSubstr("wrote " + Path("out/body.1012.png") + "\n"));
  EXPECT_THAT(run.m_out, Not(HasSubstr("wrote " + Path("out/body.png"))));
  const struct
  {
    int m_tile, m_u0, m_v0;
  } tiles[] = {{1001, 0, 0}, {1002, 1, 0}, {1011, 0, 1}, {1012, 1, 1}};
  for (const auto& tile : tiles)
  {
    SCOPED_TRACE(tile.m_tile);
    const std::string name = std::to_string(tile.m_tile);
    const std::string moved = Document("moved" + name, Obj(tile.m_u0, tile.m_v0));
    const CProgramRun plain = Bake(moved, Path("moved." + name + ".png"));
    ASSERT_EQ(plain.m_exit_code, 0) << plain.m_err;
    const std::string baked = ReadFileBytes(Path("out/body." + name + ".png"));
    EXPECT_FALSE(baked.empty());
    EXPECT_EQ(baked, ReadFileBytes(Path("moved." + name + ".png")));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator()), 4);

  // The normal map alike.
  const auto normalmap =
      [this](const std::string& doc, const std::string& image, std::vector<std::string> more)
  {
    std::vector<std::string> args = {"normalmap", doc, "Body", "--image", image, "--size", "32x32"};
    args.insert(args.end(), more.begin(), more.end());
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", m_dir / "cache"}});
  };
  ASSERT_EQ(normalmap(udim, Path("n.png"), {"--udim", "--tiles", "1012"}).m_exit_code, 0);
  ASSERT_EQ(normalmap(Document("moved1012", Obj(1, 1)), Path("moved-n.png"), {}).m_exit_code, 0);
  EXPECT_EQ(ReadFileBytes(Path("n.1012.png")), ReadFileBytes(Path("moved-n.png")));
  EXPECT_FALSE(ReadFileBytes(Path("n.1012.png")).empty());

  // The face across the border of 1001 and 1002 (v of 26/32 to 30/32) is drawn on both sides:
  // the last column of 1001 and the first of 1002 are covered (not the black of no face).
  const CRhinoDib left = ReadImage(ON_wString(Path("out/body.1001.png").c_str()));
  const CRhinoDib right = ReadImage(ON_wString(Path("out/body.1002.png").c_str()));
  for (int y = 26; y < 30; y++)
  {
    SCOPED_TRACE(y);
    EXPECT_NE(PixelOf(left, 31, y), CRhRdkColor(0, 0, 0));
    EXPECT_NE(PixelOf(right, 0, y), CRhRdkColor(0, 0, 0));
  }
  EXPECT_EQ(PixelOf(left, 31, 24), CRhRdkColor(0, 0, 0));
  EXPECT_EQ(PixelOf(right, 0, 24), CRhRdkColor(0, 0, 0));
}

TEST_F(UdimBakeTest, TilesBakesExactlyItsSubsetTileSizeSizesTilesAndBadListsAreRefused)
{
  const std::string udim = Document("udim", Obj(0, 0));
  const CProgramRun run = Bake(udim, Path("out/body.<UDIM>.png"), {"--udim", "--tiles", "1002-1005,1012"});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_EQ(Lines(run.m_err),
            (std::vector<std::string>{"warning: skipped tiles that hold no face of Body: 1003, 1004, 1005",
                                      "tile 1002: " + Path("out/body.1002.png"),
                                      "tile 1012: " + Path("out/body.1012.png")}));
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(Path("out")))
    written.push_back(entry.path().filename());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"body.1002.png", "body.1012.png"}));

  // A tile of its own size; the others keep --size.
  const CProgramRun sized =
      Bake(udim, Path("sized.png"), {"--udim", "--tiles", "1001,1002", "--tile-size", "1002=16x8,1050=4x4"});
  ASSERT_EQ(sized.m_exit_code, 0) << sized.m_err;
  const CRhinoDib big = ReadImage(ON_wString(Path("sized.1001.png").c_str()));
  const CRhinoDib small = ReadImage(ON_wString(Path("sized.1002.png").c_str()));
  EXPECT_EQ(std::pair(big.Width(), big.Height()), std::pair(32, 32));
  EXPECT_EQ(std::pair(small.Width(), small.Height()), std::pair(16, 8));

  // A subset that names no tile of the object bakes nothing and says so; --tiles needs --udim;
  // a tile outside 1001..1100 is refused.
  const struct
  {
    std::vector<std::string> m_more;
    const char* m_error;
  } refusals[] = {
      {{"--udim", "--tiles", "1050-1060"},
       "velmora: no tile named by --tiles holds a face of Body (its tiles: 1001, 1002, 1011, 1012)"},
      {{"--tiles", "1001"}, "velmora: --tiles 1001 needs --udim"},
      {{"--tile-size", "1001=8x8"}, "velmora: --tile-size 1001=8x8 needs --udim"},
      {{"--udim", "--tile-size", "1001=8x8,1001=4x4"},
       "velmora: bad --tile-size 1001=8x8,1001=4x4: expected TILE=WxH separated by commas (1001=4096x4096), "
       "tiles from 1001 to 1100, each named once, sides of 1 to 65536 pixels"},
      {{"--udim", "--tiles", "1001,1200"},
       "velmora: bad --tiles 1001,1200: expected tiles and ranges of tiles from 1001 to 1100 separated by "
       "commas (1001-1005,1011)"},
  };
  for (const auto& refusal : refusals)
  {
    const CProgramRun refused = Bake(udim, Path("refused.png"), refusal.m_more);
    EXPECT_EQ(refused.m_exit_code, 2);
    EXPECT_EQ(Lines(refused.m_err), std::vector<std::string>{refusal.m_error});
    EXPECT_FALSE(fs::exists(Path("refused.1001.png")));
  }
}

TEST_F(UdimBakeTest, TransferBakesEachTileOfTheTargetAsTheTargetMovedOntoZeroToOne)
{
  // Two maps a tile, named by the template's {tile}; the tangent frame follows the moved
  // coordinates too.
  const std::string udim = Document("udim", Obj(0, 0), true);
  const auto transfer =
      [this](const std::string& doc, const std::string& image, std::vector<std::string> more)
  {
    std::vector<std::string> args = {"transfer", doc,    "--to",   "Body",
                                     "--from",   "High", "--map",  "appearance,normal-tangent",
                                     "--image",  image,  "--size", "32x32"};
    args.insert(args.end(), more.begin(), more.end());
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", m_dir / "cache"}});
  };
  const CProgramRun run = transfer(udim, Path("out/{map}-{tile}.png"), {"--udim"});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator()), 8);
  EXPECT_THAT(run.m_out, HasSubstr("wrote " + Path("out/normal-tangent-1011.png") + "\n"));
  const struct
  {
    int m_tile, m_u0, m_v0;
  } tiles[] = {{1001, 0, 0}, {1002, 1, 0}, {1011, 0, 1}, {1012, 1, 1}};
  for (const auto& tile : tiles)
  {
    const std::string name = std::to_string(tile.m_tile);
    const CProgramRun plain = transfer(Document("moved" + name, Obj(tile.m_u0, tile.m_v0), true),
                                       Path("moved" + name + "-{map}.png"), {});
    ASSERT_EQ(plain.m_exit_code, 0) << plain.m_err;
    for (const std::string map : {"appearance", "normal-tangent"})
    {
      SCOPED_TRACE(name + " " + map);
      const std::string baked = ReadFileBytes(Path("out/" + map + "-" + name + ".png"));
      EXPECT_FALSE(baked.empty());
      EXPECT_EQ(baked, ReadFileBytes(Path("moved" + name + "-" + map + ".png")));
    }
  }

  // A plain path takes the tile before its extension; --tiles and --tile-size as the bake's,
  // a size for a tile that is not baked warned about.
  const CProgramRun subset = transfer(
      udim, Path("sub-{map}.png"),
      {"--udim", "--tiles", "1002,1050", "--tile-size", "1002=16x8,1011=8x8", "--save", Path("t.velmora")});
  ASSERT_EQ(subset.m_exit_code, 0) << subset.m_err;
  EXPECT_THAT(subset.m_err, HasSubstr("warning: skipped tiles that hold no face of Body: 1050"));
  EXPECT_THAT(subset.m_err, HasSubstr("warning: --tile-size names tiles that are not baked for Body: 1011"));
  for (const std::string map : {"appearance", "normal-tangent"})
  {
    const CRhinoDib image = ReadImage(ON_wString(Path("sub-" + map + ".1002.png").c_str()));
    EXPECT_EQ(std::pair(image.Width(), image.Height()), std::pair(16, 8)) << map;
  }
  EXPECT_FALSE(fs::exists(Path("sub-appearance.1001.png")));
  // The target's material shows the appearance tiles as one set.
  EXPECT_THAT(ReadFileBytes(Path("t.velmora")), HasSubstr("sub-appearance.<UDIM>.png\""));
}

TEST_F(UdimBakeTest, TheBakedSetBecomesTheObjectsTextureAndRenderShowsEachTileWhereItBelongs)
{
  // Two quads side by side, the left one's texture in tile 1001 and the right one's in 1002;
  // the material's image, red on the left half of the world and blue on the right, laid on
  // by a plane mapping over x of 0 to 3.
  const CQuad quads[] = {{0, 0, 1, 1, 0.25, 0.25, 0.75, 0.75}, {2, 0, 3, 1, 1.25, 0.25, 1.75, 0.75}};
  std::ostringstream obj;
  for (const CQuad& q : quads)
    obj << "v " << q.m_x0 << ' ' << q.m_y0 << " 0\nv " << q.m_x1 << ' ' << q.m_y0 << " 0\nv " << q.m_x1 << ' '
        << q.m_y1 << " 0\nv " << q.m_x0 << ' ' << q.m_y1 << " 0\n";
  for (const CQuad& q : quads)
    obj << "vt " << q.m_u0 << ' ' << q.m_v0 << "\nvt " << q.m_u1 << ' ' << q.m_v0 << "\nvt " << q.m_u1 << ' '
        << q.m_v1 << "\nvt " << q.m_u0 << ' ' << q.m_v1 << '\n';
  obj << "f 1/1 2/2 3/3 4/4\nf 5/5 6/6 7/7 8/8\n";
  CRhinoDib halves(2, 1);
  halves.SetPixel(0, 0, 1, 0, 0, 1);
  halves.SetPixel(1, 0, 0, 0, 1, 1);
  ASSERT_NE(halves.WriteToFile(ON_wString(Path("halves.png").c_str())), 0);
  const std::string doc = Document("two", obj.str());
  nlohmann::json json = nlohmann::json::parse(ReadFileBytes(doc));
  json["materials"][0]["textures"][0]["file"] = Path("halves.png");
  json["texture_mappings"][0]["frame"]["x"] = {3, 0, 0};
  json["texture_mappings"][0]["frame"]["y"] = {0, 1, 0};
  std::ofstream(doc, std::ios::binary) << json.dump(2);

  const CProgramRun bake = Bake(doc, Path("out/two.png"), {"--udim", "--save", Path("saved.velmora")});
  ASSERT_EQ(bake.m_exit_code, 0) << bake.m_err;
  EXPECT_THAT(ReadFileBytes(Path("saved.velmora")), HasSubstr("\"out/two.<UDIM>.png\""));
  for (const bool bPlugIns : {false, true})
  {
    SCOPED_TRACE(bPlugIns ? "with the plug-in" : "a plain display");
    std::vector<std::string> args = {"render", Path("saved.velmora"), "--image", Path("render.png"), "--size",
                                     "90x30"};
    if (!bPlugIns) args.push_back("--no-plugins");
    const CProgramRun render = RunVelmora(args, {{"VELMORA_CACHE_DIR", m_dir / "cache"}});
    ASSERT_EQ(render.m_exit_code, 0) << render.m_err;
    EXPECT_THAT(render.m_err, Not(HasSubstr("warning")));
    // Red pixels, then blue ones, left to right: each quad its own tile's colour.
    const CRhinoDib picture = ReadImage(ON_wString(Path("render.png").c_str()));
    int last_red = -1, first_blue = picture.Width();
    for (int y = 0; y < picture.Height(); y++)
      for (int x = 0; x < picture.Width(); x++)
      {
        const CRhRdkColor c = PixelOf(picture, x, y);
        if (c.FRed() > 0.45f && c.FBlue() < 0.25f) last_red = std::max(last_red, x);
        if (c.FBlue() > 0.45f && c.FRed() < 0.25f) first_blue = std::min(first_blue, x);
      }
    EXPECT_GE(last_red, 0);
    EXPECT_LT(first_blue, picture.Width());
    EXPECT_LT(last_red, first_blue);
  }
}
