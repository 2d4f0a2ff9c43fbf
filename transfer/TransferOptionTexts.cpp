#include "transfer/TransferOptionTexts.h"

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
  return true;
}
