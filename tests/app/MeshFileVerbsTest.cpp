// The verbs on a mesh file as a document: info lists its objects with their texture
// coordinates, bake and export work on it, an export opened again has the same positions,
// texture coordinates and colours, import writes the document it opens as, and --save never
// writes over the mesh file.

#include "examples/tools/ExampleGlb.h"
#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/CRhinoObject.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace
{
class MeshFileVerbsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const std::vector<unsigned char> glb = MakeExampleGlb();
    std::ofstream(m_folder / "crate.glb", std::ios::binary)
        .write(reinterpret_cast<const char*>(glb.data()), std::streamsize(glb.size()));
  }
  std::string Path(const std::string& name) const { return m_folder / name; }

  CTestFolder m_folder;
};

const ON_Mesh& MeshOf(const CRhinoDoc& doc, const wchar_t* name)
{
  ON_SimpleArray<const ON_Mesh*> meshes;
  doc.FindObject(name)->GetMeshes(ON::default_mesh, meshes);
  return *meshes[0];
}

// A report's objects and materials: its lines after the first ("document: PATH") and before
// the plug-ins (whose record the import wrote).
std::string ObjectsAndMaterials(const std::string& text)
{
  const std::size_t begin = text.find('\n') + 1;
  return text.substr(begin, text.find("plug-ins:") - begin);
}
} // namespace

TEST_F(MeshFileVerbsTest, InfoListsTheObjectsAndTheirTextureCoordinates)
{
  const CProgramRun info = RunVelmora({"info", Path("crate.glb")});
  ASSERT_EQ(info.m_exit_code, 0) << info.m_err;
  EXPECT_NE(info.m_out.find("\"Crate\""), std::string::npos);
  EXPECT_NE(info.m_out.find("mesh (mesh file crate.glb part 1), 1 mesh, 2 faces, material 1 \"Lid\""),
            std::string::npos)
      << info.m_out;
  EXPECT_NE(
      info.m_out.find("texture coordinates: 0 faces of zero area, u 0 to 1, v 0 to 1, UDIM tiles 1001\n"),
      std::string::npos);
  EXPECT_NE(info.m_out.find("crate.glb image 1"), std::string::npos);

  // The tiles --udim bakes: a face in 1002, one across the border of 1001 and 1011 (in both,
  // though its centre lies on v = 1), and one of no area at (0.5, 1.5), which covers no texel
  // and so puts no tile on the list; an object without texture coordinates.
  std::ofstream(Path("tiles.obj")) << "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 1.2 0.1\nvt 1.8 0.1\nvt 1.5 0.9\n"
                                      "vt 0.5 1.5\nvt 0.5 0.75\nvt 0.9 0.75\nvt 0.7 1.5\n"
                                      "f 1/1 2/2 3/3\nf 1/4 2/4 3/4\nf 1/5 2/6 3/7\ng Bare\nf 1 2 3\n";
  const CProgramRun tiles = RunVelmora({"info", Path("tiles.obj")});
  ASSERT_EQ(tiles.m_exit_code, 0) << tiles.m_err;
  EXPECT_NE(
      tiles.m_out.find("texture coordinates: 1 faces of zero area, u 0.5 to 1.8, v 0.1 to 1.5, UDIM tiles "
                       "1001 1002 1011\n"),
      std::string::npos)
      << tiles.m_out;
  EXPECT_NE(tiles.m_out.find("texture coordinates: none\n"), std::string::npos);
}

TEST_F(MeshFileVerbsTest, AnExportOpenedAgainHasTheSamePositionsTextureCoordinatesAndColours)
{
  // The crate's bake shows its own material: the planks of the image inside the file (brown:
  // far more red than blue).
  const CProgramRun bake =
      RunVelmora({"bake", Path("crate.glb"), "Crate", "--image", Path("crate.png"), "--size", "64x64"});
  ASSERT_EQ(bake.m_exit_code, 0) << bake.m_err;
  CRhinoDib crate;
  ASSERT_EQ(crate.ReadFromFile(ON_wString(Path("crate.png").c_str())), 1);
  const unsigned char* wood = crate.Row(32) + 37 * 3;
  EXPECT_GT(wood[0], wood[2] + 40) << int(wood[0]) << " " << int(wood[2]);
  const CProgramRun out = RunVelmora(
      {"export", Path("crate.glb"), "--out", Path("again.glb"), "--bake-missing", "--size", "32x32"});
  ASSERT_EQ(out.m_exit_code, 0) << out.m_err;

  std::string error;
  std::unique_ptr<CRhinoDoc> first = CRhinoDocumentFile::ReadMeshFile(Path("crate.glb"), true, error);
  std::unique_ptr<CRhinoDoc> again = CRhinoDocumentFile::ReadMeshFile(Path("again.glb"), true, error);
  ASSERT_TRUE(first && again) << error;
  for (const wchar_t* name : {L"Crate", L"Lid"})
  {
    const ON_Mesh& a = MeshOf(*first, name);
    const ON_Mesh& b = MeshOf(*again, name);
    ASSERT_EQ(a.FaceCount(), b.FaceCount());
    // Every point of the first has one within 1e-6 of the model's size (1 m) in the second.
    for (const ON_3fPoint& p : a.m_V)
    {
      double nearest = 1e30;
      for (const ON_3fPoint& q : b.m_V)
        nearest = std::min(nearest, ON_3dVector(p.x - q.x, p.y - q.y, p.z - q.z).Length());
      EXPECT_LT(nearest, 1e-6);
    }
  }
  // The textured object keeps its texture coordinates: each vertex (point and UV) is there again.
  const ON_Mesh& a = MeshOf(*first, L"Crate");
  const ON_Mesh& b = MeshOf(*again, L"Crate");
  ASSERT_TRUE(b.HasTextureCoordinates());
  for (int i = 0; i < a.VertexCount(); i++)
  {
    bool bFound = false;
    for (int j = 0; j < b.VertexCount() && !bFound; j++)
      bFound =
          ON_3dVector(a.m_V[i].x - b.m_V[j].x, a.m_V[i].y - b.m_V[j].y, a.m_V[i].z - b.m_V[j].z).Length() <
              1e-6 &&
          std::fabs(a.m_T[i].x - b.m_T[j].x) < 1e-6 && std::fabs(a.m_T[i].y - b.m_T[j].y) < 1e-6;
    EXPECT_TRUE(bFound) << i;
  }
  // Linear 0.5 (sRGB 188) written as linear and read back as the same byte.
  const ON_Material& lid = again->m_material_table[again->FindObject(L"Lid")->Attributes().m_material_index];
  EXPECT_EQ(lid.m_diffuse, ON_Color(188, 137, 89));
}

TEST_F(MeshFileVerbsTest, TheExportScalesToMetresByTheDocumentsUnits)
{
  for (const auto& [units, metres] :
       {std::pair<const char*, double>{"mm", 0.001}, {"ft", 0.3048}, {nullptr, 1.0}})
  {
    SCOPED_TRACE(units ? units : "none");
    std::ofstream(Path("plane.velmora"))
        << R"({"format": "velmora", "version": 1, )"
        << (units ? std::string(R"("units": ")") + units + "\", " : "")
        << R"("objects": [{"name": "P", "kind": "surface", "geometry": {"surface": "plane", "width": 1000, "height": 500}}]})";
    const CProgramRun out = RunVelmora(
        {"export", Path("plane.velmora"), "--out", Path("plane.glb"), "--bake-missing", "--size", "8x8"});
    ASSERT_EQ(out.m_exit_code, 0) << out.m_err;
    std::string error;
    std::unique_ptr<CRhinoDoc> doc = CRhinoDocumentFile::ReadMeshFile(Path("plane.glb"), true, error);
    ASSERT_TRUE(doc) << error;
    float max_x = 0;
    for (const ON_3fPoint& p : MeshOf(*doc, L"P").m_V)
      max_x = std::max(max_x, p.x);
    EXPECT_NEAR(max_x, 1000 * metres, 1e-6 * 1000 * metres);
  }
}

TEST_F(MeshFileVerbsTest, ImportWritesTheDocumentTheMeshFileOpensAsAndSaveKeepsTheMeshFile)
{
  const CProgramRun import = RunVelmora({"import", Path("crate.glb"), "--out", Path("crate.velmora")});
  ASSERT_EQ(import.m_exit_code, 0) << import.m_err;
  const CProgramRun a = RunVelmora({"info", Path("crate.glb")});
  const CProgramRun b = RunVelmora({"info", Path("crate.velmora")});
  ASSERT_EQ(b.m_exit_code, 0) << b.m_err;
  EXPECT_EQ(ObjectsAndMaterials(a.m_out), ObjectsAndMaterials(b.m_out));
  // Not over the mesh file it reads.
  const CProgramRun over = RunVelmora({"import", Path("crate.glb"), "--out", Path("crate.glb")});
  EXPECT_EQ(over.m_exit_code, 3);
  EXPECT_NE(over.m_err.find("cannot save over the mesh file"), std::string::npos) << over.m_err;

  const std::vector<unsigned char> before = MakeExampleGlb();
  const CProgramRun save =
      RunVelmora({"bake", Path("crate.glb"), "Crate", "--image", Path("c.png"), "--size", "16x16", "--save"});
  EXPECT_EQ(save.m_exit_code, 2);
  EXPECT_NE(save.m_err.find("it is a mesh file this run reads"), std::string::npos) << save.m_err;
  std::ifstream in(Path("crate.glb"), std::ios::binary);
  const std::vector<unsigned char> after((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  EXPECT_EQ(after, before);

  // --up z keeps an OBJ's y as y; glTF keeps its own y-up whatever --up says.
  std::ofstream(Path("up.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  ASSERT_EQ(RunVelmora({"--up", "z", "import", Path("up.obj"), "--out", Path("z.velmora")}).m_exit_code, 0);
  ASSERT_EQ(RunVelmora({"import", Path("up.obj"), "--out", Path("y.velmora")}).m_exit_code, 0);
  std::ifstream z(Path("z.velmora")), y(Path("y.velmora"));
  const std::string z_text((std::istreambuf_iterator<char>(z)), std::istreambuf_iterator<char>());
  const std::string y_text((std::istreambuf_iterator<char>(y)), std::istreambuf_iterator<char>());
  EXPECT_EQ(z_text.find("\"up\": "), std::string::npos);
  EXPECT_NE(y_text.find("\"up\": \"y\""), std::string::npos);
}
