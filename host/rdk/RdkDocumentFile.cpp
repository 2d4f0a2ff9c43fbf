/*
 * Converts the rendering kit's contents and decals between JSON and the data attached to documents
 * and objects. Reading goes through one CRdkReader per call, which checks the JSON, recurses
 * through child contents and holds the error message. The two read entry points fill a fresh data
 * object and attach it only after the whole section has been read, so a failure leaves the target
 * as it was. Writing walks the same structures with plain functions, using the field names the
 * reader accepts. A static initialiser at the end registers the four entry points with the host.
 */
#include "host/rdk/RdkDocumentFile.h"

#include "host/rdk/CRhRdkBasicMaterial.h"
#include "host/rdk/CRhRdkCheckerTexture.h"
#include "host/rdk/CRhRdkGradientTexture.h"
#include "host/rdk/CRhRdkImageTexture.h"
#include "host/rdk/CRhRdkNoiseTexture.h"
#include "host/rdk/RdkDocumentData.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentSection.h"
#include "host/rhino/CRhinoJsonReader.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/RhinoDocumentPaths.h"
#include "host/rhino/RhinoLimits.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <set>

namespace
{
using json = nlohmann::json;
using Path = std::string; // a JSON path such as "rdk.contents[2].children.bitmap-texture"

// How documents name the host's own renderer.
constexpr const char* kCurrentRenderer = "current";

// The content types a document can hold, by the name it writes.
struct CContentType
{
  const char* m_name;
  std::unique_ptr<CRhRdkContent> (*m_make)();
};
template <class T> std::unique_ptr<CRhRdkContent> Make()
{
  return std::make_unique<T>();
}
// These names must match what each class's TypeName() returns, because ContentJson writes that
// name and ReadContent looks it up here.
const CContentType kContentTypes[] = {
    {"basic-material", Make<CRhRdkBasicMaterial>}, {"image", Make<CRhRdkImageTexture>},
    {"checker", Make<CRhRdkCheckerTexture>},       {"noise", Make<CRhRdkNoiseTexture>},
    {"gradient", Make<CRhRdkGradientTexture>},
};

std::string Member(const Path& path, const char* key)
{
  return CRhinoJsonReader::Member(path, key);
}
std::string Quoted(const char* text)
{
  return std::string("\"") + text + "\"";
}

// "\"a\", \"b\" or \"c\"".
template <class Names> std::string OneOf(const Names& names)
{
  std::string list;
  for (std::size_t i = 0; i < std::size(names); i++)
    list += (i == 0 ? "" : i + 1 == std::size(names) ? " or " : ", ") + Quoted(names[i]);
  return list;
}

// A float as the shortest decimal that reads back as the same float.
double ShortestDouble(float f)
{
  char text[32];
  // Widening alone would write 0.1f as 0.10000000149011612; going through the text "0.1" gives the
  // double that JSON prints as 0.1.
  const auto end = std::to_chars(text, text + sizeof text, f).ptr;
  double d = f;
  std::from_chars(text, end, d);
  return d;
}

json ColourJson(const CRhRdkColor& c)
{
  return json::array({ShortestDouble(c.FRed()), ShortestDouble(c.FGreen()), ShortestDouble(c.FBlue()),
                      ShortestDouble(c.FAlpha())});
}

class CRdkReader
{
public:
  explicit CRdkReader(const std::string& folder) : m_folder(folder) {}

  bool ReadContents(const json& section, CRhRdkDocumentData& data);
  // `owner` names the object for the ids of decals that the file gives none (see
  // CRhRdkDecal::DerivedId).
  bool ReadObject(const json& object_json, const Path& path, const std::string& owner,
                  CRhRdkObjectData& data);
  const std::string& Error() const { return m_r.Error(); }

private:
  std::unique_ptr<CRhRdkContent> ReadContent(const json& value, const Path& path);
  bool ReadTexture(const json& value, const Path& path, CRhRdkTexture& texture);
  bool ReadSlots(const json& value, const Path& path, CRhRdkBasicMaterial& material);
  bool ReadChildren(const json& value, const Path& path, CRhRdkContent& content);
  bool ReadParameter(const json& value, const Path& path, CRhRdkParameter& row);
  // One overload per type that CRhRdkParameter::m_value can point to. ReadParameter picks by
  // pointer type, so a new type does not compile until it has an overload.
  bool ReadValue(const json& value, const Path& path, const CRhRdkParameter& row, double* v);
  bool ReadValue(const json& value, const Path& path, const CRhRdkParameter& row, int* v);
  bool ReadValue(const json& value, const Path& path, const CRhRdkParameter& row, CRhRdkColor* v);
  bool ReadValue(const json& value, const Path& path, const CRhRdkParameter& row, ON_wString* v);
  bool ReadColour(const json& value, const Path& path, const char* key, CRhRdkColor& out);
  bool ReadName(const json& value, const Path& path, const char* key, const char* const* names, int count,
                int& out);
  bool ReadDecal(const json& value, const Path& path, CRhRdkDecal& decal);
  bool ReadRendererDecals(const json& value, const Path& path, const std::string& owner,
                          CRhRdkObjectData& data);
  // `value` is an object whose keys are all among `keys`.
  bool Keys(const json& value, const Path& path, const std::vector<std::string>& keys);

  // Reads typed fields and holds the message that Error() returns. Its Fail gives false, so a
  // reader can record the reason and return in one step.
  CRhinoJsonReader m_r;
  // The top-level content is at 0 and counts as a level itself: were the limit 3, a child (1) and
  // a grandchild (2) would be read and the next level (3) refused.
  int m_depth = 0; // levels of children above the content being read
  std::string m_folder;
  std::set<ON_UUID> m_ids; // content ids met so far
};

// Catches misspelt fields, which would otherwise pass unnoticed, because the readers accept an
// absent optional field as no change.
bool CRdkReader::Keys(const json& value, const Path& path, const std::vector<std::string>& keys)
{
  if (!value.is_object()) return m_r.Fail(path, "expected an object");
  for (const auto& item : value.items())
    if (std::find(keys.begin(), keys.end(), item.key()) == keys.end())
      return m_r.Fail(Member(path, item.key().c_str()), "unknown field");
  return true;
}

bool CRdkReader::ReadContents(const json& section, CRhRdkDocumentData& data)
{
  const json* contents = nullptr;
  if (!m_r.Object(section, "rdk", {"contents"}) || !m_r.Array(section, "rdk", "contents", contents))
    return false;
  // The null test covers a section without "contents". Contents read before a failing one are
  // already in data, so the caller must discard data on false.
  for (std::size_t i = 0; contents && i < contents->size(); i++)
  {
    std::unique_ptr<CRhRdkContent> content =
        ReadContent((*contents)[i], CRhinoJsonReader::Element("rdk.contents", i));
    if (!content) return false;
    data.AddContent(std::move(content));
  }
  return true;
}

// Reads the type first, as it decides which class is built and which other fields are allowed,
// then the id and name, the fields of the class and last the children, which come back here
// through ReadChildren.
std::unique_ptr<CRhRdkContent> CRdkReader::ReadContent(const json& value, const Path& path)
{
  std::string type_name;
  if (!value.is_object())
  {
    m_r.Fail(path, "expected an object");
    return nullptr;
  }
  if (!m_r.String(value, path, "type", type_name, true)) return nullptr;
  const auto type = std::find_if(std::begin(kContentTypes), std::end(kContentTypes),
                                 [&](const CContentType& t) { return type_name == t.m_name; });
  if (type == std::end(kContentTypes))
  {
    std::vector<const char*> names;
    for (const CContentType& t : kContentTypes)
      names.push_back(t.m_name);
    m_r.Fail(Member(path, "type"), "expected " + OneOf(names));
    return nullptr;
  }
  std::unique_ptr<CRhRdkContent> content = type->m_make();
  // The new content's own id is the default, so a content without "id" keeps the one it was made
  // with.
  ON_UUID id = content->Id();
  ON_wString name;
  if (!m_r.Uuid(value, path, "id", id) || !m_r.String(value, path, "name", name)) return nullptr;
  // The set spans the whole section, so a nested child cannot repeat the id of a content elsewhere
  // in the tree either.
  if (!m_ids.insert(id).second)
  {
    m_r.Fail(Member(path, "id"), "a duplicate id");
    return nullptr;
  }
  content->SetId(id);
  content->SetName(name);

  auto* texture = dynamic_cast<CRhRdkTexture*>(content.get());
  auto* material = dynamic_cast<CRhRdkBasicMaterial*>(content.get());
  // Each class in kContentTypes has to be a texture or a basic material; another kind needs its
  // own branch, since the next statement would dereference a null material.
  assert(texture || material);
  // The unknown-field check happens inside ReadTexture and ReadSlots, as the allowed keys depend
  // on the class.
  const bool ok = (texture ? ReadTexture(value, path, *texture) : ReadSlots(value, path, *material)) &&
                  ReadChildren(value, path, *content);
  return ok ? std::move(content) : nullptr;
}

bool CRdkReader::ReadSlots(const json& value, const Path& path, CRhRdkBasicMaterial& material)
{
  if (!Keys(value, path, {"id", "type", "name", "slots", "children"})) return false;
  const auto slots = value.find("slots");
  // Without "slots" the material keeps the switches it was made with.
  if (slots == value.end()) return true;
  const Path slots_path = Member(path, "slots");
  std::vector<std::string> names;
  for (int kind = 0; kind < CRhRdkBasicMaterial::TextureKindCount; kind++)
    names.push_back(ON_Utf8FromWide(CRhRdkBasicMaterial::ChildSlotName(kind)));
  if (!Keys(*slots, slots_path, names)) return false;
  for (int kind = 0; kind < CRhRdkBasicMaterial::TextureKindCount; kind++)
  {
    // Once "slots" is given, each slot is set: one it does not mention is turned off, because bOn
    // starts false.
    bool bOn = false;
    if (!m_r.Bool(*slots, slots_path, names[kind].c_str(), bOn)) return false;
    material.SetTextureSlotOn(kind, bOn);
  }
  return true;
}

bool CRdkReader::ReadTexture(const json& value, const Path& path, CRhRdkTexture& texture)
{
  // The rows point at the texture's own values, so reading into a row changes the texture itself
  // and nothing has to be copied back after the loop.
  std::vector<CRhRdkParameter> rows = texture.Parameters();
  std::vector<std::string> keys = {"id", "type", "name", "children", "mapping_channel", "projection"};
  for (const CRhRdkParameter& row : rows)
    keys.push_back(row.m_name);
  if (!Keys(value, path, keys)) return false;

  int channel = texture.MappingChannel();
  int projection = texture.ProjectionMode();
  const char* const projections[] = {CRhRdkTexture::ProjectionName(0), CRhRdkTexture::ProjectionName(1),
                                     CRhRdkTexture::ProjectionName(2)};
  if (!m_r.Integer(value, path, "mapping_channel", channel) ||
      !ReadName(value, path, "projection", projections, 3, projection))
    return false;
  texture.SetMappingChannel(channel);
  texture.SetProjectionMode(projection);
  for (CRhRdkParameter& row : rows)
    if (!ReadParameter(value, path, row)) return false;
  return true;
}

bool CRdkReader::ReadChildren(const json& value, const Path& path, CRhRdkContent& content)
{
  const auto children = value.find("children");
  if (children == value.end()) return true;
  const Path children_path = Member(path, "children");
  if (!children->is_object()) return m_r.Fail(children_path, "expected an object of child slots");
  // nlohmann::json keeps object members sorted by key, so children are attached in order of slot
  // name, not in the order written in the file.
  for (const auto& item : children->items())
  {
    if (item.key().empty()) return m_r.Fail(children_path, "expected child slot names that are not empty");
    const Path child_path = Member(children_path, item.key().c_str());
    // Each level's path is made once and the child read in place: bounded depth, no copies.
    if (++m_depth >= RhinoLimits::MaxContentDepth)
      return m_r.Fail(child_path, "contents nested deeper than " +
                                      std::to_string(RhinoLimits::MaxContentDepth) + " levels");
    std::unique_ptr<CRhRdkContent> child = ReadContent(item.value(), child_path);
    // Lowered again so that the next sibling counts from the same level. A failure skips this, as
    // it ends the whole read.
    m_depth--;
    if (!child) return false;
    content.SetChild(ON_wString(item.key().c_str()), std::move(child));
  }
  return true;
}

bool CRdkReader::ReadName(const json& value, const Path& path, const char* key, const char* const* names,
                          int count, int& out)
{
  std::string text;
  // An absent field succeeds and leaves out as the caller set it, so callers pass in the default.
  if (!value.contains(key)) return true;
  if (!m_r.String(value, path, key, text)) return false;
  for (int i = 0; i < count; i++)
    if (text == names[i])
    {
      out = i;
      return true;
    }
  return m_r.Fail(Member(path, key), "expected " + OneOf(std::vector<const char*>(names, names + count)));
}

bool CRdkReader::ReadColour(const json& value, const Path& path, const char* key, CRhRdkColor& out)
{
  const auto it = value.find(key);
  if (it == value.end()) return true;
  // is_number is tested first because get<double> throws on a string or other non-number.
  const bool bShape = it->is_array() && (it->size() == 3 || it->size() == 4) &&
                      std::all_of(it->begin(), it->end(),
                                  [](const json& c) {
                                    return c.is_number() && c.get<double>() >= 0.0 && c.get<double>() <= 1.0;
                                  });
  if (!bShape)
    return m_r.Fail(Member(path, key),
                    "expected [red, green, blue] or [red, green, blue, alpha], each 0 to 1");
  // Three values give an opaque colour: [1, 0.5, 0] is stored as 1, 0.5, 0 with alpha 1.
  out.Set((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(),
          it->size() == 4 ? (*it)[3].get<float>() : 1.0f);
  return true;
}

bool CRdkReader::ReadParameter(const json& value, const Path& path, CRhRdkParameter& row)
{
  // visit passes the pointer held in the row, and its type selects the ReadValue overload: number,
  // integer or choice, colour, or file path.
  return std::visit([&](auto* v) { return ReadValue(value, path, row, v); }, row.m_value);
}

bool CRdkReader::ReadValue(const json& value, const Path& path, const CRhRdkParameter& row, double* v)
{
  return m_r.Number(value, path, row.m_name, *v, row.m_min, row.m_max);
}

bool CRdkReader::ReadValue(const json& value, const Path& path, const CRhRdkParameter& row, int* v)
{
  // A choice is stored as the index of its name: with choices "a", "b" and "c", the text "b"
  // stores 1.
  if (row.IsChoice()) return ReadName(value, path, row.m_name, row.m_choices, row.m_choice_count, *v);
  // Read into a local so that an out-of-range number does not reach the texture. Both limits are
  // themselves accepted.
  int number = *v;
  if (!m_r.Integer(value, path, row.m_name, number)) return false;
  if (number < row.m_min || number > row.m_max)
    return m_r.Fail(Member(path, row.m_name), "expected an integer from " +
                                                  std::to_string(static_cast<int>(row.m_min)) + " to " +
                                                  std::to_string(static_cast<int>(row.m_max)));
  *v = number;
  return true;
}

bool CRdkReader::ReadValue(const json& value, const Path& path, const CRhRdkParameter& row, CRhRdkColor* v)
{
  return ReadColour(value, path, row.m_name, *v);
}

bool CRdkReader::ReadValue(const json& value, const Path& path, const CRhRdkParameter& row, ON_wString* v)
{
  // Text parameters are treated as file paths, resolved against the document's folder; CValueJson
  // does the reverse. An absent field returns before that step, so the present value is kept as it
  // is.
  std::string text;
  if (!value.contains(row.m_name)) return true;
  if (!m_r.String(value, path, row.m_name, text)) return false;
  *v = ON_wString(RhinoResolveInFolder(m_folder, text).c_str());
  return true;
}

bool CRdkReader::ReadObject(const json& object_json, const Path& path, const std::string& owner,
                            CRhRdkObjectData& data)
{
  // Unknown fields are not refused here, since object_json is the host's whole object and carries
  // other fields.
  if (!m_r.Uuid(object_json, path, "rdk_material", data.m_material_id)) return false;
  const json* lists = nullptr;
  if (!m_r.Array(object_json, path, "decals", lists)) return false;
  for (std::size_t i = 0; lists && i < lists->size(); i++)
    if (!ReadRendererDecals((*lists)[i], CRhinoJsonReader::Element(Member(path, "decals"), i), owner, data))
      return false;
  return true;
}

bool CRdkReader::ReadRendererDecals(const json& value, const Path& path, const std::string& owner,
                                    CRhRdkObjectData& data)
{
  std::string renderer;
  ON_UUID renderer_id = uuidRhinoRenderApp;
  const json* decals = nullptr;
  // The order matters: the text must be read before it is compared, and only text other than
  // "current" is parsed as an id. For "current", renderer_id keeps uuidRhinoRenderApp.
  if (!m_r.Object(value, path, {"renderer", "decals"}) ||
      !m_r.String(value, path, "renderer", renderer, true) ||
      (renderer != kCurrentRenderer && !m_r.Uuid(value, path, "renderer", renderer_id, true)) ||
      !m_r.Array(value, path, "decals", decals, true))
    return false;
  // Compares ids, not text, so "current" and the written-out value of uuidRhinoRenderApp count as
  // the same renderer.
  if (data.FindDecals(renderer_id)) return m_r.Fail(Member(path, "renderer"), "a renderer listed twice");
  // Creates the list even when the array is empty, so a second entry for that renderer is still
  // caught. The reference stays valid because the loop adds no other renderer.
  std::vector<CRhRdkDecal>& list = data.Decals(renderer_id);
  for (std::size_t i = 0; i < decals->size(); i++)
  {
    CRhRdkDecal decal;
    decal.m_id = ON_nil_uuid; // stays nil when the file gives no id
    if (!ReadDecal((*decals)[i], CRhinoJsonReader::Element(Member(path, "decals"), i), decal)) return false;
    // The position counts from 0, so the third decal passes 2. Reordering decals that have no id
    // therefore changes what their ids are derived from.
    if (ON_UuidIsNil(decal.m_id)) decal.m_id = CRhRdkDecal::DerivedId(owner, renderer_id, i);
    list.push_back(decal);
  }
  return true;
}

bool CRdkReader::ReadDecal(const json& value, const Path& path, CRhRdkDecal& decal)
{
  // ReadName looks at MappingCount entries, so this array must have at least that many.
  const char* const mappings[] = {IRhRdkDecal::MappingName(0), IRhRdkDecal::MappingName(1),
                                  IRhRdkDecal::MappingName(2), IRhRdkDecal::MappingName(3)};
  // Ranges are read as arrays, seeded with the decal's present values so that an absent field
  // leaves them alone. The order of bounds is min u, min v, max u, max v.
  double horz[2] = {decal.m_horz_sweep_start, decal.m_horz_sweep_end};
  double vert[2] = {decal.m_vert_sweep_start, decal.m_vert_sweep_end};
  double bounds[4] = {decal.m_min_u, decal.m_min_v, decal.m_max_u, decal.m_max_v};
  std::string image;
  // The chain stops at the first failure, so the error names the first bad field in this order. A
  // failed decal may be partly filled; the caller drops it.
  const bool ok =
      m_r.Object(value, path,
                 {"id", "mapping", "image", "filter", "mirrored", "transparency", "origin", "up", "across",
                  "height", "radius", "horz_sweep", "vert_sweep", "bounds"}) &&
      m_r.Uuid(value, path, "id", decal.m_id) &&
      ReadName(value, path, "mapping", mappings, IRhRdkDecal::MappingCount, decal.m_mapping) &&
      m_r.String(value, path, "image", image) &&
      ReadName(value, path, "filter", RhRdkFilterNames, 2, decal.m_filter) &&
      m_r.Bool(value, path, "mirrored", decal.m_bMirrored) &&
      m_r.Number(value, path, "transparency", decal.m_transparency, 0.0, 1.0) &&
      m_r.Point(value, path, "origin", decal.m_origin) && m_r.Vector(value, path, "up", decal.m_vector_up) &&
      m_r.Vector(value, path, "across", decal.m_vector_across) &&
      m_r.Number(value, path, "height", decal.m_height) &&
      m_r.Number(value, path, "radius", decal.m_radius) && m_r.Numbers(value, path, "horz_sweep", horz) &&
      m_r.Numbers(value, path, "vert_sweep", vert) && m_r.Numbers(value, path, "bounds", bounds);
  if (!ok) return false;
  decal.m_image_file = ON_wString(RhinoResolveInFolder(m_folder, image).c_str());
  decal.m_horz_sweep_start = horz[0];
  decal.m_horz_sweep_end = horz[1];
  decal.m_vert_sweep_start = vert[0];
  decal.m_vert_sweep_end = vert[1];
  decal.m_min_u = bounds[0];
  decal.m_min_v = bounds[1];
  decal.m_max_u = bounds[2];
  decal.m_max_v = bounds[3];
  return true;
}

// Writing ------------------------------------------------------------------------------

struct CValueJson
{
  // Turns the value a parameter row points to into JSON, the reverse of the ReadValue overloads.
  // It holds references, so it must not outlive the row and the folder; ContentJson makes one for
  // a single visit.
  const CRhRdkParameter& m_row;
  const std::string& m_folder;
  json operator()(const double* v) const { return *v; }
  json operator()(const int* v) const { return m_row.IsChoice() ? json(m_row.Text()) : json(*v); }
  json operator()(const CRhRdkColor* v) const { return ColourJson(*v); }
  json operator()(const ON_wString* v) const { return RhinoRelativeToFolder(m_folder, v->ToUtf8()); }
};

json ContentJson(const CRhRdkContent& content, const std::string& folder)
{
  json out = {{"id", ON_UuidToString(content.Id())}, {"type", content.TypeName()}};
  if (!content.Name().IsEmpty()) out["name"] = content.Name().ToUtf8();
  if (const auto* texture = dynamic_cast<const CRhRdkTexture*>(&content))
  {
    out["mapping_channel"] = texture->MappingChannel();
    // A mode without a name leaves the field out, and a later read then keeps the projection the
    // texture is made with.
    if (const char* projection = CRhRdkTexture::ProjectionName(texture->ProjectionMode()))
      out["projection"] = projection;
    for (const CRhRdkParameter& row : texture->ReadParameters())
      out[row.m_name] = std::visit(CValueJson{row, folder}, row.m_value);
  }
  if (const auto* material = dynamic_cast<const CRhRdkBasicMaterial*>(&content))
  {
    // Slots that are off are written too, so reading back does not depend on the switches a new
    // material starts with.
    json slots = json::object();
    for (int kind = 0; kind < CRhRdkBasicMaterial::TextureKindCount; kind++)
      slots[ON_Utf8FromWide(CRhRdkBasicMaterial::ChildSlotName(kind))] = material->TextureSlot(kind).m_bOn;
    out["slots"] = slots;
  }
  // Indexing with "children" creates that object on the first child, so a childless content gets
  // no such field.
  for (int i = 0; i < content.ChildCount(); i++)
    out["children"][content.ChildSlotName(i).ToUtf8()] = ContentJson(content.Child(i), folder);
  return out;
}

json DecalJson(const CRhRdkDecal& d, const std::string& folder)
{
  // Pairs led by a string make up an object, while number lists such as the sweeps and bounds
  // become arrays, in the order ReadDecal takes them. A mapping without a name is written as
  // "planar", and a filter other than bilinear takes the first filter name.
  return {
      {"id", ON_UuidToString(d.m_id)},
      {"mapping", IRhRdkDecal::MappingName(d.m_mapping) ? IRhRdkDecal::MappingName(d.m_mapping) : "planar"},
      {"image", RhinoRelativeToFolder(folder, d.m_image_file.ToUtf8())},
      {"filter", RhRdkFilterNames[d.m_filter == CRhRdkImageSampler::bilinear ? 1 : 0]},
      {"mirrored", d.m_bMirrored},
      {"transparency", d.m_transparency},
      {"origin", RhinoJsonPoint(d.m_origin)},
      {"up", RhinoJsonVector(d.m_vector_up)},
      {"across", RhinoJsonVector(d.m_vector_across)},
      {"height", d.m_height},
      {"radius", d.m_radius},
      {"horz_sweep", {d.m_horz_sweep_start, d.m_horz_sweep_end}},
      {"vert_sweep", {d.m_vert_sweep_start, d.m_vert_sweep_end}},
      {"bounds", {d.m_min_u, d.m_min_v, d.m_max_u, d.m_max_v}}};
}
} // namespace

bool RdkReadDocumentSection(const nlohmann::json& section, const std::string& folder, CRhinoDoc& doc,
                            std::string& error)
{
  // A document without the section keeps whatever data it has; a section that reads well replaces
  // that data whole.
  if (section.is_null()) return true;
  auto data = std::make_unique<CRhRdkDocumentData>();
  CRdkReader reader(folder);
  if (!reader.ReadContents(section, *data))
  {
    error = reader.Error();
    return false;
  }
  doc.m_rdk_data = std::move(data);
  return true;
}

void RdkWriteDocumentSection(const CRhinoDoc& doc, const std::string& folder, nlohmann::json& section)
{
  const CRhRdkDocumentData* data = RhRdkFindDocumentData(doc);
  if (!data || data->ContentCount() == 0) return;
  json contents = json::array();
  for (int i = 0; i < data->ContentCount(); i++)
    contents.push_back(ContentJson(data->Content(i), folder));
  section["contents"] = contents;
}

bool RdkReadObjectSection(const nlohmann::json& object_json, const std::string& path,
                          const std::string& folder, CRhinoObject& object, std::string& error)
{
  // An object with neither field is left alone. With either one, its former data is replaced
  // whole, material and decals together.
  if (!object_json.contains("rdk_material") && !object_json.contains("decals")) return true;
  auto data = std::make_unique<CRhRdkObjectData>();
  // An object without an id gets a random one when it joins its document; its place in the
  // file names it instead.
  const ON_UUID& id = object.Attributes().m_uuid;
  // With the path "objects[3]" and no id, the owner is "objects[3]", so moving such an object
  // within the file changes it.
  const std::string owner = ON_UuidIsNil(id) ? path : ON_UuidToString(id);
  CRdkReader reader(folder);
  if (!reader.ReadObject(object_json, path, owner, *data))
  {
    error = reader.Error();
    return false;
  }
  object.m_rdk_data = std::move(data);
  return true;
}

void RdkWriteObjectSection(const CRhinoObject& object, const std::string& folder, nlohmann::json& object_json)
{
  const CRhRdkObjectData* data = RhRdkFindObjectData(object);
  if (!data) return;
  if (!ON_UuidIsNil(data->m_material_id)) object_json["rdk_material"] = ON_UuidToString(data->m_material_id);
  json lists = json::array();
  for (const CRhRdkRendererDecals& list : data->AllDecals())
  {
    // Decals() makes a list on request, so an empty one can exist; skipping it keeps an object
    // without decals free of a "decals" field.
    if (list.m_decals.empty()) continue;
    json decals = json::array();
    for (const CRhRdkDecal& decal : list.m_decals)
      decals.push_back(DecalJson(decal, folder));
    const bool bCurrent = list.m_renderer_id == uuidRhinoRenderApp;
    lists.push_back(
        {{"renderer", bCurrent ? std::string(kCurrentRenderer) : ON_UuidToString(list.m_renderer_id)},
         {"decals", decals}});
  }
  if (!lists.empty()) object_json["decals"] = lists;
}

namespace
{
// The kit's sections join the host's document files while the host library, which the kit
// is built into, loads: before any program, module or test reads a document.
[[maybe_unused]] const bool bSectionsRegistered = []
{
  // The keys repeat the field names that the functions above read and write, so a new per-object
  // field must be added in both places. The lambda runs once, during static initialisation, whose
  // order across source files is not fixed.
  RhinoRegisterDocumentSection({.m_document_key = "rdk",
                                .m_object_keys = {"rdk_material", "decals"},
                                .m_read_document = RdkReadDocumentSection,
                                .m_write_document = RdkWriteDocumentSection,
                                .m_read_object = RdkReadObjectSection,
                                .m_write_object = RdkWriteObjectSection});
  return true;
}();
} // namespace
