/*
 * Describes an open document twice over: as indented text for people and as JSON for programs.
 * WriteDocumentReport calls one writer per section, in a fixed order, and each writer streams its
 * lines straight to `out`; small helpers above them turn enum values, names, texture coordinates
 * and settings records into text. DocumentFacts walks the objects, materials and plug-ins again
 * and returns a shorter set of values, sharing only GeometryText with the text report's helpers.
 * The document is taken by const reference throughout, while the list of loaded plug-ins comes
 * from the application.
 */
#include "app/DocumentReport.h"

#include "geometry/UdimTiles.h"
#include "host/opennurbs/ON_BinaryArchive.h"
#include "host/rdk/RdkDocumentData.h"
#include "host/rdk/RdkObjectData.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/CRhinoPlugIn.h"
#include "host/rhino/CRhinoPlugInManager.h"
#include "host/rhino/RhinoMeshScene.h"
#include "host/rhino/RhinoPrintableBytes.h"
#include "plugin/BakingSettings.h"
#include "plugin/PlugInId.h"
#include "plugin/SettingsChunk.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

namespace
{
// One row of a table that pairs an enum value with the word printed for it.
template <typename T> struct CNameRow
{
  T m_value;
  const char* m_name;
};

// Searches the table from the top, its size deduced from the array itself, so a row can be added
// without touching a count. A value with no row gives "unknown" instead of failing; a new enum
// value needs a row here to be named in the report.
template <typename T, std::size_t N> const char* NameOf(const CNameRow<T> (&rows)[N], T value)
{
  for (const CNameRow<T>& row : rows)
    if (row.m_value == value) return row.m_name;
  return "unknown";
}

const CNameRow<CRhinoGeometrySource::kind> geometry_names[] = {
    {CRhinoGeometrySource::kind::none, "made in code"}, {CRhinoGeometrySource::kind::mesh_file, "mesh file"},
    {CRhinoGeometrySource::kind::plane, "plane"},       {CRhinoGeometrySource::kind::sphere, "sphere"},
    {CRhinoGeometrySource::kind::cylinder, "cylinder"}, {CRhinoGeometrySource::kind::torus, "torus"},
    {CRhinoGeometrySource::kind::box, "box"},
};

const CNameRow<ON_Texture::TYPE> texture_type_names[] = {
    {ON_Texture::no_texture_type, "none"},        {ON_Texture::bitmap_texture, "bitmap"},
    {ON_Texture::bump_texture, "bump"},           {ON_Texture::transparency_texture, "transparency"},
    {ON_Texture::occlusion_texture, "occlusion"}, {ON_Texture::emap_texture, "environment"},
};

const CNameRow<ON_TextureMapping::TYPE> mapping_type_names[] = {
    {ON_TextureMapping::no_mapping, "none"},       {ON_TextureMapping::srfp_mapping, "surface parameters"},
    {ON_TextureMapping::plane_mapping, "plane"},   {ON_TextureMapping::cylinder_mapping, "cylinder"},
    {ON_TextureMapping::sphere_mapping, "sphere"},
};

// Only a count of exactly 1 takes the singular: "1 face", but "0 faces" and "2 faces".
std::string Counted(int count, const char* one, const char* many)
{
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The text goes through RhinoPrintableBytes before it is quoted, so names taken from a document
// are not written raw to the report's lines.
std::string Quoted(const ON_wString& text)
{
  return "\"" + RhinoPrintableBytes(text.ToUtf8()) + "\"";
}

// "plane", or "mesh file vase.obj".
std::string GeometryText(const CRhinoGeometrySource& source)
{
  // Only a mesh file gets more than its kind: the file name without its folders and, when the part
  // number is not negative, the part, as in "mesh file vase.obj part 2". DocumentFacts puts the
  // same text in its "geometry" field.
  const std::string kind = NameOf(geometry_names, source.m_kind);
  if (source.m_kind != CRhinoGeometrySource::kind::mesh_file) return kind;
  return kind + " " + std::filesystem::path(source.m_file).filename().string() +
         (source.m_part >= 0 ? " part " + std::to_string(source.m_part) : "");
}

// What the texture coordinates of `meshes` cover: "none", or the faces of zero area, the
// bounds and the UDIM tiles that --udim bakes (TouchedUdimTiles: the tiles each triangle's
// texture box overlaps), with the triangles that reach beyond the tiles.
std::string TextureCoordinatesText(const ON_SimpleArray<const ON_Mesh*>& meshes)
{
  // Counts the faces of zero area over all the meshes together, as the bounds below also span them
  // all.
  int zero = 0;
  double min_u = 0, min_v = 0, max_u = 0, max_v = 0;
  bool bAny = false;
  for (const ON_Mesh* mesh : meshes)
  {
    // One mesh without coordinates makes the answer "none" for the whole object, even when earlier
    // meshes had them.
    if (!mesh->HasTextureCoordinates()) return "none";
    for (const ON_2fPoint& t : mesh->m_T)
    {
      // The first point sets all four bounds, and later ones only widen them. Starting from the
      // zeros above would pull the origin in: coordinates from 2 to 3 would be reported as 0 to 3.
      min_u = bAny ? std::min(min_u, double(t.x)) : t.x;
      max_u = bAny ? std::max(max_u, double(t.x)) : t.x;
      min_v = bAny ? std::min(min_v, double(t.y)) : t.y;
      max_v = bAny ? std::max(max_v, double(t.y)) : t.y;
      bAny = true;
    }
    for (const ON_MeshFace& f : mesh->m_F)
    {
      // A face with a corner index outside the mesh's vertices is left out of the count, and must
      // be skipped before its indices are used to read m_T below.
      const int corners = f.IsQuad() ? 4 : 3;
      if (!std::all_of(f.vi, f.vi + corners, [&](int v) { return v >= 0 && v < mesh->VertexCount(); }))
        continue;
      // The cross products of successive corners add up to twice the signed area; the modulo
      // closes the loop from the last corner to the first. For (0,0), (1,0), (0,1) the terms are
      // 0, 1 and 0, so the sum is 1 for an area of 0.5.
      double area = 0;
      for (int k = 0; k < corners; k++)
      {
        const ON_2fPoint& a = mesh->m_T[f.vi[k]];
        const ON_2fPoint& b = mesh->m_T[f.vi[(k + 1) % corners]];
        area += double(a.x) * b.y - double(b.x) * a.y;
      }
      // The sign depends only on the winding, so the absolute value keeps mirrored faces from
      // counting as empty. The limit applies to the doubled area and leaves room for rounding; the
      // comparison adds 1 or 0.
      zero += std::fabs(area) <= 1e-12;
    }
  }
  // Reached with nothing seen when there are no meshes or they hold no points; the bounds would
  // then be meaningless zeros.
  if (!bAny) return "none";
  std::int64_t outside = 0;
  const std::vector<int> tiles = TouchedUdimTiles(meshes, &outside);
  // %g prints at most 13 characters for a double here, so the four numbers and the words between
  // them need at most 66 and fit the buffer.
  char bounds[128];
  std::snprintf(bounds, sizeof bounds, "u %g to %g, v %g to %g", min_u, max_u, min_v, max_v);
  std::string text = std::to_string(zero) + " faces of zero area, " + bounds + ", UDIM tiles";
  for (int tile : tiles)
    text += " " + std::to_string(tile);
  if (tiles.empty()) text += " none";
  // The remark is added only when some triangle reaches outside, so an ordinary object's line ends
  // with its tile numbers.
  if (outside > 0)
    text += " (" + Counted(static_cast<int>(outside), "triangle", "triangles") + " reaching beyond them)";
  return text;
}

std::string ColorText(const ON_Color& c)
{
  return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," + std::to_string(c.Blue());
}

// A texture's image file; an image inside a glTF file as "FILE image N".
std::string TextureFileText(const ON_Texture& texture)
{
  // `file` is both the input and the output of the split. `image` is printed only when the split
  // succeeds, so its starting -1 never shows.
  std::string file = texture.m_filename.ToUtf8();
  int image = -1;
  if (!RhinoSplitEmbeddedImagePath(file, file, image)) return file;
  return file + " image " + std::to_string(image);
}

// Each object gets a headline with its name, id, kind and mesh totals, then more deeply indented
// lines for coordinates, rendering-kit data and mapping channels, the last two only where there
// are some.
void WriteObjects(const CRhinoDoc& doc, std::ostream& out)
{
  out << "objects: " << doc.ObjectCount() << "\n";
  for (int i = 0; i < doc.ObjectCount(); i++)
  {
    const CRhinoObject& object = *doc.Object(i);
    const ON_3dmObjectAttributes& attributes = object.Attributes();
    ON_SimpleArray<const ON_Mesh*> meshes;
    object.GetMeshes(ON::default_mesh, meshes);
    int faces = 0;
    for (const ON_Mesh* mesh : meshes)
      faces += mesh->FaceCount();
    const CRhinoMaterial& material = object.ObjectMaterial();
    out << "  " << Quoted(attributes.m_name) << "  " << ON_UuidToString(attributes.m_uuid) << "  "
        << (object.ObjectType() == ON::mesh_object ? "mesh" : "surface") << " ("
        << GeometryText(object.GeometrySource()) << "), " << Counted(meshes.Count(), "mesh", "meshes") << ", "
        << Counted(faces, "face", "faces") << ", material ";
    // A negative index means that the object's material is not one from the table, so there is no
    // number or name to print.
    if (material.MaterialIndex() < 0)
      out << "default\n";
    else
      out << material.MaterialIndex() << " " << Quoted(material.m_material_name) << "\n";
    out << "    texture coordinates: " << TextureCoordinatesText(meshes) << "\n";
    // The rendering-kit data may be missing, so both uses below test the pointer. A nil material
    // id is left out because it refers to nothing.
    const CRhRdkObjectData* rdk = RhRdkFindObjectData(object);
    if (rdk && !ON_UuidIsNil(rdk->m_material_id))
      out << "    rendering-kit material " << ON_UuidToString(rdk->m_material_id) << "\n";
    if (rdk)
      for (const std::string& decal : rdk->DescribeDecals())
        out << "    " << decal << "\n";
    // Mappings are grouped by renderer, each with its own channels. The group under
    // uuidRhinoRenderApp is labelled as the current renderer's; other groups show their plug-in
    // id.
    for (const ON_MappingRef& ref : attributes.m_rendering_attributes.m_mappings)
      for (const ON_MappingChannel& channel : ref.m_mapping_channels)
        out << "    mapping channel " << channel.m_mapping_channel_id << " -> "
            << ON_UuidToString(channel.m_mapping_id)
            << (ref.m_plugin_id == uuidRhinoRenderApp
                    ? " (current renderer)"
                    : " (renderer " + ON_UuidToString(ref.m_plugin_id) + ")")
            << "\n";
  }
}

void WriteMaterials(const CRhinoDoc& doc, std::ostream& out)
{
  const CRhinoMaterialTable& table = doc.m_material_table;
  out << "materials: " << table.MaterialCount() << "\n";
  for (int i = 0; i < table.MaterialCount(); i++)
  {
    const CRhinoMaterial& material = table[i];
    out << "  " << i << " " << Quoted(material.m_material_name) << "  diffuse "
        << ColorText(material.m_diffuse) << ", transparency " << material.m_transparency << ", textures "
        << material.m_textures.Count() << "\n";
    // Textures that are switched off are listed as well, marked "off", so the number of lines
    // agrees with the count printed above them.
    for (const ON_Texture& texture : material.m_textures)
      out << "    " << NameOf(texture_type_names, texture.m_type) << (texture.m_bOn ? " on" : " off")
          << ", channel " << texture.m_mapping_channel_id << ", " << TextureFileText(texture) << "\n";
  }
}

void WriteMappings(const CRhinoDoc& doc, std::ostream& out)
{
  const CRhinoTextureMappingTable& table = doc.m_texture_mapping_table;
  out << "mappings: " << table.MappingCount() << "\n";
  for (int i = 0; i < table.MappingCount(); i++)
  {
    const ON_TextureMapping& mapping = table[i];
    out << "  " << ON_UuidToString(mapping.m_mapping_id) << "  " << Quoted(mapping.m_mapping_name) << "  "
        << NameOf(mapping_type_names, mapping.m_type) << (mapping.m_bCapped ? ", capped" : "") << "\n";
  }
}

void WriteContents(const CRhinoDoc& doc, std::ostream& out)
{
  // A document may carry no rendering-kit data. The lookup then gives null, and the section still
  // appears, with a count of 0 and no lines.
  const std::vector<std::string> lines = RhRdkFindDocumentData(doc)
                                             ? RhRdkFindDocumentData(doc)->DescribeContents()
                                             : std::vector<std::string>();
  out << "contents: " << (RhRdkFindDocumentData(doc) ? RhRdkFindDocumentData(doc)->ContentCount() : 0)
      << "\n";
  for (const std::string& line : lines)
    out << "  " << line << "\n";
}

// Velmora's record as its read hook sees it.
std::string SettingsText(const CRhinoPlugInRecord& record)
{
  // A record already marked as refused is not decoded, even if its bytes would read well, because
  // its settings were not taken over. The read is tried only when that mark is absent, and a
  // failed read leads to the same refusal text below.
  ON_BinaryArchive archive(record.m_bytes);
  CSettingsChunk chunk;
  if (!record.m_bRefused && CSettingsChunk::Read(archive, chunk))
    return "version " + std::to_string(CSettingsChunk::current_version) + ", display baking " +
           (chunk.m_bDisplayBaking ? "on" : "off") + ", " + std::to_string(chunk.m_width) + " x " +
           std::to_string(chunk.m_height) +
           (chunk.m_bSizeReplaced
                ? " (a stored size outside " + std::to_string(CBakingSettings::MinimumTextureSize) + ".." +
                      std::to_string(CBakingSettings::MaximumTextureSize) + " was read as " +
                      std::to_string(CBakingSettings::DefaultTextureSize) + ")"
                : "");
  // A second archive starts again from the first byte, since the read above may have moved the
  // other one on. If not even an integer can be read, the version is left out and only the size is
  // reported.
  ON_BinaryArchive header(record.m_bytes);
  int version = 0;
  const std::string version_text = header.ReadInt(&version) ? ", version " + std::to_string(version) : "";
  return "record refused (" + std::to_string(record.m_bytes.size()) + " bytes" + version_text +
         "); the settings in force were kept";
}

// Only Velmora's own record has a known layout here; another plug-in's record is described by its
// size and whether it was refused.
std::string RecordText(const CRhinoPlugInRecord& record)
{
  if (record.m_plugin_id == VelmoraPlugInId()) return SettingsText(record);
  return std::to_string(record.m_bytes.size()) + " bytes" + (record.m_bRefused ? ", refused" : "");
}

// Works from both sides: first the loaded plug-ins, each with its record or a note that the
// document has none, then the records whose plug-in is not loaded. Without the second pass, data
// kept for an absent plug-in would go unmentioned.
void WritePlugIns(const CRhinoDoc& doc, std::ostream& out)
{
  const CRhinoPlugInManager& plugins = RhinoApp().PlugIns();
  out << "plug-ins: " << plugins.PlugInCount() << "\n";
  for (int i = 0; i < plugins.PlugInCount(); i++)
  {
    const CRhinoPlugInInfo& info = plugins.PlugInInfo(i);
    const CRhinoPlugIn& plugin = *info.m_plugin;
    const CRhinoPlugInRecord* record = doc.PlugInRecord(plugin.PlugInID());
    out << "  " << Quoted(plugin.PlugInName()) << "  " << ON_UuidToString(plugin.PlugInID()) << "  version "
        << Quoted(plugin.PlugInVersion()) << (info.m_file.empty() ? "" : "  " + info.m_file) << "\n"
        << "    settings: " << (record ? RecordText(*record) : "no record in the document") << "\n";
  }
  for (const CRhinoPlugInRecord& record : doc.PlugInRecords())
    if (!plugins.FindPlugIn(record.m_plugin_id))
      out << "  record of a plug-in that is not loaded: " << ON_UuidToString(record.m_plugin_id) << ", "
          << record.m_bytes.size() << " bytes\n";
}
} // namespace

void WriteDocumentReport(const CRhinoDoc& doc, std::ostream& out)
{
  out << "document: " << doc.Path() << "\n";
  WriteObjects(doc, out);
  WriteMaterials(doc, out);
  WriteMappings(doc, out);
  WriteContents(doc, out);
  WritePlugIns(doc, out);
}

nlohmann::ordered_json DocumentFacts(const CRhinoDoc& doc)
{
  // Made explicitly as an array so that a document without objects gives [] and not null, which is
  // what a default-constructed value would be. The other two lists are made in the same way.
  nlohmann::ordered_json objects = nlohmann::ordered_json::array();
  for (int i = 0; i < doc.ObjectCount(); i++)
  {
    const CRhinoObject& object = *doc.Object(i);
    const ON_3dmObjectAttributes& attributes = object.Attributes();
    ON_SimpleArray<const ON_Mesh*> meshes;
    object.GetMeshes(ON::default_mesh, meshes);
    std::int64_t faces = 0;
    // Starts as false for an object without meshes, and one mesh without coordinates turns it
    // false for good. This follows TextureCoordinatesText, which answers "none" in both cases.
    bool bTextureCoordinates = meshes.Count() > 0;
    for (const ON_Mesh* mesh : meshes)
    {
      faces += mesh->FaceCount();
      bTextureCoordinates = bTextureCoordinates && mesh->HasTextureCoordinates();
    }
    // A negative index becomes null in the JSON, where the text report writes "default".
    const int material = object.ObjectMaterial().MaterialIndex();
    // A braced list of pairs that each start with a string becomes a JSON object, and ordered_json
    // keeps the keys in the order written. Names go in without Quoted, because the JSON writer
    // does its own quoting and escaping.
    objects.push_back(
        {{"id", ON_UuidToString(attributes.m_uuid)},
         {"name", attributes.m_name.ToUtf8()},
         {"kind", object.ObjectType() == ON::mesh_object ? "mesh" : "surface"},
         {"geometry", GeometryText(object.GeometrySource())},
         {"meshes", meshes.Count()},
         {"faces", faces},
         {"material", material < 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(material)},
         {"texture_coordinates", bTextureCoordinates}});
  }
  nlohmann::ordered_json materials = nlohmann::ordered_json::array();
  const CRhinoMaterialTable& table = doc.m_material_table;
  // The three colour numbers do not form key and value pairs, so their braces give an array, such
  // as [255, 0, 0] for pure red.
  for (int i = 0; i < table.MaterialCount(); i++)
    materials.push_back(
        {{"index", i},
         {"name", table[i].m_material_name.ToUtf8()},
         {"diffuse", {table[i].m_diffuse.Red(), table[i].m_diffuse.Green(), table[i].m_diffuse.Blue()}},
         {"textures", table[i].m_textures.Count()}});
  nlohmann::ordered_json plugins = nlohmann::ordered_json::array();
  const CRhinoPlugInManager& manager = RhinoApp().PlugIns();
  // Lists loaded plug-ins only; records left in the document by others appear just in the text
  // report.
  for (int i = 0; i < manager.PlugInCount(); i++)
  {
    const CRhinoPlugIn& plugin = *manager.PlugInInfo(i).m_plugin;
    plugins.push_back({{"name", ON_wString(plugin.PlugInName()).ToUtf8()},
                       {"version", ON_wString(plugin.PlugInVersion()).ToUtf8()}});
  }
  return {{"document", doc.Path()}, {"objects", objects}, {"materials", materials}, {"plugins", plugins}};
}
