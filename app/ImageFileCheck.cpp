/*
 * Judges an image file from at most its first 64 KiB and last 16 bytes, without decoding any
 * pixels. ReadImageFileFacts loads both pieces, takes the format from the extension and hands them
 * to the PNG or OpenEXR reader, or compares a short signature itself. CheckImageFile builds on it
 * and compares the facts found with the size and depth expected. Each failure goes through Refuse,
 * which sets the reason and gives the false that the caller returns.
 */
#include "app/ImageFileCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{
// The first and last bytes read; enough for every header checked here.
constexpr std::size_t head_bytes = 64 * 1024;

// PNG stores its numbers with the high byte first, whatever the machine's own order: 0, 0, 1, 0 is
// 256.
std::uint32_t BigEndian32(const unsigned char* p)
{
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::int32_t LittleEndian32(const unsigned char* p)
{
  // The bytes are joined as unsigned values and only then made signed, so a set top bit gives a
  // negative number without a signed shift.
  return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                   std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}

bool Refuse(std::string& reason, const std::string& path, const std::string& why)
{
  reason = path + ": " + why;
  return false;
}

bool ReadPng(const std::vector<unsigned char>& head, const std::vector<unsigned char>& tail,
             CImageFileFacts& facts, const std::string& path, std::string& reason)
{
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 33 bytes hold the signature (8) and the whole IHDR chunk: length 4, type 4, data 13, checksum
  // 4. The size test comes first, so the fixed offsets below stay inside the buffer.
  if (head.size() < 33 || std::memcmp(head.data(), signature, 8) != 0 ||
      std::memcmp(&head[12], "IHDR", 4) != 0)
    return Refuse(reason, path, "not a PNG file");
  // The file may claim any 32-bit number; the cap at 2^30 keeps the conversion to int from turning
  // negative.
  facts.m_width = static_cast<int>(std::min<std::uint32_t>(BigEndian32(&head[16]), 1u << 30));
  facts.m_height = static_cast<int>(std::min<std::uint32_t>(BigEndian32(&head[20]), 1u << 30));
  facts.m_bits = head[24];
  static const unsigned char end[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
  // The closing chunk has no data, so its 12 bytes are the same in any PNG. They must be the very
  // last bytes, so extra data after them is refused as well.
  if (tail.size() < 12 || std::memcmp(&tail[tail.size() - 12], end, 12) != 0)
    return Refuse(reason, path, "cut short (no IEND chunk)");
  return true;
}

// The header's attributes up to the empty name that ends them: name, type, size, value.
bool ReadExr(const std::vector<unsigned char>& head, CImageFileFacts& facts, const std::string& path,
             std::string& reason)
{
  if (head.size() < 8 || LittleEndian32(head.data()) != 20000630)
    return Refuse(reason, path, "not an OpenEXR file");
  // Attributes start after the 4-byte magic number and 4-byte version. If dataWindow comes first,
  // its name spans 8 to 17 with its zero at 18, the type box2i spans 19 to 23 with its zero at 24,
  // the size is at 25 and the value at 29.
  for (std::size_t at = 8; at < head.size() && head[at] != 0;)
  {
    const auto text_end = [&](std::size_t from)
    { return std::find(head.begin() + static_cast<std::ptrdiff_t>(from), head.end(), 0) - head.begin(); };
    const std::size_t name_end = static_cast<std::size_t>(text_end(at));
    const std::size_t type_end =
        name_end < head.size() ? static_cast<std::size_t>(text_end(name_end + 1)) : head.size();
    // text_end gives head.size() when no zero is left, so this one test covers an unended name, an
    // unended type and a size field that is cut off.
    if (type_end + 5 > head.size()) break;
    const std::string name(head.begin() + static_cast<std::ptrdiff_t>(at),
                           head.begin() + static_cast<std::ptrdiff_t>(name_end));
    const std::int32_t size = LittleEndian32(&head[type_end + 1]);
    const std::size_t value = type_end + 5;
    // A value that runs past the bytes read ends the search, so a dataWindow beyond the first 64
    // KiB is reported as absent.
    if (size < 0 || value + static_cast<std::size_t>(size) > head.size()) break;
    if (name == "dataWindow" && size == 16)
    {
      // The window's corners are inclusive, hence the 1: x from 0 to 127 is 128 pixels wide.
      // 64-bit arithmetic keeps extreme corners from overflowing before the clamp.
      const std::int64_t width =
          std::int64_t(LittleEndian32(&head[value + 8])) - LittleEndian32(&head[value]) + 1;
      const std::int64_t height =
          std::int64_t(LittleEndian32(&head[value + 12])) - LittleEndian32(&head[value + 4]) + 1;
      facts.m_width = static_cast<int>(std::clamp<std::int64_t>(width, 0, 1 << 30));
      facts.m_height = static_cast<int>(std::clamp<std::int64_t>(height, 0, 1 << 30));
      return true;
    }
    at = value + static_cast<std::size_t>(size);
  }
  return Refuse(reason, path, "an OpenEXR header without a dataWindow");
}

// The format the host writes for the file's extension.
std::string Extension(const std::string& path)
{
  // Folds case and spelling: "a.JPEG" gives "jpg", and a name without an extension gives "png".
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".jpeg") return "jpg";
  return extension.empty() ? "png" : extension.substr(1);
}
} // namespace

bool ReadImageFileFacts(const std::string& path, CImageFileFacts& facts, std::string& reason)
{
  facts = {};
  // Opened at its end, so that tellg gives the size straight away.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return Refuse(reason, path, "missing");
  const std::streamoff size = in.tellg();
  std::vector<unsigned char> head(static_cast<std::size_t>(std::min<std::streamoff>(size, head_bytes)));
  std::vector<unsigned char> tail(static_cast<std::size_t>(std::min<std::streamoff>(size, 16)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  // In a file of under 64 KiB the tail overlaps the head, which does no harm as each is read on
  // its own.
  in.seekg(size - static_cast<std::streamoff>(tail.size()));
  in.read(reinterpret_cast<char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
  if (!in) return Refuse(reason, path, "cannot be read");
  if (size == 0) return Refuse(reason, path, "empty");
  facts.m_format = Extension(path);
  if (facts.m_format == "png") return ReadPng(head, tail, facts, path, reason);
  if (facts.m_format == "exr") return ReadExr(head, facts, path, reason);
  // TGA has no signature at its start, so the extension is enough for it. Any extension not named
  // here is refused.
  const bool bKind = (facts.m_format == "jpg" && head.size() >= 2 && head[0] == 0xff && head[1] == 0xd8) ||
                     (facts.m_format == "bmp" && head.size() >= 2 && head[0] == 'B' && head[1] == 'M') ||
                     facts.m_format == "tga";
  return bKind || Refuse(reason, path, "not a " + facts.m_format + " file");
}

bool CheckImageFile(const std::string& path, int width, int height, int bits, CImageFileFacts& facts,
                    std::string& reason)
{
  if (!ReadImageFileFacts(path, facts, reason)) return false;
  // The facts are already filled in, so the caller has the real size even when the check fails.
  if (facts.m_width != 0 && (facts.m_width != width || facts.m_height != height))
    return Refuse(reason, path,
                  std::to_string(facts.m_width) + "x" + std::to_string(facts.m_height) + ", expected " +
                      std::to_string(width) + "x" + std::to_string(height));
  if (facts.m_format == "png" && facts.m_bits != bits)
    return Refuse(reason, path,
                  std::to_string(facts.m_bits) + " bits a channel, expected " + std::to_string(bits));
  return true;
}
