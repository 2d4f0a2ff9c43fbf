#pragma once
// Output file names made from a template such as "out/{object}_{map}.png": the fields are
// {object} (the target's name), {map} (the map's name), {size} ("1024x512") and {tile} (a
// texture tile's number, where a bake has tiles). Any other text between braces, a brace
// left open, or {tile} where the bake has no tiles is refused, and so is an object name
// that is not a plain file name (empty, . or .., a separator or a control character) where
// {object} takes it. A path without braces is taken as it is.

#include <optional>
#include <string>
#include <vector>

struct CImageNameFields
{
  std::string m_object;
  std::string m_map;
  std::string m_size;
  std::optional<std::string> m_tile; // empty: the bake has no tiles, and {tile} is refused
};

// The name `name_template` makes for `fields` into `name`; false with a one-line reason.
bool ExpandImageName(const std::string& name_template, const CImageNameFields& fields, std::string& name,
                     std::string& reason);

// The template a UDIM bake expands for `name_template`: itself when it has {tile}, else
// {tile} put where UdimTilePath (geometry/UdimTiles.h) puts a tile's number (the <UDIM>
// token, or before the extension: "out/{map}.png" -> "out/{map}.{tile}.png").
std::string TileNameTemplate(const std::string& name_template);

// The names for every entry of `fields` in turn; false with the reason for the first
// template error, or for a name made twice (two maps or objects would write one file).
bool ExpandImageNames(const std::string& name_template, const std::vector<CImageNameFields>& fields,
                      std::vector<std::string>& names, std::string& reason);
