#pragma once
// The one door for the image options beside the file and its size: --padding N|infinite,
// --samples N, --sample-at corner|centre, --bits 8|16, --dither, --seams on|off and --udim
// with --tiles LIST and --tile-size T=WxH, on every
// verb that writes an image (`run`, `bake`, `normalmap`, `transfer`, `export`) and as run's
// command options of the same names (Padding=8, SampleAt=centre, Dither=on ...). Read once,
// here, into typed options; the command's save-image prompt takes them, and refuses with a
// reason one it does not ask.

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
  std::string m_dither;    // "on" or "off" (--dither is "on"); empty: not given
  std::string m_seams;     // "on" or "off"; empty: not given
  std::string m_udim;      // "on" or "off" (--udim is "on"); empty: not given
  std::string m_tiles;     // "1001-1005,1011" (with --udim); empty: not given
  std::string m_tile_size; // "1001=4096x4096,1002=512x512" (with --udim); empty: not given
  unsigned m_named_rows =
      0; // the texts given as command options (Padding=8), so that a refusal names them so
};

// Adds the flags with their help to `verb`, bound to `flags` (which must outlive the parse).
void AddImageOptionFlags(CLI::App& verb, CImageOptionFlags& flags);

// When `name` is an image option's command-option name (Padding, Samples, SampleAt, Bits,
// Dither, Seams, Udim, Tiles, TileSize), sets its flag to `value` and returns true; false for another name. A
// flag already given with another value is an error (`error` says so, true returned).
bool TakeImageOptionNamed(const std::string& name, const std::string& value, CImageOptionFlags& flags,
                          std::string& error);

// The options the flags give (defaults for those not given) and the options given (bits of
// EImageOption). False with a one-line reason ("bad --samples 0: expected a whole number from
// 1 to 16", or "bad Samples=0: ..." for a command option) when one is out of range.
bool ReadImageOptionFlags(const CImageOptionFlags& flags, CRhinoImageOptions& options, unsigned& given,
                          std::string& error);

// "--padding" for image_padding, ...: the flag of one option bit.
const char* ImageOptionFlag(unsigned option);

// The save-image prompt's questions, one per option bit (image_udim: on or off, every tile):
// the option's command-option name ("Padding"), its value in `options` as an answer would give
// it ("0", "infinite", "centre", "on"), and an answer typed for it read into `options` (false,
// `options` unchanged, with a one-line reason in the command option's style: "bad Padding=x: ...").
const char* ImageOptionName(unsigned option);
std::string ImageOptionText(unsigned option, const CRhinoImageOptions& options);
bool ReadImageOptionAnswer(unsigned option, const std::string& text, CRhinoImageOptions& options,
                           std::string& error);
