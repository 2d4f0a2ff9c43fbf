/*
 * Turns a template into file names in one left-to-right scan that copies plain characters,
 * replaces braced fields and stops at the first error with a reason. The list form runs that scan
 * per entry and refuses a name already made. TileNameTemplate comes beforehand: the {tile} it puts
 * in is filled by the same scan.
 */
#include "transfer/ImageNameTemplate.h"

#include "geometry/UdimTiles.h"

#include <set>

namespace
{
// Whether `text` names a file in a folder and nothing more: not empty, not . or .., without
// separators or control characters.
bool PlainFileName(const std::string& text)
{
  if (text.empty() || text == "." || text == "..") return false;
  // Without the cast, where char is signed, UTF-8 bytes from 0x80 up would be negative, fall below
  // 0x20 and be refused as control characters.
  for (const char c : text)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}
} // namespace

bool ExpandImageName(const std::string& name_template, const CImageNameFields& fields, std::string& name,
                     std::string& reason)
{
  name.clear();
  for (std::size_t i = 0; i < name_template.size();)
  {
    const char c = name_template[i];
    if (c == '}')
    {
      reason = "bad image name " + name_template + ": a } without its {";
      return false;
    }
    if (c != '{')
    {
      name += c;
      i++;
      continue;
    }
    // In "out/{map}.png" the braces are at 4 and 8, so the field is "map" and the scan resumes at
    // 9. A second { before the } joins the field: "{a{b}" fails as unknown field "a{b".
    const std::size_t end = name_template.find('}', i);
    if (end == std::string::npos)
    {
      reason = "bad image name " + name_template + ": a { without its }";
      return false;
    }
    const std::string field = name_template.substr(i + 1, end - i - 1);
    if (field == "object" && !PlainFileName(fields.m_object))
    {
      // An object's name comes with the document: it may not move the file elsewhere.
      reason =
          "the object name " + fields.m_object + " is not a plain file name for {object} in " + name_template;
      return false;
    }
    if (field == "object")
      name += fields.m_object;
    else if (field == "map")
      name += fields.m_map;
    else if (field == "size")
      name += fields.m_size;
    else if (field == "tile" && fields.m_tile)
      name += *fields.m_tile;
    else if (field == "tile")
    {
      reason = "bad image name " + name_template + ": {tile} needs texture tiles, and this bake has none";
      return false;
    }
    else
    {
      reason = "bad image name " + name_template + ": no field {" + field +
               "} (fields: {object}, {map}, {size}, {tile})";
      return false;
    }
    // Inserted values are not scanned again, so braces inside them stay plain text.
    i = end + 1;
  }
  return true;
}

bool ExpandImageNames(const std::string& name_template, const std::vector<CImageNameFields>& fields,
                      std::vector<std::string>& names, std::string& reason)
{
  names.clear();
  std::set<std::string> made;
  for (const CImageNameFields& entry : fields)
  {
    std::string name;
    // On failure `names` keeps the entries made so far, so go by the return value.
    if (!ExpandImageName(name_template, entry, name, reason)) return false;
    if (!made.insert(name).second)
    {
      reason = "the image name " + name_template + " makes " + name +
               " twice: put the fields that tell the images apart in it ({object}, {map})";
      return false;
    }
    names.push_back(std::move(name));
  }
  return true;
}

std::string TileNameTemplate(const std::string& name_template)
{
  if (name_template.find("{tile}") != std::string::npos) return name_template;
  return UdimTilePath(name_template, std::string("{tile}"));
}
