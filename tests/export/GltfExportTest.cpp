// CGltfExport on the bundled example and on a small document with one object of each kind
// (a textured plane off the origin, a see-through sphere without textures, a plane with a
// transparency texture, a mesh without texture coordinates): every file is read back through
// tinygltf and passed through the Khronos validator.

#include "export/GltfExport.h"
#include "baking/TextureBaker.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "host/opennurbs/ON_Uuid.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/RhinoSrgb.h"
#include "tests/export/GltfValidator.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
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
  ASSERT_EQ(mesh.primitives.size(), static_cast<std::size_t>(meshes.Count()));
  for (int m = 0; m < meshes.Count(); m++)
  {
    ON_Mesh expected(*meshes[m]);
    ON_TextureMapping mapping;
    mapping.SetSurfaceParameterMapping();
    ASSERT_TRUE(expected.SetTextureCoordinates(mapping, nullptr, false));
    const tinygltf::Primitive& primitive = mesh.primitives[m];
    ASSERT_EQ(model.accessors.at(primitive.attributes.at("POSITION")).count,
              static_cast<std::size_t>(expected.VertexCount()));
    const std::vector<float> uv = Floats(model, primitive.attributes.at("TEXCOORD_0"), 2);
    for (int i = 0; i < expected.VertexCount(); i++)
    {
      ASSERT_FLOAT_EQ(uv[2 * i], expected.m_T[i].x) << i;
      ASSERT_FLOAT_EQ(uv[2 * i + 1], 1.0f - expected.m_T[i].y) << i;
    }
  }

  // The base colour image is the display's bake as a value, byte for byte: the cache's PNG
  // without the cache's own key chunk.
  const tinygltf::Material& material = model.materials.at(mesh.primitives[0].material);
  const int texture = material.pbrMetallicRoughness.baseColorTexture.index;
  ASSERT_GE(texture, 0);
  const CBakeResult baked = CDiffuseTextureBaker(128, 128, false, &ball).BakeImage(false);
  ASSERT_TRUE(baked.m_bFromCache);
  const auto image = ImageBytes(model, model.textures.at(texture).source);
  EXPECT_EQ(std::vector<unsigned char>(image.begin(), image.end()), baked.m_png);
  EXPECT_EQ(std::string(image.begin(), image.end()).find("velmora-key"), std::string::npos);
  EXPECT_EQ(model.images[0].mimeType, "image/png");
  EXPECT_EQ(material.alphaMode, "OPAQUE");
}

// A marked normal map on the tile: embedded green up (a DirectX map's green turned over),
// with tangents along the texture's u in glTF's frame; one that cannot be read is left out
// with a warning, and the primitive then has no tangents.
TEST_F(GltfExportTest, AMarkedNormalMapIsTheNormalTextureInGltfsConvention)
{
  CRhinoDib directx(2, 2);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++)
      directx.SetPixel(x, y, 200 / 255.0f, 60 / 255.0f, 230 / 255.0f, 1);
  ASSERT_NE(directx.WriteToFile(ON_wString(Path("directx.png").c_str())), 0);
  for (const bool bReadable : {true, false})
  {
    Open(kKinds);
    const CRhinoObject* tile = m_doc->FindObject(L"Tile");
    const int index = tile->Attributes().m_material_index;
    ON_Material material = m_doc->m_material_table[index];
    ON_Texture bump;
    bump.m_type = ON_Texture::bump_texture;
    bump.m_normal_map = ON_Texture::tangent_space_normal_map_y_down;
    bump.m_filename = ON_wString(Path(bReadable ? "directx.png" : "missing.png").c_str());
    material.m_textures.Append(bump);
    ASSERT_TRUE(m_doc->m_material_table.ModifyMaterial(material, index));
    ON_SimpleArray<const CRhinoObject*> objects;
    objects.Append(tile);
    CGltfExportOptions options;
    options.m_path = ON_wString(Path("tile.glb").c_str());
    options.m_width = options.m_height = 16;
    options.m_bBakeMissing = true;
    CGltfExport exporter(options);
    ASSERT_TRUE(exporter.Export(*m_doc, objects)) << exporter.Error();
    ExpectValid(Path("tile.glb"));
    const tinygltf::Model model = Load(Path("tile.glb"));
    const tinygltf::Primitive& primitive = model.meshes.at(0).primitives.at(0);
    const int normal_texture = model.materials.at(primitive.material).normalTexture.index;
    EXPECT_EQ(bReadable, exporter.Warnings().empty());
    if (!bReadable)
    {
      EXPECT_EQ(normal_texture, -1);
      EXPECT_EQ(primitive.attributes.count("TANGENT"), 0u);
      ASSERT_EQ(exporter.Warnings().size(), 1u);
      EXPECT_NE(exporter.Warnings()[0].find("missing.png cannot be read"), std::string::npos);
      continue;
    }
    ASSERT_GE(normal_texture, 0);
    const std::vector<unsigned char> png = ImageBytes(model, model.textures.at(normal_texture).source);
    std::ofstream(Path("embedded.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), png.size());
    CRhinoDib embedded;
    ASSERT_EQ(embedded.ReadFromFile(ON_wString(Path("embedded.png").c_str())), 1);
    EXPECT_EQ((std::vector<int>{embedded.Row(0)[0], embedded.Row(0)[1], embedded.Row(0)[2]}),
              (std::vector<int>{200, 255 - 60, 230}));
    const std::vector<float> t = Floats(model, primitive.attributes.at("TANGENT"), 4);
    for (std::size_t i = 0; i < t.size() / 4; i++) // u runs along model x, the tile keeps its orientation
      EXPECT_EQ((std::vector<float>{t[4 * i], t[4 * i + 1], t[4 * i + 2], t[4 * i + 3]}),
                (std::vector<float>{1, 0, 0, 1}))
          << i;
  }
}

TEST_F(GltfExportTest, EachKindOfObjectIsWrittenAsItIsShown)
{
  Open(kKinds);
  const CGltfExport exporter = Export("kinds.glb");
  ExpectValid(Path("kinds.glb"));
  const tinygltf::Model model = Load(Path("kinds.glb"));
  ASSERT_EQ(model.nodes.size(), 4u);
  const auto primitive = [&](const std::string& name) -> const tinygltf::Primitive&
  { return model.meshes.at(NodeNamed(model, name).mesh).primitives.at(0); };
  const auto material = [&](const std::string& name) -> const tinygltf::Material&
  { return model.materials.at(primitive(name).material); };

  // The plane with its lower-left corner at (3, 4, 5), 2 x 1, z up, lies at glTF y = 5 with
  // model y running along -z; its texture space keeps u along x and flips v.
  const tinygltf::Accessor& positions = model.accessors.at(primitive("Tile").attributes.at("POSITION"));
  EXPECT_EQ(positions.minValues, (std::vector<double>{3, 5, -5}));
  EXPECT_EQ(positions.maxValues, (std::vector<double>{5, 5, -4}));
  const std::vector<float> p = Floats(model, primitive("Tile").attributes.at("POSITION"), 3);
  const std::vector<float> n = Floats(model, primitive("Tile").attributes.at("NORMAL"), 3);
  const std::vector<float> uv = Floats(model, primitive("Tile").attributes.at("TEXCOORD_0"), 2);
  for (std::size_t i = 0; i < positions.count; i++)
  {
    EXPECT_FLOAT_EQ(uv[2 * i], (p[3 * i] - 3) / 2) << i;
    EXPECT_FLOAT_EQ(uv[2 * i + 1], 1 - (-p[3 * i + 2] - 4)) << i;
    EXPECT_EQ((std::vector<float>{n[3 * i], n[3 * i + 1], n[3 * i + 2]}), (std::vector<float>{0, 1, 0})) << i;
  }
  EXPECT_EQ(material("Tile").alphaMode, "OPAQUE");
  EXPECT_GE(material("Tile").pbrMetallicRoughness.baseColorTexture.index, 0);

  // No texture source: the diffuse colour, its transparency as alpha.
  EXPECT_EQ(material("Glass").alphaMode, "BLEND");
  EXPECT_EQ(material("Glass").pbrMetallicRoughness.baseColorTexture.index, -1);
  // glTF's factor is linear: the sRGB bytes decoded (the alpha is linear as it is).
  EXPECT_EQ(material("Glass").pbrMetallicRoughness.baseColorFactor,
            (std::vector<double>{SrgbToLinear(51 / 255.0f), SrgbToLinear(102 / 255.0f),
                                 SrgbToLinear(204 / 255.0f), 0.5}));
  for (const double channel : material("Glass").pbrMetallicRoughness.baseColorFactor)
    EXPECT_EQ(channel, double(float(channel))); // the float the system decodes, unrounded
  EXPECT_EQ(primitive("Glass").attributes.count("TEXCOORD_0"), 0u);

  // A transparency texture: the image's alpha is its coverage, black clear and white solid.
  EXPECT_EQ(material("Veil").alphaMode, "BLEND");
  const tinygltf::Image& veil =
      model.images.at(model.textures.at(material("Veil").pbrMetallicRoughness.baseColorTexture.index).source);
  ASSERT_EQ(veil.component, 4);
  std::set<unsigned char> alphas;
  for (std::size_t i = 3; i < veil.image.size(); i += 4)
    alphas.insert(veil.image[i]);
  EXPECT_TRUE(alphas.count(0) && alphas.count(255));

  // Without texture coordinates: no texture, and a warning.
  EXPECT_EQ(primitive("Bare").attributes.count("TEXCOORD_0"), 0u);
  EXPECT_EQ(material("Bare").pbrMetallicRoughness.baseColorTexture.index, -1);
  EXPECT_EQ(exporter.Warnings(),
            std::vector<std::string>{"Bare has no texture coordinates: exported without a texture"});
}

// The side file is named in the .gltf by a relative URI: a name with a space, a '#' or a
// letter beyond ASCII is percent-encoded, so that engines find the file.
TEST_F(GltfExportTest, AGltfKeepsItsDataInASideFile)
{
  const std::pair<std::string, std::string> names[] = {{"kinds", "kinds.bin"},
                                                       {"my mod\xC3\xA8l #1", "my%20mod%C3%A8l%20%231.bin"}};
  for (const auto& [name, uri] : names)
  {
    SCOPED_TRACE(name);
    Open(kKinds);
    Export(name + ".gltf");
    ASSERT_TRUE(std::filesystem::is_regular_file(Path(name + ".bin")));
    ExpectValid(Path(name + ".gltf"));
    std::ifstream in(Path(name + ".gltf"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"uri\": \"" + uri + "\""), std::string::npos);
    EXPECT_EQ(Load(Path(name + ".gltf")).nodes.size(), 4u);
  }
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

// A vertex glTF cannot hold (a position or texture coordinate that is NaN or infinite): the
// faces on it are left out with a warning that counts them, on both ways a mesh is written
// (with tangents for a normal map, and without), and the file stays valid. Texture
// coordinates that no image is looked up with are not written, so they cost no face; a normal
// that is not finite is the fallback normal, and no face is lost for it either.
struct CNonFiniteCase
{
  const char* m_what;
  ON_3fPoint m_point;   // of the fifth vertex, on the third face
  ON_2dPoint m_param;   // its surface parameter
  ON_3fVector m_normal; // its own normal (the other vertices' are model z)
  bool m_bPosition;     // the position is not finite: the face is left out whatever the material
  bool m_bTexCoord;     // the texture coordinate is not: left out when an image is looked up
};

// The materials of the object: the document's default (no image), the tile's bitmap texture
// (a diffuse bake), a normal map (tangents).
enum class CLookup
{
  none,
  diffuse,
  normalMap
};

TEST_F(GltfExportTest, FacesOnAVertexThatIsNotFiniteAreLeftOutAndCounted)
{
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const CNonFiniteCase cases[] = {
      {"nan position", {nan, 0.5f, 0}, {0.5, 0.5}, {0, 0, 1}, true, false},
      {"infinite position", {0.5f, 0.5f, -inf}, {0.5, 0.5}, {0, 0, 1}, true, false},
      {"nan texture coordinate", {0.5f, 0.5f, 0}, {0.5, std::nan("")}, {0, 0, 1}, false, true},
      {"texture coordinate beyond float", {0.5f, 0.5f, 0}, {1e300, 0.5}, {0, 0, 1}, false, true},
      {"nan normal", {0.5f, 0.5f, 0}, {0.5, 0.5}, {nan, 0, 1}, false, false},
  };
  CRhinoDib flat(2, 2);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++)
      flat.SetPixel(x, y, 0.5f, 0.5f, 1.0f, 1);
  ASSERT_NE(flat.WriteToFile(ON_wString(Path("flat.png").c_str())), 0);
  for (const CNonFiniteCase& c : cases)
    for (const CLookup lookup : {CLookup::none, CLookup::diffuse, CLookup::normalMap})
    {
      const char* const lookups[] = {"", ", textured", ", normal-mapped"};
      SCOPED_TRACE(std::string(c.m_what) + lookups[int(lookup)]);
      const int dropped = c.m_bPosition || (c.m_bTexCoord && lookup != CLookup::none) ? 1 : 0;
      Open(kKinds);
      // A unit square of two triangles, and a third on the fifth vertex.
      ON_Mesh mesh;
      const ON_3fPoint corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, c.m_point};
      for (const ON_3fPoint& p : corners)
      {
        mesh.m_V.Append(p);
        mesh.m_S.Append(ON_2dPoint(p.x, p.y));
        mesh.m_N.Append(ON_3fVector(0, 0, 1));
      }
      mesh.m_S[4] = c.m_param;
      mesh.m_N[4] = c.m_normal;
      for (const ON_MeshFace& f :
           {ON_MeshFace{{0, 1, 2, 2}}, ON_MeshFace{{0, 2, 3, 3}}, ON_MeshFace{{1, 4, 2, 2}}})
        mesh.m_F.Append(f);
      ON_3dmObjectAttributes attributes;
      attributes.m_name = L"Odd";
      if (lookup == CLookup::diffuse)
      {
        attributes.m_material_index = m_doc->FindObject(L"Tile")->Attributes().m_material_index;
        attributes.SetMaterialSource(ON::material_from_object);
      }
      if (lookup == CLookup::normalMap)
      {
        ON_Material material;
        ON_Texture bump;
        bump.m_type = ON_Texture::bump_texture;
        bump.m_normal_map = ON_Texture::tangent_space_normal_map;
        bump.m_filename = ON_wString(Path("flat.png").c_str());
        material.m_textures.Append(bump);
        attributes.m_material_index = m_doc->m_material_table.AddMaterial(material);
        attributes.SetMaterialSource(ON::material_from_object);
      }
      std::unique_ptr<CRhinoObject> object = CRhinoObject::CreateMeshObject(mesh);
      object->SetAttributes(attributes);
      ON_SimpleArray<const CRhinoObject*> objects;
      objects.Append(m_doc->AddObject(std::move(object)));
      CGltfExportOptions options;
      options.m_path = ON_wString(Path("odd.glb").c_str());
      options.m_width = options.m_height = 16;
      options.m_bBakeMissing = true;
      CGltfExport exporter(options);
      ASSERT_TRUE(exporter.Export(*m_doc, objects)) << exporter.Error();
      EXPECT_EQ(exporter.Warnings(),
                dropped == 0
                    ? std::vector<std::string>{}
                    : std::vector<std::string>{"Odd: 1 face has a vertex or texture coordinate that is not a "
                                               "finite number: left out"});
      ExpectValid(Path("odd.glb"));
      const tinygltf::Model model = Load(Path("odd.glb"));
      const tinygltf::Primitive& primitive = model.meshes.at(0).primitives.at(0);
      EXPECT_EQ(model.accessors.at(primitive.indices).count, 3u * (3 - dropped));
      EXPECT_EQ(primitive.attributes.count("TEXCOORD_0"), lookup == CLookup::none ? 0u : 1u);
      EXPECT_EQ(primitive.attributes.count("TANGENT"), lookup == CLookup::normalMap ? 1u : 0u);
      for (const auto& [name, accessor] : primitive.attributes)
        for (const float value : Floats(model, accessor,
                                        name == "TEXCOORD_0" ? 2
                                        : name == "TANGENT"  ? 4
                                                             : 3))
          ASSERT_TRUE(std::isfinite(value)) << name;
    }
}

// A mesh whose every face is on vertices glTF cannot hold is counted, then left out.
TEST_F(GltfExportTest, AMeshOfOnlyNonFiniteFacesIsLeftOut)
{
  Open(kKinds);
  ON_Mesh mesh;
  for (const ON_3fPoint& p : {ON_3fPoint(0, 0, 0), ON_3fPoint(1, 0, 0), ON_3fPoint(0, std::nanf(""), 0)})
    mesh.m_V.Append(p);
  mesh.m_F.Append(ON_MeshFace{{0, 1, 2, 2}});
  ON_3dmObjectAttributes attributes;
  attributes.m_name = L"Lost";
  std::unique_ptr<CRhinoObject> object = CRhinoObject::CreateMeshObject(mesh);
  object->SetAttributes(attributes);
  ON_SimpleArray<const CRhinoObject*> objects;
  objects.Append(m_doc->AddObject(std::move(object)));
  objects.Append(m_doc->FindObject(L"Glass"));
  CGltfExportOptions options;
  options.m_path = ON_wString(Path("lost.glb").c_str());
  CGltfExport exporter(options);
  ASSERT_TRUE(exporter.Export(*m_doc, objects)) << exporter.Error();
  EXPECT_EQ(exporter.Warnings(),
            (std::vector<std::string>{
                "Lost: 1 face has a vertex or texture coordinate that is not a finite number: left out",
                "Lost has no render mesh faces: left out"}));
  ExpectValid(Path("lost.glb"));
  EXPECT_EQ(Load(Path("lost.glb")).nodes.size(), 1u);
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
