/*
 * Checks how documents are read from and written to disk, and how mesh files become meshes. The
 * document tests go through CRhinoDocumentFile, whose reads give an owned document, or null and an
 * error text, and whose writes take a document and the path it is meant for. That path matters in
 * both directions, because file names inside a document are resolved against its folder and
 * written relative to it. Fixtures are read from the test data folder, while tests that save a
 * file do so in a CTestFolder of their own. CRecordPlugIn plays the part of a plug-in whose record
 * travels inside the document.
 */
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/CRhinoPlugIn.h"
#include "host/rhino/RhinoMeshImport.h"
#include "tests/rhino/FileSizeLimit.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
// Joined with a leading slash everywhere below, and also built into the expected error texts, so
// the two must spell the folder in the same way.
const std::string kData = VELMORA_TEST_DATA;
const std::string kEveryField = kData + "/every-field.velmora";

// Returns the bytes as they lie on disk; binary mode keeps line ends untranslated, which the exact
// comparisons below need. A file that cannot be opened gives an empty string and no failure.
std::string ReadAll(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

ON_UUID Id(const char* text)
{
  return ON_UuidFromLiteral(text);
}

// A failed read is recorded here with the reader's own message, but the null pointer is still
// returned: ASSERT macros need a function returning void. The caller must therefore assert the
// result before using it.
std::unique_ptr<CRhinoDoc> ReadOrFail(const std::string& path)
{
  std::string error;
  auto doc = CRhinoDocumentFile::Read(path, error);
  EXPECT_NE(doc, nullptr) << error;
  return doc;
}

// The path tells the writer where the document would be saved, which decides how the file names in
// the text are spelled. A failed write is recorded as a test failure, and whatever text holds is
// still returned.
std::string TextOf(CRhinoDoc& doc, const std::string& path)
{
  std::string text, error;
  EXPECT_TRUE(CRhinoDocumentFile::WriteText(doc, path, text, error)) << error;
  return text;
}

// A plug-in linked into the test: its record is the bytes it holds; it refuses records
// that start with 0xFF.
class CRecordPlugIn : public CRhinoUtilityPlugIn
{
public:
  ON_UUID PlugInID() const override { return m_id; }
  const wchar_t* PlugInName() const override { return L"Record"; }
  const wchar_t* PlugInVersion() const override { return L"1"; }
  // Answering false makes the host skip WriteDocument and keep the record the document already
  // has.
  bool CallWriteDocument(const CRhinoFileWriteOptions&) override { return m_bWrite; }
  bool WriteDocument(CRhinoDoc&, ON_BinaryArchive& archive, const CRhinoFileWriteOptions&) override
  {
    // No length or version goes in front of the bytes, so the stored record equals m_bytes exactly
    // and ReadDocument can take the whole buffer.
    return archive.WriteByte(m_bytes.size(), m_bytes.data());
  }
  // The path is noted before the record is judged, and m_bytes is replaced after it was accepted.
  // A refused record thus leaves the earlier settings as they were.
  bool ReadDocument(CRhinoDoc&, ON_BinaryArchive& archive, const CRhinoFileReadOptions& options) override
  {
    m_read_path = options.m_path;
    std::vector<unsigned char> bytes(archive.Buffer());
    // The test for empty must come first, since an empty vector has no element 0. An empty record
    // is accepted and empties m_bytes.
    if (!bytes.empty() && bytes[0] == 0xFF) return false;
    m_bytes = bytes;
    return true;
  }

  // A fresh id for each instance; the document files the record under it, so a test looks its
  // record up by this field.
  ON_UUID m_id = ON_CreateUuid();
  bool m_bWrite = true;
  std::vector<unsigned char> m_bytes;
  std::string m_read_path;
};
} // namespace

// Compares one document that uses many fields with the values written in it. Counts are asserted
// before the entries are indexed, because a bad index into the material table gives the default
// material instead of an error.
TEST(DocumentFile, ReadsEveryField)
{
  auto doc = ReadOrFail(kEveryField);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->Path(), kEveryField);

  ASSERT_EQ(doc->m_material_table.MaterialCount(), 2);
  const CRhinoMaterial& m = doc->m_material_table[0];
  EXPECT_EQ(m.m_material_id, Id("6f1c1e52-7a39-4c57-9a43-0d6b1f0e2a11"));
  EXPECT_EQ(m.m_material_name, ON_wString(L"Checker"));
  EXPECT_EQ(m.m_ambient, ON_Color(10, 20, 30));
  EXPECT_EQ(m.m_specular, ON_Color(255, 255, 255, 128));
  EXPECT_EQ(m.m_reflectivity, 0.25);
  EXPECT_EQ(m.m_shine, 64);
  // Exact on purpose: 0.1 has no exact binary form, so a value that had passed through single
  // precision would differ from this literal. The 0.25 above could not show that.
  EXPECT_EQ(m.m_transparency, 0.1);
  ASSERT_EQ(m.m_textures.Count(), 2);
  const ON_Texture& t = m.m_textures[0];
  EXPECT_EQ(t.m_filename.ToUtf8(), kData + "/images/checker.png") << "relative to the document";
  EXPECT_EQ(t.m_type, ON_Texture::bitmap_texture);
  EXPECT_EQ(t.m_mapping_channel_id, 2);
  EXPECT_EQ(t.m_texture_id, Id("1e0b3c8d-55f1-4c3e-8d0a-7b2c9e4f6a01"));
  EXPECT_EQ(t.m_filter, ON_Texture::linear_filter);
  EXPECT_EQ(m.m_textures[1].m_filter, ON_Texture::nearest_filter);
  // An absolute name is taken as it stands, unlike the relative one of the first texture.
  EXPECT_EQ(m.m_textures[1].m_filename.ToUtf8(), "/absolute/bump.png");
  EXPECT_EQ(m.m_textures[1].m_type, ON_Texture::bump_texture);
  EXPECT_FALSE(m.m_textures[1].m_bOn);
  EXPECT_EQ(m.m_textures[1].m_normal_map, ON_Texture::tangent_space_normal_map_y_down);
  EXPECT_EQ(t.m_normal_map, ON_Texture::no_normal_map);

  ASSERT_EQ(doc->m_texture_mapping_table.MappingCount(), 4);
  const ON_TextureMapping& plane = doc->m_texture_mapping_table[0];
  EXPECT_EQ(plane.m_type, ON_TextureMapping::plane_mapping);
  // Pxyz takes a world point into the mapping's own space, where a plane mapping covers -1 to 1 on
  // each axis. The point (2, 2, 0) must land on the corner (1, 1); the tolerance allows for
  // rounding in the matrix product.
  const ON_3dPoint corner = plane.m_Pxyz * ON_3dPoint(2, 2, 0);
  EXPECT_NEAR(corner.x, 1, 1e-12);
  EXPECT_NEAR(corner.y, 1, 1e-12);
  EXPECT_TRUE(doc->m_texture_mapping_table[1].m_bCapped);
  EXPECT_EQ(doc->m_texture_mapping_table[1].m_type, ON_TextureMapping::cylinder_mapping);
  EXPECT_EQ(doc->m_texture_mapping_table[2].m_type, ON_TextureMapping::sphere_mapping);
  // The first diagonal entry of the uvw transform scales u, so this mapping repeats twice as often
  // along u.
  EXPECT_EQ(doc->m_texture_mapping_table[3].m_uvw.m_xform[0][0], 2);

  ASSERT_EQ(doc->ObjectCount(), 7);
  const CRhinoObject* ball = doc->FindObject(L"Ball");
  ASSERT_TRUE(ball);
  // 8 is the type that objects from CreateSurfaceObject report; the 32 expected of the tile below
  // is that of CreateMeshObject.
  EXPECT_EQ(ball->ObjectType(), 8u);
  EXPECT_EQ(ball->Attributes().m_uuid, Id("0f6e8a2c-4b5d-4e7f-8a9b-1c2d3e4f5a6b"));
  EXPECT_EQ(ball->GeometrySource().m_radius, 1.5);
  // Addresses are compared, not values: the object must resolve to the table's own entry, so that
  // a later change to the table shows on the object.
  EXPECT_EQ(&ball->ObjectMaterial(), &doc->m_material_table[0]);
  EXPECT_EQ(ball->Attributes().MaterialSource(), ON::material_from_object);
  // The way from a texture to its mapping runs through this reference: the texture names channel
  // 2, the reference's channel 2 names a mapping id, and that id is found in the mapping table.
  const ON_MappingRef* ref = ball->Attributes().m_rendering_attributes.MappingRef(uuidRhinoRenderApp);
  ASSERT_TRUE(ref) << "\"current\" is the host's renderer";
  ASSERT_EQ(ref->m_mapping_channels.Count(), 1);
  EXPECT_EQ(ref->m_mapping_channels[0].m_mapping_channel_id, 2);
  EXPECT_EQ(ref->m_mapping_channels[0].m_mapping_id, plane.m_mapping_id);
  // Row 0, column 3 holds the shift along x, so the object transform moves by 0.5.
  EXPECT_EQ(ref->m_mapping_channels[0].m_object_xform.m_xform[0][3], 0.5);
  // A document can hold references for several renderers; one stored under a written-out id is
  // kept beside that of the host's renderer.
  EXPECT_TRUE(
      ball->Attributes().m_rendering_attributes.MappingRef(Id("e1f2a3b4-c5d6-4e7f-8091-a2b3c4d5e6f7")));

  const CRhinoObject* tile = doc->FindObject(L"Tile");
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->ObjectType(), 32u);
  EXPECT_EQ(tile->GeometrySource().m_file, kData + "/quad.obj");
  // The address of the shared default material shows that this object resolves to no entry of the
  // table.
  EXPECT_EQ(&tile->ObjectMaterial(), &doc->m_material_table.DefaultMaterial());
  ON_SimpleArray<const ON_Mesh*> crate;
  // GetMeshes returns how many meshes it appended; six is the number of parts of a built-in box.
  EXPECT_EQ(doc->FindObject(L"Crate")->GetMeshes(ON::default_mesh, crate), 6);

  ASSERT_EQ(doc->m_named_views.size(), 1u);
  EXPECT_EQ(doc->m_named_views[0].m_name, ON_wString(L"Front"));
  EXPECT_EQ(doc->m_named_views[0].m_location, ON_3dPoint(0, -8, 2));
  EXPECT_EQ(doc->m_named_views[0].m_lens_angle, 35);

  const CRhinoPlugInRecord* record = doc->PlugInRecord(Id("0b4d7c52-3f0e-4a55-9d55-6f6f3a9b8e01"));
  ASSERT_TRUE(record);
  // The document stores the record as base64 text; these are the thirteen decoded bytes.
  EXPECT_EQ(record->m_bytes, (std::vector<unsigned char>{1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0}));
}

// Writes the document, reads it back and writes it again: the second text must equal the first
// byte for byte. The comparison is with the saved file and not with the fixture, whose layout and
// relative paths need not be those the writer produces.
TEST(DocumentFile, RoundTripIsExact)
{
  CTestFolder folder;
  auto doc = ReadOrFail(kEveryField);
  ASSERT_TRUE(doc);
  const std::string saved = folder / "saved.velmora";
  std::string error;
  ASSERT_TRUE(CRhinoDocumentFile::Write(*doc, saved, error)) << error;
  // A successful save moves the document to its new path.
  EXPECT_EQ(doc->Path(), saved);

  auto again = ReadOrFail(saved);
  ASSERT_TRUE(again);
  // The same path is passed again because the spelling of file names depends on it; another folder
  // would give another text.
  EXPECT_EQ(TextOf(*again, saved), ReadAll(saved));
  // Only the marked texture has the key: unmarked ones are written as before it existed.
  const std::string text = ReadAll(saved);
  // Equal first and last positions mean the key occurs at most once. They would also be equal if
  // it were missing altogether, which the next check rules out.
  EXPECT_EQ(text.find("\"normal_map\""), text.rfind("\"normal_map\""));
  EXPECT_NE(text.find("\"normal_map\": \"tangent-directx\""), std::string::npos);
  EXPECT_EQ(again->ObjectCount(), doc->ObjectCount());
  for (int i = 0; i < doc->ObjectCount(); i++)
  {
    EXPECT_EQ(again->Object(i)->Attributes().m_uuid, doc->Object(i)->Attributes().m_uuid);
    // Equal checksums from the same seed show that the meshes made again from the stored source
    // match the earlier ones.
    EXPECT_EQ(again->Object(i)->DataCRC(0), doc->Object(i)->DataCRC(0)) << i;
  }
  EXPECT_EQ(again->m_material_table[0].DataCRC(0), doc->m_material_table[0].DataCRC(0));
  for (int i = 0; i < doc->m_texture_mapping_table.MappingCount(); i++)
    EXPECT_EQ(again->m_texture_mapping_table[i].DataCRC(0), doc->m_texture_mapping_table[i].DataCRC(0)) << i;
}

// Writes one document for two places. Meant for the data folder, the mesh is named quad.obj; meant
// for a temporary folder, the same mesh needs its full path. A file that lies outside the target
// folder keeps its absolute name.
TEST(DocumentFile, PathsInsideTheFolderAreWrittenRelative)
{
  auto doc = ReadOrFail(kEveryField);
  ASSERT_TRUE(doc);
  const std::string inside = TextOf(*doc, kData + "/copy.velmora");
  EXPECT_NE(inside.find("\"file\": \"quad.obj\""), std::string::npos);
  EXPECT_NE(inside.find("\"file\": \"images/checker.png\""), std::string::npos);
  EXPECT_NE(inside.find("\"file\": \"/absolute/bump.png\""), std::string::npos);
  CTestFolder folder;
  const std::string outside = TextOf(*doc, folder / "copy.velmora");
  EXPECT_NE(outside.find("\"file\": \"" + kData + "/quad.obj\""), std::string::npos);
}

// Each row is a text that must be refused with one exact message, which names the offending field
// by its path, such as objects[0].geometry.radius, or a line and column if the text is not JSON at
// all.
TEST(DocumentFile, MalformedDocumentsAreRefusedWithOneLine)
{
  // The text comes from the row, so this path serves to name the document in messages and to give
  // the folder for relative names: nowhere.obj is looked for in the data folder.
  const std::string doc = kData + "/bad.velmora";
  // Ends in a comma, so a row that starts with it must add at least one more field and the closing
  // brace.
  const std::string head = R"({"format": "velmora", "version": 1, )";
  struct Row
  {
    std::string text;
    std::string message; // after "cannot read <doc>: "
  };
  const Row rows[] = {
      {"{\n  \"format\": \"velmora\",\n  \"version\" 1\n}",
       "line 3, column 13: syntax error while parsing object separator - unexpected number literal; expected "
       "':'"},
      {"", "line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', "
           "or a "
           "literal"},
      {"[]", "document: expected an object"},
      {R"({"format": "velmora"})", "version: expected an integer"},
      {R"({"format": "other", "version": 1})", "format: expected \"velmora\""},
      {R"({"format": "velmora", "version": 2})",
       "version: expected 1 (version 2 is not known to this program)"},
      {head + R"("extra": 1})", "extra: unknown field"},
      {head + R"("objects": {}})", "objects: expected an array"},
      {head + R"("objects": [{"kind": "surface", "geometry": {"surface": "sphere", "radius": "big"}}]})",
       "objects[0].geometry.radius: expected a number"},
      {head + R"("objects": [{"kind": "surface", "geometry": {"surface": "sphere", "radius": -1}}]})",
       "objects[0].geometry.radius: expected a positive number"},
      {head + R"("objects": [{"kind": "surface", "geometry": {"surface": "sphere", "width": 1}}]})",
       "objects[0].geometry.width: not a size of a sphere"},
      {head + R"("objects": [{"kind": "solid", "geometry": {}}]})",
       "objects[0].kind: expected \"surface\" or \"mesh\""},
      {head + R"("objects": [{"kind": "mesh"}]})", "objects[0].geometry: expected an object"},
      {head + R"("objects": [{"kind": "mesh", "geometry": {"surface": "cone"}}]})",
       "objects[0].geometry.surface: expected \"file\" or a surface: plane, sphere, cylinder, torus, box"},
      {head + R"("objects": [{"kind": "mesh", "geometry": {"file": "nowhere.obj"}}]})",
       "objects[0].geometry.file: cannot read mesh file " + kData +
           "/nowhere.obj: No such file or directory"},
      {head + R"("objects": [{"kind": "mesh", "geometry": {"file": "bad-index.obj"}}]})",
       "objects[0].geometry.file: cannot read mesh file " + kData +
           "/bad-index.obj: OBJ: vertex index out of range"},
      {head +
           R"("objects": [{"kind": "mesh", "geometry": {"file": "quad.obj"}, "attributes": {"material_index": 0}}]})",
       "objects[0].attributes.material_index: expected -1 (the default material) or a material index below "
       "0"},
      {head + R"("materials": [{"textures": [{"type": 5}]}]})",
       "materials[0].textures[0].type: expected one of 1, 2, 3, 23, 86"},
      {head + R"("materials": [{"textures": [{"type": 2, "normal_map": "object"}]}]})",
       "materials[0].textures[0].normal_map: expected \"tangent\" or \"tangent-directx\""},
      {head + R"("materials": [{"textures": [{"filter": "cubic"}]}]})",
       "materials[0].textures[0].filter: expected \"nearest\" or \"bilinear\""},
      {head + R"("materials": [{"diffuse": [1, 2]}]})",
       "materials[0].diffuse: expected [red, green, blue] or [red, green, blue, alpha] of integers 0 to 255"},
      {head + R"("texture_mappings": [{"type": 2}]})", "texture_mappings[0].id: expected a string"},
      {head + R"("texture_mappings": [{"id": "x", "type": 2}]})",
       "texture_mappings[0].id: expected an id such as \"34ef4274-e82b-4dc1-b6ce-11642fe700a8\""},
      {head +
           R"("texture_mappings": [{"id": "a3c5e7f9-0b1d-4f3a-8c5e-7a9b1c3d5e7f", "type": 2, "frame": {"x": [1, 0, 0], "y": [2, 0, 0]}}]})",
       "texture_mappings[0].frame: expected three independent axes"},
      {head + R"("plugin_data": [{"plugin": "a3c5e7f9-0b1d-4f3a-8c5e-7a9b1c3d5e7f", "data": "AB$="}]})",
       "plugin_data[0].data: expected base64 text"},
      {head + R"("views": [{"name": "v", "location": [0, 0, 0]}]})",
       "views[0].target: expected a point other than location"},
      // A box of 512 x 256 segments (786432 faces) is taken; a second is beyond the budget.
      {head + R"("objects": [{"kind": "surface", "geometry": {"surface": "box", "segments": [512, 256]}}, )"
              R"({"kind": "surface", "geometry": {"surface": "box", "segments": [512, 256]}}]})",
       "objects[1].geometry: the document's built-in surfaces have more than 1048576 faces in all"},
  };
  for (const Row& row : rows)
  {
    // Declared inside the loop, so that a message left by one row cannot satisfy the next.
    std::string error;
    EXPECT_EQ(CRhinoDocumentFile::ReadText(row.text, doc, error), nullptr) << row.text;
    EXPECT_EQ(error, "cannot read " + doc + ": " + row.message) << row.text;
  }
}

// Objects naming one mesh file, by any spelling of its path, get copies of what one read of it
// gave (a mesh object its parts joined, a surface object its parts).
TEST(DocumentFile, AMeshFileNamedAgainIsCopied)
{
  // The document is placed in this folder, so the relative name link.obj finds the link made here
  // while the link itself leads back to the data folder.
  CTestFolder folder;
  std::filesystem::create_symlink(kData + "/two-parts.obj", folder / "link.obj");
  // Objects 0 and 1 are meshes, 2 and 3 surfaces, and in each pair the second goes through the
  // link. Object 2 takes a detour through "/../data/", which holds as long as the test data folder
  // is itself called data.
  const std::string text = R"({"format": "velmora", "version": 1, "objects": [
    {"kind": "mesh", "geometry": {"file": ")" +
                           kData + R"(/two-parts.obj"}},
    {"kind": "mesh", "geometry": {"file": "link.obj"}},
    {"kind": "surface", "geometry": {"file": ")" +
                           kData + R"(/../data/two-parts.obj"}},
    {"kind": "surface", "geometry": {"file": "link.obj"}}]})";
  std::string error;
  const auto doc = CRhinoDocumentFile::ReadText(text, folder / "doc.velmora", error);
  ASSERT_NE(doc, nullptr) << error;
  ASSERT_EQ(doc->ObjectCount(), 4);
  // Each even object is compared with the odd one after it. The file has two parts: a mesh object
  // shows them joined as one mesh, a surface object as two.
  for (int i : {0, 2})
  {
    ON_SimpleArray<const ON_Mesh*> read, copied;
    EXPECT_EQ(doc->Object(i)->GetMeshes(ON::default_mesh, read), i == 0 ? 1 : 2);
    ASSERT_EQ(doc->Object(i + 1)->GetMeshes(ON::default_mesh, copied), read.Count());
    // Different pointers show that the objects do not share meshes; the equal checksum below shows
    // that the contents are the same.
    EXPECT_NE(copied[0], read[0]);
    EXPECT_EQ(doc->Object(i + 1)->DataCRC(0), doc->Object(i)->DataCRC(0));
  }
}

// Each further object naming a mesh file counts its copy's faces and vertices: 166 copies of
// 60000 faces and 256 vertices are beyond the budget, 800 would have been 48 million faces.
TEST(DocumentFile, CopiesOfMeshFilesAreBudgeted)
{
  const std::string path =
      std::string(VELMORA_SOURCE_DIR) + "/tests/fuzz/regressions/document/one-ply-named-800-times.velmora";
  std::string error;
  EXPECT_EQ(CRhinoDocumentFile::Read(path, error), nullptr);
  // objects[0] is the first read and is not counted. Each later one adds 60000 + 256 = 60256: 165
  // copies make 9942240 and fit, the 166th brings 10002496, above 10000000, so the error names
  // objects[166].
  EXPECT_EQ(error,
            "cannot read " + path +
                ": objects[166].geometry.file: the mesh files named again have more than 10000000 faces "
                "and vertices in all (counted once per further object naming them)");
}

// The two ids differ in letter case alone, so they must be compared as values and not as text. The
// reader has to refuse them itself, since CRhinoDoc::AddObject gives an object with a taken id a
// new one without complaint.
TEST(DocumentFile, DuplicateObjectIdsAreRefused)
{
  const std::string text = R"({"format": "velmora", "version": 1, "objects": [
    {"id": "0f6e8a2c-4b5d-4e7f-8a9b-1c2d3e4f5a6b", "kind": "mesh", "geometry": {"file": "quad.obj"}},
    {"id": "0F6E8A2C-4B5D-4E7F-8A9B-1C2D3E4F5A6B", "kind": "mesh", "geometry": {"file": "quad.obj"}}]})";
  std::string error;
  EXPECT_EQ(CRhinoDocumentFile::ReadText(text, kData + "/dup.velmora", error), nullptr);
  EXPECT_EQ(error, "cannot read " + kData + "/dup.velmora: objects[1].id: a duplicate id");
}

// Both refusals give the path and a reason. A folder exists and so passes a mere test for
// existence, which is why it needs a reason of its own.
TEST(DocumentFile, MissingOrUnreadableFilesAreRefused)
{
  CTestFolder folder;
  std::string error;
  EXPECT_EQ(CRhinoDocumentFile::Read(folder / "none.velmora", error), nullptr);
  EXPECT_EQ(error, "cannot read " + (folder / "none.velmora") + ": No such file or directory");
  EXPECT_EQ(CRhinoDocumentFile::Read(folder.Path().string(), error), nullptr);
  EXPECT_EQ(error, "cannot read " + folder.Path().string() + ": not a regular file (a folder)");
}

// Saves once, then makes a second save fail partway for lack of room. The old file must keep its
// bytes, the error must carry the system's reason, and nothing else may stay in the folder.
TEST(DocumentFile, FailedWriteLeavesTheOldFile)
{
  CTestFolder folder;
  auto doc = ReadOrFail(kEveryField);
  ASSERT_TRUE(doc);
  const std::string path = folder / "doc.velmora";
  std::string error;
  ASSERT_TRUE(CRhinoDocumentFile::Write(*doc, path, error));
  const std::string before = ReadAll(path);
  // Changes what would be written, so that a replaced file would differ from the old one. The
  // remaining text must still be longer than half of the old, or the limit below would not be
  // reached.
  doc->m_named_views.clear();
  {
    // The inner block keeps the limit to this one save, so that it does not touch the checks after
    // it.
    FileSizeLimit limit(before.size() / 2);
    EXPECT_FALSE(CRhinoDocumentFile::Write(*doc, path, error));
  }
  EXPECT_EQ(error, "cannot write " + path + ": File too large");
  EXPECT_EQ(ReadAll(path), before);
  // Counts the entries of the folder: the document itself is the one expected.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1)
      << "no temporary file left";
}

// An object built from a mesh in memory has neither a mesh file nor surface sizes that the
// document could name, so the save is refused as a whole and no file is created.
TEST(DocumentFile, GeometryMadeInCodeCannotBeSaved)
{
  CRhinoDoc doc;
  // The document owns the object; the returned pointer is used below for its id, which AddObject
  // filled in and the message quotes.
  CRhinoObject* object = doc.AddObject(CRhinoObject::CreateMeshObject(ON_Mesh()));
  CTestFolder folder;
  std::string error;
  EXPECT_FALSE(CRhinoDocumentFile::Write(doc, folder / "code.velmora", error));
  EXPECT_EQ(error, "cannot write " + (folder / "code.velmora") + ": object " +
                       ON_UuidToString(object->Attributes().m_uuid) +
                       " has geometry made in code, which a document cannot hold");
  EXPECT_FALSE(std::filesystem::exists(folder / "code.velmora"));
}

// Four steps share one plug-in and one file, each building on the state left by the last: save and
// read back, save without asking the plug-in, then plant a record that it refuses.
TEST(DocumentFile, PlugInRecordsTravelThroughTheHooks)
{
  CTestFolder folder;
  const std::string path = folder / "records.velmora";
  const ON_UUID stranger = ON_CreateUuid(); // a plug-in that is not loaded
  std::string error;
  {
    // Must exist before the document is written or read. Creating it is all the test does to have
    // its hooks called.
    CRecordPlugIn writer;
    writer.m_bytes = {7, 8, 9};
    CRhinoDoc doc;
    doc.SetPlugInRecord(stranger, {42});
    ASSERT_TRUE(CRhinoDocumentFile::Write(doc, path, error)) << error;
    // Saving also changes the document in memory: the plug-in's bytes are now its record there.
    EXPECT_EQ(doc.PlugInRecord(writer.m_id)->m_bytes, writer.m_bytes);

    // Reading hands the plug-in its record; the stranger's record is kept as it was.
    writer.m_bytes.clear();
    // m_bytes was emptied just before, so the bytes found in it afterwards must have come from the
    // file.
    auto back = CRhinoDocumentFile::Read(path, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(writer.m_bytes, (std::vector<unsigned char>{7, 8, 9}));
    EXPECT_EQ(writer.m_read_path, path);
    EXPECT_FALSE(back->PlugInRecord(writer.m_id)->m_bRefused);
    EXPECT_EQ(back->PlugInRecord(stranger)->m_bytes, std::vector<unsigned char>{42});

    // A plug-in that is not asked to write keeps its earlier record.
    writer.m_bWrite = false;
    // Differs from the stored 7, 8, 9, so the check below can tell whether the plug-in was asked
    // after all.
    writer.m_bytes = {1};
    ASSERT_TRUE(CRhinoDocumentFile::Write(*back, path, error));
    EXPECT_EQ(back->PlugInRecord(writer.m_id)->m_bytes, (std::vector<unsigned char>{7, 8, 9}));

    // A refused record still opens the document, and the refusal is noted.
    back->SetPlugInRecord(writer.m_id, {0xFF, 1});
    // The plug-in must stay silent here, or its own bytes would replace the planted record before
    // it reaches the file.
    writer.m_bWrite = false;
    ASSERT_TRUE(CRhinoDocumentFile::Write(*back, path, error));
    auto refused = CRhinoDocumentFile::Read(path, error);
    ASSERT_TRUE(refused) << error;
    EXPECT_TRUE(refused->PlugInRecord(writer.m_id)->m_bRefused);
    // Still the 1 set before the save: ReadDocument returned false before it touched m_bytes.
    EXPECT_EQ(writer.m_bytes, std::vector<unsigned char>{1}) << "the plug-in kept its settings";
  }
}

// The file holds one four-sided face, 2 units wide and 1 high. It must stay a quad, and its UVs
// must serve both as surface parameters and as texture coordinates over the domain 0 to 1.
TEST(MeshImport, KeepsQuadsAndTakesUvsAsSurfaceParameters)
{
  std::vector<ON_Mesh> meshes;
  std::string error;
  ASSERT_TRUE(RhinoImportMeshFile(kData + "/quad.obj", meshes, error)) << error;
  ASSERT_EQ(meshes.size(), 1u);
  const ON_Mesh& m = meshes[0];
  EXPECT_EQ(m.QuadCount(), 1);
  ASSERT_TRUE(m.HasSurfaceParameters());
  EXPECT_TRUE(m.HasTextureCoordinates());
  EXPECT_EQ(m.m_srf_domain[0], ON_Interval(0, 1));
  EXPECT_EQ(m.m_packed_tex_domain[1], ON_Interval(0, 1));
  for (int i = 0; i < m.VertexCount(); i++)
  {
    // At x = 2 the parameter is 1, and at x = 0 it is 0. The halves are exact in binary, so no
    // tolerance is needed.
    EXPECT_EQ(m.m_S[i].x, m.m_V[i].x / 2) << "u runs with x over the 2-unit width";
    EXPECT_EQ(m.m_S[i].y, m.m_V[i].y);
  }
}

TEST(MeshImport, GltfUvsEndUpWithVZeroAtTheBottom)
{
  // The glTF gives UV (0, 0) (its image's top left) to the vertex at the origin and
  // (0, 1) (bottom left) to the vertex at y = 1.
  std::vector<ON_Mesh> meshes;
  std::string error;
  ASSERT_TRUE(RhinoImportMeshFile(kData + "/triangle.gltf", meshes, error)) << error;
  ASSERT_EQ(meshes.size(), 1u);
  const ON_Mesh& m = meshes[0];
  ASSERT_TRUE(m.HasSurfaceParameters());
  for (int i = 0; i < m.VertexCount(); i++)
  {
    // The import turns v into 1 - v: the origin, given as 0, must come out as 1, and the vertex at
    // y = 1, given as 1, as 0.
    const double expected_v = m.m_V[i].y == 0 ? 1.0 : 0.0;
    // Limits the check to the two vertices on the left edge, whose UVs are described above.
    if (m.m_V[i].x == 0)
    {
      EXPECT_EQ(m.m_S[i].y, expected_v) << i;
    }
  }
}

TEST(MeshImport, SplitsLargePolygonsAndDropsMissingUvs)
{
  std::vector<ON_Mesh> meshes;
  std::string error;
  ASSERT_TRUE(RhinoImportMeshFile(kData + "/pentagon.ply", meshes, error)) << error;
  ASSERT_EQ(meshes.size(), 1u);
  // A face of five corners is cut into 5 - 2 = 3 triangles and still keeps its UVs.
  EXPECT_EQ(meshes[0].TriangleCount(), 3);
  EXPECT_TRUE(meshes[0].HasSurfaceParameters());

  std::vector<ON_Mesh> parts;
  ASSERT_TRUE(RhinoImportMeshFile(kData + "/two-parts.obj", parts, error)) << error;
  // Summed over the parts, so the check holds however the faces are shared out among them.
  int faces = 0;
  for (const ON_Mesh& part : parts)
  {
    faces += part.FaceCount();
    EXPECT_FALSE(part.HasSurfaceParameters());
  }
  EXPECT_EQ(faces, 2);
}

// A document passed as a mesh file must give a single-line error and no meshes. The wording after
// the path is left open.
TEST(MeshImport, UnreadableFilesSayWhy)
{
  std::vector<ON_Mesh> meshes;
  std::string error;
  EXPECT_FALSE(RhinoImportMeshFile(kData + "/every-field.velmora", meshes, error));
  // Searching backwards from position 0 can match at the very start alone, so this tests for a
  // prefix.
  EXPECT_EQ(error.rfind("cannot read mesh file " + kData + "/every-field.velmora: ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_TRUE(meshes.empty());
}

// Opens the example from the source tree and follows one texture down to its image, so that a
// moved or renamed file is noticed here.
TEST(DocumentFile, ShowcaseExampleOpens)
{
  auto doc = ReadOrFail(std::string(VELMORA_SOURCE_DIR) + "/examples/showcase.velmora");
  ASSERT_TRUE(doc);
  const CRhinoObject* sphere = doc->FindObject(L"Sphere");
  const CRhinoObject* vase = doc->FindObject(L"Vase");
  // Both lookups give null for an unknown name, so they are asserted before use.
  ASSERT_TRUE(sphere && vase);
  EXPECT_EQ(sphere->ObjectType(), 8u);
  EXPECT_EQ(vase->ObjectType(), 32u);
  const ON_Material& material = sphere->ObjectMaterial();
  ASSERT_GE(material.m_textures.Count(), 1);
  CRhinoDib checker;
  // The file name was already resolved against the document's folder by the reader, so it can be
  // opened as it is.
  EXPECT_EQ(checker.ReadFromFile(material.m_textures[0].m_filename), 1) << checker.LastError();
}
