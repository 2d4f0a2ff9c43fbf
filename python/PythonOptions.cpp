/*
 * Sorts a Python call's keyword options into the two forms the program reads. The option's row in
 * kOptionRows decides which calls take the name, whether it must be a bool and where its text
 * goes: an image field or the list of command options. ReadPythonOptions takes the values in order
 * and stops at the first bad one, so the options read before it stay in the output. Only the name
 * and the bool or value kind are checked here.
 */
#include "python/PythonOptions.h"

#include <iterator>

namespace
{
// One keyword option. An image option names a text field of the verbs' flags, the same for
// bakes and transfers; a transfer option names the TransferTextures command's option.
struct COptionRow
{
  const char* m_name;
  unsigned m_uses;
  std::string CImageOptionFlags::*m_image_text; // null: a transfer option
  bool m_bSwitch;                               // an image option given as True or False ("on", "off")
  const char* m_command_option;                 // null: an image option
};

constexpr unsigned kBothUses = python_option_image | python_option_transfer;

// Row order is the order in which PythonOptionNames lists the names. A row sets either
// m_image_text or m_command_option and leaves the other null, which ReadPythonOptions relies on to
// choose the destination.
const COptionRow kOptionRows[] = {
    {"padding", kBothUses, &CImageOptionFlags::m_padding, false, nullptr},
    {"samples", kBothUses, &CImageOptionFlags::m_samples, false, nullptr},
    {"sample_at", kBothUses, &CImageOptionFlags::m_sample_at, false, nullptr},
    {"bits", kBothUses, &CImageOptionFlags::m_bits, false, nullptr},
    {"dither", kBothUses, &CImageOptionFlags::m_dither, true, nullptr},
    {"seams", python_option_image, &CImageOptionFlags::m_seams, true, nullptr},
    {"front", python_option_transfer, nullptr, false, "Front"},
    {"rear", python_option_transfer, nullptr, false, "Rear"},
    {"normal_y", python_option_transfer, nullptr, false, "NormalY"},
    {"rays", python_option_transfer, nullptr, false, "Rays"},
    {"ao_distance", python_option_transfer, nullptr, false, "AoDistance"},
    {"curvature_scale", python_option_transfer, nullptr, false, "CurvatureScale"},
    {"line_width", python_option_transfer, nullptr, false, "LineWidth"},
    {"uv_background", python_option_transfer, nullptr, false, "UvBackground"},
    {"cage", python_option_transfer, nullptr, false, "Cage"},
    {"position_space", python_option_transfer, nullptr, false, "PositionSpace"},
    {"position_range", python_option_transfer, nullptr, false, "PositionRange"},
    {"id", python_option_transfer, nullptr, false, "Id"},
    {"own_normals", python_option_transfer, nullptr, false, "OwnNormals"},
    {"ao_mode", python_option_transfer, nullptr, false, "AoMode"},
    {"max_distance", python_option_transfer, nullptr, false, "MaxDistance"},
    {"bent_space", python_option_transfer, nullptr, false, "BentSpace"},
    {"skew", python_option_transfer, nullptr, false, "Skew"},
    {"ignore_backfaces", python_option_transfer, nullptr, false, "IgnoreBackfaces"},
    {"skew_map", python_option_transfer, nullptr, false, "SkewMap"},
};

const COptionRow* FindRow(const std::string& name, EPythonOptionUse use)
{
  // A name that only the other kind of call takes counts as unknown: seams is found for an image
  // call and not for a transfer.
  for (const COptionRow& row : kOptionRows)
    if ((row.m_uses & use) && name == row.m_name) return &row;
  return nullptr;
}
} // namespace

bool ReadPythonOptions(const std::vector<CPythonOptionValue>& values, EPythonOptionUse use,
                       CPythonOptions& options, std::string& error)
{
  for (const CPythonOptionValue& value : values)
  {
    const COptionRow* row = FindRow(value.m_name, use);
    if (!row)
    {
      error = "unknown option '" + value.m_name + "' (known: " + PythonOptionNames(use) + ")";
      return false;
    }
    // Refuses both mismatches: dither given as the text on yields "bad dither 'on': expected True
    // or False", and samples given as True yields "bad samples: expected a value, not True or
    // False".
    if (row->m_bSwitch != value.m_bFlag)
    {
      error = "bad " + value.m_name +
              (row->m_bSwitch ? " '" + value.m_text + "': expected True or False"
                              : ": expected a value, not True or False");
      return false;
    }
    // Switch rows have an image field too, so they must be tested first; otherwise the raw "1" or
    // empty text would be stored instead of on or off.
    if (row->m_bSwitch)
      options.m_image.*(row->m_image_text) = value.m_text.empty() ? "off" : "on";
    else if (row->m_image_text)
      options.m_image.*(row->m_image_text) = value.m_text;
    else
      options.m_transfer.emplace_back(row->m_command_option, value.m_text);
  }
  return true;
}

std::string PythonOptionNames(EPythonOptionUse use)
{
  std::string names;
  for (const COptionRow& row : kOptionRows)
    if (row.m_uses & use) names += (names.empty() ? "" : ", ") + std::string(row.m_name);
  return names;
}
