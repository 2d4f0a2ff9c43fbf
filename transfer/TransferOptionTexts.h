#pragma once
// The transfer's ray and map options as text, as the TransferTextures command asks them (its
// options Front, Rear, NormalY, Rays, AoDistance, CurvatureScale, LineWidth, UvBackground) and the Python
// module hands them on: read once, here, with one set of checks and messages.

#include "transfer/TransferBaker.h"

#include <optional>
#include <span>
#include <string>

struct CTransferOptionTexts
{
  std::string m_front = "auto";  // a distance of 0 or more in model units, or auto
  std::string m_rear = "auto";   // the same
  std::string m_normal_y = "up"; // up (OpenGL) or down (DirectX)
  std::string m_rays = std::to_string(kDefaultOcclusionRays); // 1 to kMaxOcclusionRays
  std::string m_ao_distance = "auto";                         // a distance of 0 or more, or auto
  std::string m_curvature_scale = "1";                        // a number above 0 (curvature maps)
  std::string m_line_width = "1";                             // whole pixels, 1 to kMaxLineWidth (uv-layout)
  std::string m_uv_background = "black";                      // black or transparent (uv-layout)
};

// The texts into the matching fields of `options` (others untouched). False with the
// reason for the first bad value ("bad Rays 0: expected a whole number from 1 to 4096").
bool ReadTransferOptionTexts(const CTransferOptionTexts& texts, CTransferOptions& options,
                             std::string& reason);

// Whether the command option `name` applies to `map` (true for an option of every map).
bool TransferOptionApplies(const std::string& name, ETransferMap map);

// The reason when an option is given (not its default text) for maps it does not apply to
// ("CurvatureScale applies to the curvature maps only"); none when every option given applies.
std::optional<std::string> MisplacedTransferOption(const CTransferOptionTexts& texts,
                                                   std::span<const ETransferMap> maps);
