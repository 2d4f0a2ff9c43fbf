/*
 * Turns an open document into JSON text and saves it. Write asks WriteText for the text, puts it
 * on disk and only then records the path on the document. WriteText lets the plug-ins act first,
 * then fills one root object table by table through the small helpers, which each turn one item
 * into a JSON value. The document's folder is passed down to the helpers that store file names, so
 * these are expressed relative to it. The one refusal during conversion comes from GeometryJson
 * and travels up through ObjectJson as a false return with an error text.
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
#include "host/rhino/RhinoFileWriter.h"
#include "host/rhino/RhinoMeshScene.h"

#include <nlohmann/json.hpp>

namespace
{
using json = nlohmann::json;

json TextureJson(const ON_Texture& t, const std::string& folder)
{
  std::string file = t.m_filename.ToUtf8();
  // -1 means the texture is not an image inside another file. Zero is a valid index, so the key is
  // written for 0 and left out for -1.
  int image = -1;
  RhinoSplitEmbeddedImagePath(file, file, image);
  json j = {{"file", RhinoRelativeToFolder(folder, file)},
            {"type", int(t.m_type)},
            {"on", t.m_bOn},
            {"mode", int(t.m_mode)},
            {"mapping_channel", t.m_mapping_channel_id},
            {"blend_constant", RhinoJsonColor(t.m_blend_constant)},
            {"blend_rgb", {t.m_blend_RGB[0], t.m_blend_RGB[1], t.m_blend_RGB[2], t.m_blend_RGB[3]}}};
  if (image >= 0) j["image"] = image;
  if (!ON_UuidIsNil(t.m_texture_id)) j["id"] = ON_UuidToString(t.m_texture_id);
  // A kind that matches no row of the table leaves the key out.
  for (const CRhinoNormalMapName& name : kRhinoNormalMapNames)
    if (t.m_normal_map == name.m_kind) j["normal_map"] = name.m_name;
  // Written only when not the default, so that documents without filters read as before.
  if (t.m_filter != ON_Texture::nearest_filter) j["filter"] = ON_Texture::FilterNames[t.m_filter];
  return j;
}

// The textures array is created up front, so a material without textures gives an empty array and
// not null. A nil id is left out, as it is for textures.
json MaterialJson(const ON_Material& m, const std::string& folder)
{
  json j = {{"name", m.m_material_name.ToUtf8()},
            {"ambient", RhinoJsonColor(m.m_ambient)},
            {"diffuse", RhinoJsonColor(m.m_diffuse)},
            {"emission", RhinoJsonColor(m.m_emission)},
            {"specular", RhinoJsonColor(m.m_specular)},
            {"reflectivity", m.m_reflectivity},
            {"shine", m.m_shine},
            {"transparency", m.m_transparency},
            {"textures", json::array()}};
  if (!ON_UuidIsNil(m.m_material_id)) j["id"] = ON_UuidToString(m.m_material_id);
  for (const ON_Texture& t : m.m_textures)
    j["textures"].push_back(TextureJson(t, folder));
  return j;
}

// The id is written even when nil, unlike those of materials and textures, because the channels in
// AttributesJson refer to a mapping by this id.
json MappingJson(const ON_TextureMapping& m)
{
  return {{"id", ON_UuidToString(m.m_mapping_id)},
          {"name", m.m_mapping_name.ToUtf8()},
          {"type", int(m.m_type)},
          {"capped", m.m_bCapped},
          {"transforms",
           {{"point", RhinoJsonXform(m.m_Pxyz)},
            {"normal", RhinoJsonXform(m.m_Nxyz)},
            {"uvw", RhinoJsonXform(m.m_uvw)}}}};
}

json ViewJson(const CRhinoNamedView& v)
{
  return {{"name", v.m_name.ToUtf8()},
          {"location", RhinoJsonPoint(v.m_location)},
          {"target", RhinoJsonPoint(v.m_target)},
          {"up", RhinoJsonVector(v.m_up)},
          {"lens_angle", v.m_lens_angle}};
}

json AttributesJson(const ON_3dmObjectAttributes& a)
{
  json mappings = json::array();
  for (const ON_MappingRef& ref : a.m_rendering_attributes.m_mappings)
  {
    json channels = json::array();
    for (const ON_MappingChannel& c : ref.m_mapping_channels)
      channels.push_back({{"channel", c.m_mapping_channel_id},
                          {"mapping", ON_UuidToString(c.m_mapping_id)},
                          {"transform", RhinoJsonXform(c.m_object_xform)}});
    // The built-in renderer is stored under a fixed name; other renderers are stored by their
    // plug-in id.
    const bool bCurrent = ref.m_plugin_id == uuidRhinoRenderApp;
    mappings.push_back(
        {{"renderer", bCurrent ? std::string(kRhinoCurrentRendererName) : ON_UuidToString(ref.m_plugin_id)},
         {"channels", channels}});
  }
  return {{"material_index", a.m_material_index},
          {"material_source", int(a.MaterialSource())},
          {"mappings", mappings}};
}

// Returns false, with out untouched, when the geometry is neither a mesh file nor a kind found in
// the built-in surface table.
bool GeometryJson(const CRhinoGeometrySource& source, const std::string& folder, json& out)
{
  if (source.m_kind == CRhinoGeometrySource::kind::mesh_file)
  {
    out = {{"file", RhinoRelativeToFolder(folder, source.m_file)}};
    // A negative part leaves the key out, while part 0 is written.
    if (source.m_part >= 0) out["part"] = source.m_part;
    return true;
  }
  const CRhinoBuiltInSurfaceKind* row = RhinoFindBuiltInSurfaceKind(source.m_kind);
  if (!row) return false;
  out = {{"surface", row->m_name},
         {"origin", RhinoJsonPoint(source.m_origin)},
         {"segments", {source.m_u_segments, source.m_v_segments}}};
  // The table row drives this: each parameter pairs a JSON key with a pointer to a member of the
  // source, so a parameter added to a row is written without a change here. Its name must differ
  // from surface, origin and segments, or it would replace that value.
  for (const CRhinoSurfaceParameter& p : row->m_parameters)
    out[p.m_name] = source.*p.m_field;
  return true;
}

bool ObjectJson(const CRhinoObject& object, const std::string& folder, json& out, std::string& error)
{
  const CRhinoObjectAttributes& a = object.Attributes();
  json geometry;
  if (!GeometryJson(object.GeometrySource(), folder, geometry))
  {
    error =
        "object " + ON_UuidToString(a.m_uuid) + " has geometry made in code, which a document cannot hold";
    return false;
  }
  out = {{"id", ON_UuidToString(a.m_uuid)},
         {"name", a.m_name.ToUtf8()},
         {"kind", object.ObjectType() == ON::mesh_object ? "mesh" : "surface"},
         {"geometry", geometry},
         {"attributes", AttributesJson(a)}};
  // Sections run after the common keys are in place, so they receive the complete record to
  // extend.
  for (const CRhinoDocumentSection& section : RhinoDocumentSections())
    section.m_write_object(object, folder, out);
  return true;
}
} // namespace

// On failure text keeps its earlier content, since it is assigned only at the end, and error names
// both the path and the object. The plug-in hooks have run by then even if the conversion fails.
bool CRhinoDocumentFile::WriteText(CRhinoDoc& doc, const std::string& path, std::string& text,
                                   std::string& error)
{
  const std::string absolute = RhinoAbsolutePath(path);
  const std::string folder = RhinoFolderOf(absolute);
  // Must come before anything is read from doc, so that whatever the hooks change there, plug-in
  // records included, reaches the text.
  RhinoApp().PlugIns().CallWriteDocumentHooks(doc, absolute);

  json root = {{"format", kRhinoDocumentFormatName}, {"version", kRhinoDocumentFormatVersion},
               {"materials", json::array()},         {"texture_mappings", json::array()},
               {"objects", json::array()},           {"views", json::array()},
               {"plugin_data", json::array()}};
  // Written only when stated, so that documents without them read as before.
  if (doc.m_bMeshFilesYUp) root["up"] = "y";
  if (!doc.m_units.empty()) root["units"] = doc.m_units;
  // Table order is kept and no entry is skipped, so an object's material_index still matches its
  // position here: index 2 is the third element.
  for (int i = 0; i < doc.m_material_table.MaterialCount(); i++)
    root["materials"].push_back(MaterialJson(doc.m_material_table[i], folder));
  for (int i = 0; i < doc.m_texture_mapping_table.MappingCount(); i++)
    root["texture_mappings"].push_back(MappingJson(doc.m_texture_mapping_table[i]));
  for (int i = 0; i < doc.ObjectCount(); i++)
  {
    json object;
    // One object that cannot be stored stops the whole conversion, so no document is produced with
    // objects silently dropped.
    if (!ObjectJson(*doc.Object(i), folder, object, error))
    {
      error = "cannot write " + path + ": " + error;
      return false;
    }
    root["objects"].push_back(object);
  }
  for (const CRhinoNamedView& view : doc.m_named_views)
    root["views"].push_back(ViewJson(view));
  // Record bytes are arbitrary binary, which a JSON string cannot hold directly, hence the base64
  // form.
  for (const CRhinoPlugInRecord& record : doc.PlugInRecords())
    root["plugin_data"].push_back(
        {{"plugin", ON_UuidToString(record.m_plugin_id)}, {"data", RhinoBase64Encode(record.m_bytes)}});
  for (const CRhinoDocumentSection& section : RhinoDocumentSections())
  {
    json value = json::object();
    section.m_write_document(doc, folder, value);
    // A section that adds nothing leaves no key. Its key must differ from the fixed ones above,
    // because the assignment would replace their content.
    if (!value.empty()) root[section.m_document_key] = value;
  }
  // The JSON type keeps object keys sorted, so the order in which they were set does not affect
  // the text.
  text = root.dump(2) + "\n";
  return true;
}

bool CRhinoDocumentFile::Write(CRhinoDoc& doc, const std::string& path, std::string& error)
{
  std::string text;
  if (!WriteText(doc, path, text, error)) return false;
  // The text is complete before the file is touched, so a failed conversion leaves an existing
  // file as it was.
  if (!RhinoWriteFile(path, text.data(), text.size(), error)) return false;
  // Reached only after a successful write, so a failed save keeps the document's previous path.
  doc.SetPath(RhinoAbsolutePath(path));
  return true;
}
