#pragma once
// The flags that answer the save-image prompt's sampling, padding and bit-depth options,
// shared by `velmora run`, `bake` and `normalmap`: --padding N|infinite, --samples N,
// --sample-at corner|centre, --bits 8|16 and --dither. The bake and normalmap verbs hand them on to the run
// verb as they were given; the run verb reads them into the prompt's answers.

#include "host/rhino/RhinoImageOptions.h"

#include <string>
#include <vector>

namespace CLI
{
class App;
}

struct CImageOptionFlags
{
  std::string m_padding;   // "N" or "infinite"; empty: not given
  std::string m_samples;   // "N"; empty: not given
  std::string m_sample_at; // "corner" or "centre"; empty: not given
  std::string m_bits;      // "8" or "16"; empty: not given
  bool m_bDither = false;
};

// Adds the three flags with their help to `verb`, bound to `flags` (which must outlive the
// parse).
void AddImageOptionFlags(CLI::App& verb, CImageOptionFlags& flags);

// The flags that were given, as run-verb arguments ("--samples=4", ...).
std::vector<std::string> ImageOptionRunArguments(const CImageOptionFlags& flags);

// The options the flags give (defaults for those not given). False with a one-line
// reason ("bad --samples 0: expected a whole number from 1 to 16") when one is out of range.
bool ReadImageOptionFlags(const CImageOptionFlags& flags, CRhinoImageOptions& options, std::string& error);
