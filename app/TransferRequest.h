#pragma once
// What `velmora transfer` is given, as the CLI's texts, and the run request it makes: the verb
// and a bake-set recipe's groups fill the same arguments, so that a recipe's field means
// exactly what the flag means and is checked by the same code.

#include "app/ImageOptionFlags.h"
#include "app/RunRequest.h"
#include "transfer/TransferBaker.h"
#include "transfer/TransferOptionTexts.h"

#include <string>
#include <vector>

struct CTransferArguments
{
  std::string m_document;
  std::vector<std::string> m_targets; // names or ids
  std::vector<std::string> m_sources; // names or ids
  std::string m_map;                  // "normal-tangent,height"
  std::string m_image;                // a path or a name template
  std::string m_size;                 // "WxH", checked by the run
  std::string m_front = "auto";
  std::string m_rear = "auto";
  std::string m_normal_y = "up";
  std::string m_rays = std::to_string(kDefaultOcclusionRays);
  std::string m_ao_distance = "auto";
  std::string m_curvature_scale = "1";
  std::string m_line_width = "1";
  std::string m_uv_background = "black";
  // The options only some maps read (position, id, own normals, occlusion mode, thickness reach, bent
  // space) and the cage's skew; their ray options (front ...) and the three above are not read from here.
  CTransferOptionTexts m_map_options;
  bool m_bIgnoreBackfaces = false;
  std::string m_cage = "none";
  bool m_bMatchByName = false;
  std::string m_low_suffix = "_low";
  std::string m_high_suffix = "_high";
  std::vector<std::string> m_occluders; // "all", or object names or ids
  CImageOptionFlags m_image_flags;
};

// The run of TransferTextures that `args` ask for into `request` (its save and force left as
// they were). False with the one-line reason of a bad argument (exit_bad_input) found
// without the document: --to/--from against --match-by-name, the suffixes, a map name. The
// request keeps a pointer to `args` for the groups it finds once the document is open, so
// `args` must outlive the run.
bool MakeTransferRequest(const CTransferArguments& args, CRunRequest& request, std::string& reason);
