#include "python/PythonOptions.h"

#include <iterator>

namespace
{
// One keyword option. An image option names a text field of the verbs' flags (or the dither
// flag); a transfer option names the command's option. A name may serve both kinds of call
// with a different meaning, as the program's flags do: `samples` is N x N samples per pixel
// for a bake and occlusion rays per pixel for a transfer.
struct COptionRow
{
  const char* m_name;
  unsigned m_uses;
  std::string CImageOptionFlags::*m_image_text; // null: not an image text option
  bool CImageOptionFlags::*m_image_flag;        // null: not an image flag
  const char* m_command_option;                 // null: not a transfer option
};

const COptionRow kOptionRows[] = {
    {"padding", python_option_image, &CImageOptionFlags::m_padding, nullptr, nullptr},
    {"samples", python_option_image, &CImageOptionFlags::m_samples, nullptr, nullptr},
    {"sample_at", python_option_image, &CImageOptionFlags::m_sample_at, nullptr, nullptr},
    {"bits", python_option_image, &CImageOptionFlags::m_bits, nullptr, nullptr},
    {"dither", python_option_image, nullptr, &CImageOptionFlags::m_bDither, nullptr},
    {"front", python_option_transfer, nullptr, nullptr, "Front"},
    {"rear", python_option_transfer, nullptr, nullptr, "Rear"},
    {"normal_y", python_option_transfer, nullptr, nullptr, "NormalY"},
    {"samples", python_option_transfer, nullptr, nullptr, "Samples"},
    {"cage", python_option_transfer, nullptr, nullptr, "Cage"},
    {"padding", python_option_transfer, nullptr, nullptr, "Padding"},
};

const COptionRow* FindRow(const std::string& name, EPythonOptionUse use)
{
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
    if (row->m_image_flag)
    {
      if (!value.m_bFlag)
      {
        error = "bad " + value.m_name + " '" + value.m_text + "': expected True or False";
        return false;
      }
      options.m_image.*(row->m_image_flag) = !value.m_text.empty();
    }
    else if (value.m_bFlag)
    {
      error = "bad " + value.m_name + ": expected a value, not True or False";
      return false;
    }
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
