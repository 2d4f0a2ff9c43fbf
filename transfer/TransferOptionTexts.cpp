/*
 * Turns option texts into the fields of CTransferOptions, and checks separately that an option set
 * to something else than its default is read by one of the maps to bake. Two tables of member
 * pointers tie option names to text fields, so that look-ups and the check need no code per
 * option. Reading tests the values in a fixed order and stops at the first bad one, whatever maps
 * are baked; the check compares the texts themselves, not the values read from them.
 */
#include "transfer/TransferOptionTexts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <tuple>

namespace
{
// A whole text read as a finite number; false for anything else.
bool ReadNumber(const std::string& text, double& value)
{
  // from_chars ignores the locale and takes neither leading spaces nor a plus sign. The end test
  // refuses trailing text such as "5mm", and isfinite refuses "inf" and "nan", which from_chars
  // itself accepts.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// A text that must be one of `choices`; false with the reason that names them.
bool ReadChoice(const std::string& text, const char* name, std::initializer_list<const char*> choices,
                int& choice, std::string& reason)
{
  // Collects the choices passed over, so that after the last one the message can name them all;
  // `choice` is written only on a match and is the position in the list.
  std::string names;
  int i = 0;
  for (const char* option : choices)
  {
    if (text == option)
    {
      choice = i;
      return true;
    }
    names += (i++ == 0 ? "" : ", ") + std::string(option);
  }
  reason = std::string("bad ") + name + " " + text + ": expected " + names;
  return false;
}

// An option that only some maps read: its names, its text's field and default, and the maps.
struct CMapOptionRow
{
  const char* m_command_name;
  const char* m_flag;
  // A member pointer, so that one row reads both the caller's texts and a default-constructed set
  // to compare them with.
  std::string CTransferOptionTexts::*m_text;
  // An initializer_list does not own its elements. They live as long as this static table because
  // its rows are initialised in place.
  std::initializer_list<ETransferMap> m_maps;
};

// An option without a row here counts as read by every map, so TransferOptionApplies returns true
// for it and CheckTransferOptionsApply never refuses it.
const CMapOptionRow map_option_rows[] = {
    {"PositionSpace", "--position-space", &CTransferOptionTexts::m_position_space, {ETransferMap::position}},
    {"PositionRange", "--position-range", &CTransferOptionTexts::m_position_range, {ETransferMap::position}},
    {"Id", "--id", &CTransferOptionTexts::m_id, {ETransferMap::id}},
    {"OwnNormals",
     "--own-normals",
     &CTransferOptionTexts::m_own_normals,
     {ETransferMap::normal_object, ETransferMap::normal_tangent, ETransferMap::normal_world}},
    {"AoMode",
     "--ao-mode",
     &CTransferOptionTexts::m_ao_mode,
     {ETransferMap::ambient_occlusion, ETransferMap::bent_normal}},
    {"MaxDistance", "--max-distance", &CTransferOptionTexts::m_max_distance, {ETransferMap::thickness}},
    {"BentSpace", "--bent-space", &CTransferOptionTexts::m_bent_space, {ETransferMap::bent_normal}},
    {"CurvatureScale",
     "--curvature-scale",
     &CTransferOptionTexts::m_curvature_scale,
     {ETransferMap::curvature, ETransferMap::curvature_from_normal}},
    {"LineWidth", "--line-width", &CTransferOptionTexts::m_line_width, {ETransferMap::uv_layout}},
    {"UvBackground", "--uv-background", &CTransferOptionTexts::m_uv_background, {ETransferMap::uv_layout}},
};

// Has one row for each field of CTransferOptionTexts; a field added there without a row could not
// be found by name.
const CTransferOptionTextRow option_text_rows[] = {
    {"Front", &CTransferOptionTexts::m_front},
    {"Rear", &CTransferOptionTexts::m_rear},
    {"NormalY", &CTransferOptionTexts::m_normal_y},
    {"Rays", &CTransferOptionTexts::m_rays},
    {"AoDistance", &CTransferOptionTexts::m_ao_distance},
    {"CurvatureScale", &CTransferOptionTexts::m_curvature_scale},
    {"LineWidth", &CTransferOptionTexts::m_line_width},
    {"UvBackground", &CTransferOptionTexts::m_uv_background},
    {"PositionSpace", &CTransferOptionTexts::m_position_space},
    {"PositionRange", &CTransferOptionTexts::m_position_range},
    {"Id", &CTransferOptionTexts::m_id},
    {"OwnNormals", &CTransferOptionTexts::m_own_normals},
    {"AoMode", &CTransferOptionTexts::m_ao_mode},
    {"MaxDistance", &CTransferOptionTexts::m_max_distance},
    {"BentSpace", &CTransferOptionTexts::m_bent_space},
    {"Skew", &CTransferOptionTexts::m_skew},
    {"IgnoreBackfaces", &CTransferOptionTexts::m_ignore_backfaces},
    {"SkewMap", &CTransferOptionTexts::m_skew_map},
};
} // namespace

bool ReadTransferOptionTexts(const CTransferOptionTexts& texts, CTransferOptions& options,
                             std::string& reason)
{
  // Fields are written as their texts pass, so after a false return `options` mixes new values
  // with old ones. The tuples carry pointers, which lets the four distances share one check.
  for (auto [text, value, name] : {std::tuple{&texts.m_front, &options.m_front, "Front"},
                                   std::tuple{&texts.m_rear, &options.m_rear, "Rear"},
                                   std::tuple{&texts.m_ao_distance, &options.m_ao_distance, "AoDistance"},
                                   std::tuple{&texts.m_max_distance, &options.m_max_distance, "MaxDistance"}})
  {
    // -1 marks an automatic distance. It cannot be mistaken for a given one, as negative numbers
    // are refused below.
    if (*text == "auto")
      *value = -1.0;
    else if (!ReadNumber(*text, *value) || *value < 0.0)
    {
      reason = std::string("bad ") + name + " " + *text + ": expected a distance of 0 or more, or auto";
      return false;
    }
  }
  if (texts.m_normal_y != "up" && texts.m_normal_y != "down")
  {
    reason = "bad NormalY " + texts.m_normal_y + ": expected up (OpenGL) or down (DirectX)";
    return false;
  }
  options.m_bGreenDown = texts.m_normal_y == "down";
  double rays = 0;
  // Read as a double and then tested for wholeness, so "1e2" gives 100 rays and "2.5" is refused.
  // The range test also comes before the cast, which keeps the conversion to int defined.
  if (!ReadNumber(texts.m_rays, rays) || rays != std::floor(rays) || rays < 1 || rays > kMaxOcclusionRays)
  {
    reason = "bad Rays " + texts.m_rays + ": expected a whole number from 1 to " +
             std::to_string(kMaxOcclusionRays);
    return false;
  }
  options.m_rays = static_cast<int>(rays);
  if (!ReadNumber(texts.m_curvature_scale, options.m_curvature_scale) || !(options.m_curvature_scale > 0.0))
  {
    reason = "bad CurvatureScale " + texts.m_curvature_scale + ": expected a number above 0";
    return false;
  }
  double width = 0;
  // The same steps as for the rays: whole, within range, and only then cast.
  if (!ReadNumber(texts.m_line_width, width) || width != std::floor(width) || width < 1 ||
      width > kMaxLineWidth)
  {
    reason = "bad LineWidth " + texts.m_line_width + ": expected a whole number of pixels from 1 to " +
             std::to_string(kMaxLineWidth);
    return false;
  }
  options.m_line_width = static_cast<int>(width);
  if (texts.m_uv_background != "black" && texts.m_uv_background != "transparent")
  {
    reason = "bad UvBackground " + texts.m_uv_background + ": expected black or transparent";
    return false;
  }
  options.m_bTransparentLayout = texts.m_uv_background == "transparent";
  // Object and world coordinates are the same numbers on this host, which places no object by a
  // transform: the space is checked and needs nothing more.
  int choice = 0;
  if (!ReadChoice(texts.m_position_space, "PositionSpace", {"object", "world"}, choice, reason)) return false;
  if (!ReadChoice(texts.m_position_range, "PositionRange", {"bbox", "raw"}, choice, reason)) return false;
  options.m_bPositionRaw = choice == 1;
  if (!ReadChoice(texts.m_id, "Id", {"object", "material", "shell", "mesh"}, choice, reason)) return false;
  // The position in the list becomes the enum value ("shell" gives 2), so the choices must stay in
  // the order of ETransferId's values.
  options.m_id = static_cast<ETransferId>(choice);
  if (!ReadChoice(texts.m_own_normals, "OwnNormals", {"smooth", "flat"}, choice, reason)) return false;
  options.m_bFlatOwnNormals = choice == 1;
  if (!ReadChoice(texts.m_ao_mode, "AoMode", {"cosine", "uniform"}, choice, reason)) return false;
  options.m_bUniformAo = choice == 1;
  if (!ReadChoice(texts.m_bent_space, "BentSpace", {"tangent", "object"}, choice, reason)) return false;
  options.m_bBentObject = choice == 1;
  // "no" stands first so that position 1 means yes, as in the other two-way choices, where
  // position 1 sets the flag.
  if (!ReadChoice(texts.m_ignore_backfaces, "IgnoreBackfaces", {"no", "yes"}, choice, reason)) return false;
  options.m_bIgnoreBackfaces = choice == 1;
  if (!ReadNumber(texts.m_skew, options.m_skew) || options.m_skew < 0.0 || options.m_skew > 1.0)
  {
    reason = "bad Skew " + texts.m_skew + ": expected a number from 0 (smooth normals) to 1 (face normals)";
    return false;
  }
  // "none" and an empty text both mean no skew map. The file itself is not opened or checked here.
  options.m_skew_map = texts.m_skew_map == "none" ? "" : texts.m_skew_map;
  // The number is compared, not its text, so Skew "0.0" beside a map file is accepted.
  if (!options.m_skew_map.empty() && options.m_skew != 0.0)
  {
    reason = "Skew " + texts.m_skew + " and SkewMap " + texts.m_skew_map + " exclude each other";
    return false;
  }
  return true;
}

bool TransferOptionApplies(std::string_view command_name, ETransferMap map)
{
  for (const CMapOptionRow& row : map_option_rows)
    if (command_name == row.m_command_name)
      return std::find(row.m_maps.begin(), row.m_maps.end(), map) != row.m_maps.end();
  // No row matched: an option for all maps, or a name that is no option at all.
  return true;
}

bool CheckTransferOptionsApply(const CTransferOptionTexts& texts, std::span<const ETransferMap> maps,
                               bool bFlags, std::string& reason)
{
  const CTransferOptionTexts defaults;
  for (const CMapOptionRow& row : map_option_rows)
  {
    const std::string& text = texts.*(row.m_text);
    // Compared as text: a CurvatureScale of "1.0" differs from the default "1" and so counts as
    // given, though the number is the same.
    if (text == defaults.*(row.m_text)) continue;
    // One reading map among those baked is enough. With an empty `maps`, any option of the table
    // that differs from its default is refused.
    if (std::any_of(maps.begin(), maps.end(),
                    [&row](ETransferMap map)
                    { return std::find(row.m_maps.begin(), row.m_maps.end(), map) != row.m_maps.end(); }))
      continue;
    // Joins the row's maps for the message, as in "--ao-mode uniform needs the map
    // ambient-occlusion or bent-normal, which is not baked".
    std::string names;
    for (ETransferMap map : row.m_maps)
      names += (names.empty() ? "" : " or ") + std::string(TransferMapRow(map).m_name);
    reason = std::string(bFlags ? row.m_flag : row.m_command_name) + " " + text + " needs the map " + names +
             ", which is not baked";
    return false;
  }
  return true;
}

std::span<const CTransferOptionTextRow> TransferOptionTextRows()
{
  return option_text_rows;
}

const CTransferOptionTextRow* FindTransferOptionText(std::string_view name)
{
  for (const CTransferOptionTextRow& row : option_text_rows)
    if (name == row.m_name) return &row;
  return nullptr;
}
