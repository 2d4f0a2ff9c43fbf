// Mesh files opened as documents: the example glb (two nodes, two materials, images inside
// the file) becomes two z-up objects with stable ids and their own materials, written by the
// import as a document that reads back the same; an OBJ with a two-material MTL, a y-up
// Collada box and a PLY with an unknown header line open with their objects, names and
// materials; documents' "up", "units", "part" and texture "image" fields are read and checked.

#include "examples/tools/ExampleGlb.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/RhinoMeshScene.h"
#include "tests/support/CollectedWarnings.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
void WriteFile(const std::string& path, const std::string& text)
{
  std::ofstream(path, std::ios::binary) << text;
}

std::string WriteCrate(const CTestFolder& folder, double lid_alpha = 0.5)
{
  const std::vector<unsigned char> glb = MakeExampleGlb(lid_alpha);
  WriteFile(folder / "crate.glb", std::string(glb.begin(), glb.end()));
  return folder / "crate.glb";
}

const ON_Mesh& MeshOf(const CRhinoDoc& doc, const char* name)
{
  const CRhinoObject* object = doc.FindObject(ON_wString(name));
  EXPECT_NE(object, nullptr) << name;
  ON_SimpleArray<const ON_Mesh*> meshes;
  object->GetMeshes(ON::default_mesh, meshes);
  return *meshes[0];
}

// The bounds of a mesh's points: {min x, min y, min z, max x, max y, max z}.
std::vector<float> Bounds(const ON_Mesh& mesh)
{
  std::vector<float> b = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
  for (const ON_3fPoint& p : mesh.m_V)
  {
    const float c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; k++)
    {
      b[k] = std::min(b[k], c[k]);
      b[3 + k] = std::max(b[3 + k], c[k]);
    }
  }
  return b;
}

void ExpectBounds(const ON_Mesh& mesh, const std::vector<float>& expected)
{
  const std::vector<float> b = Bounds(mesh);
  for (int k = 0; k < 6; k++)
    EXPECT_NEAR(b[k], expected[k], 1e-6) << k;
}
} // namespace

TEST(MeshFileDocumentTest, AGlbIsTwoZUpObjectsWithTheirOwnMaterialsAndStableIds)
{
  CTestFolder folder;
  const std::string path = WriteCrate(folder);
  std::string error;
  std::unique_ptr<CRhinoDoc> doc = CRhinoDocumentFile::ReadMeshFile(path, true, error);
  ASSERT_TRUE(doc) << error;
  ASSERT_EQ(doc->ObjectCount(), 2);
  EXPECT_TRUE(doc->m_bMeshFilesYUp);
  EXPECT_EQ(doc->m_units, "m");

  // y-up box lifted 0.5 m: z-up from 0 to 1, y from -0.5 to 0.5; the lid (a child node) on top.
  ExpectBounds(MeshOf(*doc, "Crate"), {-0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 1.0f});
  ExpectBounds(MeshOf(*doc, "Lid"), {-0.5f, -0.5f, 1.0f, 0.5f, 0.5f, 1.0f});
  for (const ON_3fVector& n : MeshOf(*doc, "Lid").m_N)
    EXPECT_NEAR(n.z, 1.0f, 1e-6);

  const CRhinoObject& crate = *doc->FindObject(L"Crate");
  const CRhinoObject& lid = *doc->FindObject(L"Lid");
  EXPECT_EQ(crate.GeometrySource().m_part, 0);
  EXPECT_EQ(lid.GeometrySource().m_part, 1);
  ASSERT_EQ(doc->m_material_table.MaterialCount(), 2);
  const ON_Material& wood = doc->m_material_table[crate.Attributes().m_material_index];
  const ON_Material& paint = doc->m_material_table[lid.Attributes().m_material_index];
  EXPECT_EQ(wood.m_material_name, ON_wString(L"Wood"));
  ASSERT_EQ(wood.m_textures.Count(), 2);
  EXPECT_EQ(wood.m_textures[0].m_type, ON_Texture::bitmap_texture);
  EXPECT_EQ(wood.m_textures[0].m_filter, ON_Texture::linear_filter);
  EXPECT_EQ(wood.m_textures[0].m_filename.ToUtf8(), RhinoEmbeddedImagePath(path, 0));
  EXPECT_TRUE(wood.m_textures[1].IsTangentSpaceNormalMap());
  // Linear 0.5, 0.25, 0.1 as sRGB bytes; alpha 0.5 blended as transparency.
  EXPECT_EQ(paint.m_diffuse, ON_Color(188, 137, 89));
  EXPECT_DOUBLE_EQ(paint.m_transparency, 0.5);
  EXPECT_EQ(paint.m_textures.Count(), 0);

  // The images inside the file are decoded from it.
  for (int image : {0, 1})
  {
    CRhinoDib dib;
    ASSERT_EQ(dib.ReadFromFile(ON_wString(RhinoEmbeddedImagePath(path, image).c_str())), 1)
        << dib.LastError();
    EXPECT_EQ(dib.Width(), 128);
  }
  CRhinoDib missing;
  EXPECT_EQ(missing.ReadFromFile(ON_wString(RhinoEmbeddedImagePath(path, 7).c_str())), 0);

  // The same ids at every opening.
  std::unique_ptr<CRhinoDoc> again = CRhinoDocumentFile::ReadMeshFile(path, true, error);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->FindObject(L"Crate")->Attributes().m_uuid, crate.Attributes().m_uuid);
  EXPECT_EQ(again->m_material_table[0].m_material_id, doc->m_material_table[0].m_material_id);
  EXPECT_NE(crate.Attributes().m_uuid, lid.Attributes().m_uuid);
}

TEST(MeshFileDocumentTest, TheImportedDocumentReadsBackAsTheMeshFileOpens)
{
  CTestFolder folder;
  const std::string path = WriteCrate(folder);
  std::string error, text;
  std::unique_ptr<CRhinoDoc> doc = CRhinoDocumentFile::ReadMeshFile(path, true, error);
  ASSERT_TRUE(doc) << error;
  ASSERT_TRUE(CRhinoDocumentFile::WriteText(*doc, folder / "crate.velmora", text, error)) << error;
  EXPECT_NE(text.find("\"part\": 1"), std::string::npos);
  EXPECT_NE(text.find("\"image\": 1"), std::string::npos);
  EXPECT_NE(text.find("\"up\": \"y\""), std::string::npos);
  std::unique_ptr<CRhinoDoc> read = CRhinoDocumentFile::ReadText(text, folder / "crate.velmora", error);
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(read->ObjectCount(), 2);
  EXPECT_EQ(read->m_units, "m");
  for (int i = 0; i < 2; i++)
  {
    const CRhinoObject& a = *doc->Object(i);
    const CRhinoObject& b = *read->Object(i);
    EXPECT_EQ(a.Attributes().m_uuid, b.Attributes().m_uuid);
    EXPECT_EQ(a.Attributes().m_name, b.Attributes().m_name);
    EXPECT_EQ(a.Attributes().m_material_index, b.Attributes().m_material_index);
    const ON_Mesh& ma = MeshOf(*doc, a.Attributes().m_name.ToUtf8().c_str());
    const ON_Mesh& mb = MeshOf(*read, a.Attributes().m_name.ToUtf8().c_str());
    ASSERT_EQ(ma.VertexCount(), mb.VertexCount());
    for (int v = 0; v < ma.VertexCount(); v++)
    {
      EXPECT_EQ(ma.m_V[v].x, mb.m_V[v].x);
      EXPECT_EQ(ma.m_V[v].z, mb.m_V[v].z);
      EXPECT_EQ(ma.m_T[v].y, mb.m_T[v].y);
    }
  }
  EXPECT_EQ(read->m_material_table[0].m_textures[1].m_filename,
            doc->m_material_table[0].m_textures[1].m_filename);

  // Two objects naming one part: the second copies the first's mesh.
  const std::string twice = R"({"format": "velmora", "version": 1, "up": "z", "objects": [
      {"name": "a", "kind": "mesh", "geometry": {"file": "crate.glb", "part": 1}},
      {"name": "b", "kind": "mesh", "geometry": {"file": "crate.glb", "part": 1}}]})";
  read = CRhinoDocumentFile::ReadText(twice, folder / "twice.velmora", error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(Bounds(MeshOf(*read, "a")), Bounds(MeshOf(*read, "b")));
  EXPECT_NEAR(Bounds(MeshOf(*read, "a"))[1], 1.0f, 1e-6); // "up": "z" keeps the file's y up as y

  // Fields out of their ranges.
  const std::pair<const char*, const char*> refused[] = {
      {R"("up": "x")", "up: expected \"y\" or \"z\""},
      {R"("units": "yd")", "units: expected \"mm\", \"cm\", \"m\", \"in\" or \"ft\""},
      {R"("objects": [{"kind": "mesh", "geometry": {"file": "crate.glb", "part": 2}}])",
       "objects[0].geometry.part: the file has 2 parts (counted from 0)"},
      {R"("objects": [{"kind": "mesh", "geometry": {"file": "crate.glb", "part": -1}}])",
       "objects[0].geometry.part: expected a part index from 0"},
  };
  for (const auto& [fields, message] : refused)
  {
    SCOPED_TRACE(fields);
    EXPECT_FALSE(
        CRhinoDocumentFile::ReadText(std::string(R"({"format": "velmora", "version": 1, )") + fields + "}",
                                     folder / "bad.velmora", error));
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

TEST(MeshFileDocumentTest, AnObjWithTwoMaterialsIsTwoObjectsWithTheMtlMaterials)
{
  CTestFolder folder;
  WriteFile(folder / "two.mtl", "newmtl Red\nKd 1 0 0\nd 0.25\nmap_Kd images\\red.png\n"
                                "newmtl Blue\nKd 0 0 1\nmap_bump blue-normal.png\n");
  WriteFile(folder / "two.obj",
            "mtllib two.mtl\nmtllib ../outside.mtl\n"
            "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 2 0\nv 1 2 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
            "g Panel\nusemtl Red\nf 1/1 2/2 3/3\nusemtl Blue\nf 1/1 3/3 4/3\n"
            "g Top\nusemtl Ghost\nf 4/1 3/2 6/3 5/3\n");
  CCollectedWarnings warnings;
  std::string error;
  std::unique_ptr<CRhinoDoc> doc = CRhinoDocumentFile::ReadMeshFile(folder / "two.obj", true, error);
  ASSERT_TRUE(doc) << error;
  ASSERT_EQ(doc->ObjectCount(), 3);
  EXPECT_EQ(doc->Object(0)->Attributes().m_name, ON_wString(L"Panel"));
  EXPECT_EQ(doc->Object(1)->Attributes().m_name, ON_wString(L"Panel.2"));
  EXPECT_EQ(doc->Object(2)->Attributes().m_name, ON_wString(L"Top"));
  ASSERT_EQ(doc->m_material_table.MaterialCount(), 2);
  const ON_Material& red = doc->m_material_table[doc->Object(0)->Attributes().m_material_index];
  const ON_Material& blue = doc->m_material_table[doc->Object(1)->Attributes().m_material_index];
  EXPECT_EQ(doc->Object(2)->Attributes().m_material_index, -1);
  EXPECT_EQ(red.m_diffuse, ON_Color(255, 0, 0));
  EXPECT_DOUBLE_EQ(red.m_transparency, 0.75);
  ASSERT_EQ(red.m_textures.Count(), 1);
  EXPECT_EQ(red.m_textures[0].m_filename.ToUtf8(), folder / "images/red.png");
  ASSERT_EQ(blue.m_textures.Count(), 1);
  EXPECT_TRUE(blue.m_textures[0].IsTangentSpaceNormalMap());
  // Opened directly, an OBJ is y-up: its y becomes z.
  ExpectBounds(MeshOf(*doc, "Top"), {0, 0, 1, 1, 0, 2});
  ASSERT_EQ(warnings.m_warnings.size(), 2u);
  EXPECT_NE(warnings.m_warnings[0].find("\"../outside.mtl\" is not a relative path inside the file's folder"),
            std::string::npos);
  EXPECT_NE(warnings.m_warnings[1].find("material \"Ghost\" is in no material file"), std::string::npos);

  // z-up asked for: kept as stored.
  doc = CRhinoDocumentFile::ReadMeshFile(folder / "two.obj", false, error);
  ASSERT_TRUE(doc);
  EXPECT_FALSE(doc->m_bMeshFilesYUp);
  ExpectBounds(MeshOf(*doc, "Top"), {0, 1, 0, 1, 2, 0});
}

TEST(MeshFileDocumentTest, AYUpColladaBoxStandsOnZAndAPlyWithAnUnknownLineOpens)
{
  CTestFolder folder;
  // A unit box's top face at y = 1 in a y-up file.
  WriteFile(folder / "box.dae", R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_geometries><geometry id="g" name="Top"><mesh>
    <source id="p"><float_array id="pa" count="12">0 1 0  1 1 0  1 1 -1  0 1 -1</float_array>
      <technique_common><accessor source="#pa" count="4" stride="3">
        <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
      </accessor></technique_common></source>
    <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
    <triangles count="2"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2 0 2 3</p></triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="s"><node id="n" name="Lid">
    <instance_geometry url="#g"/></node></visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)");
  std::string error;
  std::unique_ptr<CRhinoDoc> doc = CRhinoDocumentFile::ReadMeshFile(folder / "box.dae", false, error);
  ASSERT_TRUE(doc) << error;
  ASSERT_EQ(doc->ObjectCount(), 1);
  EXPECT_TRUE(doc->m_bMeshFilesYUp); // the file's own axis, whatever --up says
  ExpectBounds(
      *[&]
      {
        ON_SimpleArray<const ON_Mesh*> meshes;
        doc->Object(0)->GetMeshes(ON::default_mesh, meshes);
        return meshes[0];
      }(),
      {0, 0, 1, 1, 1, 1});

  WriteFile(folder / "tri.ply",
            "ply\nformat ascii 1.0\nCreated by a scanner\nelement vertex 3\n"
            "property float x\nproperty float y\nproperty float z\nelement face 1\n"
            "property list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
  CCollectedWarnings warnings;
  doc = CRhinoDocumentFile::ReadMeshFile(folder / "tri.ply", true, error);
  ASSERT_TRUE(doc) << error;
  EXPECT_EQ(doc->Object(0)->Attributes().m_name, ON_wString(L"tri"));
  ASSERT_EQ(warnings.m_warnings.size(), 1u);
  EXPECT_NE(warnings.m_warnings[0].find("Created by"), std::string::npos) << warnings.m_warnings[0];
}
