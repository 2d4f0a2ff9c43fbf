// `velmora lowpoly` run as a user runs it: a detailed sphere to a low copy with its own texture
// space and three maps in one validator-clean glTF, a mesh file given in place of a document,
// and the verb's one-line refusals.

#include "tests/app/ProgramRunner.h"
#include "tests/export/GltfValidator.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <filesystem>
#include <fstream>

namespace
{
const std::string kVase = VELMORA_SOURCE_DIR "/examples/meshes/vase.obj";

// A detailed sphere with a UV grid through its surface parameters.
const std::string kSphereDocument = R"({
  "format": "velmora", "version": 1,
  "materials": [ { "id": "1d3c5e7a-0b2f-4c6d-8e9a-1b3c5d7e9f01", "name": "Grid", "diffuse": [200, 40, 30],
                   "textures": [ { "file": ")" VELMORA_SOURCE_DIR R"(/examples/images/uv-grid.png", "type": 1,
                                   "on": true, "mapping_channel": -2 } ] } ],
  "objects": [ { "name": "Ball", "kind": "surface", "attributes": { "material_index": 0, "material_source": 1 },
                 "geometry": { "surface": "sphere", "origin": [0, 0, 0], "radius": 1, "segments": [64, 32] } } ]
})";

class LowPolyVerbTest : public ::testing::Test
{
protected:
  void SetUp() override { std::ofstream(Path("sphere.velmora")) << kSphereDocument; }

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
                                   "--padding", "2", "--unwrap", "always", "--samples", "4", "--out",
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
