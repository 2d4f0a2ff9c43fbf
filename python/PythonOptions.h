#pragma once
// The keyword options of the Python module, one table for every call: each Python name is the
// program's flag without its dashes (--sample-at is sample_at) and means the same. Image
// options land in the flags the bake and normalmap verbs read (app/ImageOptionFlags.h), so
// that the program's parser checks them and says what is wrong in its own words; transfer
// options become the TransferTextures command's option texts (Front=0.1), which the command
// reads as `velmora transfer` hands them on.

#include "app/ImageOptionFlags.h"

#include <string>
#include <utility>
#include <vector>

// One option value as Python gave it, already turned into the program's text: a bool is
// "1" or "" (a flag given or not), a number its shortest decimal text, a str itself.
struct CPythonOptionValue
{
  std::string m_name; // the Python keyword, e.g. "sample_at"
  std::string m_text;
  bool m_bFlag = false; // given as a bool
};

// What the options of one call give.
struct CPythonOptions
{
  CImageOptionFlags m_image;                                   // image options, as the verbs take them
  std::vector<std::pair<std::string, std::string>> m_transfer; // command options, name and text
};

// The calls the options are for, as bits of a row's m_uses.
enum EPythonOptionUse : unsigned
{
  python_option_image = 1,    // doc.bake, doc.normal_map
  python_option_transfer = 2, // doc.transfer, transfer_arrays
};

// Reads `values` for a call of kind `use` into `options`. False with a one-line reason
// ("unknown option 'smaples' (known: padding, samples, ...)", "bad sample_at 'middle': ...")
// for a name that the call does not take or a value of the wrong kind; range checks are the
// program's, made where the options are read (ReadImageOptionFlags, the command).
bool ReadPythonOptions(const std::vector<CPythonOptionValue>& values, EPythonOptionUse use,
                       CPythonOptions& options, std::string& error);

// The names a call of kind `use` takes, comma-separated (for messages and docstrings).
std::string PythonOptionNames(EPythonOptionUse use);
