// `velmora lowpoly` run as a user runs it: a detailed sphere to a low copy with its own texture
// space and three maps in one validator-clean glTF, a mesh file given in place of a document,
// the verb's one-line refusals, the low sphere with its normal map drawn by `velmora render`
// against the original, and the asset's preview page in headless Chromium against `velmora
// render` of the saved document.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "tests/app/ProgramRunner.h"
#include "tests/export/BrowserPage.h"
#include "tests/export/GltfValidator.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
const std::string kVase = VELMORA_SOURCE_DIR "/examples/meshes/vase.obj";

// A detailed sphere in red, with a UV grid through its surface parameters when `bGrid`.
std::string SphereDocument(bool bGrid)
{
  const std::string grid =
      R"(, "textures": [ { "file": ")" VELMORA_SOURCE_DIR
      R"(/examples/images/uv-grid.png", "type": 1, "on": true, "mapping_channel": -2 } ])";
  return R"({ "format": "velmora", "version": 1,
  "materials": [ { "id": "1d3c5e7a-0b2f-4c6d-8e9a-1b3c5d7e9f01", "name": "Red", "diffuse": [200, 40, 30])" +
         (bGrid ? grid : "") + R"( } ],
  "objects": [ { "name": "Ball", "kind": "surface", "attributes": { "material_index": 0, "material_source": 1 },
                 "geometry": { "surface": "sphere", "origin": [0, 0, 0], "radius": 1, "segments": [64, 32] } } ] })";
}

class LowPolyVerbTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::ofstream(Path("sphere.velmora")) << SphereDocument(true);
    std::ofstream(Path("red.velmora")) << SphereDocument(false); // its shading alone
  }

  CProgramRun Velmora(const std::vector<std::string>& args) const
  {
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", m_folder / "cache"}});
  }

  std::string Path(const std::string& name) const { return m_folder / name; }

  CTestFolder m_folder;
};

bool Contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}
} // namespace

TEST_F(LowPolyVerbTest, MakesALowCopyWithItsOwnTextureSpaceAndEveryMapInOneValidGltf)
{
  const CProgramRun run = Velmora({"lowpoly", Path("sphere.velmora"), "--faces", "300", "--maps",
                                   "normal-tangent,appearance,ambient-occlusion", "--size", "128x128",
                                   "--padding", "2", "--unwrap", "always", "--rays", "4", "--out",
                                   Path("ball.glb"), "--save", Path("low.velmora")});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_TRUE(Contains(run.m_err, "Ball: 3,968 -> 300 faces, error ")) << run.m_err;
  EXPECT_TRUE(Contains(run.m_err, "Ball: unwrapped, ")) << run.m_err;
  EXPECT_TRUE(Contains(run.m_err, " without a hit (cage ")) << run.m_err;
  EXPECT_TRUE(Contains(run.m_out, "wrote " + Path("ball.glb"))) << run.m_out;
  for (const char* file : {"ball-Ball-low.obj", "ball-Ball-normal-tangent.png", "ball-Ball-appearance.png",
                           "ball-Ball-ambient-occlusion.png"})
    EXPECT_TRUE(std::filesystem::exists(Path(file))) << file;

  const CValidatorReport report = ValidateGltf(Path("ball.glb"));
  ASSERT_TRUE(report.m_error.empty()) << report.m_error;
  EXPECT_EQ(report.m_errors, 0) << report.m_messages;
  EXPECT_EQ(report.m_warnings, 0) << report.m_messages;

  tinygltf::Model model;
  tinygltf::TinyGLTF reader;
  std::string error, warning;
  ASSERT_TRUE(reader.LoadBinaryFromFile(&model, &error, &warning, Path("ball.glb"))) << error;
  ASSERT_EQ(model.meshes.size(), 1u);
  EXPECT_EQ(model.nodes[0].name, "Ball-low");
  const tinygltf::Primitive& primitive = model.meshes[0].primitives.at(0);
  EXPECT_LE(model.accessors[primitive.indices].count, 3u * 300);
  EXPECT_EQ(primitive.attributes.count("TEXCOORD_0"), 1u);
  EXPECT_EQ(primitive.attributes.count("TANGENT"), 1u);
  const tinygltf::Material& material = model.materials.at(primitive.material);
  EXPECT_GE(material.pbrMetallicRoughness.baseColorTexture.index, 0);
  EXPECT_GE(material.normalTexture.index, 0);
  EXPECT_GE(material.occlusionTexture.index, 0);

  // The saved document holds the original and its copy, which reads back from its mesh file.
  const CProgramRun info = Velmora({"info", Path("low.velmora")});
  ASSERT_EQ(info.m_exit_code, 0) << info.m_err;
  EXPECT_TRUE(Contains(info.m_out, "Ball-low")) << info.m_out;
  EXPECT_TRUE(Contains(info.m_out, "ball-Ball-low.obj")) << info.m_out;

  // Run again over the saved document, the original's copy would overwrite the mesh file
  // that the first copy is read from.
  const CProgramRun again = Velmora({"lowpoly", Path("low.velmora"), "--objects", "Ball", "--faces", "100",
                                     "--size", "64x64", "--out", Path("ball.glb")});
  EXPECT_EQ(again.m_exit_code, 3) << again.m_err;
  EXPECT_TRUE(Contains(again.m_err, "ball-Ball-low.obj: it is a mesh file the document reads"))
      << again.m_err;
}

TEST_F(LowPolyVerbTest, TheSavedCopyOfAYUpMeshFileLiesWhereTheOriginalDoes)
{
  // A glTF file is y-up: its document turns every mesh file it reads, the copy's OBJ too, so the
  // copy is written turned back. Turned twice, it lay on its side and the rays from it missed.
  const std::string crate = VELMORA_SOURCE_DIR "/examples/meshes/crate.glb";
  const CProgramRun run =
      Velmora({"lowpoly", crate, "--objects", "Crate", "--ratio", "0.5", "--maps", "normal-tangent", "--size",
               "64x64", "--out", Path("crate.glb"), "--save", Path("low.velmora")});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  const std::size_t cage = run.m_err.find("(cage ");
  ASSERT_NE(cage, std::string::npos) << run.m_err;
  const std::string distance = run.m_err.substr(cage + 6, run.m_err.find(')', cage) - cage - 6);
  const CProgramRun transfer =
      Velmora({"transfer", Path("low.velmora"), "--to", "Crate-low", "--from", "Crate", "--map", "opacity",
               "--image", Path("opacity.png"), "--size", "64x64", "--front", distance, "--rear", distance});
  ASSERT_EQ(transfer.m_exit_code, 0) << transfer.m_err;
  std::string counts = transfer.m_err; // "3,319 of 3,320 pixels hit, ..." without its digit grouping
  std::erase(counts, ',');
  long long hit = 0, covered = 0;
  ASSERT_EQ(std::sscanf(counts.c_str(), "%lld of %lld pixels hit", &hit, &covered), 2) << transfer.m_err;
  EXPECT_GT(covered, 1000);
  EXPECT_GE(hit * 100, covered * 99) << transfer.m_err;
}

TEST_F(LowPolyVerbTest, TakesAMeshFileInPlaceOfADocumentAndKeepsItsTextureCoordinatesAndColour)
{
  const CProgramRun run = Velmora({"lowpoly", kVase, "--ratio", "0.5", "--maps", "normal-tangent,appearance",
                                   "--size", "64x64", "--out", Path("vase.gltf")});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_TRUE(Contains(run.m_err, "vase: appearance: it shows no texture, its diffuse colour is kept"))
      << run.m_err;
  EXPECT_FALSE(std::filesystem::exists(Path("vase-vase-appearance.png")));
  EXPECT_TRUE(Contains(run.m_err, "vase: its own texture coordinates kept")) << run.m_err;
  EXPECT_TRUE(std::filesystem::exists(Path("vase.bin")));
  const CValidatorReport report = ValidateGltf(Path("vase.gltf"));
  ASSERT_TRUE(report.m_error.empty()) << report.m_error;
  EXPECT_EQ(report.m_errors, 0) << report.m_messages;
}

TEST_F(LowPolyVerbTest, BadArgumentsAndFailuresAreOneLineWithTheirCodes)
{
  const std::string sphere = Path("sphere.velmora");
  const struct
  {
    std::vector<std::string> m_args;
    int m_exit_code;
    const char* m_error; // a part of the one line on standard error
  } rows[] = {
      {{"--faces", "10", "--ratio", "0.5"}, 2, "give either --faces or --ratio"},
      {{}, 2, "give either --faces or --ratio"},
      {{"--faces", "10", "--maps", "normal-tangent,shine"}, 2, "bad --maps normal-tangent,shine"},
      {{"--faces", "10", "--ratio", "2"}, 2, "--ratio"},
      {{"--faces", "10", "--objects", "Nothing"}, 2, "no object named Nothing"},
      {{"--faces", "10", "--out-ext", ".png"}, 2, "the file name must end in .glb or .gltf"},
      {{"--faces", "10", "--unwrap", "never", "--obj-without-uv"}, 3, "has no texture coordinates to keep"},
  };
  // A copy of the sphere without texture coordinates: the vase's shape, its UVs dropped.
  std::ifstream vase(kVase);
  std::ofstream bare(Path("bare.obj"));
  for (std::string line; std::getline(vase, line);)
    if (line.rfind("vt ", 0) != 0 && line.rfind("f ", 0) != 0)
      bare << line << "\n";
    else if (line.rfind("f ", 0) == 0)
    {
      // "f a/b/c ..." -> "f a ...".
      std::string face = "f";
      for (std::size_t at = 2; at < line.size();)
      {
        const std::size_t space = std::min(line.find(' ', at), line.size());
        const std::string corner = line.substr(at, space - at);
        if (!corner.empty()) face += " " + corner.substr(0, corner.find('/'));
        at = space + 1;
      }
      bare << face << "\n";
    }
  bare.close();
  for (const auto& row : rows)
  {
    std::vector<std::string> args = {"lowpoly", sphere, "--size", "32x32", "--out", Path("a.glb")};
    for (const std::string& arg : row.m_args)
      if (arg == "--out-ext")
        args[5] = Path("a.png");
      else if (arg == "--obj-without-uv")
        args[1] = Path("bare.obj");
      else if (arg != ".png")
        args.push_back(arg);
    const CProgramRun run = Velmora(args);
    EXPECT_EQ(run.m_exit_code, row.m_exit_code) << row.m_error << ": " << run.m_err;
    EXPECT_TRUE(Contains(run.m_err, row.m_error)) << run.m_err;
    EXPECT_EQ(std::count(run.m_err.begin(), run.m_err.end(), '\n'), 1) << run.m_err;
  }
}

namespace
{
// The mean absolute difference of two renders (of 255, over the channels of the pixels where
// both show an object, not the background), and the share of such pixels among either's.
struct CShadingDifference
{
  double m_mean = 0;
  double m_overlap = 0;
};

CShadingDifference Compare(const std::string& a_path, const std::string& b_path)
{
  CRhinoDib a, b;
  EXPECT_EQ(a.ReadFromFile(ON_wString(a_path.c_str())), 1) << a_path;
  EXPECT_EQ(b.ReadFromFile(ON_wString(b_path.c_str())), 1) << b_path;
  // The background is the colour of the corner pixel.
  const unsigned char* background = a.Row(0);
  const auto is_object = [background](const unsigned char* p)
  {
    return std::abs(p[0] - background[0]) > 3 || std::abs(p[1] - background[1]) > 3 ||
           std::abs(p[2] - background[2]) > 3;
  };
  long long both = 0, either = 0;
  double sum = 0;
  for (int y = 0; y < a.Height() && y < b.Height(); y++)
    for (int x = 0; x < a.Width() && x < b.Width(); x++)
    {
      const unsigned char* p = a.Row(y) + 3 * x;
      const unsigned char* q = b.Row(y) + 3 * x;
      either += is_object(p) || is_object(q);
      if (!is_object(p) || !is_object(q)) continue;
      both++;
      for (int k = 0; k < 3; k++)
        sum += std::abs(int(p[k]) - int(q[k]));
    }
  return {both > 0 ? sum / (3.0 * both) : 255.0, either > 0 ? double(both) / either : 0.0};
}
} // namespace

TEST_F(LowPolyVerbTest, TheLowSphereWithItsNormalMapShadesAsTheOriginal)
{
  // Two low copies of the same sphere, one with the normal map and one without.
  for (const auto& [maps, out] :
       {std::pair{"normal-tangent", "mapped"}, std::pair{"ambient-occlusion", "plain"}})
  {
    const CProgramRun run =
        Velmora({"lowpoly", Path("red.velmora"), "--faces", "400", "--maps", maps, "--size", "512x512",
                 "--unwrap", "always", "--rays", "1", "--out", Path(std::string(out) + ".glb"), "--save",
                 Path(std::string(out) + ".velmora")});
    ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  }
  const struct
  {
    const char* m_document;
    const char* m_object;
    const char* m_image;
  } renders[] = {{"mapped.velmora", "Ball", "high.png"},
                 {"mapped.velmora", "Ball-low", "mapped.png"},
                 {"plain.velmora", "Ball-low", "plain.png"}};
  for (const auto& render : renders)
  {
    const CProgramRun run = Velmora({"render", Path(render.m_document), "--objects", render.m_object,
                                     "--image", Path(render.m_image), "--size", "320x240"});
    ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  }
  const CShadingDifference mapped = Compare(Path("high.png"), Path("mapped.png"));
  const CShadingDifference plain = Compare(Path("high.png"), Path("plain.png"));
  // Measured: 0.97 of 255 with the map, 2.2 without, silhouettes shared by 98.4 %.
  EXPECT_LT(mapped.m_mean, 1.5);
  EXPECT_LT(mapped.m_mean, 0.6 * plain.m_mean);
  EXPECT_GT(mapped.m_overlap, 0.97);
}

TEST_F(LowPolyVerbTest, TheAssetShowsInABrowserAsTheHostShowsTheSavedDocument)
{
  const CProgramRun run = Velmora(
      {"lowpoly", Path("sphere.velmora"), "--faces", "400", "--maps", "normal-tangent,appearance", "--size",
       "512x512", "--out", Path("ball.glb"), "--preview", Path("ball.html"), "--save", Path("low.velmora")});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_TRUE(Contains(run.m_out, "wrote " + Path("ball.html"))) << run.m_out;
  const CProgramRun render = Velmora({"render", Path("low.velmora"), "--objects", "Ball-low", "--image",
                                      Path("host.png"), "--size", "640x480"});
  ASSERT_EQ(render.m_exit_code, 0) << render.m_err;
  if (const std::string reason = NoChromium(); !reason.empty()) GTEST_SKIP() << reason;
  ExpectLoaded(LoadPage(Path("ball.html"), Path("browser.png"), Path("profile"), 640, 480));
  const CShadingDifference difference = Compare(Path("host.png"), Path("browser.png"));
  // Measured: 0.11 of 255 over the sphere's pixels, silhouettes shared by 99.97 %; room for
  // another Chromium's rasterization.
  EXPECT_LT(difference.m_mean, 1.0);
  EXPECT_GT(difference.m_overlap, 0.98);
}
