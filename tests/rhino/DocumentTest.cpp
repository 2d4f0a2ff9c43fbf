/*
 * Checks the document in memory: its material and mapping tables, its objects and their meshes and
 * checksums, the selection and the plug-in records, and the meshes made for built-in surfaces.
 * Objects are created free-standing and handed to a CRhinoDoc, which owns them from then on,
 * settles their ids and resolves their materials through its table. Many checks compare addresses
 * instead of values, because sharing or not sharing a mesh or material is part of what is
 * promised. The surface tests build a small grid from a CRhinoGeometrySource and count its
 * vertices and faces.
 */
#include "host/opennurbs/ON_CRC32.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/RhinoBuiltInSurfaces.h"
#include "host/rhino/RhinoMeshImport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
// A unit square in the plane z = 0, with corners in counterclockwise order seen from above. Each
// call builds a new mesh, so a test can alter its own freely.
ON_Mesh Quad()
{
  ON_Mesh mesh;
  mesh.AddVertex(ON_3fPoint(0, 0, 0));
  mesh.AddVertex(ON_3fPoint(1, 0, 0));
  mesh.AddVertex(ON_3fPoint(1, 1, 0));
  mesh.AddVertex(ON_3fPoint(0, 1, 0));
  mesh.AddQuad(0, 1, 2, 3);
  // One parameter per vertex, in vertex order, equal to its x and y. SetTextureCoordinates needs
  // these when it is given a surface parameter mapping.
  for (const ON_3fPoint& p : mesh.m_V)
    mesh.m_S.Append(ON_2dPoint(p.x, p.y));
  return mesh;
}

// Sets the kind and a grid of 4 by 2 and leaves the sizes at their defaults. The grid gives 5 x 3
// = 15 vertices and 8 faces, the numbers expected below.
CRhinoGeometrySource Surface(CRhinoGeometrySource::kind kind)
{
  CRhinoGeometrySource source;
  source.m_kind = kind;
  source.m_u_segments = 4;
  source.m_v_segments = 2;
  return source;
}
} // namespace

TEST(MaterialTable, AddMaterialReturnsIndicesAndBadIndicesGiveTheDefault)
{
  CRhinoDoc doc;
  ON_Material red;
  red.m_diffuse = ON_Color(255, 0, 0);
  red.m_material_index = 7; // the table decides the index
  EXPECT_EQ(doc.m_material_table.AddMaterial(red), 0);
  // The second argument marks the material as a reference, which IsReference reports below.
  EXPECT_EQ(doc.m_material_table.AddMaterial(ON_Material(), true), 1);
  ASSERT_EQ(doc.m_material_table.MaterialCount(), 2);
  // Held as a reference while a hundred more materials are added below, so the table must not move
  // its entries when it grows.
  const CRhinoMaterial& first = doc.m_material_table[0];
  EXPECT_EQ(first.MaterialIndex(), 0);
  EXPECT_EQ(first.m_diffuse, ON_Color(255, 0, 0));
  EXPECT_FALSE(first.IsReference());
  EXPECT_TRUE(doc.m_material_table[1].IsReference());
  // With two materials, 2 is the first index past the end. The address shows that each bad index
  // leads to the one shared default.
  for (int bad : {-1, 2, -5})
    EXPECT_EQ(&doc.m_material_table[bad], &doc.m_material_table.DefaultMaterial()) << bad;
  EXPECT_EQ(doc.m_material_table.DefaultMaterial().MaterialIndex(), -1);
  // References stay valid while the table grows.
  for (int i = 0; i < 100; i++)
    doc.m_material_table.AddMaterial(ON_Material());
  EXPECT_EQ(first.m_diffuse, ON_Color(255, 0, 0));
}

// Ids must stay unique within a table. A new id is kept as given, but adding an entry of the table
// again would repeat it, so the copy gets another while its name stays.
TEST(MaterialTable, ACopyOfAMaterialInTheTableGetsANewId)
{
  CRhinoDoc doc;
  ON_Material material;
  material.m_material_id = ON_CreateUuid();
  material.m_material_name = L"Wood";
  const int first = doc.m_material_table.AddMaterial(material);
  // The argument refers to an entry of the very table that is growing, so it must stay readable
  // during the call.
  const int copy = doc.m_material_table.AddMaterial(doc.m_material_table[first]);
  EXPECT_EQ(doc.m_material_table[first].m_material_id, material.m_material_id);
  EXPECT_NE(doc.m_material_table[copy].m_material_id, material.m_material_id);
  EXPECT_EQ(doc.m_material_table[copy].m_material_name, ON_wString(L"Wood"));
  EXPECT_EQ(doc.m_material_table.FindMaterial(doc.m_material_table[copy].m_material_id), copy);
  EXPECT_EQ(doc.m_material_table.FindMaterial(ON_CreateUuid()), -1);
}

// This table treats a repeated id differently from the material table: it refuses the mapping with
// -1, because references find a mapping by that id. A nil id is replaced, so that each entry can
// be found.
TEST(TextureMappingTable, FindsMappingsById)
{
  CRhinoTextureMappingTable table;
  ON_TextureMapping plane;
  plane.m_mapping_id = ON_CreateUuid();
  ASSERT_TRUE(plane.SetPlaneMapping(ON_3dPoint(1, 2, 3), ON_3dVector(2, 0, 0), ON_3dVector(0, 2, 0),
                                    ON_3dVector(0, 0, 2)));
  EXPECT_EQ(table.AddMapping(plane), 0);
  EXPECT_EQ(table.AddMapping(plane), -1) << "a duplicate id is refused";
  ON_TextureMapping unnamed;
  const int index = table.AddMapping(unnamed);
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(ON_UuidIsNil(table[1].m_mapping_id)) << "a nil id is replaced";

  ON_TextureMapping found;
  ASSERT_TRUE(table.GetTextureMapping(plane.m_mapping_id, found));
  EXPECT_EQ(found.m_type, ON_TextureMapping::plane_mapping);
  EXPECT_EQ(found.m_Pxyz, plane.m_Pxyz);

  // Given a type that a fresh mapping does not have, so that a failed lookup which still wrote to
  // its output would show.
  ON_TextureMapping untouched;
  untouched.m_type = ON_TextureMapping::sphere_mapping;
  EXPECT_FALSE(table.GetTextureMapping(ON_CreateUuid(), untouched));
  EXPECT_FALSE(table.GetTextureMapping(ON_nil_uuid, untouched));
  EXPECT_EQ(untouched.m_type, ON_TextureMapping::sphere_mapping);
  // An index past the end gives an empty mapping and no failure.
  EXPECT_EQ(table[5].m_type, ON_TextureMapping::no_mapping);
}

// A surface object keeps two sets of meshes, so that texture coordinates for rendering do not
// reach the default ones. A mesh object has a single mesh and returns the same pointer for both
// kinds.
TEST(Object, SurfaceObjectHasSeparateRenderMeshesAndMeshObjectSharesOne)
{
  auto surface = CRhinoObject::CreateSurfaceObject({Quad(), Quad()});
  auto mesh = CRhinoObject::CreateMeshObject(Quad());
  EXPECT_EQ(surface->ObjectType(), 8u);
  EXPECT_EQ(mesh->ObjectType(), 32u);

  ON_SimpleArray<const ON_Mesh*> defaults, renders;
  EXPECT_EQ(surface->GetMeshes(ON::default_mesh, defaults), 2);
  EXPECT_EQ(surface->GetMeshes(ON::render_mesh, renders), 2);
  ASSERT_EQ(renders.Count(), 2);
  EXPECT_NE(defaults[0], renders[0]);
  EXPECT_EQ(renders[0]->DataCRC(0), defaults[0]->DataCRC(0)) << "render meshes start as copies";

  // Texture coordinates set on the render meshes (as a conduit does) stay there.
  ON_TextureMapping srfp;
  srfp.SetSurfaceParameterMapping();
  // GetMeshes hands out const pointers to the object's own meshes, not to copies; writing through
  // one is therefore seen by the next GetMeshes call.
  ASSERT_TRUE(const_cast<ON_Mesh*>(renders[0])->SetTextureCoordinates(srfp));
  ON_SimpleArray<const ON_Mesh*> again;
  surface->GetMeshes(ON::render_mesh, again);
  EXPECT_TRUE(again[0]->HasTextureCoordinates());
  EXPECT_FALSE(defaults[0]->HasTextureCoordinates());

  ON_SimpleArray<const ON_Mesh*> mesh_defaults, mesh_renders;
  EXPECT_EQ(mesh->GetMeshes(ON::default_mesh, mesh_defaults), 1);
  EXPECT_EQ(mesh->GetMeshes(ON::render_mesh, mesh_renders), 1);
  EXPECT_EQ(mesh_defaults[0], mesh_renders[0]);
  // GetMeshes appends.
  EXPECT_EQ(mesh->GetMeshes(ON::render_mesh, mesh_renders), 1);
  // The list already held one mesh from the earlier call: the return value counts what was added,
  // while Count gives the total.
  EXPECT_EQ(mesh_renders.Count(), 2);
}

// The checksum tells whether geometry changed, so it must ignore texture coordinates, which a
// redraw may set at any time. Otherwise drawing an object would make it look changed.
TEST(Object, DataCrcFollowsGeometryNotTextureCoordinates)
{
  ON_Mesh moved = Quad();
  // Lifts one corner off the plane; a single changed coordinate must be enough to alter the
  // checksum.
  moved.m_V[2].z = 0.5f;
  auto a = CRhinoObject::CreateSurfaceObject({Quad()});
  auto b = CRhinoObject::CreateSurfaceObject({Quad()});
  auto c = CRhinoObject::CreateSurfaceObject({moved});
  EXPECT_EQ(a->DataCRC(0), b->DataCRC(0));
  EXPECT_NE(a->DataCRC(0), c->DataCRC(0));
  EXPECT_NE(a->DataCRC(0), a->DataCRC(1)) << "the seed enters";

  // Taken before the coordinates are set, and compared with a second call using the same seed
  // afterwards.
  const ON__UINT32 crc = a->DataCRC(7);
  ON_SimpleArray<const ON_Mesh*> renders;
  a->GetMeshes(ON::render_mesh, renders);
  ON_TextureMapping srfp;
  srfp.SetSurfaceParameterMapping();
  const_cast<ON_Mesh*>(renders[0])->SetTextureCoordinates(srfp);
  EXPECT_EQ(a->DataCRC(7), crc);

  // A mesh object's one mesh is also its render mesh: its texture coordinates do not count.
  auto mesh = CRhinoObject::CreateMeshObject(Quad());
  const ON__UINT32 mesh_crc = mesh->DataCRC(7);
  ON_SimpleArray<const ON_Mesh*> own;
  mesh->GetMeshes(ON::render_mesh, own);
  // Asserted because, if no coordinates were set, the unchanged checksum below would prove
  // nothing.
  ASSERT_TRUE(const_cast<ON_Mesh*>(own[0])->SetTextureCoordinates(srfp));
  EXPECT_EQ(mesh->DataCRC(7), mesh_crc);
}

// The checksum of an object is a chain: the seed enters the first mesh, and its result is the seed
// for the second. Any values the object remembers must thus be kept apart by seed.
TEST(Object, DataCrcIsTheChecksumOfTheMeshesForEverySeed)
{
  ON_Mesh moved = Quad();
  moved.m_V[1].y = 0.25f;
  // Two different meshes, so that a wrong order in the chain would give another result.
  const auto object = CRhinoObject::CreateSurfaceObject({Quad(), moved});
  // Several seeds, asked in turn and again, as the channels of a redraw ask.
  const ON__UINT32 seeds[] = {0x2B2F49D1u, 0x8B2E49D4u, 0x2BE6AE93u, 0u, 1u, 7u, 0x2B2F49D1u, 1u};
  // The list repeats two of its seeds, and the second round repeats them all, so both first and
  // later answers for a seed are checked.
  for (int round = 0; round < 2; round++)
    for (const ON__UINT32 seed : seeds)
      EXPECT_EQ(object->DataCRC(seed), moved.DataCRC(Quad().DataCRC(seed))) << std::hex << seed;
}

// A key's digest hears the bytes of the meshes through ON_CRC32: the second key of one
// object must hear them as the first did, or it would get another digest.
TEST(Object, DataCrcPassesTheMeshesToAListenerEveryTime)
{
  // Adds up the sizes of the blocks it hears and ignores their contents.
  struct CCounter : ON_CRC32Listener
  {
    std::size_t m_bytes = 0;
    void Bytes(const void*, std::size_t size) override { m_bytes += size; }
  };
  const auto object = CRhinoObject::CreateMeshObject(Quad());
  std::size_t heard[2] = {};
  for (std::size_t& bytes : heard)
  {
    CCounter counter;
    // Listens until the end of this pass, so each of the two DataCRC calls is counted by its own
    // counter.
    const ON_CRC32Tap tap(counter);
    object->DataCRC(7);
    bytes = counter.m_bytes;
  }
  // Without this, two silent calls would also count as equal.
  EXPECT_GT(heard[0], 0u);
  EXPECT_EQ(heard[1], heard[0]);
}

// AddObject takes over the object and returns a plain pointer that is valid as long as the
// document holds it. It replaces an id that is nil or already taken, so that lookup by id is
// unambiguous.
TEST(Document, OwnsObjectsAndFindsThemByIdOrName)
{
  CRhinoDoc doc;
  auto first = CRhinoObject::CreateMeshObject(Quad());
  CRhinoObjectAttributes a;
  a.m_name = L"Plate";
  first->SetAttributes(a);
  CRhinoObject* plate = doc.AddObject(std::move(first));
  CRhinoObject* other = doc.AddObject(CRhinoObject::CreateMeshObject(Quad()));
  // Null is passed back as null and adds nothing, as the count on the next line shows.
  EXPECT_EQ(doc.AddObject(nullptr), nullptr);
  ASSERT_EQ(doc.ObjectCount(), 2);
  EXPECT_EQ(plate->Document(), &doc);
  EXPECT_FALSE(ON_UuidIsNil(plate->Attributes().m_uuid)) << "a nil id is replaced";
  EXPECT_NE(plate->Attributes().m_uuid, other->Attributes().m_uuid);

  // A copied id is replaced too.
  auto twin = CRhinoObject::CreateMeshObject(Quad());
  twin->SetAttributes(plate->Attributes());
  EXPECT_NE(doc.AddObject(std::move(twin))->Attributes().m_uuid, plate->Attributes().m_uuid);

  EXPECT_EQ(doc.Object(0), plate);
  // The twin made three objects, with indices 0 to 2, so 3 is the first index past the end.
  EXPECT_EQ(doc.Object(3), nullptr);
  EXPECT_EQ(doc.LookupObject(other->Attributes().m_uuid), other);
  EXPECT_EQ(doc.FindObject(L"Plate"), plate);
  // FindObject also accepts an id written as text, which reaches objects without a name.
  EXPECT_EQ(doc.FindObject(ON_wString(ON_UuidToString(other->Attributes().m_uuid).c_str())), other);
  EXPECT_EQ(doc.FindObject(L"nothing"), nullptr);
}

// The new attributes replace the old ones as a whole, except for the id, by which others may know
// the object. The change is refused for an object that the document does not own.
TEST(Document, ModifyObjectAttributesReplacesThemButKeepsTheId)
{
  CRhinoDoc doc;
  // Takes index 0, so that the blue material gets 1 and cannot be mistaken for a first or zeroed
  // index.
  doc.m_material_table.AddMaterial(ON_Material());
  ON_Material blue;
  blue.m_diffuse = ON_Color(0, 0, 255);
  const int index = doc.m_material_table.AddMaterial(blue);
  CRhinoObject* object = doc.AddObject(CRhinoObject::CreateSurfaceObject({Quad()}));
  const ON_UUID id = object->Attributes().m_uuid;
  EXPECT_EQ(&object->ObjectMaterial(), &doc.m_material_table.DefaultMaterial());

  CRhinoObjectAttributes changed = object->Attributes();
  changed.m_material_index = index;
  // Changed together with the index; before this the object resolves to the default material.
  changed.SetMaterialSource(ON::material_from_object);
  // A different id is planted on purpose; the call must succeed and still leave the object's own
  // id in place.
  changed.m_uuid = ON_CreateUuid();
  changed.m_rendering_attributes.AddMappingRef(uuidRhinoRenderApp);
  EXPECT_TRUE(doc.ModifyObjectAttributes(CRhinoObjRef(object), changed));
  EXPECT_EQ(object->Attributes().m_material_index, index);
  EXPECT_EQ(object->Attributes().MaterialSource(), ON::material_from_object);
  EXPECT_NE(object->Attributes().m_rendering_attributes.MappingRef(uuidRhinoRenderApp), nullptr);
  EXPECT_EQ(object->Attributes().m_uuid, id);
  EXPECT_EQ(object->ObjectMaterial().m_diffuse, ON_Color(0, 0, 255));

  CRhinoDoc other;
  auto stranger = CRhinoObject::CreateSurfaceObject({Quad()});
  // Three refusals: an object of another document, an object that belongs to none, and an empty
  // reference.
  EXPECT_FALSE(other.ModifyObjectAttributes(CRhinoObjRef(object), changed));
  EXPECT_FALSE(doc.ModifyObjectAttributes(CRhinoObjRef(stranger.get()), changed));
  EXPECT_FALSE(doc.ModifyObjectAttributes(CRhinoObjRef(), changed));
}

// Selected objects come back in the order of selection, not in that of the document: b was chosen
// first and stays first, even when selected again.
TEST(Document, SelectionKeepsOrderAndRefusesStrangers)
{
  CRhinoDoc doc, other;
  CRhinoObject* a = doc.AddObject(CRhinoObject::CreateMeshObject(Quad()));
  CRhinoObject* b = doc.AddObject(CRhinoObject::CreateMeshObject(Quad()));
  CRhinoObject* foreign = other.AddObject(CRhinoObject::CreateMeshObject(Quad()));
  EXPECT_TRUE(doc.Select(b));
  EXPECT_TRUE(doc.Select(a));
  EXPECT_TRUE(doc.Select(b)); // already selected: once
  // An object of another document is refused and leaves the selection as it was, so the count
  // below is 2.
  EXPECT_FALSE(doc.Select(foreign));
  ON_SimpleArray<const CRhinoObject*> selected;
  ASSERT_EQ(doc.SelectedObjects(selected), 2);
  EXPECT_EQ(selected[0], b);
  EXPECT_EQ(selected[1], a);
  doc.Select(b, false);
  EXPECT_FALSE(doc.IsSelected(b));
  doc.UnselectAll();
  ON_SimpleArray<const CRhinoObject*> none;
  EXPECT_EQ(doc.SelectedObjects(none), 0);
}

// The application merely points at its active document. The destructor must clear that pointer, or
// ActiveDoc would return a deleted document.
TEST(Document, RegenCountsAndDestructionClearsTheActiveDocument)
{
  auto doc = std::make_unique<CRhinoDoc>();
  doc->Regen();
  doc->Regen();
  EXPECT_EQ(doc->RegenCount(), 2);
  RhinoApp().SetActiveDoc(doc.get());
  doc.reset();
  EXPECT_EQ(RhinoApp().ActiveDoc(), nullptr);
}

// Setting a record again under the same id replaces the old one, so two ids give two records after
// three calls. The new bytes have not been judged yet, hence the refusal does not carry over.
TEST(Document, PlugInRecordsAreKeptPerPlugIn)
{
  CRhinoDoc doc;
  const ON_UUID a = ON_CreateUuid(), b = ON_CreateUuid();
  doc.SetPlugInRecord(a, {1, 2});
  doc.SetPlugInRecord(b, {3});
  doc.SetPlugInRecordRefused(a, true);
  doc.SetPlugInRecord(a, {4});
  ASSERT_EQ(doc.PlugInRecords().size(), 2u);
  EXPECT_EQ(doc.PlugInRecord(a)->m_bytes, std::vector<unsigned char>{4});
  EXPECT_FALSE(doc.PlugInRecord(a)->m_bRefused) << "a new record clears the refusal";
  EXPECT_EQ(doc.PlugInRecord(ON_CreateUuid()), nullptr);
}

// Built-in surfaces: natural domains, outward normals, positions on the surface.
TEST(BuiltInSurface, MeshesHaveNaturalDomainsAndSurfacePoints)
{
  using K = CRhinoGeometrySource::kind;
  const double pi = std::numbers::pi;
  struct Row
  {
    K kind;
    ON_Interval u, v;
    int quads; // of the 4 x 2 faces; the rest are triangles
  };
  // Supplies the default sizes, which Surface() leaves untouched, so the expected domains follow
  // if the defaults change.
  CRhinoGeometrySource probe;
  // Angles run in radians and lengths in model units: a cylinder's u is its turn and its v the
  // height. With two rows on the sphere, each touches a pole, so it has no quads.
  const Row rows[] = {
      {K::plane, ON_Interval(0, probe.m_width), ON_Interval(0, probe.m_height), 8},
      {K::sphere, ON_Interval(0, 2 * pi), ON_Interval(-pi / 2, pi / 2), 0}, // both rows touch a pole
      {K::cylinder, ON_Interval(0, 2 * pi), ON_Interval(0, probe.m_height), 8},
      {K::torus, ON_Interval(0, 2 * pi), ON_Interval(0, 2 * pi), 8},
  };
  for (const Row& row : rows)
  {
    std::vector<ON_Mesh> meshes;
    std::string error;
    ASSERT_TRUE(RhinoMeshBuiltInSurface(Surface(row.kind), meshes, error)) << error;
    ASSERT_EQ(meshes.size(), 1u);
    const ON_Mesh& m = meshes[0];
    EXPECT_EQ(m.m_srf_domain[0], row.u);
    EXPECT_EQ(m.m_srf_domain[1], row.v);
    EXPECT_TRUE(m.HasSurfaceParameters());
    EXPECT_TRUE(m.HasPackedTextureRegion());
    // Four segments need five columns even where the surface closes, since the seam has two
    // parameters, 0 and 2 pi, for the same points.
    EXPECT_EQ(m.VertexCount(), 5 * 3);
    EXPECT_EQ(m.FaceCount(), 4 * 2);
    EXPECT_EQ(m.QuadCount(), row.quads);
  }
  // The sphere's points lie on it and its normals point outwards.
  std::vector<ON_Mesh> sphere;
  std::string error;
  CRhinoGeometrySource s = Surface(K::sphere);
  // The radius and the shifted origin differ from a unit sphere at 0, so leaving either out of the
  // calculation would show.
  s.m_radius = 2;
  s.m_origin = ON_3dPoint(1, 0, 0);
  ASSERT_TRUE(RhinoMeshBuiltInSurface(s, sphere, error));
  ON_Mesh& m = sphere[0];
  m.ComputeFaceNormals();
  // The vertices are stored in single precision, which sets the tolerance.
  for (int i = 0; i < m.VertexCount(); i++)
    EXPECT_NEAR(ON_3dPoint(m.m_V[i]).DistanceTo(s.m_origin), 2.0, 1e-5);
  const ON_MeshFace& f = m.m_F[m.FaceCount() / 2];
  const ON_3fPoint& corner = m.m_V[f.vi[0]];
  const ON_3fVector& n = m.m_FN[m.FaceCount() / 2];
  // The product of the normal and the vector from the centre to a corner of the face is positive
  // if the normal points outwards. Just x is shifted by 1, because the centre is (1, 0, 0).
  EXPECT_GT(n.x * (corner.x - 1) + n.y * corner.y + n.z * corner.z, 0.0f);
}

// The sphere's pole rows are triangles of three points apart, so that every face, split
// into triangles, has a real normal; the vertices and texture layout stay the grid's.
TEST(BuiltInSurface, SphereHasNoDegenerateFacesAtItsPoles)
{
  // Two rows leave no room for quads, three leave one row of 6, and eight leave 6 x 6 = 36. The
  // vertex count stays 7 per line, poles included.
  for (int v_segments : {2, 3, 8})
  {
    CRhinoGeometrySource s = Surface(CRhinoGeometrySource::kind::sphere);
    s.m_u_segments = 6;
    s.m_v_segments = v_segments;
    std::vector<ON_Mesh> meshes;
    std::string error;
    ASSERT_TRUE(RhinoMeshBuiltInSurface(s, meshes, error)) << error;
    ON_Mesh& m = meshes[0];
    EXPECT_EQ(m.VertexCount(), 7 * (v_segments + 1));
    EXPECT_EQ(m.FaceCount(), 6 * v_segments);
    EXPECT_EQ(m.QuadCount(), 6 * (v_segments - 2));
    // Splitting comes first, because normals are kept per face and the split changes the faces.
    m.ConvertQuadsToTriangles();
    m.ComputeFaceNormals();
    for (int f = 0; f < m.FaceCount(); f++)
    {
      const ON_3fVector& n = m.m_FN[f];
      // A triangle without area has no direction to give and would miss the length of 1.
      EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f) << v_segments << " rows, face " << f;
    }
  }
}

// The six faces share one texture square, each in a cell a third wide and half high. Coordinates
// must stay inside their cell, or one face would show the image meant for another.
TEST(BuiltInSurface, BoxPacksSixFacesIntoSixCells)
{
  std::vector<ON_Mesh> faces;
  std::string error;
  CRhinoGeometrySource box = Surface(CRhinoGeometrySource::kind::box);
  box.m_width = 2;
  ASSERT_TRUE(RhinoMeshBuiltInSurface(box, faces, error)) << error;
  ASSERT_EQ(faces.size(), 6u);
  double area = 0;
  for (std::size_t i = 0; i < faces.size(); i++)
  {
    const ON_Interval* p = faces[i].m_packed_tex_domain;
    EXPECT_NEAR(p[0].Length(), 1.0 / 3, 1e-12);
    EXPECT_NEAR(p[1].Length(), 0.5, 1e-12);
    area += p[0].Length() * p[1].Length();
    ASSERT_TRUE(faces[i].HasTextureCoordinates());
    for (const ON_2fPoint& t : faces[i].m_T)
    {
      // The coordinates are single precision and the cell bounds double, so a point on the edge
      // may round slightly outside.
      EXPECT_GE(t.x, p[0].Min() - 1e-6);
      EXPECT_LE(t.x, p[0].Max() + 1e-6);
      EXPECT_GE(t.y, p[1].Min() - 1e-6);
      EXPECT_LE(t.y, p[1].Max() + 1e-6);
    }
    // Compares each cell with those of the faces before it, so each pair is checked once.
    for (std::size_t k = 0; k < i; k++)
      EXPECT_FALSE(faces[k].m_packed_tex_domain[0] == p[0] && faces[k].m_packed_tex_domain[1] == p[1]);
  }
  // Six cells of 1/3 x 1/2 make 1, so together with the distinct cells above the whole square is
  // used.
  EXPECT_NEAR(area, 1.0, 1e-12);
  EXPECT_EQ(faces[0].m_srf_domain[0], ON_Interval(0, 2)) << "the front face spans the width";
}

// Each row spoils one value of an otherwise good source. The refusal must name the reason, leave
// the mesh list empty, and make RhinoCreateBuiltInSurfaceObject return null for the same source.
TEST(BuiltInSurface, BadParametersAreRefused)
{
  using K = CRhinoGeometrySource::kind;
  struct Row
  {
    K kind;
    // A plain function pointer suffices, because the lambdas in the table capture nothing.
    void (*spoil)(CRhinoGeometrySource&);
    const char* reason;
  };
  // The torus row sets just the minor radius to 2, which must be refused against the default
  // radius. The mesh_file row changes nothing, since the kind itself is the fault.
  const Row rows[] = {
      {K::sphere, [](CRhinoGeometrySource& s) { s.m_radius = 0; }, "radius must be a positive number"},
      {K::torus, [](CRhinoGeometrySource& s) { s.m_minor_radius = 2; }, "minor_radius must be below radius"},
      {K::box, [](CRhinoGeometrySource& s) { s.m_depth = NAN; }, "depth must be a positive number"},
      // Sizes whose points would overflow single precision (or its products of them).
      {K::sphere, [](CRhinoGeometrySource& s) { s.m_radius = 1e30; },
       "radius 1e+30 is above the limit of 1e+10"},
      {K::cylinder, [](CRhinoGeometrySource& s) { s.m_height = 2e10; },
       "height 2e+10 is above the limit of 1e+10"},
      {K::plane, [](CRhinoGeometrySource& s) { s.m_origin.z = -1e30; },
       "origin coordinate -1e+30 is beyond the limit of 1e+10 either side of 0"},
      {K::plane, [](CRhinoGeometrySource& s) { s.m_u_segments = 0; }, "segments must lie between 1 and 1024"},
      {K::mesh_file, [](CRhinoGeometrySource&) {}, "not a built-in surface"},
  };
  for (const Row& row : rows)
  {
    CRhinoGeometrySource s = Surface(row.kind);
    row.spoil(s);
    std::vector<ON_Mesh> meshes;
    std::string error;
    EXPECT_FALSE(RhinoMeshBuiltInSurface(s, meshes, error));
    EXPECT_EQ(error, row.reason);
    EXPECT_TRUE(meshes.empty());
    EXPECT_EQ(RhinoCreateBuiltInSurfaceObject(s), nullptr);
  }
}

// Box faces have domains and packed cells of their own, while a joined mesh has one set for all.
// Joining must convert the parameters so that a surface parameter mapping still gives each vertex
// the coordinates it had before.
TEST(JoinMeshes, KeepsSurfaceParameterTextureCoordinates)
{
  std::vector<ON_Mesh> faces;
  std::string error;
  ASSERT_TRUE(RhinoMeshBuiltInSurface(Surface(CRhinoGeometrySource::kind::box), faces, error));
  ON_TextureMapping srfp;
  srfp.SetSurfaceParameterMapping();
  std::vector<ON_2fPoint> expected;
  // Taken by reference, as the coordinates are computed in the faces themselves; they are
  // collected in face order, which the joined vertices must follow.
  for (ON_Mesh& face : faces)
  {
    ASSERT_TRUE(face.SetTextureCoordinates(srfp));
    for (const ON_2fPoint& t : face.m_T)
      expected.push_back(t);
  }
  ON_Mesh joined = RhinoJoinMeshes(faces);
  ASSERT_EQ(joined.VertexCount(), int(expected.size()));
  // Computed afresh from the joined mesh's parameters, so the comparison does not rest on
  // coordinates merely carried over.
  ASSERT_TRUE(joined.SetTextureCoordinates(srfp));
  for (int i = 0; i < joined.VertexCount(); i++)
  {
    EXPECT_NEAR(joined.m_T[i].x, expected[i].x, 1e-6);
    EXPECT_NEAR(joined.m_T[i].y, expected[i].y, 1e-6);
  }
  // Six sides with a grid of 4 x 2 = 8 faces each: joining neither drops nor merges a face.
  EXPECT_EQ(joined.FaceCount(), 6 * 8);
}
