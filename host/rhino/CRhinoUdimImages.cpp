/*
 * Turns a file name into a tile pattern and loads the image of each tile whose file exists.
 * UdimSetPattern's result feeds the constructor, which expands it into one file name per tile.
 * Only the constructor fills the tile slots, so later lookups just read them and change nothing
 * but the atomic warning flags.
 */
#include "host/rhino/CRhinoUdimImages.h"

#include "host/rhino/CRhinoApp.h"

#include <filesystem>
#include <system_error>

namespace
{
constexpr char kUdimToken[] = "<UDIM>";

// The pattern's file of `tile`.
std::string TileFile(const std::string& pattern, int tile)
{
  std::string file = pattern;
  const std::string number = std::to_string(tile);
  // The search resumes where the number went in; digits cannot form the token, so the loop ends.
  for (std::size_t at = file.find(kUdimToken); at != std::string::npos; at = file.find(kUdimToken, at))
    file.replace(at, sizeof kUdimToken - 1, number);
  return file;
}

bool IsFile(const std::string& path)
{
  // The error_code overload makes a failed query answer false instead of throwing.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}
} // namespace

std::string UdimSetPattern(const std::string& filename)
{
  if (filename.find(kUdimToken) != std::string::npos) return filename;
  // NAME.1001.EXT: four digits between the last two dots of the file's own name.
  const std::size_t slash = filename.find_last_of("/\\");
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t extension = filename.rfind('.');
  // In "diffuse.1001.png" the last dot is at 12, so another must be at 7. The name + 5 bound keeps
  // that index from wrapping or reaching into the directory part.
  if (extension == std::string::npos || extension < name + 5 || filename[extension - 5] != '.') return {};
  int tile = 0;
  for (std::size_t k = extension - 4; k < extension; k++)
  {
    if (filename[k] < '0' || filename[k] > '9') return {};
    tile = 10 * tile + (filename[k] - '0');
  }
  if (!IsUdimTile(tile)) return {};
  const std::string pattern = filename.substr(0, extension - 4) + kUdimToken + filename.substr(extension);
  for (int other = kUdimFirstTile; other <= kUdimLastTile; other++)
    if (other != tile && IsFile(TileFile(pattern, other))) return pattern;
  return {};
}

CRhinoUdimImages::CRhinoUdimImages(const std::string& pattern) : m_pattern(pattern)
{
  for (int tile = kUdimFirstTile; tile <= kUdimLastTile; tile++)
  {
    const std::string file = TileFile(pattern, tile);
    if (!IsFile(file)) continue;
    auto image = std::make_unique<CRhinoDib>();
    // A failed read leaves the slot null, so At later treats the tile as missing.
    if (image->ReadFromFile(ON_wString(file.c_str())) == 1)
      m_tiles[static_cast<std::size_t>(tile - kUdimFirstTile)] = std::move(image);
    else
      RhinoApp().Warning(image->LastError());
  }
}

const CRhinoDib* CRhinoUdimImages::Tile(int tile) const
{
  return IsUdimTile(tile) ? m_tiles[static_cast<std::size_t>(tile - kUdimFirstTile)].get() : nullptr;
}

const CRhinoDib* CRhinoUdimImages::At(double& u, double& v) const
{
  const int tile = UdimTileAt(u, v);
  if (tile == 0) return nullptr;
  const std::size_t k = static_cast<std::size_t>(tile - kUdimFirstTile);
  if (!m_tiles[k])
  {
    // exchange returns the old flag, so only one of several racing threads warns.
    if (!m_warned[k].exchange(true))
      RhinoApp().Warning("the UDIM set " + m_pattern + " has no image of tile " + std::to_string(tile));
    return nullptr;
  }
  int u0 = 0, v0 = 0;
  UdimTileOrigin(tile, u0, v0);
  // Moved only once an image is found: for tile 1012, (1.25, 1.5) becomes (0.25, 0.5).
  u -= u0;
  v -= v0;
  return m_tiles[k].get();
}

bool CRhinoUdimImages::IsEmpty() const
{
  for (const auto& tile : m_tiles)
    if (tile) return false;
  return true;
}
