/*
 * Carries the image options from text to typed values and back. Flags and named command options
 * both just store text in CImageOptionFlags; ReadImageOptionFlags later checks all of it in one
 * place and yields the options with a mask of those given. The table kRows ties each text to its
 * flag, its command-option name and its option bit, and the other functions look things up there.
 * The prompt's answers go through the same reader, one option at a time, so they obey the same
 * ranges and give the same messages.
 */
#include "app/ImageOptionFlags.h"

#include "app/ImageSize.h"
#include "geometry/UdimTiles.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <utility>

namespace
{
// A whole number from `min` to `max`, the whole text; false for anything else.
bool ReadWhole(const std::string& text, int min, int max, int& value)
{
  int read = 0;
  const char* end = text.data() + text.size();
  const auto [at, code] = std::from_chars(text.data(), end, read);
  // from_chars stops at the first character it cannot use, so "4.5" reads 4 and is refused because
  // the text has not ended. A number too large for int comes back as an error code. `value` is
  // untouched on failure.
  if (code != std::errc() || at != end || read < min || read > max) return false;
  value = read;
  return true;
}

// "on" or "off"; false for anything else.
bool ReadOnOff(const std::string& text, bool& value)
{
  if (text != "on" && text != "off") return false;
  value = text == "on";
  return true;
}

// "1001=4096x4096,1002=512x512" into `sizes`, each tile once; false for anything else.
bool ReadTileSizes(const std::string& text, std::vector<CRhinoImageOptions::CTileSize>& sizes)
{
  sizes.clear();
  for (std::size_t at = 0; at < text.size();)
  {
    // Without a further comma the item runs to the end of the text. For "1001=64x64,1002=32x32"
    // the first comma is at 10 and the next item starts at 11; the last item ends at 21, the
    // text's size, and `at` becomes 22, which ends the loop.
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    const std::size_t equals = item.find('=');
    CRhinoImageOptions::CTileSize size{};
    // The missing "=" must be tested first, since the substr calls below rely on its position.
    if (equals == std::string::npos ||
        !ReadWhole(item.substr(0, equals), kUdimFirstTile, kUdimLastTile, size.m_tile) ||
        !ParseImageSize(item.substr(equals + 1), size.m_width, size.m_height))
      return false;
    for (const CRhinoImageOptions::CTileSize& other : sizes)
      if (other.m_tile == size.m_tile) return false;
    sizes.push_back(size);
    at = comma + 1;
    // Only a real comma in last place makes `at` equal to the size; after a last item without one
    // it is one more.
    if (at == text.size()) return false; // a trailing comma
  }
  return true;
}

// The largest finite padding: wider than any image side.
constexpr int kMaxPadding = 65536;

// The options by bit: the flag, the command-option name and where the text is kept.
struct CImageOptionRow
{
  EImageOption m_option;
  const char* m_flag;
  const char* m_name;
  // A pointer to member, so that one constant table serves every CImageOptionFlags object.
  std::string CImageOptionFlags::*m_text;
};
// The order matters in two ways. A row's index is its bit in m_named_rows, and lookups by option
// bit take the first match, so --udim must stay ahead of --tiles and --tile-size, which share its
// bit.
constexpr CImageOptionRow kRows[] = {
    {image_padding, "--padding", "Padding", &CImageOptionFlags::m_padding},
    {image_samples, "--samples", "Samples", &CImageOptionFlags::m_samples},
    {image_sample_at, "--sample-at", "SampleAt", &CImageOptionFlags::m_sample_at},
    {image_bits, "--bits", "Bits", &CImageOptionFlags::m_bits},
    {image_dither, "--dither", "Dither", &CImageOptionFlags::m_dither},
    {image_seams, "--seams", "Seams", &CImageOptionFlags::m_seams},
    {image_udim, "--udim", "Udim", &CImageOptionFlags::m_udim},
    {image_udim, "--tiles", "Tiles", &CImageOptionFlags::m_tiles},
    {image_udim, "--tile-size", "TileSize", &CImageOptionFlags::m_tile_size},
};

// The option whose text is `text`, as it was given: "--padding 4.5", or "Padding=4.5" when it
// came as a command option.
std::string Given(const CImageOptionFlags& flags, std::string CImageOptionFlags::*text)
{
  // Finds the row by its member pointer, then uses that row's bit in m_named_rows to choose the
  // spelling the user typed.
  for (std::size_t i = 0; i < std::size(kRows); i++)
    if (kRows[i].m_text == text)
      return (flags.m_named_rows >> i & 1u) ? std::string(kRows[i].m_name) + "=" + flags.*text
                                            : std::string(kRows[i].m_flag) + " " + flags.*text;
  return flags.*text;
}
} // namespace

// No values are checked here and no defaults are filled in: an empty text must go on meaning "not
// given", and bad values are left to ReadImageOptionFlags, which words them alike for flags and
// command options.
void AddImageOptionFlags(CLI::App& verb, CImageOptionFlags& flags)
{
  verb.add_option("--padding", flags.m_padding,
                  "Edge padding: uncovered pixels within N pixels of an island take the colour of the "
                  "nearest covered pixel (infinite: every uncovered pixel). Use it for images that are "
                  "mipmapped or filtered (game engines, viewers), so that seams do not show the "
                  "background. Default 0")
      ->type_name("N|infinite");
  verb.add_option("--samples", flags.m_samples,
                  "Anti-aliasing: N x N samples per pixel (1 to 16), the pixel their mean, in linear "
                  "light (sRGB decoded, averaged, encoded; normal maps average the normals). Use it when "
                  "island edges or a texture smaller than the image show stair steps. Default 1")
      ->type_name("N");
  verb.add_option("--sample-at", flags.m_sample_at,
                  "Where a pixel samples texture space: corner, pixel (x, y) at (x/W, y/H), or centre, at "
                  "((x + 1/2)/W, (y + 1/2)/H), the convention of OpenGL, glTF viewers and other bakers. Use "
                  "centre when the image goes to such tools. Default corner")
      ->type_name("corner|centre");
  verb.add_option("--bits", flags.m_bits,
                  "Bits per channel of a PNG: 8, or 16 to keep the unquantised values (smooth gradients, "
                  "normal maps for close-ups, further editing). An .exr file is always half floats in "
                  "linear light (colours sRGB-decoded, normal maps as encoded). The texture cache keeps 8 "
                  "bits. Default 8")
      ->type_name("8|16");
  // Flags without a value store "on", the same text that Dither=on would, so one reader handles
  // both.
  verb.add_flag_callback(
      "--dither", [&flags] { flags.m_dither = "on"; },
      "An 8-bit normal map rounded with a fixed ordered dither, so that smooth surfaces do not "
      "band when lit");
  verb.add_option("--seams", flags.m_seams,
                  "White lines along the meshes' boundary edges in texture space (the colour bake only). "
                  "Default on")
      ->type_name("on|off");
  verb.add_flag_callback(
      "--udim", [&flags] { flags.m_udim = "on"; },
      "UDIM tiles: each texture tile the object's faces touch (tile 1001 + u + 10 v, u of 0 to 9) baked "
      "into its own image, named by the image path with <UDIM> replaced by the tile, or else with the "
      "tile before the extension (out/body.png: out/body.1001.png, out/body.1002.png ...). A face "
      "that spans tiles is drawn in each");
  verb.add_option("--tiles", flags.m_tiles,
                  "With --udim, only these tiles (1001-1005,1011); named tiles that hold no face are "
                  "skipped with a warning")
      ->type_name("LIST");
  verb.add_option("--tile-size", flags.m_tile_size,
                  "With --udim, sizes of their own for some tiles (1001=4096x4096,1002=1024x512); the others "
                  "take --size")
      ->type_name("T=WxH,...");
}

// A true result says only that the name belongs to an image option. The caller must look at
// `error` too, which is set on a conflict and otherwise left as it was.
bool TakeImageOptionNamed(const std::string& name, const std::string& value, CImageOptionFlags& flags,
                          std::string& error)
{
  for (std::size_t i = 0; i < std::size(kRows); i++)
  {
    const CImageOptionRow& row = kRows[i];
    if (name != row.m_name) continue;
    std::string& text = flags.*row.m_text;
    // The message quotes the earlier text, so it is built before that text is replaced. Texts are
    // compared as written: 8 and 08 disagree.
    if (!text.empty() && text != value)
      error = std::string("option ") + name + "=" + value + " and " + row.m_flag + " " + text + " disagree";
    text = value;
    // From here on a refusal quotes this option by its command-option name, even if the flag had
    // given the same value.
    flags.m_named_rows |= 1u << i;
    return true;
  }
  return false;
}

bool ReadImageOptionFlags(const CImageOptionFlags& flags, CRhinoImageOptions& options, unsigned& given,
                          std::string& error)
{
  // Everything is read into a local copy, and the outputs are set only after the last check, so a
  // refusal leaves `options` and `given` as they were.
  CRhinoImageOptions read;
  // The word is handled before the number, which ReadWhole would otherwise refuse.
  if (flags.m_padding == "infinite")
    read.m_padding = kInfinitePadding;
  else if (!flags.m_padding.empty() && !ReadWhole(flags.m_padding, 0, kMaxPadding, read.m_padding))
  {
    error = "bad " + Given(flags, &CImageOptionFlags::m_padding) +
            ": expected a whole number of pixels from 0 to " + std::to_string(kMaxPadding) + " or infinite";
    return false;
  }
  if (!flags.m_samples.empty() &&
      !ReadWhole(flags.m_samples, 1, CRhinoImageOptions::MaxSamples, read.m_samples))
  {
    error = "bad " + Given(flags, &CImageOptionFlags::m_samples) + ": expected a whole number from 1 to " +
            std::to_string(CRhinoImageOptions::MaxSamples);
    return false;
  }
  // Both spellings are accepted, while ImageOptionText answers only "centre".
  if (flags.m_sample_at == "centre" || flags.m_sample_at == "center")
    read.m_bSampleAtCentre = true;
  else if (!flags.m_sample_at.empty() && flags.m_sample_at != "corner")
  {
    error = "bad " + Given(flags, &CImageOptionFlags::m_sample_at) + ": expected corner or centre";
    return false;
  }
  // "8" is accepted without setting anything, as "corner" is above: both rely on being the
  // defaults of CRhinoImageOptions. If a default changes there, these branches must assign the
  // value.
  if (flags.m_bits == "16")
    read.m_bits = 16;
  else if (!flags.m_bits.empty() && flags.m_bits != "8")
  {
    error = "bad " + Given(flags, &CImageOptionFlags::m_bits) + ": expected 8 or 16";
    return false;
  }
  if (!flags.m_dither.empty() && !ReadOnOff(flags.m_dither, read.m_bDither))
  {
    error = "bad " + Given(flags, &CImageOptionFlags::m_dither) + ": expected on or off";
    return false;
  }
  if (!flags.m_seams.empty() && !ReadOnOff(flags.m_seams, read.m_bSeams))
  {
    error = "bad " + Given(flags, &CImageOptionFlags::m_seams) + ": expected on or off";
    return false;
  }
  if (!flags.m_udim.empty() && !ReadOnOff(flags.m_udim, read.m_bUdim))
  {
    error = "bad " + Given(flags, &CImageOptionFlags::m_udim) + ": expected on or off";
    return false;
  }
  // Tile lists mean nothing without UDIM, so this has to follow the reading of m_udim. An explicit
  // Udim=off together with a list is refused too.
  for (std::string CImageOptionFlags::*text : {&CImageOptionFlags::m_tiles, &CImageOptionFlags::m_tile_size})
    if (!(flags.*text).empty() && !read.m_bUdim)
    {
      error = Given(flags, text) + " needs --udim";
      return false;
    }
  // No test for empty text is needed: ReadTileSizes then succeeds with an empty list.
  if (!ReadTileSizes(flags.m_tile_size, read.m_tile_sizes))
  {
    error = "bad " + Given(flags, &CImageOptionFlags::m_tile_size) +
            ": expected TILE=WxH separated by commas (1001=4096x4096), " + "tiles from " +
            std::to_string(kUdimFirstTile) + " to " + std::to_string(kUdimLastTile) +
            ", each named once, sides of 1 to 65536 pixels";
    return false;
  }
  if (!flags.m_tiles.empty())
  {
    std::string tiles_error;
    if (!ParseUdimTileList(flags.m_tiles, read.m_tiles, tiles_error))
    {
      error = tiles_error;
      return false;
    }
  }
  // The mask is built from the texts, not from the values, so "--padding 0" counts as given
  // although it equals the default. The three UDIM rows all set the same bit.
  given = 0;
  for (const CImageOptionRow& row : kRows)
    if (!(flags.*row.m_text).empty()) given |= row.m_option;
  options = read;
  return true;
}

// Expects exactly one bit: a mask of several matches no row and gets the general wording. For
// image_udim the first row answers, so the result is "--udim".
const char* ImageOptionFlag(unsigned option)
{
  for (const CImageOptionRow& row : kRows)
    if (row.m_option == option) return row.m_flag;
  return "an image option";
}

const char* ImageOptionName(unsigned option)
{
  for (const CImageOptionRow& row : kRows)
    if (row.m_option == option) return row.m_name;
  return "an image option";
}

// The counterpart of ReadImageOptionAnswer: what it returns can be typed back as an answer. For
// image_udim it tells only on or off, not the chosen tiles or their sizes.
std::string ImageOptionText(unsigned option, const CRhinoImageOptions& options)
{
  const auto on_off = [](bool b) { return std::string(b ? "on" : "off"); };
  switch (option)
  {
  case image_padding:
    return options.m_padding == kInfinitePadding ? "infinite" : std::to_string(options.m_padding);
  case image_samples:
    return std::to_string(options.m_samples);
  case image_sample_at:
    return options.m_bSampleAtCentre ? "centre" : "corner";
  case image_bits:
    return std::to_string(options.m_bits);
  case image_dither:
    return on_off(options.m_bDither);
  case image_seams:
    return on_off(options.m_bSeams);
  case image_udim:
    return on_off(options.m_bUdim);
  default:
    assert(!"an option without a question");
    return {};
  }
}

// Puts the single answer into otherwise empty flags and runs the normal reader on them. An empty
// answer therefore reads as not given and sets the option to its default.
bool ReadImageOptionAnswer(unsigned option, const std::string& text, CRhinoImageOptions& options,
                           std::string& error)
{
  // The answer as the option's first row would take it by name.
  CImageOptionFlags flags;
  for (std::size_t i = 0; i < std::size(kRows); i++)
    if (kRows[i].m_option == option)
    {
      flags.*kRows[i].m_text = text;
      // Marks the text as given by name, so that a refusal reads "bad Padding=x" and not "bad
      // --padding x".
      flags.m_named_rows = 1u << i;
      break;
    }
  CRhinoImageOptions read;
  unsigned given = 0;
  if (!ReadImageOptionFlags(flags, read, given, error)) return false;
  // `read` holds defaults for everything that was not asked, so only the answered field is copied:
  // answering 8 for the padding keeps a sample count of 4 chosen before.
  switch (option)
  {
  case image_padding:
    options.m_padding = read.m_padding;
    break;
  case image_samples:
    options.m_samples = read.m_samples;
    break;
  case image_sample_at:
    options.m_bSampleAtCentre = read.m_bSampleAtCentre;
    break;
  case image_bits:
    options.m_bits = read.m_bits;
    break;
  case image_dither:
    options.m_bDither = read.m_bDither;
    break;
  case image_seams:
    options.m_bSeams = read.m_bSeams;
    break;
  case image_udim:
    // Only the switch is copied; tiles and tile sizes already in `options` stay.
    options.m_bUdim = read.m_bUdim;
    break;
  default:
    assert(!"an option without a question");
  }
  return true;
}
