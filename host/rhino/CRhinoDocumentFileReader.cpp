/*
 * Builds a new document from JSON text, or from a mesh file opened on its own. ReadText parses the
 * JSON and hands the root to one reader object, which goes through the top-level keys, materials,
 * mappings, views, plug-in records and sections, and reads the objects last, since these are
 * checked against the material table and against the objects added before them. A step returns
 * false at its first failure and the reason stays in the shared reader of typed values, so the
 * half-built document is dropped and one message reaches the caller. Meshes from files are read
 * once and later copied from the object that took them, while running totals enforce the
 * document's limits. The plug-ins' read hooks run after the document is complete and has its path.
 */
#include "host/rhino/CRhinoDocumentFile.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentSection.h"
#include "host/rhino/CRhinoJsonReader.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/CRhinoPlugInManager.h"
#include "host/rhino/RhinoBase64.h"
#include "host/rhino/RhinoBuiltInSurfaces.h"
#include "host/rhino/RhinoDocumentFormat.h"
#include "host/rhino/RhinoDocumentPaths.h"
#include "host/rhino/RhinoInputFile.h"
#include "host/rhino/RhinoLimits.h"
#include "host/rhino/RhinoMeshImport.h"
#include "host/rhino/RhinoMeshScene.h"
#include "host/rhino/RhinoPrintableBytes.h"

#include <malloc.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

namespace
{
using json = nlohmann::json;
using Path = std::string; // a JSON path such as "objects[2].geometry"

// ReadTexture casts the checked number straight to the enum, so a type missing from this list
// cannot be read from a document, even if the enum has it.
constexpr int kTextureTypes[] = {ON_Texture::bitmap_texture, ON_Texture::bump_texture,
                                 ON_Texture::transparency_texture, ON_Texture::occlusion_texture,
                                 ON_Texture::emap_texture};
constexpr int kTextureModes[] = {ON_Texture::no_texture_mode, ON_Texture::modulate_texture,
                                 ON_Texture::decal_texture, ON_Texture::blend_texture};
// Surface-parameter mappings are accepted as a type but not with a "frame": ReadMappingFrame
// refuses that pair.
constexpr int kMappingTypes[] = {ON_TextureMapping::srfp_mapping, ON_TextureMapping::plane_mapping,
                                 ON_TextureMapping::cylinder_mapping, ON_TextureMapping::sphere_mapping};
constexpr int kMaterialSources[] = {ON::material_from_layer, ON::material_from_object,
                                    ON::material_from_parent};

// Ties the "kind" text of an object to the object type that ReadGeometry builds.
struct ObjectKind
{
  const char* m_name;
  unsigned int m_type;
};
// ReadGeometry treats every type other than mesh_object as a surface object, so a further kind
// needs a branch there as well as a row here.
constexpr ObjectKind kObjectKinds[] = {{"surface", ON::surface_object}, {"mesh", ON::mesh_object}};

std::string Member(const Path& path, const char* key)
{
  return CRhinoJsonReader::Member(path, key);
}

// Reading -----------------------------------------------------------------------------

// One document read: the reader of typed values, the document's folder and the steps.
class CDocumentReader
{
public:
  // `folder` is what relative mesh and image paths are resolved against.
  explicit CDocumentReader(std::string folder);

  // Meant for one call per reader: the totals and the records of files read belong to one
  // document, and the records hold indices into that document's objects.
  bool ReadDocument(const json& root, CRhinoDoc& doc);
  const std::string& Error() const { return m_r.Error(); }

private:
  // Calls `read` for each element of the array `parent[key]` (absent: none).
  bool ForEach(const json& parent, const Path& path, const char* key,
               const std::function<bool(const json&, const Path&)>& read);

  bool ReadMaterial(const json& value, const Path& path, CRhinoDoc& doc);
  bool ReadTexture(const json& value, const Path& path, ON_Material& material);
  bool ReadMapping(const json& value, const Path& path, CRhinoDoc& doc);
  bool ReadMappingFrame(const json& frame, const Path& path, ON_TextureMapping& mapping);
  bool ReadMappingTransforms(const json& transforms, const Path& path, ON_TextureMapping& mapping);
  bool ReadView(const json& value, const Path& path, CRhinoDoc& doc);
  bool ReadObject(const json& value, const Path& path, CRhinoDoc& doc);
  bool ReadGeometry(const json& value, const Path& path, unsigned int type, const CRhinoDoc& doc,
                    std::unique_ptr<CRhinoObject>& object);
  // The meshes of the mesh file `file` for an object of `type`: read, or copied from the
  // object that read it (`bCopied`; for a mesh object, its one mesh, joined already).
  bool ReadMeshFile(const std::string& file, const Path& path, unsigned int type, const CRhinoDoc& doc,
                    std::vector<ON_Mesh>& meshes, bool& bCopied);
  // The mesh of part `part` of the mesh file's scene: taken from the scene read for an
  // earlier object, or copied from the object that took it (`bCopied`).
  bool ReadMeshPart(const std::string& file, int part, const Path& path, unsigned int type,
                    const CRhinoDoc& doc, std::vector<ON_Mesh>& meshes, bool& bCopied);
  // Counts the copy of `object`'s meshes for an object of `type` against the limit of
  // repeated meshes and appends them to `meshes`.
  bool CopyMeshes(const CRhinoObject& object, unsigned int type, const Path& path,
                  std::vector<ON_Mesh>& meshes);
  bool ReadSurfaceSource(const json& value, const Path& path, CRhinoGeometrySource& source);
  bool ReadAttributes(const json& value, const Path& path, const CRhinoDoc& doc, ON_3dmObjectAttributes& a);
  bool ReadMappingRef(const json& value, const Path& path, ON_3dmObjectAttributes& a);
  bool ReadPlugInRecord(const json& value, const Path& path, CRhinoDoc& doc);

  // Holds the message of the failure, so the steps pass back only false and `return m_r.Fail(...)`
  // both records and reports.
  CRhinoJsonReader m_r;
  std::string m_folder;
  // The fields a document and an object may have: the host's own and the sections'.
  std::vector<const char*> m_document_keys, m_object_keys;
  std::int64_t m_faces = 0;         // faces of the meshes read so far, each object's counted
  std::int64_t m_surface_faces = 0; // of them, faces of built-in surfaces
  std::int64_t m_repeated = 0;      // faces and vertices of the copies of mesh files named again

  // A mesh file read for an object of a type: a further object of that type naming the same
  // file (by identity, so a link or another spelling of its path is the same file) copies
  // the meshes of the object at `m_object` (an index into the document's objects).
  struct CMeshFileRead
  {
    CRhinoFileIdentity m_identity;
    // Part of the key because a mesh object keeps the file's meshes joined into one, while a
    // surface object keeps them apart; a copy across the two types would lose that difference.
    unsigned int m_type;
    int m_object;
  };
  std::vector<CMeshFileRead> m_mesh_files;

  // A mesh file read as a scene for objects naming its parts; m_taken[i]: the index of the
  // object that took part i's mesh, -1 while it is in the scene.
  struct CSceneRead
  {
    CRhinoFileIdentity m_identity;
    CRhinoMeshScene m_scene;
    std::vector<int> m_taken;
  };
  // Scenes stay until the reader is gone, so a part first named by a late object still finds its
  // mesh without a second read of the file.
  std::vector<std::unique_ptr<CSceneRead>> m_scenes;
};

// The key lists hold plain pointers to the sections' strings, so those strings must outlive the
// reader. Adding the sections' keys here is what lets a document carry fields that this code does
// not know itself.
CDocumentReader::CDocumentReader(std::string folder)
    : m_folder(std::move(folder)), m_document_keys{"format",     "version", "materials", "texture_mappings",
                                                   "objects",    "views",   "up",        "units",
                                                   "plugin_data"},
      m_object_keys{"id", "name", "kind", "geometry", "attributes"}
{
  for (const CRhinoDocumentSection& section : RhinoDocumentSections())
  {
    m_document_keys.push_back(section.m_document_key);
    m_object_keys.insert(m_object_keys.end(), section.m_object_keys.begin(), section.m_object_keys.end());
  }
}

bool CDocumentReader::ForEach(const json& parent, const Path& path, const char* key,
                              const std::function<bool(const json&, const Path&)>& read)
{
  const json* array = nullptr;
  if (!m_r.Array(parent, path, key, array)) return false;
  // An absent array leaves the pointer null, which counts as an empty one and not as an error.
  if (!array) return true;
  // Stops at the first element that fails. The path passed on names the element, such as
  // "objects[2]" for the third object, so that messages point to the place.
  for (std::size_t i = 0; i < array->size(); i++)
    if (!read((*array)[i], CRhinoJsonReader::Element(Member(path, key), i))) return false;
  return true;
}

bool CDocumentReader::ReadDocument(const json& root, CRhinoDoc& doc)
{
  if (!m_r.Object(root, "", m_document_keys)) return false;
  std::string format;
  int version = 0;
  // The trailing true marks a key as required. Without it an absent key leaves the variable as it
  // was, and the steps below rely on that for their defaults.
  if (!m_r.String(root, "", "format", format, true) || !m_r.Integer(root, "", "version", version, true))
    return false;
  // The format is checked before the version, so a foreign file with its own version number is
  // reported as the wrong format.
  if (format != kRhinoDocumentFormatName) return m_r.Fail("format", "expected \"velmora\"");
  if (version < 1 || version > kRhinoDocumentFormatVersion)
    return m_r.Fail("version",
                    "expected 1 (version " + std::to_string(version) + " is not known to this program)");

  std::string up, units;
  if (!m_r.String(root, "", "up", up) || !m_r.String(root, "", "units", units)) return false;
  // The key's presence is tested, not the text: an absent "up" leaves `up` empty and means z-up,
  // while a stated empty text is refused.
  if (root.contains("up") && up != "y" && up != "z") return m_r.Fail("up", "expected \"y\" or \"z\"");
  // Must be set before the objects are read, as ReadGeometry uses it to decide whether to turn the
  // meshes.
  doc.m_bMeshFilesYUp = up == "y";
  // With no "units" key m_units stays empty, which means that no unit is stated.
  if (root.contains("units"))
  {
    if (std::none_of(std::begin(kRhinoUnitNames), std::end(kRhinoUnitNames),
                     [&](const CRhinoUnitName& u) { return units == u.m_name; }))
      return m_r.Fail("units", "expected \"mm\", \"cm\", \"m\", \"in\" or \"ft\"");
    doc.m_units = units;
  }

  // Adapts a member function that also takes the document to the two-argument callback of ForEach.
  // It holds `doc` by reference, which is enough because ForEach calls it before this function
  // returns.
  auto with_doc = [&](bool (CDocumentReader::*read)(const json&, const Path&, CRhinoDoc&))
  { return [this, read, &doc](const json& v, const Path& p) { return (this->*read)(v, p, doc); }; };
  // Materials must come before the objects, whose material_index is checked against the finished
  // table. The chain stops at the first list that fails, leaving that failure's message in m_r.
  if (!ForEach(root, "", "materials", with_doc(&CDocumentReader::ReadMaterial)) ||
      !ForEach(root, "", "texture_mappings", with_doc(&CDocumentReader::ReadMapping)) ||
      !ForEach(root, "", "views", with_doc(&CDocumentReader::ReadView)) ||
      !ForEach(root, "", "plugin_data", with_doc(&CDocumentReader::ReadPlugInRecord)))
    return false;

  // The sections (the rendering kit's contents) come before the objects that refer to them.
  for (const CRhinoDocumentSection& section : RhinoDocumentSections())
  {
    std::string error;
    const auto found = root.find(section.m_document_key);
    // A section absent from the file is still called, with a JSON null, so that it can act on its
    // absence. The value is static because `value` may refer to it.
    static const json kNoSection;
    const json& value = found == root.end() ? kNoSection : *found; // a reference: no copy of the section
    if (!section.m_read_document(value, m_folder, doc, error)) return m_r.Fail("", error);
  }
  // Last, because the objects need the material table, the up axis and the sections' contents in
  // place.
  return ForEach(root, "", "objects", with_doc(&CDocumentReader::ReadObject));
}

// Reads straight into a default material, so keys left out keep ON_Material's own values. The
// material joins the table only after all its fields and textures have been read.
bool CDocumentReader::ReadMaterial(const json& value, const Path& path, CRhinoDoc& doc)
{
  ON_Material m;
  const bool ok =
      m_r.Object(value, path,
                 {"id", "name", "ambient", "diffuse", "emission", "specular", "reflectivity", "shine",
                  "transparency", "textures"}) &&
      m_r.Uuid(value, path, "id", m.m_material_id) && m_r.String(value, path, "name", m.m_material_name) &&
      m_r.Color(value, path, "ambient", m.m_ambient) && m_r.Color(value, path, "diffuse", m.m_diffuse) &&
      m_r.Color(value, path, "emission", m.m_emission) && m_r.Color(value, path, "specular", m.m_specular) &&
      m_r.Number(value, path, "reflectivity", m.m_reflectivity, 0.0, 1.0) &&
      m_r.Number(value, path, "shine", m.m_shine, 0.0, 255.0) &&
      m_r.Number(value, path, "transparency", m.m_transparency, 0.0, 1.0) &&
      ForEach(value, path, "textures", [&](const json& t, const Path& p) { return ReadTexture(t, p, m); });
  // Objects name materials by index, so the order of the "materials" array matters and nothing may
  // be skipped here without shifting the later ones.
  if (ok) doc.m_material_table.AddMaterial(m);
  return ok;
}

bool CDocumentReader::ReadTexture(const json& value, const Path& path, ON_Material& material)
{
  ON_Texture t;
  std::string file, normal_map, filter;
  // Type and mode are read as plain integers, starting from the texture's defaults, and cast to
  // their enums after the check. An image of -1 stands for "no image index given".
  int type = t.m_type, mode = t.m_mode, image = -1;
  // Starts from the texture's defaults, so copying it back below changes nothing when "blend_rgb"
  // is absent.
  double blend[4] = {t.m_blend_RGB[0], t.m_blend_RGB[1], t.m_blend_RGB[2], t.m_blend_RGB[3]};
  const bool ok =
      m_r.Object(value, path,
                 {"id", "file", "image", "type", "on", "mode", "mapping_channel", "blend_constant",
                  "blend_rgb", "normal_map", "filter"}) &&
      m_r.Uuid(value, path, "id", t.m_texture_id) && m_r.String(value, path, "file", file) &&
      m_r.Enumerated(value, path, "type", kTextureTypes, type) && m_r.Bool(value, path, "on", t.m_bOn) &&
      m_r.Enumerated(value, path, "mode", kTextureModes, mode) &&
      m_r.Integer(value, path, "mapping_channel", t.m_mapping_channel_id) &&
      m_r.Color(value, path, "blend_constant", t.m_blend_constant) &&
      m_r.Numbers(value, path, "blend_rgb", blend) && m_r.String(value, path, "normal_map", normal_map) &&
      m_r.String(value, path, "filter", filter) && m_r.Integer(value, path, "image", image);
  if (!ok) return false;
  // -1 is the internal mark for an absent key, so a file that states it, or any other negative
  // index, is refused instead of being taken as absent.
  if (value.contains("image") && image < 0)
    return m_r.Fail(Member(path, "image"), "expected an image index from 0");
  if (value.contains("normal_map"))
  {
    const auto kind = std::find_if(std::begin(kRhinoNormalMapNames), std::end(kRhinoNormalMapNames),
                                   [&](const CRhinoNormalMapName& k) { return normal_map == k.m_name; });
    if (kind == std::end(kRhinoNormalMapNames))
      return m_r.Fail(Member(path, "normal_map"), "expected \"tangent\" or \"tangent-directx\"");
    t.m_normal_map = kind->m_kind;
  }
  // An empty filter text finds no name, yet it is not an error: the two tests below skip it and
  // the texture keeps its default filter.
  const auto named =
      std::find(std::begin(ON_Texture::FilterNames), std::end(ON_Texture::FilterNames), filter);
  if (!filter.empty() && named == std::end(ON_Texture::FilterNames))
    return m_r.Fail(Member(path, "filter"), "expected \"nearest\" or \"bilinear\"");
  // The position of the name in FilterNames is used as the enum value, so the names must stay in
  // the order of ON_Texture::FILTER.
  if (!filter.empty())
    t.m_filter = static_cast<ON_Texture::FILTER>(named - std::begin(ON_Texture::FilterNames));
  // With "image": 2 the texture's name is formed from the resolved file and the number 2, which
  // names an image inside that file; without the key the file itself is the image.
  const std::string resolved = RhinoResolveInFolder(m_folder, file);
  t.m_filename = ON_wString((image >= 0 ? RhinoEmbeddedImagePath(resolved, image) : resolved).c_str());
  t.m_type = static_cast<ON_Texture::TYPE>(type);
  t.m_mode = static_cast<ON_Texture::MODE>(mode);
  std::copy(std::begin(blend), std::end(blend), t.m_blend_RGB);
  material.m_textures.Append(t);
  return true;
}

// Reads the id, name, type and cap first, because the frame's reader needs the type to choose its
// keys and the cap to set up a cylinder. A mapping with neither "frame" nor "transforms" keeps the
// default transforms.
bool CDocumentReader::ReadMapping(const json& value, const Path& path, CRhinoDoc& doc)
{
  ON_TextureMapping mapping;
  int type = 0;
  if (!m_r.Object(value, path, {"id", "name", "type", "capped", "frame", "transforms"}) ||
      !m_r.Uuid(value, path, "id", mapping.m_mapping_id, true) ||
      !m_r.String(value, path, "name", mapping.m_mapping_name) ||
      !m_r.Enumerated(value, path, "type", kMappingTypes, type, true) ||
      !m_r.Bool(value, path, "capped", mapping.m_bCapped))
    return false;
  mapping.m_type = static_cast<ON_TextureMapping::TYPE>(type);
  const auto frame = value.find("frame");
  const auto transforms = value.find("transforms");
  // Both describe where the mapping lies, so accepting the two together would make the result
  // depend on which was read last.
  if (frame != value.end() && transforms != value.end())
    return m_r.Fail(path, "expected either \"frame\" or \"transforms\", not both");
  if (frame != value.end() && !ReadMappingFrame(*frame, Member(path, "frame"), mapping)) return false;
  if (transforms != value.end() && !ReadMappingTransforms(*transforms, Member(path, "transforms"), mapping))
    return false;
  // A negative result means that the table refused the mapping, and this is reported as a repeated
  // id.
  if (doc.m_texture_mapping_table.AddMapping(mapping) < 0)
    return m_r.Fail(Member(path, "id"), "a duplicate id");
  return true;
}

// Turns the readable form of a mapping (origin, axes, radius) into the mapping's own data through
// the Set function of its type. Each type accepts only its own keys.
bool CDocumentReader::ReadMappingFrame(const json& frame, const Path& path, ON_TextureMapping& mapping)
{
  ON_3dPoint origin;
  // The defaults used for keys left out: a plane gets the world axes, a cylinder stands along z,
  // and a radius is 1.
  ON_3dVector x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  double radius = 1.0;
  // The cap, id and name already read are kept aside and put back after the switch, so they hold
  // the file's values whatever the Set call does to them.
  const bool bCapped = mapping.m_bCapped;
  const ON_UUID id = mapping.m_mapping_id;
  const ON_wString name = mapping.m_mapping_name;
  bool ok = false;
  switch (mapping.m_type)
  {
  case ON_TextureMapping::plane_mapping:
    ok = m_r.Object(frame, path, {"origin", "x", "y", "z"}) && m_r.Point(frame, path, "origin", origin) &&
         m_r.Vector(frame, path, "x", x) && m_r.Vector(frame, path, "y", y) &&
         m_r.Vector(frame, path, "z", z);
    // Tested only when the keys were read well. Otherwise `ok` is false and m_r already has the
    // more exact message, which a second Fail would compete with.
    if (ok && !mapping.SetPlaneMapping(origin, x, y, z))
      return m_r.Fail(path, "expected three independent axes");
    break;
  case ON_TextureMapping::cylinder_mapping:
    ok = m_r.Object(frame, path, {"origin", "axis", "radius"}) && m_r.Point(frame, path, "origin", origin) &&
         m_r.Vector(frame, path, "axis", z) && m_r.Positive(frame, path, "radius", radius);
    if (ok && !mapping.SetCylinderMapping(origin, z, radius, bCapped))
      return m_r.Fail(path, "expected a non-zero axis and a positive radius");
    break;
  case ON_TextureMapping::sphere_mapping:
    ok = m_r.Object(frame, path, {"center", "radius"}) && m_r.Point(frame, path, "center", origin) &&
         m_r.Positive(frame, path, "radius", radius);
    if (ok && !mapping.SetSphereMapping(origin, radius)) return m_r.Fail(path, "expected a positive radius");
    break;
  // Reached by a surface-parameter mapping, which follows the surface's own parameters and so has
  // no position to state.
  default:
    return m_r.Fail(path, "a surface-parameter mapping has no frame");
  }
  mapping.m_mapping_id = id;
  mapping.m_mapping_name = name;
  mapping.m_bCapped = bCapped;
  return ok;
}

// Sets the three matrices directly, without the frame's Set functions. A matrix left out keeps the
// value of a new ON_TextureMapping.
bool CDocumentReader::ReadMappingTransforms(const json& transforms, const Path& path,
                                            ON_TextureMapping& mapping)
{
  return m_r.Object(transforms, path, {"point", "normal", "uvw"}) &&
         m_r.Xform(transforms, path, "point", mapping.m_Pxyz) &&
         m_r.Xform(transforms, path, "normal", mapping.m_Nxyz) &&
         m_r.Xform(transforms, path, "uvw", mapping.m_uvw);
}

bool CDocumentReader::ReadView(const json& value, const Path& path, CRhinoDoc& doc)
{
  CRhinoNamedView view;
  const bool ok =
      m_r.Object(value, path, {"name", "location", "target", "up", "lens_angle"}) &&
      m_r.String(value, path, "name", view.m_name) && m_r.Point(value, path, "location", view.m_location) &&
      m_r.Point(value, path, "target", view.m_target) && m_r.Vector(value, path, "up", view.m_up) &&
      m_r.Number(value, path, "lens_angle", view.m_lens_angle, 0.01, 179.0);
  if (!ok) return false;
  if (view.m_name.IsEmpty()) return m_r.Fail(Member(path, "name"), "expected a name");
  // Equal points would leave the camera without a viewing direction.
  if (view.m_location == view.m_target)
    return m_r.Fail(Member(path, "target"), "expected a point other than location");
  // Views are kept in file order and names may repeat; the display pipeline's SetupViewport takes
  // the first one that matches.
  doc.m_named_views.push_back(view);
  return true;
}

// Completes an object before the document gets it: kind, geometry, attributes, then the sections'
// data. ReadGeometry creates the object, so it has to succeed before anything can be set on it.
bool CDocumentReader::ReadObject(const json& value, const Path& path, CRhinoDoc& doc)
{
  std::string kind_name;
  if (!m_r.Object(value, path, m_object_keys) || !m_r.String(value, path, "kind", kind_name, true))
    return false;
  const ObjectKind* kind = nullptr;
  for (const ObjectKind& k : kObjectKinds)
    if (kind_name == k.m_name) kind = &k;
  if (!kind) return m_r.Fail(Member(path, "kind"), "expected \"surface\" or \"mesh\"");

  CRhinoObjectAttributes attributes;
  std::unique_ptr<CRhinoObject> object;
  const auto geometry = value.find("geometry");
  if (geometry == value.end()) return m_r.Fail(Member(path, "geometry"), "expected an object");
  if (!m_r.Uuid(value, path, "id", attributes.m_uuid) ||
      !m_r.String(value, path, "name", attributes.m_name) ||
      !ReadGeometry(*geometry, Member(path, "geometry"), kind->m_type, doc, object))
    return false;
  const auto attributes_json = value.find("attributes");
  if (attributes_json != value.end() &&
      !ReadAttributes(*attributes_json, Member(path, "attributes"), doc, attributes))
    return false;
  // AddObject would quietly give a repeated id a new value, and references to that id would then
  // reach the wrong object, so the repeat is refused here. An object without an id passes with the
  // nil one and gets its id from AddObject.
  if (!ON_UuidIsNil(attributes.m_uuid) && doc.LookupObject(attributes.m_uuid))
    return m_r.Fail(Member(path, "id"), "a duplicate id");

  object->SetAttributes(attributes);
  // Each section looks for its own keys in the object's whole JSON value. The attributes are
  // already set by then, but an object that stated no id still has the nil one.
  for (const CRhinoDocumentSection& section : RhinoDocumentSections())
  {
    std::string error;
    if (!section.m_read_object(value, path, m_folder, *object, error)) return m_r.Fail("", error);
  }
  // The object lands at the index that was ObjectCount() while its geometry was read, which is the
  // index that ReadMeshFile and ReadMeshPart noted for it.
  doc.AddObject(std::move(object));
  return true;
}

// Fills `meshes` from a mesh file, from one part of it or from a built-in surface, counts the
// faces, and wraps the meshes in an object of `type` that remembers its source. The source is what
// lets the document be written again without storing meshes.
bool CDocumentReader::ReadGeometry(const json& value, const Path& path, unsigned int type,
                                   const CRhinoDoc& doc, std::unique_ptr<CRhinoObject>& object)
{
  // Only a first sieve, with the keys of all geometry forms together. Each branch below narrows it
  // to what its own form may have.
  if (!m_r.Object(value, path,
                  {"file", "part", "surface", "origin", "segments", "radius", "minor_radius", "width",
                   "height", "depth"}))
    return false;
  CRhinoGeometrySource source;
  std::vector<ON_Mesh> meshes;
  bool bCopied = false;
  std::string error;
  if (value.contains("file"))
  {
    std::string file;
    // Counting the keys finds strangers: {"file", "radius"} has two keys but no "part", so one is
    // expected and it is refused, while {"file", "part"} has the two expected.
    if (value.size() != (value.contains("part") ? 2u : 1u))
      return m_r.Fail(path, "expected only \"file\" and \"part\" for a mesh file");
    if (!m_r.String(value, path, "file", file, true) || !m_r.Integer(value, path, "part", source.m_part))
      return false;
    // A negative part means the whole file further down, so it may not be stated in the document.
    if (value.contains("part") && source.m_part < 0)
      return m_r.Fail(Member(path, "part"), "expected a part index from 0");
    source.m_kind = CRhinoGeometrySource::kind::mesh_file;
    source.m_file = RhinoResolveInFolder(m_folder, file);
    // With a part index only that part's mesh is used; without one, all the meshes of the file.
    if (source.m_part >= 0 ? !ReadMeshPart(source.m_file, source.m_part, path, type, doc, meshes, bCopied)
                           : !ReadMeshFile(source.m_file, path, type, doc, meshes, bCopied))
      return false;
    // Copied meshes come from an object whose meshes were turned when it was read. Turning them
    // again would make the quarter turn a half turn and put the copy upside down.
    if (!bCopied && doc.m_bMeshFilesYUp)
      for (ON_Mesh& mesh : meshes)
        RhinoTurnYUpToZUp(mesh);
  }
  else
  {
    if (!ReadSurfaceSource(value, path, source)) return false;
    // The segment counts are checked before the surface is meshed, so a refused count costs no
    // mesh.
    if (std::string reason = RhinoCheckBuiltInSurfaceSegments(source); !reason.empty())
      return m_r.Fail(path, reason);
    if (!RhinoMeshBuiltInSurface(source, meshes, error)) return m_r.Fail(path, error);
    for (const ON_Mesh& mesh : meshes)
      m_surface_faces += mesh.FaceCount();
    // Built-in surfaces have a limit of their own because a few numbers in the file can ask for
    // many faces. Their faces count again in the total below.
    if (m_surface_faces > RhinoLimits::MaxBuiltInSurfaceFaces)
      return m_r.Fail(path, "the document's built-in surfaces have more than " +
                                std::to_string(RhinoLimits::MaxBuiltInSurfaceFaces) + " faces in all");
  }
  // Counts copies as well, so an object naming a file again adds its full number of faces.
  for (const ON_Mesh& mesh : meshes)
    m_faces += mesh.FaceCount();
  if (m_faces > RhinoLimits::MaxDocumentFaces)
    return m_r.Fail(path, "the document's meshes have more than " +
                              std::to_string(RhinoLimits::MaxDocumentFaces) + " faces in all");
  // A surface object keeps its meshes separate. A mesh object holds a single one: the meshes just
  // read are joined, while a copy is already one mesh and is taken as it is.
  object = type != ON::mesh_object ? CRhinoObject::CreateSurfaceObject(std::move(meshes), source)
           : bCopied               ? CRhinoObject::CreateMeshObject(std::move(meshes[0]), source)
                     : CRhinoObject::CreateMeshObject(RhinoJoinMeshes(std::move(meshes)), source);
  return true;
}

bool CDocumentReader::ReadMeshFile(const std::string& file, const Path& path, unsigned int type,
                                   const CRhinoDoc& doc, std::vector<ON_Mesh>& meshes, bool& bCopied)
{
  std::string error;
  CRhinoFileIdentity identity;
  // A file whose identity cannot be had is read (and refused) as any other.
  const bool bIdentity = RhinoInputFileIdentity(file, identity, error);
  // Without an identity nothing matches, so the file goes to the importer, whose error then
  // explains the trouble.
  const auto earlier = std::find_if(m_mesh_files.begin(), m_mesh_files.end(),
                                    [&](const CMeshFileRead& r)
                                    { return bIdentity && r.m_identity == identity && r.m_type == type; });
  if (earlier == m_mesh_files.end())
  {
    if (!RhinoImportMeshFile(file, meshes, error)) return m_r.Fail(Member(path, "file"), error);
    // The object being read is not in the document yet, so the current count is the index it will
    // get. This holds because nothing else adds objects in between, and a failure from here on
    // ends the whole reading.
    if (bIdentity) m_mesh_files.push_back({identity, type, doc.ObjectCount()});
    return true;
  }

  const CRhinoObject* from = doc.Object(earlier->m_object);
  assert(from && (type != ON::mesh_object || from->ObjectType() == ON::mesh_object));
  // Tells ReadGeometry that the meshes are already turned and, for a mesh object, already joined.
  bCopied = true;
  return CopyMeshes(*from, type, path, meshes);
}

bool CDocumentReader::ReadMeshPart(const std::string& file, int part, const Path& path, unsigned int type,
                                   const CRhinoDoc& doc, std::vector<ON_Mesh>& meshes, bool& bCopied)
{
  std::string error;
  CRhinoFileIdentity identity;
  // Unlike in ReadMeshFile, a failure here ends the reading, as the identity is the key under
  // which the scene is kept.
  if (!RhinoInputFileIdentity(file, identity, error))
    return m_r.Fail(Member(path, "file"),
                    "cannot read mesh file " + RhinoPrintableBytes(file) + ": " + error);
  auto read = std::find_if(m_scenes.begin(), m_scenes.end(),
                           [&](const std::unique_ptr<CSceneRead>& r) { return r->m_identity == identity; });
  if (read == m_scenes.end())
  {
    auto scene = std::make_unique<CSceneRead>();
    scene->m_identity = identity;
    if (!RhinoReadMeshScene(file, scene->m_scene, error)) return m_r.Fail(Member(path, "file"), error);
    // Given once per file, however many objects name its parts, since the scene is read only the
    // first time.
    for (const std::string& warning : scene->m_scene.m_warnings)
      RhinoApp().Warning("mesh file " + RhinoPrintableBytes(file) + ": " + RhinoPrintableBytes(warning));
    scene->m_taken.assign(scene->m_scene.m_parts.size(), -1);
    m_scenes.push_back(std::move(scene));
    read = m_scenes.end() - 1;
  }
  CSceneRead& r = **read;
  // ReadGeometry has refused negative parts, so the cast keeps the value. A file with 3 parts
  // accepts 0 to 2.
  if (std::size_t(part) >= r.m_scene.m_parts.size())
    return m_r.Fail(Member(path, "part"),
                    "the file has " + std::to_string(r.m_scene.m_parts.size()) + " parts (counted from 0)");
  // The first object naming a part moves the mesh out of the scene, which saves a copy. If objects
  // 0 and 4 both name part 2, object 0 takes it and m_taken[2] becomes 0, and object 4 then copies
  // from object 0.
  if (r.m_taken[std::size_t(part)] < 0)
  {
    r.m_taken[std::size_t(part)] = doc.ObjectCount();
    meshes.push_back(std::move(r.m_scene.m_parts[std::size_t(part)].m_mesh));
    return true;
  }
  bCopied = true;
  return CopyMeshes(*doc.Object(r.m_taken[std::size_t(part)]), type, path, meshes);
}

bool CDocumentReader::CopyMeshes(const CRhinoObject& from, unsigned int type, const Path& path,
                                 std::vector<ON_Mesh>& meshes)
{
  // Copied, after the copies' cost is counted: a surface object holds its meshes twice.
  ON_SimpleArray<const ON_Mesh*> found;
  from.GetMeshes(ON::default_mesh, found);
  std::int64_t size = 0;
  for (const ON_Mesh* mesh : found)
    size += std::int64_t(mesh->FaceCount()) + mesh->VertexCount();
  // A mesh of 1000 faces and 600 vertices adds 1600 for a mesh object and 3200 for a surface
  // object. The total runs over the whole document and is checked before the copies are made, so a
  // document over the limit is refused before their memory is taken.
  m_repeated += type == ON::mesh_object ? size : 2 * size;
  if (m_repeated > RhinoLimits::MaxRepeatedMeshSize)
    return m_r.Fail(Member(path, "file"),
                    "the mesh files named again have more than " +
                        std::to_string(RhinoLimits::MaxRepeatedMeshSize) +
                        " faces and vertices in all (counted once per further object naming them)");
  for (const ON_Mesh* mesh : found)
    meshes.push_back(*mesh);
  return true;
}

// Looks up the surface's row in the table of built-in kinds and lets that row decide which sizes
// are allowed and where each is stored, so a kind's sizes need no code of their own here.
bool CDocumentReader::ReadSurfaceSource(const json& value, const Path& path, CRhinoGeometrySource& source)
{
  std::string name;
  if (!m_r.String(value, path, "surface", name, true)) return false;
  const CRhinoBuiltInSurfaceKind* row = nullptr;
  std::string names;
  for (const CRhinoBuiltInSurfaceKind& k : RhinoBuiltInSurfaceKinds())
  {
    if (name == k.m_name) row = &k;
    // The names are gathered along the way for the message that lists the valid surfaces.
    names += std::string(names.empty() ? "" : ", ") + k.m_name;
  }
  if (!row) return m_r.Fail(Member(path, "surface"), "expected \"file\" or a surface: " + names);
  source.m_kind = row->m_kind;
  // ReadGeometry let through the keys of all kinds, so a size that belongs to another surface is
  // refused here, as is a "part" given without a "file".
  for (const auto& item : value.items())
  {
    const std::string& key = item.key();
    const bool bKnown = key == "surface" || key == "origin" || key == "segments" ||
                        std::any_of(row->m_parameters.begin(), row->m_parameters.end(),
                                    [&](const CRhinoSurfaceParameter& p) { return key == p.m_name; });
    if (!bKnown) return m_r.Fail(Member(path, key.c_str()), std::string("not a size of a ") + row->m_name);
  }
  // p.m_field is a pointer to a member of the source, so each size goes to its own field; a size
  // left out keeps the source's default.
  for (const CRhinoSurfaceParameter& p : row->m_parameters)
    if (!m_r.Positive(value, path, p.m_name, source.*p.m_field)) return false;
  double segments[2] = {double(source.m_u_segments), double(source.m_v_segments)};
  if (!m_r.Point(value, path, "origin", source.m_origin) || !m_r.Numbers(value, path, "segments", segments))
    return false;
  // Checked as doubles before the conversion to int, so a fraction is not cut off unnoticed and a
  // huge number cannot overflow: 32 passes, while 8.5 fails because its floor is 8.
  for (double n : segments)
    if (n != std::floor(n) || n < 1 || n > 1024)
      return m_r.Fail(Member(path, "segments"), "expected two integers from 1 to 1024");
  source.m_u_segments = int(segments[0]);
  source.m_v_segments = int(segments[1]);
  return true;
}

// Changes only what the file states: the source starts from the current value, and the index is
// read in place. The id and name were set by ReadObject and are left alone.
bool CDocumentReader::ReadAttributes(const json& value, const Path& path, const CRhinoDoc& doc,
                                     ON_3dmObjectAttributes& a)
{
  int source = a.MaterialSource();
  if (!m_r.Object(value, path, {"material_index", "material_source", "mappings"}) ||
      !m_r.Integer(value, path, "material_index", a.m_material_index) ||
      !m_r.Enumerated(value, path, "material_source", kMaterialSources, source))
    return false;
  // The table is complete by now, as materials are read before objects. With 3 materials the
  // accepted indices are -1 to 2.
  const int count = doc.m_material_table.MaterialCount();
  if (a.m_material_index < -1 || a.m_material_index >= count)
    return m_r.Fail(Member(path, "material_index"),
                    "expected -1 (the default material) or a material index below " + std::to_string(count));
  a.SetMaterialSource(source);
  return ForEach(value, path, "mappings",
                 [&](const json& v, const Path& p) { return ReadMappingRef(v, p, a); });
}

// Adds the channels of one renderer to the attributes. A renderer may appear once, so all its
// channels stand in a single entry.
bool CDocumentReader::ReadMappingRef(const json& value, const Path& path, ON_3dmObjectAttributes& a)
{
  std::string renderer;
  if (!m_r.Object(value, path, {"renderer", "channels"}) ||
      !m_r.String(value, path, "renderer", renderer, true))
    return false;
  ON_UUID renderer_id = uuidRhinoRenderApp;
  // The reserved name stands for the current renderer's id; for other text the same key is read a
  // second time, now as an id.
  if (renderer != kRhinoCurrentRendererName && !m_r.Uuid(value, path, "renderer", renderer_id, true))
    return false;
  if (a.m_rendering_attributes.MappingRef(renderer_id))
    return m_r.Fail(Member(path, "renderer"), "a renderer listed twice");
  // Points into the attributes' own list, so no further renderer may be added while the channels
  // are appended through it.
  ON_MappingRef* ref = a.m_rendering_attributes.AddMappingRef(renderer_id);
  return ForEach(value, path, "channels",
                 [&](const json& v, const Path& p)
                 {
                   // The channel number and the mapping id are required and replace these first
                   // values; only the transform may be left out and keep its default.
                   ON_MappingChannel channel{1, ON_nil_uuid, ON_Xform()};
                   if (!m_r.Object(v, p, {"channel", "mapping", "transform"}) ||
                       !m_r.Integer(v, p, "channel", channel.m_mapping_channel_id, true) ||
                       !m_r.Uuid(v, p, "mapping", channel.m_mapping_id, true) ||
                       !m_r.Xform(v, p, "transform", channel.m_object_xform))
                     return false;
                   ref->m_mapping_channels.Append(channel);
                   return true;
                 });
}

bool CDocumentReader::ReadPlugInRecord(const json& value, const Path& path, CRhinoDoc& doc)
{
  ON_UUID id;
  std::string data;
  std::vector<unsigned char> bytes;
  if (!m_r.Object(value, path, {"plugin", "data"}) || !m_r.Uuid(value, path, "plugin", id, true) ||
      !m_r.String(value, path, "data", data, true))
    return false;
  if (!RhinoBase64Decode(data, bytes)) return m_r.Fail(Member(path, "data"), "expected base64 text");
  // SetPlugInRecord replaces an earlier record, so without this check a second entry would
  // silently discard the first.
  if (doc.PlugInRecord(id)) return m_r.Fail(Member(path, "plugin"), "a plug-in listed twice");
  // The bytes are only stored here. The plug-ins see them through the read hooks, after the whole
  // document has been read.
  doc.SetPlugInRecord(id, std::move(bytes));
  return true;
}

} // namespace

std::unique_ptr<CRhinoDoc> CRhinoDocumentFile::Read(const std::string& path, std::string& error)
{
  std::vector<unsigned char> bytes;
  CRhinoFileIdentity identity;
  std::string reason;
  // The size limit is handed to the file reader, so an oversized file is refused there and does
  // not reach the JSON parser.
  if (!RhinoReadInputFile(path, bytes, identity, reason, RhinoLimits::MaxInputFileBytes))
  {
    error = "cannot read " + path + ": " + reason;
    return nullptr;
  }
  std::unique_ptr<CRhinoDoc> doc = ReadText(std::string(bytes.begin(), bytes.end()), path, error);
  // Reading mesh files frees much memory inside the heap, in pieces that the allocator keeps
  // (some 50 MB for a million-triangle OBJ); it goes back to the system before the work.
  malloc_trim(0);
  return doc;
}

std::unique_ptr<CRhinoDoc> CRhinoDocumentFile::ReadText(const std::string& text, const std::string& path,
                                                        std::string& error)
{
  json root;
  std::string reason;
  if (!CRhinoJsonReader::Parse(text, root, reason))
  {
    error = "cannot read " + path + ": " + RhinoPrintableBytes(reason);
    return nullptr;
  }

  // Made absolute so that relative paths in the document resolve against its own folder. Messages
  // keep the path as the caller wrote it.
  const std::string absolute = RhinoAbsolutePath(path);
  auto doc = std::make_unique<CRhinoDoc>();
  CDocumentReader reader(RhinoFolderOf(absolute));
  if (!reader.ReadDocument(root, *doc))
  {
    // The message can quote text from the file, so it is made printable before it is passed on.
    error = "cannot read " + path + ": " + RhinoPrintableBytes(reader.Error());
    return nullptr;
  }
  // Set before the hooks run, so a plug-in that asks the document for its path gets the final one.
  doc->SetPath(absolute);
  RhinoApp().PlugIns().CallReadDocumentHooks(*doc, absolute);
  return doc;
}

// Builds the document directly from the scene, without going through JSON, so the up axis, ids,
// materials and sources that CDocumentReader would take from the text are set here by hand.
std::unique_ptr<CRhinoDoc> CRhinoDocumentFile::ReadMeshFile(const std::string& path, bool bYUp,
                                                            std::string& error)
{
  const std::string absolute = RhinoAbsolutePath(path);
  CRhinoMeshScene scene;
  if (!RhinoReadMeshScene(absolute, scene, error)) return nullptr;
  for (const std::string& warning : scene.m_warnings)
    RhinoApp().Warning("mesh file " + RhinoPrintableBytes(path) + ": " + RhinoPrintableBytes(warning));
  // Counted before the first object is built, so a file over the limit fails without further work
  // on its meshes.
  std::int64_t faces = 0;
  for (const CRhinoMeshScenePart& part : scene.m_parts)
    faces += part.m_mesh.FaceCount();
  if (faces > RhinoLimits::MaxDocumentFaces)
  {
    error = "cannot read " + RhinoPrintableBytes(path) + ": its meshes have more than " +
            std::to_string(RhinoLimits::MaxDocumentFaces) + " faces in all";
    return nullptr;
  }

  // Ids by name in a space of their own: the file's name and the place in it.
  static const ON_UUID space = ON_UuidFromLiteral("3c0f5d1e-8a7b-4e21-9f46-2b8d7c6e1a90");
  // Only the file's name enters the ids, not its folder: moving the file keeps them, renaming it
  // changes them.
  const std::string name = std::filesystem::path(absolute).filename().string();
  auto doc = std::make_unique<CRhinoDoc>();
  // The axis stated by the file wins; `bYUp` counts only when the file states none.
  doc->m_bMeshFilesYUp =
      scene.m_up == CRhinoMeshScene::EUp::Y || (scene.m_up == CRhinoMeshScene::EUp::None && bYUp);
  if (scene.m_bMetres) doc->m_units = "m";
  for (std::size_t i = 0; i < scene.m_materials.size(); i++)
  {
    ON_Material material = scene.m_materials[i];
    // Built from the index, as in "chair.glb/material/0", so materials with equal names still get
    // different ids.
    material.m_material_id = ON_UuidFromName(space, name + "/material/" + std::to_string(i));
    doc->m_material_table.AddMaterial(material);
  }
  for (std::size_t i = 0; i < scene.m_parts.size(); i++)
  {
    CRhinoMeshScenePart& part = scene.m_parts[i];
    // Every part is turned exactly once here, since each mesh is moved from the scene and none is
    // copied from another object.
    if (doc->m_bMeshFilesYUp) RhinoTurnYUpToZUp(part.m_mesh);
    CRhinoGeometrySource source;
    source.m_kind = CRhinoGeometrySource::kind::mesh_file;
    source.m_file = absolute;
    // The same index that ReadMeshPart uses for the scene's parts, so a document saved from this
    // one finds the same mesh again.
    source.m_part = static_cast<int>(i);
    std::vector<ON_Mesh> meshes;
    meshes.push_back(std::move(part.m_mesh));
    std::unique_ptr<CRhinoObject> object =
        CRhinoObject::CreateMeshObject(RhinoJoinMeshes(std::move(meshes)), source);
    CRhinoObjectAttributes attributes;
    attributes.m_uuid = ON_UuidFromName(space, name + "/" + part.m_path);
    attributes.m_name = ON_wString(part.m_name.c_str());
    // An index into the scene's materials, used unchanged for the document's table, so it relies
    // on the loop above having added every material in order.
    attributes.m_material_index = part.m_material;
    // Makes the object's own material index the one that counts, instead of its layer's or
    // parent's material.
    attributes.SetMaterialSource(ON::material_from_object);
    object->SetAttributes(attributes);
    doc->AddObject(std::move(object));
  }
  // Returns the memory freed by reading the scene before the plug-ins' hooks start their work.
  malloc_trim(0);
  doc->SetPath(absolute);
  RhinoApp().PlugIns().CallReadDocumentHooks(*doc, absolute);
  return doc;
}
