/*
 * Turns the text of a recipe into the arguments of the verbs it stands for, stopping at the first
 * problem with a reason that says where it is. ReadBakeSetRecipe loads the file and passes its
 * text to ParseBakeSetRecipe, which parses the JSON and lets one CRecipeReader walk it. The
 * kFields table says which shared keys a place takes, how a value is checked and where it is
 * stored. Defaults are applied first, to one set of transfer arguments and one of bake arguments;
 * items start as copies of these, and Complete checks each merged result.
 */
#include "app/BakeSetRecipe.h"

#include "app/ImageSize.h"
#include "host/rhino/CRhinoJsonReader.h"
#include "host/rhino/RhinoInputFile.h"
#include "transfer/TransferMaps.h"
#include "transfer/TransferOptionTexts.h"

#include <algorithm>
#include <filesystem>

using json = nlohmann::json;

namespace
{
// What a field's value is read as.
enum class EField
{
  size,            // "WxH"
  image,           // an output path or name template, within the output folder
  image_option,    // through the image-option door (app/ImageOptionFlags.h)
  transfer_option, // through the transfer's option texts (transfer/TransferOptionTexts.h)
  maps,            // an array of map names
  occluders,       // "all" or an array of object names or ids
  transfer_flag,   // true or false: a flag of the transfer's (--ignore-backfaces)
  input,           // a file the transfer reads, relative to the recipe's folder (--skew-map)
};

// The fields that defaults, groups and bake entries share, by the CLI flag each stands for.
struct CFieldRow
{
  const char* m_key;
  EField m_field;
  bool m_bTransfer; // a group's field (and match_by_name's)
  bool m_bBake;     // a bake entry's field
  // Where the value goes, as pointers to members, so that ApplyField handles a kind of field once
  // rather than key by key. A row sets the ones its EField case uses; the rest stay null.
  std::string CImageOptionFlags::*m_flag = nullptr;
  // Names the text that ReadTransferOptionTexts checks; the value is also stored under it, within
  // m_map_options, when m_argument is null.
  std::string CTransferOptionTexts::*m_text = nullptr;
  std::string CTransferArguments::*m_argument = nullptr;
  bool CTransferArguments::*m_bool = nullptr;
};
// Apply walks these rows in this order, so of two bad values the one listed first here is
// reported, wherever they stand in the JSON. The initializers are positional: a row that fills a
// later pointer needs nullptr for those before it.
const CFieldRow kFields[] = {
    {"size", EField::size, true, true},
    {"image", EField::image, true, true},
    {"padding", EField::image_option, true, true, &CImageOptionFlags::m_padding},
    {"samples", EField::image_option, true, true, &CImageOptionFlags::m_samples},
    {"sample_at", EField::image_option, true, true, &CImageOptionFlags::m_sample_at},
    {"bits", EField::image_option, true, true, &CImageOptionFlags::m_bits},
    {"dither", EField::image_option, true, false, &CImageOptionFlags::m_dither},
    {"udim", EField::image_option, true, true, &CImageOptionFlags::m_udim},
    {"tiles", EField::image_option, true, true, &CImageOptionFlags::m_tiles},
    {"tile_size", EField::image_option, true, true, &CImageOptionFlags::m_tile_size},
    {"seams", EField::image_option, false, true, &CImageOptionFlags::m_seams},
    {"maps", EField::maps, true, false},
    {"front", EField::transfer_option, true, false, nullptr, &CTransferOptionTexts::m_front,
     &CTransferArguments::m_front},
    {"rear", EField::transfer_option, true, false, nullptr, &CTransferOptionTexts::m_rear,
     &CTransferArguments::m_rear},
    {"normal_y", EField::transfer_option, true, false, nullptr, &CTransferOptionTexts::m_normal_y,
     &CTransferArguments::m_normal_y},
    {"rays", EField::transfer_option, true, false, nullptr, &CTransferOptionTexts::m_rays,
     &CTransferArguments::m_rays},
    {"ao_distance", EField::transfer_option, true, false, nullptr, &CTransferOptionTexts::m_ao_distance,
     &CTransferArguments::m_ao_distance},
    {"curvature_scale", EField::transfer_option, true, false, nullptr,
     &CTransferOptionTexts::m_curvature_scale, &CTransferArguments::m_curvature_scale},
    {"line_width", EField::transfer_option, true, false, nullptr, &CTransferOptionTexts::m_line_width,
     &CTransferArguments::m_line_width},
    {"uv_background", EField::transfer_option, true, false, nullptr, &CTransferOptionTexts::m_uv_background,
     &CTransferArguments::m_uv_background},
    // The options only some maps read (CTransferArguments::m_map_options).
    {"position_space", EField::transfer_option, true, false, nullptr,
     &CTransferOptionTexts::m_position_space},
    {"position_range", EField::transfer_option, true, false, nullptr,
     &CTransferOptionTexts::m_position_range},
    {"id", EField::transfer_option, true, false, nullptr, &CTransferOptionTexts::m_id},
    {"own_normals", EField::transfer_option, true, false, nullptr, &CTransferOptionTexts::m_own_normals},
    {"ao_mode", EField::transfer_option, true, false, nullptr, &CTransferOptionTexts::m_ao_mode},
    {"max_distance", EField::transfer_option, true, false, nullptr, &CTransferOptionTexts::m_max_distance},
    {"bent_space", EField::transfer_option, true, false, nullptr, &CTransferOptionTexts::m_bent_space},
    {"skew", EField::transfer_option, true, false, nullptr, &CTransferOptionTexts::m_skew},
    {"skew_map", EField::input, true, false, nullptr, &CTransferOptionTexts::m_skew_map},
    {"ignore_backfaces", EField::transfer_flag, true, false, nullptr, nullptr, nullptr,
     &CTransferArguments::m_bIgnoreBackfaces},
    {"occluders", EField::occluders, true, false},
};

// The fields of each place beside the shared ones.
constexpr const char* kTopFields[] = {"version", "document", "defaults", "match_by_name", "groups", "bake"};
constexpr const char* kGroupFields[] = {"target", "sources", "cage"};
constexpr const char* kBakeFields[] = {"objects"};
// The pairs' size, image, maps and options come from the defaults, since Apply is not run on this
// object.
constexpr const char* kMatchFields[] = {"low_suffix", "high_suffix"};

// Where a field may be.
enum class EPlace
{
  defaults,
  group,
  bake,
};

// Reads one recipe. A method that refuses records the reason in m_reader through Fail and returns
// false, and its callers return at once, so Error() holds that refusal. Fields has to pass before
// Apply on the same value: Apply looks up the keys it knows and would pass over a misspelt one in
// silence.
class CRecipeReader
{
public:
  CRecipeReader(const std::string& folder, const CBakeSetPaths& paths) : m_folder(folder), m_paths(paths) {}

  bool Read(const json& root, CBakeSetRecipe& recipe);
  const std::string& Error() const { return m_reader.Error(); }

private:
  // `value` is an object of the shared fields that `place` takes and `own`; else refused
  // with the fields it takes.
  bool Fields(const json& value, const std::string& path, EPlace place, std::span<const char* const> own);
  // The shared fields of `value` into the arguments they apply to.
  bool Apply(const json& value, const std::string& path, EPlace place, CTransferArguments& transfer,
             CObjectImageArguments& bake);
  bool ApplyField(const CFieldRow& row, const json& value, const std::string& path,
                  CTransferArguments& transfer, CObjectImageArguments& bake, EPlace place);
  // A value that the CLI takes as text: a string, a number as written, true/false as on/off.
  bool Text(const json& value, const std::string& path, std::string& text);
  // A non-empty array of non-empty strings (object names or ids).
  bool Names(const json& value, const std::string& path, std::vector<std::string>& names);
  // An output path within the output folder (unless allowed outside), made relative to it.
  bool Output(const json& value, const std::string& path, std::string& output);
  // An item's required fields, given in it or in the defaults.
  bool Complete(const CBakeSetItem& item);

  CRhinoJsonReader m_reader;
  std::string m_folder;
  CBakeSetPaths m_paths;
};

bool CRecipeReader::Fields(const json& value, const std::string& path, EPlace place,
                           std::span<const char* const> own)
{
  if (!value.is_object()) return m_reader.Fail(path, "expected an object");
  std::vector<const char*> keys(own.begin(), own.end());
  // Defaults take each row, as they serve both verbs. A group takes "dither" but not "seams", a
  // bake entry the reverse.
  for (const CFieldRow& row : kFields)
    if (place == EPlace::defaults || (place == EPlace::group ? row.m_bTransfer : row.m_bBake))
      keys.push_back(row.m_key);
  for (const auto& item : value.items())
    if (std::none_of(keys.begin(), keys.end(), [&](const char* key) { return item.key() == key; }))
    {
      std::string names;
      for (const char* key : keys)
        names += (names.empty() ? "" : ", ") + std::string(key);
      return m_reader.Fail(CRhinoJsonReader::Member(path, item.key().c_str()),
                           "unknown field (fields: " + names + ")");
    }
  return true;
}

bool CRecipeReader::Text(const json& value, const std::string& path, std::string& text)
{
  // 16 becomes "16", 0.5 becomes "0.5" and true becomes "on", so the checks written for
  // command-line text serve here too. Null, arrays and objects are refused.
  if (value.is_string())
    text = value.get<std::string>();
  else if (value.is_number())
    text = value.dump(); // the shortest text that reads back as the number
  else if (value.is_boolean())
    text = value.get<bool>() ? "on" : "off";
  else
    return m_reader.Fail(path, "expected a string or a number");
  return true;
}

bool CRecipeReader::Names(const json& value, const std::string& path, std::vector<std::string>& names)
{
  if (!value.is_array() || value.empty())
    return m_reader.Fail(path, "expected an array of object names or ids");
  // A list replaces what the defaults had put there rather than adding to it. Order and repeats
  // are kept.
  names.clear();
  for (std::size_t i = 0; i < value.size(); i++)
  {
    if (!value[i].is_string() || value[i].get<std::string>().empty())
      return m_reader.Fail(CRhinoJsonReader::Element(path, i), "expected an object's name or id");
    names.push_back(value[i].get<std::string>());
  }
  return true;
}

bool CRecipeReader::Output(const json& value, const std::string& path, std::string& output)
{
  if (!value.is_string() || value.get<std::string>().empty())
    return m_reader.Fail(path, "expected a file name or a name template");
  const std::filesystem::path given(value.get<std::string>());
  const bool bAbsolute = given.is_absolute();
  // Looks at whole parts of the path: "a..b.png" passes, while "maps/../a.png" counts as going up
  // although it would end inside the folder.
  const bool bUp = std::any_of(given.begin(), given.end(), [](const auto& part) { return part == ".."; });
  if ((bAbsolute || bUp) && !m_paths.m_bAllowOutside)
    return m_reader.Fail(path, given.string() + " leaves the output folder (" +
                                   (bAbsolute ? "an absolute path" : "a .. in it") +
                                   "): a recipe writes only below its folder or --out-dir, so that one from "
                                   "someone else cannot write anywhere; --allow-outside takes it");
  const std::filesystem::path base = m_paths.m_out_dir.empty() ? m_folder : m_paths.m_out_dir;
  // The image name is expanded later as a template, the folder's part included, so a brace in the
  // folder would be read as the start of a field. An absolute output does not use the base and
  // skips this test.
  if (!bAbsolute && base.string().find_first_of("{}") != std::string::npos)
    return m_reader.Fail(path, "the output folder " + base.string() +
                                   " has a brace in its name, which name templates take for a field");
  // With base "sets", "./maps/a.png" becomes "sets/maps/a.png". The folding works on the text
  // alone, so no folder has to exist yet. An empty base leaves the text as given.
  output = bAbsolute || base.empty() ? given.string() : (base / given).lexically_normal().string();
  return true;
}

bool CRecipeReader::ApplyField(const CFieldRow& row, const json& value, const std::string& path,
                               CTransferArguments& transfer, CObjectImageArguments& bake, EPlace place)
{
  // Defaults reach both verbs, a group the transfer, a bake entry the bake. So "padding" in the
  // defaults sets both, "seams" there sets the bake alone, and "padding" in a group sets the
  // transfer alone.
  const bool bTransfer = place != EPlace::bake && row.m_bTransfer;
  const bool bBake = place != EPlace::group && row.m_bBake;
  std::string text, reason;
  switch (row.m_field)
  {
  case EField::size:
  {
    int width = 0, height = 0;
    if (!value.is_string() || !ParseImageSize(value.get<std::string>(), width, height))
      return m_reader.Fail(path, "expected \"WxH\", whole numbers of pixels from 1 to 65536");
    text = value.get<std::string>();
    if (bTransfer) transfer.m_size = text;
    if (bBake) bake.m_size = text;
    return true;
  }
  case EField::image:
    if (!Output(value, path, text)) return false;
    if (bTransfer) transfer.m_image = text;
    if (bBake) bake.m_image = text;
    return true;
  case EField::image_option:
  {
    if (!Text(value, path, text)) return false;
    // Checked in an otherwise empty set of flags, so that a refusal here is about this field and
    // not about one read earlier. Whether the fields agree with each other waits for Complete,
    // when defaults and item are merged.
    CImageOptionFlags alone;
    alone.*row.m_flag = text;
    // The tiles' fields are read as with udim on; an item without it is refused when complete.
    if (row.m_flag != &CImageOptionFlags::m_udim) alone.m_udim = "on";
    CRhinoImageOptions options;
    unsigned given = 0;
    if (!ReadImageOptionFlags(alone, options, given, reason)) return m_reader.Fail(path, reason);
    if (bTransfer) transfer.m_image_flags.*row.m_flag = text;
    if (bBake) bake.m_options.*row.m_flag = text;
    return true;
  }
  case EField::transfer_option:
  {
    if (!Text(value, path, text)) return false;
    CTransferOptionTexts alone;
    alone.*row.m_text = text;
    CTransferOptions options;
    if (!ReadTransferOptionTexts(alone, options, reason)) return m_reader.Fail(path, reason);
    // Rows with an argument of their own store the text there; the others go into m_map_options,
    // the set of texts that Complete reads again as a whole.
    if (row.m_argument)
      transfer.*row.m_argument = text;
    else
      transfer.m_map_options.*row.m_text = text;
    return true;
  }
  case EField::maps:
  {
    if (!value.is_array() || value.empty()) return m_reader.Fail(path, "expected an array of map names");
    // Collects the names in the comma-separated form that ReadTransferMapList takes: an array of
    // maps a and b becomes "a,b".
    std::string list;
    for (std::size_t i = 0; i < value.size(); i++)
    {
      const std::string at = CRhinoJsonReader::Element(path, i);
      if (!value[i].is_string()) return m_reader.Fail(at, "expected a map's name");
      const std::string name = value[i].get<std::string>();
      if (!FindTransferMap(name))
        return m_reader.Fail(at, "no map \"" + name + "\" (maps: " + TransferMapNames() + ")");
      for (std::size_t j = 0; j < i; j++)
        if (value[j] == value[i]) return m_reader.Fail(at, "map \"" + name + "\" named twice");
      list += (list.empty() ? "" : ",") + name;
    }
    transfer.m_map = list;
    return true;
  }
  case EField::occluders:
    // The one plain string taken is "all"; naming a single object takes an array of one. An empty
    // array is refused by Names.
    if (value == "all")
      transfer.m_occluders = {"all"};
    else if (!value.is_array())
      return m_reader.Fail(path, "expected \"all\" or an array of object names or ids");
    else
      return Names(value, path, transfer.m_occluders);
    return true;
  case EField::transfer_flag:
    if (!value.is_boolean()) return m_reader.Fail(path, "expected true or false");
    // Stored either way, so false in a group overrides true in the defaults.
    transfer.*row.m_bool = value.get<bool>();
    return true;
  case EField::input:
  {
    if (!value.is_string() || value.get<std::string>().empty())
      return m_reader.Fail(path, "expected an image file's name, or \"none\"");
    const std::string given = value.get<std::string>();
    // "none" stays a word and is not made a path. Another name is joined to the recipe's folder,
    // "skew.png" in "sets" giving "sets/skew.png"; an absolute one replaces the folder, as the
    // path's / operator does.
    transfer.m_map_options.*row.m_text =
        given == "none" ? given : (std::filesystem::path(m_folder) / given).string();
    return true;
  }
  }
  return m_reader.Fail(path, "unknown field");
}

bool CRecipeReader::Apply(const json& value, const std::string& path, EPlace place,
                          CTransferArguments& transfer, CObjectImageArguments& bake)
{
  // An absent field leaves its argument as it was, which is how an item keeps the defaults it was
  // copied from.
  for (const CFieldRow& row : kFields)
    if (value.contains(row.m_key) &&
        !ApplyField(row, value[row.m_key], CRhinoJsonReader::Member(path, row.m_key), transfer, bake, place))
      return false;
  return true;
}

bool CRecipeReader::Complete(const CBakeSetItem& item)
{
  const bool bTransfer = item.m_kind == CBakeSetItem::EKind::transfer;
  const std::string& size = bTransfer ? item.m_transfer.m_size : item.m_bake.m_size;
  const std::string& image = bTransfer ? item.m_transfer.m_image : item.m_bake.m_image;
  // The first one missing is named, in the order size, image, maps. If the second group has no
  // size and the defaults have none, the refusal is at "$.groups[1].size".
  const char* missing = size.empty() ? "size" : image.empty() ? "image" : nullptr;
  if (!missing && bTransfer && item.m_transfer.m_map.empty()) missing = "maps";
  if (missing)
    return m_reader.Fail(CRhinoJsonReader::Member(item.m_path, missing),
                         std::string("expected a value here or in $.defaults.") + missing);
  // What each field's own check cannot see: options that need or exclude another.
  CRhinoImageOptions image_options;
  unsigned given = 0;
  std::string reason;
  if (!ReadImageOptionFlags(bTransfer ? item.m_transfer.m_image_flags : item.m_bake.m_options, image_options,
                            given, reason))
    return m_reader.Fail(item.m_path, reason);
  CTransferOptions transfer;
  // Covers the texts in m_map_options; the options with an argument of their own were checked one
  // by one in ApplyField.
  if (bTransfer && !ReadTransferOptionTexts(item.m_transfer.m_map_options, transfer, reason))
    return m_reader.Fail(item.m_path, reason);
  return true;
}

// Fills recipe.m_items in the order match_by_name, groups, bake, whatever the order of the keys in
// the JSON. On false it may hold the items read so far, the last one perhaps unfinished.
bool CRecipeReader::Read(const json& root, CBakeSetRecipe& recipe)
{
  const std::string top = "$";
  if (!root.is_object()) return m_reader.Fail(top, "expected an object");
  if (!m_reader.Object(root, top, std::span<const char* const>(kTopFields))) return false;
  int version = 0;
  if (!m_reader.Integer(root, top, "version", version, true)) return false;
  if (version != 1) return m_reader.Fail("$.version", "expected 1 (this velmora reads recipes of version 1)");
  std::string document;
  if (!m_reader.String(root, top, "document", document, true)) return false;
  if (document.empty()) return m_reader.Fail("$.document", "expected a document or mesh file's name");
  recipe.m_document = (std::filesystem::path(m_folder) / document).string();

  // The two starting points that items are copied from. The defaults have to be applied before the
  // first copy, since a later change here would not reach items already made.
  CTransferArguments transfer;
  transfer.m_document = recipe.m_document;
  CObjectImageArguments bake;
  bake.m_document = recipe.m_document;
  if (root.contains("defaults"))
  {
    const json& defaults = root["defaults"];
    if (!Fields(defaults, "$.defaults", EPlace::defaults, {}) ||
        !Apply(defaults, "$.defaults", EPlace::defaults, transfer, bake))
      return false;
  }
  recipe.m_items.clear();
  if (root.contains("match_by_name"))
  {
    const json& match = root["match_by_name"];
    const std::string path = "$.match_by_name";
    // The reference holds until the next emplace_back, so an item has to be finished before
    // another is added.
    CBakeSetItem& item = recipe.m_items.emplace_back();
    item.m_name = "match_by_name";
    item.m_path = path;
    item.m_transfer = transfer;
    // One item stands for all the pairs; which objects they are is settled later against the
    // document, as NarrowTransfer does for a plan.
    item.m_transfer.m_bMatchByName = true;
    // Takes an object or true. false is refused as well, so matching is turned off by leaving the
    // key out.
    if (match.is_object())
    {
      if (!m_reader.Object(match, path, std::span<const char* const>(kMatchFields)) ||
          !m_reader.String(match, path, "low_suffix", item.m_transfer.m_low_suffix) ||
          !m_reader.String(match, path, "high_suffix", item.m_transfer.m_high_suffix))
        return false;
      // With one suffix for both sides, the same name would count as low and high at once.
      if (item.m_transfer.m_low_suffix.empty() || item.m_transfer.m_high_suffix.empty() ||
          item.m_transfer.m_low_suffix == item.m_transfer.m_high_suffix)
        return m_reader.Fail(path, "expected two different, non-empty suffixes");
    }
    else if (match != true)
      return m_reader.Fail(path, "expected true or an object of low_suffix and high_suffix");
    if (!Complete(item)) return false;
  }
  const json* groups = nullptr;
  if (!m_reader.Array(root, top, "groups", groups)) return false;
  for (std::size_t g = 0; groups && g < groups->size(); g++)
  {
    const json& group = (*groups)[g];
    const std::string path = CRhinoJsonReader::Element("$.groups", g);
    CBakeSetItem& item = recipe.m_items.emplace_back();
    item.m_path = path;
    item.m_transfer = transfer;
    // Apply takes the arguments of both verbs; with EPlace::group it writes nothing into these.
    CObjectImageArguments unused;
    if (!Fields(group, path, EPlace::group, kGroupFields) ||
        !m_reader.String(group, path, "target", item.m_name, true) ||
        !m_reader.String(group, path, "cage", item.m_transfer.m_cage))
      return false;
    if (item.m_name.empty()) return m_reader.Fail(path + ".target", "expected an object's name or id");
    if (item.m_transfer.m_cage.empty())
      return m_reader.Fail(path + ".cage", "expected an object's name or id");
    if (!group.contains("sources"))
      return m_reader.Fail(path + ".sources", "expected an array of object names or ids");
    if (!Names(group["sources"], path + ".sources", item.m_transfer.m_sources) ||
        !Apply(group, path, EPlace::group, item.m_transfer, unused))
      return false;
    item.m_transfer.m_targets = {item.m_name};
    if (!Complete(item)) return false;
  }
  const json* bakes = nullptr;
  if (!m_reader.Array(root, top, "bake", bakes)) return false;
  for (std::size_t b = 0; bakes && b < bakes->size(); b++)
  {
    const json& entry = (*bakes)[b];
    const std::string path = CRhinoJsonReader::Element("$.bake", b);
    std::vector<std::string> objects;
    // A fresh copy for each entry, so that one entry's fields do not carry over to the next.
    CObjectImageArguments arguments = bake;
    CTransferArguments unused;
    if (!Fields(entry, path, EPlace::bake, kBakeFields)) return false;
    if (!entry.contains("objects"))
      return m_reader.Fail(path + ".objects", "expected an array of object names or ids");
    if (!Names(entry["objects"], path + ".objects", objects) ||
        !Apply(entry, path, EPlace::bake, unused, arguments))
      return false;
    // One item per object, each with the entry's path and arguments: objects "Wheel" and "Door" in
    // the first entry make two neighbouring items, both at "$.bake[0]".
    for (std::size_t o = 0; o < objects.size(); o++)
    {
      CBakeSetItem& item = recipe.m_items.emplace_back();
      item.m_kind = CBakeSetItem::EKind::bake;
      item.m_name = objects[o];
      item.m_path = path;
      item.m_bake = arguments;
      item.m_bake.m_object = objects[o];
      item.m_bake_template = arguments.m_image;
      if (!Complete(item)) return false;
    }
  }
  // Empty arrays end here too: "groups": [] with nothing else to run is refused like a recipe of
  // defaults alone.
  if (recipe.m_items.empty())
    return m_reader.Fail(top, "expected match_by_name, groups or bake: nothing to do");
  return true;
}
} // namespace

bool ParseBakeSetRecipe(const std::string& text, const std::string& folder, const CBakeSetPaths& paths,
                        CBakeSetRecipe& recipe, std::string& reason)
{
  json root;
  // rfind with position 0 tests how the reason starts. "document: x" loses its first 8 characters
  // and becomes "$: x", "groups[0]: x" becomes "$.groups[0]: x", and a reason that starts with
  // "line " is left as it is.
  if (!CRhinoJsonReader::Parse(text, root, reason))
  {
    // The parser's paths are from the top without "$".
    if (reason.rfind("line ", 0) != 0)
      reason = (reason.rfind("document: ", 0) == 0 ? "$" + reason.substr(8) : "$." + reason);
    return false;
  }
  CRecipeReader reader(folder, paths);
  if (reader.Read(root, recipe)) return true;
  reason = reader.Error();
  return false;
}

bool ReadBakeSetRecipe(const std::string& path, const CBakeSetPaths& paths, CBakeSetRecipe& recipe,
                       std::string& reason)
{
  std::vector<unsigned char> bytes;
  CRhinoFileIdentity identity;
  // The limit is 4 << 20, or 4194304 bytes, and applies before any JSON is parsed.
  if (!RhinoReadInputFile(path, bytes, identity, reason, kMaxRecipeBytes))
  {
    reason = "cannot read " + path + ": " + reason;
    return false;
  }
  // "sets/a.json" gives "sets". "a.json" gives an empty folder, and a relative name joined to that
  // stays relative to the current folder.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (ParseBakeSetRecipe(std::string(bytes.begin(), bytes.end()), folder, paths, recipe, reason)) return true;
  reason = path + ": " + reason;
  return false;
}
