#include "transfer/TransferOptionTexts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

namespace
{
// A whole text read as a finite number; false for anything else.
bool ReadNumber(const std::string& text, double& value)
{
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}
} // namespace

bool ReadTransferOptionTexts(const CTransferOptionTexts& texts, CTransferOptions& options,
                             std::string& reason)
{
  for (auto [text, value, name] : {std::tuple{&texts.m_front, &options.m_front, "Front"},
                                   std::tuple{&texts.m_rear, &options.m_rear, "Rear"},
                                   std::tuple{&texts.m_ao_distance, &options.m_ao_distance, "AoDistance"}})
  {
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
  return true;
}

namespace
{
// The options that apply to some maps only: the command option, its text, the maps and how
// the refusal names them.
const struct
{
  const char* m_name;
  std::string CTransferOptionTexts::*m_text;
  ETransferMap m_maps[2];
  const char* m_maps_name;
} map_option_rows[] = {
    {"CurvatureScale",
     &CTransferOptionTexts::m_curvature_scale,
     {ETransferMap::curvature, ETransferMap::curvature_from_normal},
     "the curvature maps"},
    {"LineWidth",
     &CTransferOptionTexts::m_line_width,
     {ETransferMap::uv_layout, ETransferMap::uv_layout},
     "the uv-layout map"},
    {"UvBackground",
     &CTransferOptionTexts::m_uv_background,
     {ETransferMap::uv_layout, ETransferMap::uv_layout},
     "the uv-layout map"},
};
} // namespace

bool TransferOptionApplies(const std::string& name, ETransferMap map)
{
  for (const auto& row : map_option_rows)
    if (name == row.m_name)
      return std::find(std::begin(row.m_maps), std::end(row.m_maps), map) != std::end(row.m_maps);
  return true;
}

std::optional<std::string> MisplacedTransferOption(const CTransferOptionTexts& texts,
                                                   std::span<const ETransferMap> maps)
{
  const CTransferOptionTexts defaults;
  for (const auto& row : map_option_rows)
    if (texts.*row.m_text != defaults.*row.m_text &&
        std::none_of(maps.begin(), maps.end(),
                     [&](ETransferMap map) { return TransferOptionApplies(row.m_name, map); }))
      return std::string(row.m_name) + " applies to " + row.m_maps_name + " only";
  return std::nullopt;
}
