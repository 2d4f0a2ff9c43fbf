#pragma once
// The transfer's ray and map options as text, as the TransferTextures command asks them (its
// options Front, Rear, NormalY, Rays, AoDistance, CurvatureScale, PositionSpace, ...) and the Python
// module hands them on: read once, here, with one set of checks and messages.

#include "transfer/TransferBaker.h"

#include <span>
#include <string>
#include <string_view>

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
  std::string m_position_space = "object";                    // position: object or world
  std::string m_position_range = "bbox";                      // position: bbox (0 .. 1 over the box) or raw
  std::string m_id = "object";                                // id: object, material, shell or mesh
  std::string m_own_normals = "smooth";                       // without sources: smooth or flat
  std::string m_ao_mode = "cosine";      // ambient occlusion and bent normals: cosine or uniform
  std::string m_max_distance = "auto";   // thickness: a distance of 0 or more, or auto
  std::string m_bent_space = "tangent";  // bent-normal: tangent or object
  std::string m_skew = "0";              // the offset cage's skew, 0 to 1
  std::string m_ignore_backfaces = "no"; // yes: the cage's rays pass through faces met from behind
  std::string m_skew_map = "none";       // a greyscale image file of the skew per texel, or none
};

// A command option's name (as TransferTextures asks it) and its text, one row each, in the
// order the command asks them; the command and the Python module read their options by it.
struct CTransferOptionTextRow
{
  const char* m_name;
  std::string CTransferOptionTexts::*m_text;
};
std::span<const CTransferOptionTextRow> TransferOptionTextRows();
// The row named `name`; null for none.
const CTransferOptionTextRow* FindTransferOptionText(std::string_view name);

// The texts into the matching fields of `options` (others untouched). False with the
// reason for the first bad value ("bad Rays 0: expected a whole number from 1 to 4096").
bool ReadTransferOptionTexts(const CTransferOptionTexts& texts, CTransferOptions& options,
                             std::string& reason);

// Whether the map `map` reads the command option `command_name` (every map reads the options
// that are not of some maps alone).
bool TransferOptionApplies(std::string_view command_name, ETransferMap map);
// False with a one-line reason when an option that only some maps read is given a value other
// than its default and none of `maps` reads it ("--id material needs the map id, which is not
// baked"). `bFlags` names the options as the program's flags (--id) rather than the command's (Id).
bool CheckTransferOptionsApply(const CTransferOptionTexts& texts, std::span<const ETransferMap> maps,
                               bool bFlags, std::string& reason);
