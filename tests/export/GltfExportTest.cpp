// CGltfExport on the bundled example and on a small document with one object of each kind
// (a textured plane off the origin, a see-through sphere without textures, a plane with a
// transparency texture, a mesh without texture coordinates): every file is read back through
// tinygltf and passed through the Khronos validator.

#include "export/GltfExport.h"
#include "baking/TextureBaker.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "host/opennurbs/ON_Uuid.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/CRhinoObject.h"
#include "tests/export/GltfValidator.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace
{
// Exports documents to glTF in a folder of the test's own, reads the files back and compares
// geometry, images and materials with the document they came from. A test first calls Open, which
// loads the document and makes it the active one, then Export or an exporter of its own, and then
// ExpectValid and Load on the result. The bake cache lies in the same folder, so the refusal tests
// can also tell that nothing was baked. Expected values follow from two conversions: model (x, y,
// z) becomes (x, z, -y), and v becomes 1 - v.
const std::string kExample = VELMORA_SOURCE_DIR "/examples/bake.velmora";
const std::string kKinds = VELMORA_TEST_DATA "/export.velmora";

std::vector<unsigned char> FileBytes(const std::string& path)
{
  // Binary mode keeps the bytes as stored, which the comparison with an embedded image needs. A
  // file that cannot be opened gives an empty vector.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The values of a float accessor, `width` per element.
std::vector<float> Floats(const tinygltf::Model& model, int accessor_index, int width)
{
  // Follows accessor, buffer view and buffer in turn; at() throws on a missing index such as -1
  // instead of reading elsewhere.
  const tinygltf::Accessor& accessor = model.accessors.at(accessor_index);
  const tinygltf::BufferView& view = model.bufferViews.at(accessor.bufferView);
  // The start is the sum of the view's and the accessor's offsets. Values are read as tightly
  // packed floats: neither the component type nor a byte stride is looked at.
  const auto* first = reinterpret_cast<const float*>(model.buffers.at(view.buffer).data.data() +
                                                     view.byteOffset + accessor.byteOffset);
  // With 4 vertices and a width of 2 this copies 8 floats, so element i starts at i * width.
  return {first, first + accessor.count * width};
}

std::vector<unsigned char> ImageBytes(const tinygltf::Model& model, int image_index)
{
  // Returns the encoded image as it lies in the buffer, not the pixels tinygltf decodes into
  // Image::image. It works only for an image stored in a buffer view.
  const tinygltf::BufferView& view = model.bufferViews.at(model.images.at(image_index).bufferView);
  const auto first = model.buffers.at(view.buffer).data.begin() + view.byteOffset;
  return {first, first + view.byteLength};
}

const tinygltf::Node& NodeNamed(const tinygltf::Model& model, const std::string& name)
{
  // Gives the first match as a reference into the model, so the model must outlive it. Having no
  // null to return, it throws when the name is not there.
  for (const tinygltf::Node& node : model.nodes)
    if (node.name == name) return node;
  throw std::runtime_error("no node " + name);
}

class GltfExportTest : public ::testing::Test
{
protected:
  // A cache of the test's own, so that what a test bakes is what it sees.
  void SetUp() override { setenv("VELMORA_CACHE_DIR", (m_folder / "cache").c_str(), 1); }
  // Runs before the fixture's members are destroyed, so the application lets go of the document
  // while it still exists.
  void TearDown() override { RhinoApp().SetActiveDoc(nullptr); }

  CRhinoDoc& Open(const std::string& path)
  {
    std::string error;
    m_doc = CRhinoDocumentFile::Read(path, error);
    // A thrown error fails the test at once, where carrying on would dereference a null document.
    if (!m_doc) throw std::runtime_error(error);
    // The application gets a plain pointer; m_doc remains the owner.
    RhinoApp().SetActiveDoc(m_doc.get());
    return *m_doc;
  }

  ON_SimpleArray<const CRhinoObject*> AllObjects() const
  {
    ON_SimpleArray<const CRhinoObject*> objects;
    for (int i = 0; i < m_doc->ObjectCount(); i++)
      objects.Append(m_doc->Object(i));
    return objects;
  }

  // Exports every object to `name` in the test's folder with the bakes it needs.
  CGltfExport Export(const std::string& name, int side = 64)
  {
    CGltfExportOptions options;
    options.m_path = ON_wString(Path(name).c_str());
    // One side serves for both width and height. The small default keeps the bakes quick.
    options.m_width = options.m_height = side;
    options.m_bBakeMissing = true;
    CGltfExport exporter(options);
    // EXPECT is used since an ASSERT cannot return from a function that has a result. The exporter
    // is handed back so that a test can read its warnings.
    EXPECT_TRUE(exporter.Export(*m_doc, AllObjects())) << exporter.Error();
    return exporter;
  }

  static tinygltf::Model Load(const std::string& path)
  {
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string error, warning;
    // tinygltf has separate readers for the binary and the JSON form, so the extension decides.
    const bool bRead = path.ends_with(".glb") ? loader.LoadBinaryFromFile(&model, &error, &warning, path)
                                              : loader.LoadASCIIFromFile(&model, &error, &warning, path);
    if (!bRead) throw std::runtime_error("tinygltf cannot read " + path + ": " + error);
    return model;
  }

  static void ExpectValid(const std::string& path)
  {
    const CValidatorReport report = ValidateGltf(path);
    // Leaves only this helper when the validator itself could not run; the calling test goes on.
    ASSERT_EQ(report.m_error, "");
    EXPECT_EQ(report.m_errors, 0) << report.m_messages;
    EXPECT_EQ(report.m_warnings, 0) << report.m_messages;
  }

  std::string Path(const std::string& name) const { return m_folder / name; }

  CTestFolder m_folder;
  // Empty until Open is called, which AllObjects and Export rely on.
  std::unique_ptr<CRhinoDoc> m_doc;
};

TEST_F(GltfExportTest, TheBakedExampleReadsBackAsTheBake)
{
  Open(kExample);
  Export("bake.glb", 128);
  ExpectValid(Path("bake.glb"));
  const tinygltf::Model model = Load(Path("bake.glb"));

  const CRhinoObject& ball = *m_doc->Object(0);
  ASSERT_EQ(model.nodes.size(), 1u);
  EXPECT_EQ(model.nodes[0].name, "Ball");
  EXPECT_EQ(model.nodes[0].extras.Get("id").Get<std::string>(), ON_UuidToString(ball.Attributes().m_uuid));

  // Vertex for vertex, the render meshes' surface-parameter texture coordinates with v flipped.
  ON_SimpleArray<const ON_Mesh*> meshes;
  ball.GetMeshes(ON::render_mesh, meshes);
  const tinygltf::Mesh& mesh = model.meshes.at(model.nodes[0].mesh);
  // One primitive for each render mesh, in the same order, which lets the loop pair them by index.
  ASSERT_EQ(mesh.primitives.size(), static_cast<std::size_t>(meshes.Count()));
  for (int m = 0; m < meshes.Count(); m++)
  {
    // Works on a copy, because setting texture coordinates changes the mesh and the object's own
    // must stay as it was.
    ON_Mesh expected(*meshes[m]);
    ON_TextureMapping mapping;
    mapping.SetSurfaceParameterMapping();
    ASSERT_TRUE(expected.SetTextureCoordinates(mapping, nullptr, false));
    const tinygltf::Primitive& primitive = mesh.primitives[m];
    // The counts must agree before the loop below indexes both sides by the same vertex number.
    ASSERT_EQ(model.accessors.at(primitive.attributes.at("POSITION")).count,
              static_cast<std::size_t>(expected.VertexCount()));
    const std::vector<float> uv = Floats(model, primitive.attributes.at("TEXCOORD_0"), 2);
    for (int i = 0; i < expected.VertexCount(); i++)
    {
      ASSERT_FLOAT_EQ(uv[2 * i], expected.m_T[i].x) << i;
      // A v of 0.25 in the mesh is 0.75 in the file, because glTF measures v from the top of the
      // image.
      ASSERT_FLOAT_EQ(uv[2 * i + 1], 1.0f - expected.m_T[i].y) << i;
    }
  }

  // The base colour image is the display's bake, byte for byte.
  const tinygltf::Material& material = model.materials.at(mesh.primitives[0].material);
  const int texture = material.pbrMetallicRoughness.baseColorTexture.index;
  // tinygltf gives -1 when there is no texture, which must not reach the lookup below.
  ASSERT_GE(texture, 0);
  // Uses the export's size, 128 x 128, and the same cache folder. Equal bytes then mean that the
  // export embeds the baked file itself rather than encoding the picture again.
  const std::string baked = CDiffuseTextureBaker(128, 128, false, &ball).Bake().ToUtf8();
  EXPECT_EQ(ImageBytes(model, model.textures.at(texture).source), FileBytes(baked));
  EXPECT_EQ(model.images[0].mimeType, "image/png");
  EXPECT_EQ(material.alphaMode, "OPAQUE");
}

TEST_F(GltfExportTest, EachKindOfObjectIsWrittenAsItIsShown)
{
  Open(kKinds);
  const CGltfExport exporter = Export("kinds.glb");
  ExpectValid(Path("kinds.glb"));
  const tinygltf::Model model = Load(Path("kinds.glb"));
  ASSERT_EQ(model.nodes.size(), 4u);
  // The return type is spelled out as a reference; plain deduction would copy the primitive. The
  // same goes for the material below.
  const auto primitive = [&](const std::string& name) -> const tinygltf::Primitive&
  { return model.meshes.at(NodeNamed(model, name).mesh).primitives.at(0); };
  const auto material = [&](const std::string& name) -> const tinygltf::Material&
  { return model.materials.at(primitive(name).material); };

  // The plane with its lower-left corner at (3, 4, 5), 2 x 1, z up, lies at glTF y = 5 with
  // model y running along -z; its texture space keeps u along x and flips v.
  const tinygltf::Accessor& positions = model.accessors.at(primitive("Tile").attributes.at("POSITION"));
  // Corner (3, 4, 5) becomes (3, 5, -4) and the opposite corner (5, 5, 5) becomes (5, 5, -5). The
  // negation swaps the ends of the z range, so -5 is the minimum.
  EXPECT_EQ(positions.minValues, (std::vector<double>{3, 5, -5}));
  EXPECT_EQ(positions.maxValues, (std::vector<double>{5, 5, -4}));
  const std::vector<float> p = Floats(model, primitive("Tile").attributes.at("POSITION"), 3);
  const std::vector<float> n = Floats(model, primitive("Tile").attributes.at("NORMAL"), 3);
  const std::vector<float> uv = Floats(model, primitive("Tile").attributes.at("TEXCOORD_0"), 2);
  for (std::size_t i = 0; i < positions.count; i++)
  {
    EXPECT_FLOAT_EQ(uv[2 * i], (p[3 * i] - 3) / 2) << i;
    // -z gives back the model's y. At y = 4 this is 1 - 0 = 1 and at y = 5 it is 1 - 1 = 0, so v
    // falls as y rises.
    EXPECT_FLOAT_EQ(uv[2 * i + 1], 1 - (-p[3 * i + 2] - 4)) << i;
    EXPECT_EQ((std::vector<float>{n[3 * i], n[3 * i + 1], n[3 * i + 2]}), (std::vector<float>{0, 1, 0})) << i;
  }
  EXPECT_EQ(material("Tile").alphaMode, "OPAQUE");
  EXPECT_GE(material("Tile").pbrMetallicRoughness.baseColorTexture.index, 0);

  // No texture source: the diffuse colour, its transparency as alpha.
  EXPECT_EQ(material("Glass").alphaMode, "BLEND");
  EXPECT_EQ(material("Glass").pbrMetallicRoughness.baseColorTexture.index, -1);
  // The factors are 0.2, 0.4, 0.8 and an alpha of 0.5. They are compared exactly, so the numbers
  // must survive being written to JSON and read back.
  EXPECT_EQ(material("Glass").pbrMetallicRoughness.baseColorFactor,
            (std::vector<double>{51 / 255.0, 102 / 255.0, 204 / 255.0, 0.5}));
  // With no texture to place, the coordinates are left out of the file.
  EXPECT_EQ(primitive("Glass").attributes.count("TEXCOORD_0"), 0u);

  // A transparency texture: the image's alpha is its coverage, black clear and white solid.
  EXPECT_EQ(material("Veil").alphaMode, "BLEND");
  const tinygltf::Image& veil =
      model.images.at(model.textures.at(material("Veil").pbrMetallicRoughness.baseColorTexture.index).source);
  // The loop below starts at byte 3 and steps by 4, which finds the alphas only in four-component
  // pixels.
  ASSERT_EQ(veil.component, 4);
  std::set<unsigned char> alphas;
  for (std::size_t i = 3; i < veil.image.size(); i += 4)
    alphas.insert(veil.image[i]);
  // Both extremes must occur; values between them are allowed, as edges may blend.
  EXPECT_TRUE(alphas.count(0) && alphas.count(255));

  // Without texture coordinates: no texture, and a warning.
  EXPECT_EQ(primitive("Bare").attributes.count("TEXCOORD_0"), 0u);
  EXPECT_EQ(material("Bare").pbrMetallicRoughness.baseColorTexture.index, -1);
  // Compares the whole list, so the other three objects must give no warning.
  EXPECT_EQ(exporter.Warnings(),
            std::vector<std::string>{"Bare has no texture coordinates: exported without a texture"});
}

TEST_F(GltfExportTest, AGltfKeepsItsDataInASideFile)
{
  Open(kKinds);
  Export("kinds.gltf");
  ASSERT_TRUE(std::filesystem::is_regular_file(Path("kinds.bin")));
  ExpectValid(Path("kinds.gltf"));
  const tinygltf::Model model = Load(Path("kinds.gltf"));
  // The reference is a bare file name, so the two files still find each other when moved together.
  EXPECT_EQ(model.buffers.at(0).uri, "kinds.bin");
  EXPECT_EQ(model.nodes.size(), 4u);
}

TEST_F(GltfExportTest, AnObjectWithoutFacesIsLeftOut)
{
  Open(kKinds);
  // An empty mesh gives a real object in the document that has nothing to draw.
  CRhinoObject* empty = m_doc->AddObject(CRhinoObject::CreateMeshObject(ON_Mesh()));
  CGltfExportOptions options;
  options.m_path = ON_wString(Path("empty.glb").c_str());
  options.m_bBakeMissing = true;
  ON_SimpleArray<const CRhinoObject*> objects;
  objects.Append(empty);
  CGltfExport alone(options);
  // When every object is skipped the export fails as a whole, rather than writing a file with no
  // nodes.
  EXPECT_FALSE(alone.Export(*m_doc, objects));
  EXPECT_EQ(alone.Error(),
            "cannot export " + Path("empty.glb") + ": none of the objects has render mesh faces");
  EXPECT_FALSE(std::filesystem::exists(Path("empty.glb")));

  // The list now holds the empty object and one with faces. The same export succeeds with one
  // node, and the object left out turns from an error into a single warning.
  objects.Append(m_doc->Object(0));
  CGltfExport with_tile(options);
  ASSERT_TRUE(with_tile.Export(*m_doc, objects)) << with_tile.Error();
  EXPECT_EQ(with_tile.Warnings().size(), 1u);
  ExpectValid(Path("empty.glb"));
  EXPECT_EQ(Load(Path("empty.glb")).nodes.size(), 1u);
}

// Each refusal writes nothing and bakes nothing.
struct CRefusalCase
{
  // Also becomes the last part of the test's name, so it must be unique and made of letters,
  // digits and underscores.
  const char* m_what;
  const char* m_file; // in the test's folder
  // True where the path is at fault: an exporter that baked before checking the path would then
  // leave files in the cache and be noticed.
  bool m_bBakeMissing;
  const char* m_error_start;
};

// GoogleTest finds this by its argument's type and prints the case's name in place of its raw
// bytes.
void PrintTo(const CRefusalCase& c, std::ostream* out)
{
  *out << c.m_what;
}

// Takes SetUp and TearDown from the fixture, so each case gets a folder and a cache of its own.
class GltfExportRefusal : public GltfExportTest, public ::testing::WithParamInterface<CRefusalCase>
{
};

TEST_P(GltfExportRefusal, WritesAndBakesNothing)
{
  Open(kKinds);
  CGltfExportOptions options;
  options.m_path = ON_wString(Path(GetParam().m_file).c_str());
  options.m_bBakeMissing = GetParam().m_bBakeMissing;
  CGltfExport exporter(options);
  EXPECT_FALSE(exporter.Export(*m_doc, AllObjects()));
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // message begins with the expected text.
  EXPECT_EQ(exporter.Error().rfind(GetParam().m_error_start, 0), 0u) << exporter.Error();
  EXPECT_EQ(exporter.Error().find('\n'), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Path(GetParam().m_file)));
  // An empty cache folder is accepted; only something stored in it counts as a bake.
  EXPECT_FALSE(std::filesystem::exists(Path("cache")) && !std::filesystem::is_empty(Path("cache")));
}

// In the last case only Tile and Veil are named: Glass has no texture source and Bare no texture
// coordinates, so neither needs a bake. The 256x256 is the options' default size, as the test sets
// none.
INSTANTIATE_TEST_SUITE_P(
    Cases, GltfExportRefusal,
    testing::Values(CRefusalCase{"folderMissing", "no/such/folder/a.glb", true, "cannot write "},
                    CRefusalCase{"notGltf", "a.obj", true, "cannot export to "},
                    CRefusalCase{"bakesMissing", "a.glb", false,
                                 "no baked 256x256 texture in the cache for Tile, Veil "}),
    [](const testing::TestParamInfo<CRefusalCase>& param) { return std::string(param.param.m_what); });
} // namespace
