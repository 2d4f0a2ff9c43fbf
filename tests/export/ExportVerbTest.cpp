// `velmora export` run as a user runs it: the bundled example after the display has baked it
// (served from the cache), its preview page in headless Chromium against `velmora render` of
// the same view, the transfer example's normal map with its tangents, a flat colour, a face
// on a vertex that is not finite, and the verb's one-line refusals. The browser tests skip,
// with the reason, where Chromium is not installed.

#include "host/opennurbs/ON_Point.h"
#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "tests/app/ProgramRunner.h"
#include "tests/export/BrowserPage.h"
#include "tests/export/GltfValidator.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
const std::string kExample = VELMORA_SOURCE_DIR "/examples/bake.velmora";
const std::string kKinds = VELMORA_SOURCE_DIR "/tests/export/data/export.velmora";
const std::string kTransferExample = VELMORA_SOURCE_DIR "/examples/transfer.velmora";

// The picture size of both pictures; Chromium's headless window does not go much smaller.
constexpr int kWidth = 640, kHeight = 480;
// Bounds set from a measured run (mean absolute difference 0.026 of 255, overlap 99.96 %),
// with room for another Chromium's rasterization rules and texel rounding.
constexpr double kMeanDifferenceBound = 1.0; // of 255, over every channel of every pixel
constexpr double kOverlapBound = 0.98;       // shared / either, of the object's pixels

class ExportVerbTest : public ::testing::Test
{
protected:
  CProgramRun Velmora(const std::vector<std::string>& args) const
  {
    return RunVelmora(args, {{"VELMORA_CACHE_DIR", m_folder / "cache"}});
  }

  std::string Path(const std::string& name) const { return m_folder / name; }

  CTestFolder m_folder;
};

// The picture's pixel is the background grey of the display, within a level or two.
bool IsBackground(const CRhinoDib& dib, int x, int y)
{
  float r = 0, g = 0, b = 0, a = 0;
  dib.GetPixel(x, y, r, g, b, a);
  return std::fabs(r - 0.63f) < 0.01f && std::fabs(g - 0.63f) < 0.01f && std::fabs(b - 0.65f) < 0.01f;
}

// How far a browser screenshot is from the host's picture of the same size: the mean absolute
// difference of every channel of every pixel (of 255) and the overlap of the objects' pixels
// (shared / either); a picture that cannot be read or differs in size counts as all apart.
struct CPictureDifference
{
  double m_mean = 255.0;
  double m_overlap = 0.0;
};

CPictureDifference Compare(const std::filesystem::path& shot, const std::string& host)
{
  CRhinoDib browser, drawn;
  if (browser.ReadFromFile(ON_wString(shot.c_str())) != 1 ||
      drawn.ReadFromFile(ON_wString(host.c_str())) != 1 || browser.Width() != kWidth ||
      browser.Height() != kHeight || drawn.Width() != kWidth || drawn.Height() != kHeight)
    return {};
  double difference = 0;
  long shared = 0, either = 0;
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++)
    {
      float c[2][4] = {};
      browser.GetPixel(x, y, c[0][0], c[0][1], c[0][2], c[0][3]);
      drawn.GetPixel(x, y, c[1][0], c[1][1], c[1][2], c[1][3]);
      for (int k = 0; k < 3; k++)
        difference += std::fabs(c[0][k] - c[1][k]) * 255.0;
      const bool in_browser = !IsBackground(browser, x, y), in_host = !IsBackground(drawn, x, y);
      shared += in_browser && in_host;
      either += in_browser || in_host;
    }
  return {difference / (3.0 * kWidth * kHeight), either ? double(shared) / double(either) : 0.0};
}

TEST_F(ExportVerbTest, AnUnusableCacheCostsTheExportOneWarningAsItDoesTheBake)
{
  // The cache folder's place is taken by a file: nothing can be cached or read there.
  std::ofstream(Path("not-a-folder")) << "x";
  const CProgramRun run = RunVelmora({"export", kExample, "--out", Path("a.glb"), "--bake-missing"},
                                     {{"VELMORA_CACHE_DIR", Path("not-a-folder")}});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_TRUE(std::filesystem::exists(Path("a.glb")));
  EXPECT_NE(run.m_err.find("baking goes on without the texture cache"), std::string::npos) << run.m_err;
}

TEST_F(ExportVerbTest, TheExampleAfterTheDisplayIsServedFromTheCacheAndShownAsTheHostShowsIt)
{
  const std::string host = Path("host.png"), glb = Path("bake.glb"), page = Path("bake.html");
  const CProgramRun render = Velmora({"render", kExample, "--image", host, "--size",
                                      std::to_string(kWidth) + "x" + std::to_string(kHeight)});
  ASSERT_EQ(render.m_exit_code, 0) << render.m_err;
  // The display baked at 256 x 256 with the seam lines off: the export's own bake.
  const CProgramRun run = Velmora({"export", kExample, "--out", glb, "--preview", page});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_EQ(Lines(run.m_out), (std::vector<std::string>{"wrote " + glb, "wrote " + page}));
  const CValidatorReport report = ValidateGltf(glb);
  ASSERT_EQ(report.m_error, "");
  EXPECT_EQ(report.m_errors, 0) << report.m_messages;
  EXPECT_EQ(report.m_warnings, 0) << report.m_messages;

  if (const std::string reason = NoChromium(); !reason.empty()) GTEST_SKIP() << reason;
  const std::filesystem::path shot = Path("browser.png");
  ExpectLoaded(LoadPage(page, shot, Path("profile"), kWidth, kHeight));
  const CPictureDifference difference = Compare(shot, host);
  RecordProperty("mean_difference", std::to_string(difference.m_mean));
  RecordProperty("silhouette_overlap", std::to_string(difference.m_overlap));
  std::printf("browser vs host: mean absolute difference %.3f of 255, silhouette overlap %.4f\n",
              difference.m_mean, difference.m_overlap);
  EXPECT_LT(difference.m_mean, kMeanDifferenceBound);
  EXPECT_GE(difference.m_overlap, kOverlapBound);
}

// The transfer example with both maps transferred onto the low torus: its normal map is the
// normal texture, its tangents a frame whose bitangent runs up the image (against glTF's v),
// and the browser draws the normal-mapped torus as the host's display does.
TEST_F(ExportVerbTest, ATransferredNormalMapIsTheNormalTextureWithTangentsAndShowsAsTheHostShowsIt)
{
  const std::string document = Path("low.velmora"), glb = Path("low.glb"), page = Path("low.html");
  for (const char* map : {"normal-tangent", "appearance"})
  {
    const CProgramRun transfer =
        Velmora({"transfer", map == std::string("appearance") ? document : kTransferExample, "--to", "Low",
                 "--from", "Detailed", "--map", map, "--image", Path(std::string(map) + ".png"), "--size",
                 "256x128", "--save", document});
    ASSERT_EQ(transfer.m_exit_code, 0) << transfer.m_err;
  }
  const std::string host = Path("host.png");
  const CProgramRun render = Velmora({"render", document, "--image", host, "--size",
                                      std::to_string(kWidth) + "x" + std::to_string(kHeight)});
  ASSERT_EQ(render.m_exit_code, 0) << render.m_err;
  const CProgramRun run = Velmora({"export", document, "--out", glb, "--preview", page, "--bake-missing"});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  const CValidatorReport report = ValidateGltf(glb);
  ASSERT_EQ(report.m_error, "");
  EXPECT_EQ(report.m_errors, 0) << report.m_messages;
  EXPECT_EQ(report.m_warnings, 0) << report.m_messages;

  tinygltf::TinyGLTF loader;
  tinygltf::Model model;
  std::string error, warning;
  ASSERT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, glb)) << error;
  const auto node = std::find_if(model.nodes.begin(), model.nodes.end(),
                                 [](const tinygltf::Node& n) { return n.name == "Low"; });
  ASSERT_NE(node, model.nodes.end());
  const tinygltf::Primitive& primitive = model.meshes.at(node->mesh).primitives.at(0);
  ASSERT_GE(model.materials.at(primitive.material).normalTexture.index, 0);
  ASSERT_TRUE(primitive.attributes.count("TANGENT"));
  const auto floats = [&](const char* attribute, int width)
  {
    const tinygltf::Accessor& accessor = model.accessors.at(primitive.attributes.at(attribute));
    const tinygltf::BufferView& view = model.bufferViews.at(accessor.bufferView);
    const auto* first = reinterpret_cast<const float*>(model.buffers.at(0).data.data() + view.byteOffset +
                                                       accessor.byteOffset);
    return std::vector<float>(first, first + accessor.count * width);
  };
  const std::vector<float> p = floats("POSITION", 3), n = floats("NORMAL", 3), t = floats("TANGENT", 4),
                           uv = floats("TEXCOORD_0", 2);
  ASSERT_EQ(t.size() / 4, n.size() / 3);
  for (std::size_t i = 0; i < n.size() / 3; i++)
  {
    const ON_3dVector normal(n[3 * i], n[3 * i + 1], n[3 * i + 2]),
        tangent(t[4 * i], t[4 * i + 1], t[4 * i + 2]);
    EXPECT_NEAR(tangent.Length(), 1.0, 1e-5) << i;
    EXPECT_NEAR(tangent * normal, 0.0, 1e-5) << i;
    EXPECT_TRUE(t[4 * i + 3] == 1.0f || t[4 * i + 3] == -1.0f) << i;
  }
  // Per triangle, the bitangent w (N x T) against the direction of increasing glTF v.
  const tinygltf::Accessor& indices = model.accessors.at(primitive.indices);
  const tinygltf::BufferView& view = model.bufferViews.at(indices.bufferView);
  const auto* index =
      reinterpret_cast<const std::uint32_t*>(model.buffers.at(0).data.data() + view.byteOffset);
  int up = 0, down = 0;
  for (std::size_t f = 0; f + 2 < indices.count; f += 3)
  {
    const std::uint32_t a = index[f], b = index[f + 1], c = index[f + 2];
    const auto point = [&](std::uint32_t v) { return ON_3dPoint(p[3 * v], p[3 * v + 1], p[3 * v + 2]); };
    const ON_3dVector e1 = point(b) - point(a), e2 = point(c) - point(a);
    const double s1 = uv[2 * b] - uv[2 * a], v1 = uv[2 * b + 1] - uv[2 * a + 1];
    const double s2 = uv[2 * c] - uv[2 * a], v2 = uv[2 * c + 1] - uv[2 * a + 1];
    const double det = s1 * v2 - s2 * v1;
    if (std::fabs(det) < 1e-12) continue;
    const ON_3dVector along_v = (e2 * s1 - e1 * s2) * (1.0 / det); // dP / dv
    const ON_3dVector normal(n[3 * a], n[3 * a + 1], n[3 * a + 2]),
        tangent(t[4 * a], t[4 * a + 1], t[4 * a + 2]);
    const ON_3dVector bitangent = ON_CrossProduct(normal, tangent) * t[4 * a + 3];
    (bitangent * along_v < 0 ? up : down)++;
  }
  EXPECT_GT(up, 0);
  EXPECT_EQ(down, 0);

  if (const std::string reason = NoChromium(); !reason.empty()) GTEST_SKIP() << reason;
  const std::filesystem::path shot = Path("browser.png");
  ExpectLoaded(LoadPage(page, shot, Path("profile"), kWidth, kHeight));
  const CPictureDifference difference = Compare(shot, host);
  std::printf(
      "normal-mapped, browser vs host: mean absolute difference %.3f of 255, silhouette overlap %.4f\n",
      difference.m_mean, difference.m_overlap);
  EXPECT_LT(difference.m_mean, kMeanDifferenceBound);
  EXPECT_GE(difference.m_overlap, kOverlapBound);
}

// A flat grey of sRGB byte 200: glTF's linear factor of it, and the page shows it as the host
// does (not 229, the factor taken for sRGB), the picture as a whole and at the sphere's middle.
TEST_F(ExportVerbTest, ATransferredOcclusionMapIsTheOcclusionTextureAndTheFileIsValid)
{
  const std::string document = Path("ao.velmora"), glb = Path("ao.glb"), ao = Path("ao.png");
  const CProgramRun transfer =
      Velmora({"transfer", kTransferExample, "--to", "Low", "--from", "Detailed", "--map",
               "ambient-occlusion", "--rays", "4", "--image", ao, "--size", "32x16", "--save", document});
  ASSERT_EQ(transfer.m_exit_code, 0) << transfer.m_err;
  const CProgramRun run = Velmora({"export", document, "--out", glb, "--bake-missing", "--size", "16x16"});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  const CValidatorReport report = ValidateGltf(glb);
  ASSERT_EQ(report.m_error, "");
  EXPECT_EQ(report.m_errors, 0) << report.m_messages;
  EXPECT_EQ(report.m_warnings, 0) << report.m_messages;

  tinygltf::TinyGLTF loader;
  tinygltf::Model model;
  std::string error, warning;
  ASSERT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, glb)) << error;
  for (const tinygltf::Node& node : model.nodes)
  {
    const tinygltf::Material& material =
        model.materials.at(model.meshes.at(node.mesh).primitives.at(0).material);
    // The target alone has the map; the source keeps its material.
    if (node.name != "Low")
    {
      EXPECT_EQ(material.occlusionTexture.index, -1) << node.name;
      continue;
    }
    ASSERT_GE(material.occlusionTexture.index, 0);
    const tinygltf::Image& image = model.images.at(model.textures.at(material.occlusionTexture.index).source);
    const tinygltf::BufferView& view = model.bufferViews.at(image.bufferView);
    std::ofstream(Path("embedded.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(model.buffers.at(0).data.data() + view.byteOffset),
               static_cast<std::streamsize>(view.byteLength));
    CRhinoDib embedded, written;
    ASSERT_EQ(embedded.ReadFromFile(ON_wString(Path("embedded.png").c_str())), 1);
    ASSERT_EQ(written.ReadFromFile(ON_wString(ao.c_str())), 1);
    ASSERT_EQ(embedded.Width(), 32);
    ASSERT_EQ(embedded.Height(), 16);
    for (int y = 0; y < 16; y++)
      EXPECT_TRUE(std::equal(embedded.Row(y), embedded.Row(y) + 3 * 32, written.Row(y))) << "row " << y;
  }
}

TEST_F(ExportVerbTest, AFlatColourIsWrittenLinearAndShownAsTheHostShowsIt)
{
  const std::string document = Path("grey.velmora"), host = Path("host.png"), glb = Path("grey.glb"),
                    page = Path("grey.html");
  std::ofstream(document) << R"({ "format": "velmora", "version": 1,
  "materials": [ { "name": "Grey", "diffuse": [200, 200, 200] } ],
  "objects": [ { "id": "5b0c1d2e-3f40-4a51-8b62-7c8d9eafb0d1", "name": "Ball", "kind": "surface",
    "geometry": { "surface": "sphere", "origin": [0, 0, 0], "radius": 1, "segments": [32, 16] },
    "attributes": { "material_index": 0, "material_source": 1 } } ] })";
  const CProgramRun render = Velmora({"render", document, "--image", host, "--size",
                                      std::to_string(kWidth) + "x" + std::to_string(kHeight)});
  ASSERT_EQ(render.m_exit_code, 0) << render.m_err;
  const CProgramRun run = Velmora({"export", document, "--out", glb, "--preview", page});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  const CValidatorReport report = ValidateGltf(glb);
  ASSERT_EQ(report.m_error, "");
  EXPECT_EQ(report.m_errors + report.m_warnings, 0) << report.m_messages;
  tinygltf::TinyGLTF loader;
  tinygltf::Model model;
  std::string error, warning;
  ASSERT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, glb)) << error;
  const std::vector<double>& factor = model.materials.at(0).pbrMetallicRoughness.baseColorFactor;
  ASSERT_EQ(factor.size(), 4u);
  for (int k = 0; k < 3; k++)
    EXPECT_NEAR(factor[k], std::pow((200 / 255.0 + 0.055) / 1.055, 2.4), 1e-6);
  EXPECT_EQ(factor[3], 1.0);

  if (const std::string reason = NoChromium(); !reason.empty()) GTEST_SKIP() << reason;
  const std::filesystem::path shot = Path("browser.png");
  ExpectLoaded(LoadPage(page, shot, Path("profile"), kWidth, kHeight));
  CRhinoDib browser, drawn;
  ASSERT_EQ(browser.ReadFromFile(ON_wString(shot.c_str())), 1);
  ASSERT_EQ(drawn.ReadFromFile(ON_wString(host.c_str())), 1);
  float shown[4], hosted[4];
  browser.GetPixel(kWidth / 2, kHeight / 2, shown[0], shown[1], shown[2], shown[3]);
  drawn.GetPixel(kWidth / 2, kHeight / 2, hosted[0], hosted[1], hosted[2], hosted[3]);
  EXPECT_NEAR(hosted[0] * 255, 200, 3); // the sphere's middle faces the head light
  for (int k = 0; k < 3; k++)
    EXPECT_NEAR(shown[k] * 255, hosted[k] * 255, 2) << k;
  const CPictureDifference difference = Compare(shot, host);
  EXPECT_LT(difference.m_mean, kMeanDifferenceBound);
  EXPECT_GE(difference.m_overlap, kOverlapBound);
}

// Without three.js the export is refused before anything is written, in one line that says how
// to install it and names the variable that sets its folder.
TEST_F(ExportVerbTest, WithoutThreeJsThePreviewIsRefusedBeforeAnyWork)
{
  std::filesystem::create_directories(Path("empty"));
  const CProgramRun run = RunVelmora(
      {"export", kKinds, "--out", Path("out.glb"), "--preview", Path("out.html"), "--bake-missing"},
      {{"VELMORA_CACHE_DIR", Path("cache")}, {"VELMORA_THREE_DIR", Path("empty")}});
  EXPECT_EQ(run.m_exit_code, 3);
  ASSERT_FALSE(Lines(run.m_err).empty());
  EXPECT_NE(Lines(run.m_err)[0].find("three.js is missing (" + Path("empty") + "/"), std::string::npos)
      << run.m_err;
  EXPECT_NE(Lines(run.m_err)[0].find("set VELMORA_THREE_DIR"), std::string::npos) << run.m_err;
  EXPECT_FALSE(std::filesystem::exists(Path("out.glb")));
  EXPECT_FALSE(std::filesystem::exists(Path("out.html")));
  EXPECT_FALSE(std::filesystem::exists(Path("cache")) && !std::filesystem::is_empty(Path("cache")));
}

TEST_F(ExportVerbTest, AnObjectWithoutTextureCoordinatesIsWarnedAbout)
{
  const CProgramRun run = Velmora({"export", kKinds, "--out", Path("bare.glb"), "--objects", "Bare"});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_EQ(Lines(run.m_err),
            std::vector<std::string>{"warning: Bare has no texture coordinates: exported without a texture"});
  const CValidatorReport report = ValidateGltf(Path("bare.glb"));
  ASSERT_EQ(report.m_error, "");
  EXPECT_EQ(report.m_errors + report.m_warnings, 0) << report.m_messages;
}

// A PLY mesh with an infinite vertex: the face on it is left out with a counted warning, and
// the file is valid glTF (the validator refuses NaN and infinities in accessors).
TEST_F(ExportVerbTest, AFaceOnAVertexThatIsNotFiniteIsLeftOutWithAWarning)
{
  std::ofstream(Path("odd.ply")) << "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\n"
                                    "property float y\nproperty float z\nelement face 2\n"
                                    "property list uchar int vertex_indices\nend_header\n"
                                    "0 0 0\n1 0 0\n0 1 0\ninf 0 1\n3 0 1 2\n3 0 1 3\n";
  std::ofstream(Path("odd.velmora"))
      << R"({ "format": "velmora", "version": 1, "objects": [ { "id": "5b0c1d2e-3f40-4a51-8b62-7c8d9eafb0e1",
    "name": "Odd", "kind": "mesh", "geometry": { "file": "odd.ply" } } ] })";
  const CProgramRun run = Velmora({"export", Path("odd.velmora"), "--out", Path("odd.glb")});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_EQ(
      Lines(run.m_err),
      (std::vector<std::string>{
          "warning: Odd: 1 face has a vertex or texture coordinate that is not a finite number: left out",
          "warning: Odd has no texture coordinates: exported without a texture"}));
  const CValidatorReport report = ValidateGltf(Path("odd.glb"));
  ASSERT_EQ(report.m_error, "");
  EXPECT_EQ(report.m_errors + report.m_warnings, 0) << report.m_messages;
}

// A UDIM object: two quads, the left one's texture in tile 1001 and the right one's in 1002,
// under a material whose image is red on the left half of the world and blue on the right
// (a plane mapping over x of 0 to 3). Each tile becomes a material of its own with its
// tile's bake, its texture coordinates moved into 0..1.
TEST_F(ExportVerbTest, AUdimObjectIsWrittenAsOneMaterialPerTileWithItsTilesBake)
{
  std::ofstream(Path("two.obj")) << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 3 0 0\nv 3 1 0\nv 2 1 0\n"
                                    "vt 0.25 0.25\nvt 0.75 0.25\nvt 0.75 0.75\nvt 0.25 0.75\n"
                                    "vt 1.25 0.25\nvt 1.75 0.25\nvt 1.75 0.75\nvt 1.25 0.75\n"
                                    "f 1/1 2/2 3/3 4/4\nf 5/5 6/6 7/7 8/8\n";
  CRhinoDib halves(2, 1);
  halves.SetPixel(0, 0, 1, 0, 0, 1);
  halves.SetPixel(1, 0, 0, 0, 1, 1);
  ASSERT_NE(halves.WriteToFile(ON_wString(Path("halves.png").c_str())), 0);
  const std::string mapping = "a3c5e7f9-0b1d-4f3a-8c5e-7a9b1c3d5e7f";
  const nlohmann::json doc = {
      {"format", "velmora"},
      {"version", 1},
      {"materials",
       {{{"name", "Halves"}, {"textures", {{{"file", "halves.png"}, {"type", 1}, {"mapping_channel", 2}}}}}}},
      {"texture_mappings",
       {{{"id", mapping},
         {"type", 2},
         {"frame", {{"origin", {0, 0, 0}}, {"x", {3, 0, 0}}, {"y", {0, 1, 0}}, {"z", {0, 0, 1}}}}}}},
      {"objects",
       {{{"name", "Body"},
         {"kind", "mesh"},
         {"geometry", {{"file", "two.obj"}}},
         {"attributes",
          {{"material_index", 0},
           {"material_source", 1},
           {"mappings",
            {{{"renderer", "current"}, {"channels", {{{"channel", 2}, {"mapping", mapping}}}}}}}}}}}},
  };
  std::ofstream(Path("two.velmora")) << doc.dump(2);
  const CProgramRun run =
      Velmora({"export", Path("two.velmora"), "--out", Path("two.glb"), "--bake-missing"});
  ASSERT_EQ(run.m_exit_code, 0) << run.m_err;
  EXPECT_EQ(run.m_err, "");
  const CValidatorReport report = ValidateGltf(Path("two.glb"));
  ASSERT_EQ(report.m_error, "");
  EXPECT_EQ(report.m_errors + report.m_warnings, 0) << report.m_messages;

  tinygltf::Model model;
  tinygltf::TinyGLTF loader;
  std::string error, warning;
  ASSERT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, Path("two.glb"))) << error;
  ASSERT_EQ(model.materials.size(), 2u);
  ASSERT_EQ(model.meshes.size(), 1u);
  const struct
  {
    const char* m_name;
    bool m_bRed; // the tile's bake shows the left quad (red), else the right one (blue)
  } tiles[] = {{"Body 1001", true}, {"Body 1002", false}};
  for (std::size_t m = 0; m < 2; m++)
  {
    SCOPED_TRACE(tiles[m].m_name);
    EXPECT_EQ(model.materials[m].name, tiles[m].m_name);
    const tinygltf::Image& image =
        model.images[model.textures[model.materials[m].pbrMetallicRoughness.baseColorTexture.index].source];
    // The texel at the centre of the tile's quad.
    const std::size_t texel =
        4 * (static_cast<std::size_t>(image.height / 2) * image.width + image.width / 2);
    ASSERT_LT(texel + 2, image.image.size());
    EXPECT_EQ(image.image[texel] > 200, tiles[m].m_bRed);
    EXPECT_EQ(image.image[texel + 2] > 200, !tiles[m].m_bRed);
  }
  // Every primitive's texture coordinates lie in 0..1, the quad's square of its tile.
  ASSERT_EQ(model.meshes[0].primitives.size(), 2u);
  for (const tinygltf::Primitive& primitive : model.meshes[0].primitives)
  {
    const tinygltf::Accessor& accessor = model.accessors[primitive.attributes.at("TEXCOORD_0")];
    const tinygltf::BufferView& view = model.bufferViews[accessor.bufferView];
    const auto* tex = reinterpret_cast<const float*>(model.buffers[view.buffer].data.data() +
                                                     view.byteOffset + accessor.byteOffset);
    for (std::size_t i = 0; i < 2 * accessor.count; i++)
    {
      EXPECT_GE(tex[i], 0.25f - 1e-6f);
      EXPECT_LE(tex[i], 0.75f + 1e-6f);
    }
  }
}

// Refusals: one line that says why, and the code; nothing written, nothing baked.
struct CRefusalCase
{
  const char* m_what;
  std::vector<std::string> m_args; // after DOC; OUT stands for a file in the test's folder
  int m_exit_code;
  const char* m_error_start;
};

void PrintTo(const CRefusalCase& c, std::ostream* out)
{
  *out << c.m_what;
}

class ExportVerbRefusal : public ExportVerbTest, public ::testing::WithParamInterface<CRefusalCase>
{
};

TEST_P(ExportVerbRefusal, SaysWhyInOneLine)
{
  std::vector<std::string> args = {"export", kKinds};
  for (const std::string& arg : GetParam().m_args)
    args.push_back(arg == "OUT" ? Path("out.glb") : arg);
  const CProgramRun run = Velmora(args);
  EXPECT_EQ(run.m_exit_code, GetParam().m_exit_code);
  ASSERT_EQ(Lines(run.m_err).size(), 1u) << run.m_err;
  EXPECT_EQ(Lines(run.m_err)[0].rfind(GetParam().m_error_start, 0), 0u) << run.m_err;
  EXPECT_FALSE(std::filesystem::exists(Path("out.glb")));
  EXPECT_FALSE(std::filesystem::exists(Path("cache")) && !std::filesystem::is_empty(Path("cache")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportVerbRefusal,
    testing::Values(CRefusalCase{"unknownObject",
                                 {"--out", "OUT", "--objects", "Tile", "Nobody"},
                                 2,
                                 "velmora: no object named Nobody"},
                    CRefusalCase{"unwritablePath",
                                 {"--out", "/nonexistent/folder/a.glb", "--bake-missing"},
                                 3,
                                 "velmora: cannot write /nonexistent/folder/a.glb: "},
                    CRefusalCase{"nothingCached",
                                 {"--out", "OUT"},
                                 3,
                                 "velmora: no baked 256x256 texture in the cache for"},
                    CRefusalCase{"badSize", {"--out", "OUT", "--size", "0x4"}, 2, "velmora: bad --size 0x4"}),
    [](const testing::TestParamInfo<CRefusalCase>& param) { return std::string(param.param.m_what); });
} // namespace
