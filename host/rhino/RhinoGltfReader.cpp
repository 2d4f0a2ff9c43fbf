/*
 * Turns the bytes of a glTF 2 asset, plain JSON or the binary container, into checked tables of
 * buffers, materials and nodes, and into one triangle mesh in scene coordinates for each drawable
 * primitive of each scene node. The entry function splits the container, parses the JSON and hands
 * the root to a parser whose stages run in a fixed order, because each checks its indices against
 * tables filled by earlier ones. The first failing stage ends the run with a message that names
 * the place in the JSON. Checked accessors hold bare pointers into the loaded buffers, so these
 * must stay put until the meshes are built. Afterwards a caller can take the meshes, sorted by
 * material, and fetch the bytes of an image when it needs them.
 */
#include "host/rhino/RhinoGltfReader.h"

#include "host/rhino/CRhinoJsonReader.h"
#include "host/rhino/RhinoBase64.h"
#include "host/rhino/RhinoInputFile.h"
#include "host/rhino/RhinoLimits.h"
#include "host/rhino/RhinoPrintableBytes.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <tuple>

namespace
{
using json = nlohmann::json;

// Compared with a word read lowest byte first, so the file's first byte, "g" (0x67), is the low
// byte of this number.
constexpr std::uint32_t kGlbMagic = 0x46546C67; // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;
constexpr std::uint32_t kBinChunk = 0x004E4942;

// glTF's componentType codes, the same numbers as OpenGL's type enums.
constexpr int kByte = 5120, kUnsignedByte = 5121, kShort = 5122, kUnsignedShort = 5123, kUnsignedInt = 5125,
              kFloat = 5126;
constexpr int kComponentTypes[] = {kByte, kUnsignedByte, kShort, kUnsignedShort, kUnsignedInt, kFloat};

// Builds the word from single bytes, so `p` needs no alignment and the host's byte order plays no
// part. The caller has checked that four bytes are there.
std::uint32_t Le32(const unsigned char* p)
{
  // Each byte is widened before its shift: an unsigned char would be promoted to a signed int,
  // where a byte of 0x80 or more shifted by 24 does not fit.
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// Whatever is not a one- or two-byte type counts as four bytes, so `type` must already have passed
// the check against kComponentTypes.
int ComponentBytes(int type)
{
  return type == kByte || type == kUnsignedByte ? 1 : type == kShort || type == kUnsignedShort ? 2 : 4;
}

// One component at `p` as a number; normalized integers map to [0, 1] or [-1, 1].
double Component(const unsigned char* p, int type, bool bNormalized)
{
  // The caller guarantees that the component's bytes lie in the buffer and that `type` is a listed
  // one: anything unlisted would be read as a float.
  switch (type)
  {
  case kByte:
  {
    const auto v = static_cast<std::int8_t>(p[0]);
    // The lower limit is needed because -128 / 127 is about -1.008; with it both -128 and -127
    // give -1. The 16-bit case below does the same for -32768.
    return bNormalized ? std::max(v / 127.0, -1.0) : v;
  }
  case kUnsignedByte:
    return bNormalized ? p[0] / 255.0 : p[0];
  case kShort:
  {
    // The two bytes are joined as an int and then narrowed, which brings the sign back: FF FF is
    // 65535 and becomes -1.
    const auto v = static_cast<std::int16_t>(p[0] | p[1] << 8);
    return bNormalized ? std::max(v / 32767.0, -1.0) : v;
  }
  case kUnsignedShort:
  {
    const int v = p[0] | p[1] << 8;
    return bNormalized ? v / 65535.0 : v;
  }
  case kUnsignedInt:
    // `bNormalized` has no effect here or on floats. A double holds every 32-bit integer exactly,
    // so vertex indices survive the way through this function.
    return Le32(p);
  default:
  {
    // The bits are copied rather than the pointer cast, as the data may be unaligned and a cast
    // would break the aliasing rules.
    const std::uint32_t bits = Le32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  }
}

// Ties an accessor's "type" string, matched exactly and with case, to the numbers one element
// holds.
struct CElementType
{
  const char* m_name;
  int m_components;
};
constexpr CElementType kElementTypes[] = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4},
                                          {"MAT2", 4},   {"MAT3", 9}, {"MAT4", 16}};

// An accessor checked against its buffer view: every element lies inside the view.
struct CAccessor
{
  // Place in the JSON, such as accessors[3], kept because Read can still fail long after the JSON
  // was walked.
  std::string m_path;
  int m_count = 0;
  int m_components = 0;
  int m_type = kFloat;
  bool m_bNormalized = false;
  // Borrowed from the file's buffers: valid only while the buffer it points into is not resized or
  // freed.
  const unsigned char* m_data = nullptr; // first element; null: zeros
  // Bytes from the start of one element to the start of the next, at least an element's size when
  // m_data is set; 0 when there is no view.
  std::size_t m_stride = 0;
  // Sparse substitution: m_sparse_count indices and values.
  int m_sparse_count = 0;
  // Indices and values are both packed without gaps, and the values have the accessor's own
  // component type. The indices themselves are not checked until Read.
  const unsigned char* m_sparse_indices = nullptr;
  int m_sparse_index_type = kUnsignedInt;
  const unsigned char* m_sparse_values = nullptr;
};

// A triangle primitive of a mesh, its accessors checked.
struct CPrimitive
{
  // Place in the JSON, for the message when an index turns out to name no vertex.
  std::string m_path;
  // Position in the mesh's "primitives" array with points and lines counted, so it can differ from
  // the position in m_meshes.
  int m_index = 0;
  // 4 is a triangle list, 5 a strip, 6 a fan; lower modes are not stored as a CPrimitive.
  int m_mode = 4;
  int m_material = -1;
  CAccessor m_position;
  // Tell which of the accessors below were filled. Without indices the vertices are taken in their
  // own order.
  bool m_bNormals = false, m_bUvs = false, m_bIndices = false;
  CAccessor m_normal, m_uv, m_indices;
  std::int64_t Triangles() const
  {
    // A list uses three corners a triangle and ignores a rest; a strip or fan adds a triangle with
    // each corner after the second. Seven corners give 2 triangles as a list and 5 as a strip; two
    // corners give none.
    const std::int64_t n = m_bIndices ? m_indices.m_count : m_position.m_count;
    return m_mode == 4 ? n / 3 : n >= 3 ? n - 2 : 0;
  }
};

// Orders floats as numbers, -0 as 0 and every NaN as one value, for joining equal vertices.
std::uint32_t OrderKey(float f)
{
  // Looks idle but is not: -0 compares equal to 0, so it is overwritten by +0 and both get the
  // same bits.
  if (f == 0) f = 0;
  // True just for NaN. The value returned lies above the key of +infinity, 0xFF800000, so it meets
  // no number's key.
  if (f != f) return 0xFFFFFFFFu;
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  // Negative floats grow in bits as they fall in value, so they are inverted; the others move to
  // the upper half. -1 (0xBF800000) becomes 0x407FFFFF, 0 becomes 0x80000000 and 1 (0x3F800000)
  // becomes 0xBF800000, in rising order.
  return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

// `text` quoted for a message, control characters escaped, the middle of a long one left out.
std::string Quoted(const std::string& text)
{
  // Text of up to 120 bytes is shown whole; of a longer one the first and last 60 bytes remain.
  constexpr std::size_t kShown = 60;
  const std::string shown =
      text.size() > 2 * kShown ? text.substr(0, kShown) + "..." + text.substr(text.size() - kShown) : text;
  // Escaped after the cut, so that no escape sequence is split.
  return "\"" + RhinoPrintableBytes(shown) + "\"";
}

// Percent-decoded `uri` as a path inside the file's folder; false with the reason.
bool RelativePath(const std::string& uri, std::string& out, std::string& reason)
{
  // Decoding comes first and the checks below look at its result, so "%2e%2e/a" is refused just as
  // "../a" is. `out` is written on success only.
  std::string path;
  for (std::size_t i = 0; i < uri.size(); i++)
  {
    if (uri[i] != '%')
    {
      path += uri[i];
      continue;
    }
    // Value of a hex digit in either case, or -1, which marks the escape as bad.
    auto hex = [](char c)
    {
      return c >= '0' && c <= '9'   ? c - '0'
             : c >= 'a' && c <= 'f' ? c - 'a' + 10
             : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                    : -1;
    };
    // The length test comes first and keeps the two reads inside the string: in "a%4" the escape
    // starts at 1, and 1 + 2 reaches the size 3.
    if (i + 2 >= uri.size() || hex(uri[i + 1]) < 0 || hex(uri[i + 2]) < 0)
    {
      reason = Quoted(uri) + " has a bad percent escape";
      return false;
    }
    // "%20" gives 2 * 16 + 0 = 32, a space.
    path += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
    // Passes the two digits; the loop's own step passes the percent sign.
    i += 2;
  }
  const std::size_t colon = path.find(':'), slash = path.find('/');
  if (colon != std::string::npos && (slash == std::string::npos || colon < slash))
  {
    reason = Quoted(uri) + ": only data: URIs and relative paths are read";
    return false;
  }
  // A NUL would cut the name short where it reaches the system as a C string, and a backslash
  // separates folders on some systems.
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos ||
      path.find('\\') != std::string::npos)
  {
    reason = Quoted(uri) + " is not a relative path inside the file's folder";
    return false;
  }
  // `<=` lets the loop run once more after a trailing slash: for "a/" the second round starts at
  // 2, finds an empty segment and refuses the path. Without a trailing slash `start` ends at size
  // + 1.
  for (std::size_t start = 0; start <= path.size();)
  {
    // The limit turns npos, for the last segment, into the end of the path.
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..")
    {
      reason = Quoted(uri) + " is not a relative path inside the file's folder";
      return false;
    }
    start = end + 1;
  }
  out = std::move(path);
  return true;
}

// The bytes of a base64 data: URI, at least `min_bytes` of them (checked before decoding).
bool DataUri(const std::string& uri, std::size_t min_bytes, std::vector<unsigned char>& bytes,
             std::string& reason)
{
  // With no comma the header becomes the whole text, and the test below refuses it.
  const std::size_t comma = uri.find(',');
  const std::string header = uri.substr(0, comma);
  static constexpr char kBase64[] = ";base64";
  // sizeof counts the closing NUL, hence the - 1. The length test must precede the compare, whose
  // start would otherwise wrap below zero.
  if (comma == std::string::npos || header.size() < sizeof kBase64 - 1 ||
      header.compare(header.size() - (sizeof kBase64 - 1), std::string::npos, kBase64) != 0)
  {
    reason = "a data: URI that is not base64";
    return false;
  }
  // Four characters carry at most three bytes, so 8 characters can give no more than 6. A URI that
  // cannot reach `min_bytes` is refused before memory is spent on it.
  const std::size_t text = uri.size() - comma - 1;
  if (text / 4 * 3 < min_bytes)
  {
    reason = "a data: URI of at most " + std::to_string(text / 4 * 3) + " bytes, short of " +
             std::to_string(min_bytes);
    return false;
  }
  // The bound above ignores padding, which lowers the real number, so the size is tested again
  // once decoded.
  if (!RhinoBase64Decode(uri.substr(comma + 1), bytes) || bytes.size() < min_bytes)
  {
    // A failed decode that left fewer than `min_bytes` is reported as short; with `min_bytes` 0
    // the message is always the one about damage.
    reason = bytes.size() < min_bytes ? "a data: URI short of " + std::to_string(min_bytes) + " bytes"
                                      : "a data: URI whose base64 is damaged";
    return false;
  }
  return true;
}

// The top-level names that hold arrays in glTF 2; Asset takes an object under one of them as the
// mark of an older file.
constexpr const char* kTopLevelArrays[] = {"accessors", "buffers", "bufferViews", "images", "materials",
                                           "meshes",    "nodes",   "samplers",    "scenes", "textures"};

// Fills one CRhinoGltfFile from one JSON root. The stages append to their tables, so an object is
// for a single Run, and `root`, the binary chunk and `file` must outlive it.
class CGltfParser
{
public:
  CGltfParser(const json& root, const std::string& folder, const unsigned char* bin, std::size_t bin_size,
              bool bHasBin, CRhinoGltfFile& file)
      : m_root(root), m_folder(folder), m_bin(bin), m_bin_size(bin_size), m_bHasBin(bHasBin), m_file(file)
  {
  }

  bool Run()
  {
    if (!m_root.is_object()) return m_r.Fail("", "expected a glTF object");
    // && stops at the first failure, whose message Error() then gives. The order matters: views
    // need buffer sizes, textures need images and samplers, primitives need materials and views,
    // nodes need meshes, and Parts needs the tree and its roots. On failure the tables filled so
    // far stay in the file.
    return Asset() && Buffers() && BufferViews() && Images() && Samplers() && Textures() && Materials() &&
           Meshes() && Nodes() && Scene() && Parts();
  }
  const std::string& Error() const { return m_r.Error(); }

private:
  // The objects of the top-level array `key`; none when absent.
  bool Items(const char* key, std::vector<const json*>& out)
  {
    // The pointers handed out point into m_root, which is not changed while the parser runs. An
    // absent array is a success with an empty list, so the callers' loops simply do nothing.
    const json* array = nullptr;
    if (!m_r.Array(m_root, "", key, array)) return false;
    out.clear();
    if (!array) return true;
    for (std::size_t i = 0; i < array->size(); i++)
    {
      if (!(*array)[i].is_object()) return m_r.Fail(CRhinoJsonReader::Element(key, i), "expected an object");
      out.push_back(&(*array)[i]);
    }
    return true;
  }

  // `parent[key]` as an index below `count` (of the array `what`); -1 when absent.
  bool Index(const json& parent, const std::string& path, const char* key, std::size_t count,
             const char* what, int& out, bool bRequired = false)
  {
    // -1 doubles as the mark for an absent key, so the caller needs no separate flag.
    out = -1;
    if (!m_r.Integer(parent, path, key, out, bRequired)) return false;
    // The second test catches a -1 written in the file, which would otherwise pass as absent. With
    // a `count` of 0 every index given is refused.
    if (out != -1 || parent.contains(key))
      if (out < 0 || std::size_t(out) >= count)
        return m_r.Fail(CRhinoJsonReader::Member(path, key), "names " + std::string(what) + "[" +
                                                                 std::to_string(out) + "] of " +
                                                                 std::to_string(count));
    return true;
  }

  // An absent optional key leaves `out` at the caller's starting value, which then has to meet
  // `min` too: a byteOffset starts at 0 with a minimum of 0.
  bool Count(const json& parent, const std::string& path, const char* key, int min, int& out, bool bRequired)
  {
    if (!m_r.Integer(parent, path, key, out, bRequired)) return false;
    if (out < min)
      return m_r.Fail(CRhinoJsonReader::Member(path, key), "expected at least " + std::to_string(min));
    return true;
  }

  // Null means either absent (a JSON null included) or of the wrong type. The second case has
  // recorded an error, so callers must look at m_r.Error() before taking null as absent.
  const json* Child(const json& parent, const std::string& path, const char* key)
  {
    const auto it = parent.find(key);
    if (it == parent.end() || it->is_null()) return nullptr;
    if (!it->is_object())
    {
      m_r.Fail(CRhinoJsonReader::Member(path, key), "expected an object");
      return nullptr;
    }
    return &*it;
  }

  bool Asset()
  {
    // glTF 1.0 files give their version as a number or not at all, and keep their
    // buffers, meshes and accessors in objects by name.
    const auto it = m_root.find("asset");
    // Looked up by hand rather than through m_r, since a missing or numeric version is no error
    // yet: it helps to recognise an older file.
    const json* version =
        it != m_root.end() && it->is_object() && it->contains("version") ? &(*it)["version"] : nullptr;
    // Tested before the glTF 2 rules, so that an old file is named as such and not refused for
    // some field of the wrong type.
    const bool bOld =
        (version && version->is_number() && version->get<double>() < 2) ||
        (version && version->is_string() && version->get<std::string>().rfind("1.", 0) == 0) ||
        std::any_of(std::begin(kTopLevelArrays), std::end(kTopLevelArrays),
                    [&](const char* key) { return m_root.contains(key) && m_root[key].is_object(); });
    if (bOld) return m_r.Fail("asset", "glTF 1.0 files are not supported");
    const json* asset = Child(m_root, "", "asset");
    // Child gives null for a wrong type as well; its own message then stands.
    if (!m_r.Error().empty()) return false;
    if (!asset) return m_r.Fail("asset", "expected an object");
    std::string text;
    if (!m_r.String(*asset, "asset", "version", text, true)) return false;
    // Any minor version is taken: "2.0" and "2.1" pass, while "2" without the dot does not.
    if (text.rfind("2.", 0) != 0)
      return m_r.Fail("asset.version", "glTF version " + Quoted(text) + " is not supported");
    // Extensions a file may require that change nothing this reader gives.
    static const char* const kHarmless[] = {"KHR_texture_transform",
                                            "KHR_materials_unlit",
                                            "KHR_materials_emissive_strength",
                                            "KHR_texture_basisu",
                                            "KHR_materials_pbrSpecularGlossiness",
                                            "KHR_technique_webgl"};
    const json* required = nullptr;
    if (!m_r.Array(m_root, "", "extensionsRequired", required)) return false;
    if (required)
      for (std::size_t i = 0; i < required->size(); i++)
      {
        const json& name = (*required)[i];
        // The type test comes first because get<std::string>() throws on anything but a string.
        // Extensions that are merely used, not required, are not looked at.
        if (!name.is_string() || std::none_of(std::begin(kHarmless), std::end(kHarmless),
                                              [&](const char* h) { return name.get<std::string>() == h; }))
          return m_r.Fail(
              CRhinoJsonReader::Element("extensionsRequired", i),
              (name.is_string() ? Quoted(name.get<std::string>()) : std::string("the extension")) +
                  " is not supported");
      }
    return true;
  }

  // The side file `uri` relative to the folder, its first `length` bytes.
  bool SideFile(const std::string& path, const std::string& uri, std::size_t length,
                std::vector<unsigned char>& bytes)
  {
    std::string relative, reason;
    if (!RelativePath(uri, relative, reason)) return m_r.Fail(path, reason);
    CRhinoInputFile input;
    // The budget passed is what the buffers before this one have left over.
    if (!input.Open(m_folder + "/" + relative, m_budget, reason))
      return m_r.Fail(path, "cannot read " + Quoted(uri) + ": " + reason);
    // Compared before the resize, so a short file costs no allocation. A longer file is fine: just
    // its first `length` bytes are read.
    if (input.Remaining() < length)
      return m_r.Fail(path, Quoted(uri) + " holds " + std::to_string(input.Remaining()) +
                                " bytes, short of " + std::to_string(length));
    bytes.resize(length);
    if (!input.Read(bytes.data(), length, reason))
      return m_r.Fail(path, "cannot read " + Quoted(uri) + ": " + reason);
    return true;
  }

  bool Buffers()
  {
    std::vector<const json*> items;
    if (!Items("buffers", items)) return false;
    // Sized once, before any loading. Accessors take pointers into these vectors later, so no
    // stage after this one may change them.
    m_file.m_buffers.resize(items.size());
    for (std::size_t i = 0; i < items.size(); i++)
    {
      const json& item = *items[i];
      const std::string path = CRhinoJsonReader::Element("buffers", i);
      int length = 0;
      std::string uri;
      if (!Count(item, path, "byteLength", 1, length, true) || !m_r.String(item, path, "uri", uri))
        return false;
      // Tested before anything is loaded. As every accepted length is at most m_budget, the
      // subtraction at the end of the loop cannot wrap.
      if (std::size_t(length) > m_budget)
        return m_r.Fail(path, "buffers of more than " + std::to_string(RhinoLimits::MaxInputFileBytes >> 20) +
                                  " MiB together");
      std::vector<unsigned char>& bytes = m_file.m_buffers[i];
      const std::string uri_path = CRhinoJsonReader::Member(path, "uri");
      // Asks whether the key is there, not whether the text is empty: an empty uri goes on to
      // SideFile, where RelativePath refuses it.
      if (!item.contains("uri"))
      {
        if (i != 0 || !m_bHasBin)
          return m_r.Fail(path, "has no uri, and only a binary file's first buffer may");
        // The chunk may be longer than the buffer, as chunks are padded; the rest is left out.
        if (std::size_t(length) > m_bin_size)
          return m_r.Fail(CRhinoJsonReader::Member(path, "byteLength"),
                          std::to_string(length) + " bytes, but the binary chunk holds " +
                              std::to_string(m_bin_size));
        // A copy, so the result does not depend on the caller's bytes after reading.
        bytes.assign(m_bin, m_bin + length);
      }
      else if (uri.rfind("data:", 0) == 0)
      {
        std::string reason;
        if (!DataUri(uri, std::size_t(length), bytes, reason)) return m_r.Fail(uri_path, reason);
        // Base64 text may hold more than byteLength promises. Cut to that length, the buffer has
        // the size that the view checks count on.
        bytes.resize(std::size_t(length));
      }
      else if (!SideFile(uri_path, uri, std::size_t(length), bytes))
        return false;
      m_budget -= std::size_t(length);
    }
    return true;
  }

  bool BufferViews()
  {
    std::vector<const json*> items;
    if (!Items("bufferViews", items)) return false;
    for (std::size_t i = 0; i < items.size(); i++)
    {
      const json& item = *items[i];
      const std::string path = CRhinoJsonReader::Element("bufferViews", i);
      // A stride of 0 stands for an absent byteStride, meaning packed elements.
      int buffer = -1, offset = 0, length = 0, stride = 0;
      if (!Index(item, path, "buffer", m_file.m_buffers.size(), "buffers", buffer, true) ||
          !Count(item, path, "byteOffset", 0, offset, false) ||
          !Count(item, path, "byteLength", 1, length, true) || !m_r.Integer(item, path, "byteStride", stride))
        return false;
      // The range applies only when the key is there, so the 0 of an absent one passes while a
      // written 0 is refused.
      if (item.contains("byteStride") && (stride < 4 || stride > 252))
        return m_r.Fail(CRhinoJsonReader::Member(path, "byteStride"), "expected 4 to 252");
      const std::size_t size = m_file.m_buffers[std::size_t(buffer)].size();
      // Both numbers are non-negative ints, so their sum cannot wrap. In a buffer of 20 bytes, 12
      // bytes from 8 end exactly at 20 and pass; from 9 they do not.
      if (std::size_t(offset) + std::size_t(length) > size)
        return m_r.Fail(path, std::to_string(length) + " bytes from " + std::to_string(offset) +
                                  " run past buffers[" + std::to_string(buffer) + "] (" +
                                  std::to_string(size) + " bytes)");
      m_file.m_buffer_views.push_back({buffer, std::size_t(offset), std::size_t(length)});
      // Added together with the view, so that both tables share one index.
      m_strides.push_back(stride);
    }
    return true;
  }

  // `view` must have passed Index. The view was checked against its buffer, so the start lies
  // inside the data.
  const unsigned char* ViewData(int view) const
  {
    const CRhinoGltfBufferView& v = m_file.m_buffer_views[std::size_t(view)];
    return m_file.m_buffers[std::size_t(v.m_buffer)].data() + v.m_offset;
  }

  // `count` items of `bytes` each, `stride` apart, from `offset` within view `view`.
  bool InView(const std::string& path, int view, std::size_t offset, std::int64_t count, std::size_t stride,
              std::size_t bytes)
  {
    const std::size_t length = m_file.m_buffer_views[std::size_t(view)].m_length;
    // The last element needs its own bytes, not a full stride: 3 elements of 12 bytes at stride 16
    // end at 2 * 16 + 12 = 44, not 48. `count` must be at least 1, which the callers' Count calls
    // ensure; 0 would wrap. The sum is kept in 64 bits.
    const std::uint64_t end = offset + std::uint64_t(stride) * std::uint64_t(count - 1) + bytes;
    if (end > length)
      return m_r.Fail(path, std::to_string(count) + " elements of " + std::to_string(bytes) +
                                " bytes run past bufferViews[" + std::to_string(view) + "] (" +
                                std::to_string(length) + " bytes)");
    return true;
  }

  // Runs each time a primitive names the accessor, so a shared one is checked again for each use,
  // and one that no triangle primitive names is never looked at.
  bool Accessor(int index, CAccessor& a)
  {
    a = CAccessor();
    a.m_path = CRhinoJsonReader::Element("accessors", std::size_t(index));
    const json& item = (*m_accessors)[std::size_t(index)];
    const std::string& path = a.m_path;
    // Needed here because "accessors" is fetched as a bare array and not through Items, which
    // tests its elements.
    if (!item.is_object()) return m_r.Fail(path, "expected an object");
    std::string type;
    int view = -1, offset = 0;
    if (!m_r.Enumerated(item, path, "componentType", kComponentTypes, a.m_type, true) ||
        !m_r.String(item, path, "type", type, true) || !Count(item, path, "count", 1, a.m_count, true) ||
        !m_r.Bool(item, path, "normalized", a.m_bNormalized) ||
        !Index(item, path, "bufferView", m_file.m_buffer_views.size(), "bufferViews", view) ||
        !Count(item, path, "byteOffset", 0, offset, false))
      return false;
    const auto* element = std::find_if(std::begin(kElementTypes), std::end(kElementTypes),
                                       [&](const CElementType& e) { return type == e.m_name; });
    if (element == std::end(kElementTypes))
      return m_r.Fail(CRhinoJsonReader::Member(path, "type"),
                      "expected SCALAR, VEC2, VEC3, VEC4, MAT2, MAT3 or MAT4");
    a.m_components = element->m_components;
    const std::size_t bytes = std::size_t(a.m_components) * std::size_t(ComponentBytes(a.m_type));
    if (view >= 0)
    {
      const int stride = m_strides[std::size_t(view)];
      // The view's stride wins where given. Three floats make 12 bytes, so an absent stride
      // becomes 12.
      a.m_stride = stride > 0 ? std::size_t(stride) : bytes;
      // A stride below the element's size would make neighbours overlap.
      if (a.m_stride < bytes)
        return m_r.Fail(path, "elements of " + std::to_string(bytes) + " bytes in bufferViews[" +
                                  std::to_string(view) + "] of byteStride " + std::to_string(stride));
      if (!InView(path, view, std::size_t(offset), a.m_count, a.m_stride, bytes)) return false;
      a.m_data = ViewData(view) + offset;
    }
    const json* sparse = Child(item, path, "sparse");
    // Separates a "sparse" of the wrong type from an absent one; only the latter is a plain
    // accessor.
    if (!m_r.Error().empty()) return false;
    if (!sparse) return true;
    const std::string sparse_path = CRhinoJsonReader::Member(path, "sparse");
    if (!Count(*sparse, sparse_path, "count", 1, a.m_sparse_count, true)) return false;
    // Bounds the number of substitutions by the number of elements.
    if (a.m_sparse_count > a.m_count)
      return m_r.Fail(CRhinoJsonReader::Member(sparse_path, "count"), "more than the accessor's count");
    const json* indices = Child(*sparse, sparse_path, "indices");
    // Looked up only once indices are found, so an error there is not followed by a second one.
    const json* values = indices ? Child(*sparse, sparse_path, "values") : nullptr;
    if (!indices || !values)
      return m_r.Fail(sparse_path, m_r.Error().empty() ? "expected indices and values" : m_r.Error());
    // Narrower than kComponentTypes: a position in the array can be neither signed nor a float.
    static constexpr int kIndexTypes[] = {kUnsignedByte, kUnsignedShort, kUnsignedInt};
    const std::string indices_path = CRhinoJsonReader::Member(sparse_path, "indices"),
                      values_path = CRhinoJsonReader::Member(sparse_path, "values");
    int indices_view = -1, indices_offset = 0, values_view = -1, values_offset = 0;
    if (!Index(*indices, indices_path, "bufferView", m_file.m_buffer_views.size(), "bufferViews",
               indices_view, true) ||
        !Count(*indices, indices_path, "byteOffset", 0, indices_offset, false) ||
        !m_r.Enumerated(*indices, indices_path, "componentType", kIndexTypes, a.m_sparse_index_type, true) ||
        !Index(*values, values_path, "bufferView", m_file.m_buffer_views.size(), "bufferViews", values_view,
               true) ||
        !Count(*values, values_path, "byteOffset", 0, values_offset, false))
      return false;
    const std::size_t index_bytes = std::size_t(ComponentBytes(a.m_sparse_index_type));
    // The item size also serves as the stride, since sparse data is packed; the view's own
    // byteStride is not consulted.
    if (!InView(indices_path, indices_view, std::size_t(indices_offset), a.m_sparse_count, index_bytes,
                index_bytes) ||
        !InView(values_path, values_view, std::size_t(values_offset), a.m_sparse_count, bytes, bytes))
      return false;
    a.m_sparse_indices = ViewData(indices_view) + indices_offset;
    a.m_sparse_values = ViewData(values_view) + values_offset;
    return true;
  }

  // The accessor `parent[key]` of `components` components of one of `types`.
  bool Attribute(const json& parent, const std::string& path, const char* key, int components,
                 std::initializer_list<int> types, bool bNormalizedIntegers, CAccessor& out, bool& bPresent)
  {
    int index = -1;
    // With no accessors array the count is 0, so any index given fails here and m_accessors is not
    // dereferenced while null.
    if (!Index(parent, path, key, m_accessors ? m_accessors->size() : 0, "accessors", index)) return false;
    bPresent = index >= 0;
    // Absence is a success here; the caller decides whether it can do without, as Meshes does for
    // POSITION.
    if (!bPresent) return true;
    if (!Accessor(index, out)) return false;
    // Floats pass whatever "normalized" says; integers must match the flag. Texture coordinates in
    // unsigned bytes need normalized true, while vertex indices need it false, or 255 would turn
    // into 1.0.
    const bool bType = std::find(types.begin(), types.end(), out.m_type) != types.end() &&
                       (out.m_type == kFloat || out.m_bNormalized == bNormalizedIntegers);
    if (out.m_components != components || !bType)
      return m_r.Fail(CRhinoJsonReader::Member(path, key),
                      out.m_path + " is not of the kind " + key + " needs (" +
                          (components == 1
                               ? "SCALAR of unsigned integers"
                               : std::string("VEC") + std::to_string(components) +
                                     (bNormalizedIntegers ? " of floats or normalized unsigned integers"
                                                          : " of floats")) +
                          ")");
    return true;
  }

  bool Images()
  {
    std::vector<const json*> items;
    if (!Items("images", items)) return false;
    for (std::size_t i = 0; i < items.size(); i++)
    {
      const json& item = *items[i];
      const std::string path = CRhinoJsonReader::Element("images", i);
      CRhinoGltfImage image;
      std::string uri;
      if (!m_r.String(item, path, "name", image.m_name) ||
          !m_r.String(item, path, "mimeType", image.m_mime_type) || !m_r.String(item, path, "uri", uri) ||
          !Index(item, path, "bufferView", m_file.m_buffer_views.size(), "bufferViews", image.m_buffer_view))
        return false;
      const bool bUri = item.contains("uri");
      // Equal means that both sources are given or neither, and an image needs exactly one.
      if (bUri == (image.m_buffer_view >= 0)) return m_r.Fail(path, "expected a uri or a bufferView");
      std::string reason, relative;
      if (bUri && uri.rfind("data:", 0) == 0)
      {
        // The length is not known beforehand, so the minimum is 0 and only damaged text is
        // refused.
        if (!DataUri(uri, 0, image.m_bytes, reason))
          return m_r.Fail(CRhinoJsonReader::Member(path, "uri"), reason);
      }
      else if (bUri)
      {
        if (!RelativePath(uri, relative, reason))
          return m_r.Fail(CRhinoJsonReader::Member(path, "uri"), reason);
        // The path is recorded but the file is not opened: RhinoGltfImageBytes reads it on demand,
        // so a missing image does not stop the geometry from loading.
        image.m_file = m_folder + "/" + relative;
      }
      m_file.m_images.push_back(std::move(image));
    }
    return true;
  }

  bool Samplers()
  {
    std::vector<const json*> items;
    if (!Items("samplers", items)) return false;
    for (std::size_t i = 0; i < items.size(); i++)
    {
      const std::string path = CRhinoJsonReader::Element("samplers", i);
      // Absent filter and wrap keys keep the values a new CRhinoGltfSampler starts with.
      CRhinoGltfSampler s;
      if (!m_r.Integer(*items[i], path, "magFilter", s.m_mag_filter) ||
          !m_r.Integer(*items[i], path, "minFilter", s.m_min_filter) ||
          !m_r.Integer(*items[i], path, "wrapS", s.m_wrap_s) ||
          !m_r.Integer(*items[i], path, "wrapT", s.m_wrap_t))
        return false;
      m_file.m_samplers.push_back(s);
    }
    return true;
  }

  bool Textures()
  {
    std::vector<const json*> items;
    if (!Items("textures", items)) return false;
    for (std::size_t i = 0; i < items.size(); i++)
    {
      const std::string path = CRhinoJsonReader::Element("textures", i);
      CRhinoGltfTexture t;
      // A texture may have no source and then keeps image -1, as with KHR_texture_basisu, which
      // names its image inside the extension.
      if (!Index(*items[i], path, "source", m_file.m_images.size(), "images", t.m_image) ||
          !Index(*items[i], path, "sampler", m_file.m_samplers.size(), "samplers", t.m_sampler))
        return false;
      m_file.m_textures.push_back(t);
    }
    return true;
  }

  bool TextureUse(const json& parent, const std::string& path, const char* key, const char* scale_key,
                  CRhinoGltfTextureUse& out)
  {
    const json* use = Child(parent, path, key);
    // An absent texture is a success and leaves `out` as it was; a value of the wrong type has
    // left an error.
    if (!use) return m_r.Error().empty();
    const std::string use_path = CRhinoJsonReader::Member(path, key);
    // "index" is required once the object exists. `scale_key` is null for textures that carry no
    // strength of their own.
    return Index(*use, use_path, "index", m_file.m_textures.size(), "textures", out.m_texture, true) &&
           Count(*use, use_path, "texCoord", 0, out.m_texcoord, false) &&
           (!scale_key || m_r.Number(*use, use_path, scale_key, out.m_scale));
  }

  bool Materials()
  {
    std::vector<const json*> items;
    if (!Items("materials", items)) return false;
    for (std::size_t i = 0; i < items.size(); i++)
    {
      const json& item = *items[i];
      const std::string path = CRhinoJsonReader::Element("materials", i);
      CRhinoGltfMaterial m;
      // Starts at glTF's default, so an absent alphaMode finds its row in the table like a written
      // one.
      std::string alpha = "OPAQUE";
      if (!m_r.String(item, path, "name", m.m_name) ||
          !TextureUse(item, path, "normalTexture", "scale", m.m_normal_texture) ||
          !TextureUse(item, path, "emissiveTexture", nullptr, m.m_emissive_texture) ||
          !m_r.Numbers(item, path, "emissiveFactor", m.m_emissive) ||
          !m_r.String(item, path, "alphaMode", alpha) ||
          !m_r.Number(item, path, "alphaCutoff", m.m_alpha_cutoff) ||
          !m_r.Bool(item, path, "doubleSided", m.m_bDoubleSided))
        return false;
      static const std::pair<const char*, CRhinoGltfMaterial::EAlpha> kAlpha[] = {
          {"OPAQUE", CRhinoGltfMaterial::EAlpha::Opaque},
          {"MASK", CRhinoGltfMaterial::EAlpha::Mask},
          {"BLEND", CRhinoGltfMaterial::EAlpha::Blend}};
      const auto* mode =
          std::find_if(std::begin(kAlpha), std::end(kAlpha), [&](const auto& a) { return alpha == a.first; });
      if (mode == std::end(kAlpha))
        return m_r.Fail(CRhinoJsonReader::Member(path, "alphaMode"), "expected OPAQUE, MASK or BLEND");
      m.m_alpha = mode->second;
      // A value of the wrong type skips this block just as an absent one does; the error test
      // after it tells the two apart.
      if (const json* pbr = Child(item, path, "pbrMetallicRoughness"))
      {
        const std::string pbr_path = CRhinoJsonReader::Member(path, "pbrMetallicRoughness");
        if (!m_r.Numbers(*pbr, pbr_path, "baseColorFactor", m.m_base_color) ||
            !TextureUse(*pbr, pbr_path, "baseColorTexture", nullptr, m.m_base_color_texture) ||
            !m_r.Number(*pbr, pbr_path, "metallicFactor", m.m_metallic) ||
            !m_r.Number(*pbr, pbr_path, "roughnessFactor", m.m_roughness))
          return false;
      }
      if (!m_r.Error().empty()) return false;
      m_file.m_materials.push_back(std::move(m));
    }
    return true;
  }

  bool Meshes()
  {
    // Must come before the primitives, as Attribute and Accessor look their items up through this
    // pointer.
    if (!m_r.Array(m_root, "", "accessors", m_accessors)) return false;
    std::vector<const json*> items;
    if (!Items("meshes", items)) return false;
    // Both tables have one entry per mesh, but this one holds the triangle primitives alone, while
    // the file's records a material for each primitive.
    m_meshes.resize(items.size());
    m_file.m_meshes.resize(items.size());
    for (std::size_t i = 0; i < items.size(); i++)
    {
      const std::string path = CRhinoJsonReader::Element("meshes", i);
      const json* primitives = nullptr;
      if (!m_r.String(*items[i], path, "name", m_file.m_meshes[i].m_name) ||
          !m_r.Array(*items[i], path, "primitives", primitives, true))
        return false;
      for (std::size_t p = 0; p < primitives->size(); p++)
      {
        const json& item = (*primitives)[p];
        const std::string primitive_path =
            CRhinoJsonReader::Element(CRhinoJsonReader::Member(path, "primitives"), p);
        if (!item.is_object()) return m_r.Fail(primitive_path, "expected an object");
        CPrimitive primitive;
        primitive.m_path = primitive_path;
        primitive.m_index = int(p);
        static constexpr int kModes[] = {0, 1, 2, 3, 4, 5, 6};
        if (!m_r.Enumerated(item, primitive_path, "mode", kModes, primitive.m_mode) ||
            !Index(item, primitive_path, "material", m_file.m_materials.size(), "materials",
                   primitive.m_material))
          return false;
        // Stored before points and lines are skipped: RhinoTakeGltfMeshes numbers the materials
        // over all primitives.
        m_file.m_meshes[i].m_primitive_materials.push_back(primitive.m_material);
        // Their accessors stay unchecked, so a fault in them does not refuse the file.
        if (primitive.m_mode < 4) continue; // points and lines
        const json* attributes = Child(item, primitive_path, "attributes");
        if (!attributes)
          return m_r.Fail(CRhinoJsonReader::Member(primitive_path, "attributes"), "expected an object");
        const std::string attributes_path = CRhinoJsonReader::Member(primitive_path, "attributes");
        bool bPosition = false;
        if (!Attribute(*attributes, attributes_path, "POSITION", 3, {kFloat}, false, primitive.m_position,
                       bPosition) ||
            !Attribute(*attributes, attributes_path, "NORMAL", 3, {kFloat}, false, primitive.m_normal,
                       primitive.m_bNormals) ||
            !Attribute(*attributes, attributes_path, "TEXCOORD_0", 2, {kFloat, kUnsignedByte, kUnsignedShort},
                       true, primitive.m_uv, primitive.m_bUvs) ||
            !Attribute(item, primitive_path, "indices", 1, {kUnsignedByte, kUnsignedShort, kUnsignedInt},
                       false, primitive.m_indices, primitive.m_bIndices))
          return false;
        if (!bPosition)
          return m_r.Fail(CRhinoJsonReader::Member(attributes_path, "POSITION"), "expected an accessor");
        // Build reads all three arrays with one vertex number, so a shorter normal or uv array
        // would be read past its end.
        for (const auto& [bPresent, accessor, key] :
             {std::tuple(primitive.m_bNormals, &primitive.m_normal, "NORMAL"),
              std::tuple(primitive.m_bUvs, &primitive.m_uv, "TEXCOORD_0")})
          if (bPresent && accessor->m_count != primitive.m_position.m_count)
            return m_r.Fail(CRhinoJsonReader::Member(attributes_path, key),
                            std::to_string(accessor->m_count) + " elements for " +
                                std::to_string(primitive.m_position.m_count) + " positions");
        m_meshes[i].push_back(std::move(primitive));
      }
    }
    return true;
  }

  bool Nodes()
  {
    std::vector<const json*> items;
    if (!Items("nodes", items)) return false;
    m_file.m_nodes.resize(items.size());
    m_local.resize(items.size());
    for (std::size_t i = 0; i < items.size(); i++)
    {
      const json& item = *items[i];
      const std::string path = CRhinoJsonReader::Element("nodes", i);
      CRhinoGltfNode& node = m_file.m_nodes[i];
      const json* children = nullptr;
      if (!m_r.String(item, path, "name", node.m_name) ||
          !Index(item, path, "mesh", m_meshes.size(), "meshes", node.m_mesh) ||
          !m_r.Array(item, path, "children", children))
        return false;
      // `children` is null for a leaf, hence the test in the loop's condition.
      for (std::size_t c = 0; children && c < children->size(); c++)
      {
        const json& child = (*children)[c];
        const std::string child_path =
            CRhinoJsonReader::Element(CRhinoJsonReader::Member(path, "children"), c);
        // The sign is tested on a signed value first; converted straight to unsigned, a negative
        // index would become a huge number and the message would rest on luck.
        if (!child.is_number_integer() || child.get<long long>() < 0 ||
            child.get<unsigned long long>() >= items.size())
          return m_r.Fail(child_path, "expected an index below " + std::to_string(items.size()));
        node.m_children.push_back(child.get<int>());
      }
      // Local transform: a column-major matrix, or translation * rotation * scale.
      ON_Xform& local = m_local[i];
      double matrix[16];
      // A matrix wins: translation, rotation and scale are then not read.
      if (item.contains("matrix"))
      {
        if (!m_r.Numbers(item, path, "matrix", matrix)) return false;
        // The file lists columns one after another, so row r of column c is at c * 4 + r; the x
        // translation, row 0 of column 3, is number 12.
        for (int r = 0; r < 4; r++)
          for (int c = 0; c < 4; c++)
            local.m_xform[r][c] = matrix[c * 4 + r];
        continue;
      }
      // The defaults make an absent part change nothing. The quaternion is in the order x, y, z,
      // w, so its 1 comes last.
      double t[3] = {0, 0, 0}, q[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
      if (!m_r.Numbers(item, path, "translation", t) || !m_r.Numbers(item, path, "rotation", q) ||
          !m_r.Numbers(item, path, "scale", s))
        return false;
      const double x = q[0], y = q[1], z = q[2], w = q[3];
      // The usual matrix of a unit quaternion; the length is not corrected here. A quarter turn
      // about z, (0, 0, 0.7071, 0.7071), gives the rows (0, -1, 0), (1, 0, 0), (0, 0, 1), taking x
      // to y.
      const double rotation[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                                     {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                                     {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
      // Scaling column c by s[c] applies the scale before the rotation, along the node's own axes.
      // The bottom row is not written and keeps what the ON_Xform was made with.
      for (int r = 0; r < 3; r++)
      {
        for (int c = 0; c < 3; c++)
          local.m_xform[r][c] = rotation[r][c] * s[c];
        local.m_xform[r][3] = t[r];
      }
    }
    // A tree: each node has at most one parent, never itself.
    for (std::size_t i = 0; i < items.size(); i++)
      for (const int child : m_file.m_nodes[i].m_children)
      {
        // Runs after all nodes are read, since a child may come later in the file than its parent.
        // A child listed twice by one node also fails, as it has a parent by the second time.
        CRhinoGltfNode& c = m_file.m_nodes[std::size_t(child)];
        if (std::size_t(child) == i || c.m_parent >= 0)
          return m_r.Fail(CRhinoJsonReader::Element("nodes", std::size_t(child)),
                          std::size_t(child) == i ? "is its own child" : "has more than one parent");
        c.m_parent = int(i);
      }
    return true;
  }

  // The scene's root nodes: `scene`, else the first scene, else every node without a parent.
  bool Scene()
  {
    std::vector<const json*> scenes;
    if (!Items("scenes", scenes)) return false;
    int scene = -1;
    if (!Index(m_root, "", "scene", scenes.size(), "scenes", scene)) return false;
    // Only the lack of any scene leaves -1 in place. A scene without "nodes" is valid and gives no
    // roots, hence no parts.
    if (scene < 0 && !scenes.empty()) scene = 0;
    if (scene < 0)
    {
      for (std::size_t i = 0; i < m_file.m_nodes.size(); i++)
        if (m_file.m_nodes[i].m_parent < 0) m_file.m_roots.push_back(int(i));
      return true;
    }
    const std::string path = CRhinoJsonReader::Element("scenes", std::size_t(scene));
    const json* nodes = nullptr;
    if (!m_r.Array(*scenes[std::size_t(scene)], path, "nodes", nodes)) return false;
    for (std::size_t k = 0; nodes && k < nodes->size(); k++)
    {
      const json& node = (*nodes)[k];
      const std::string node_path = CRhinoJsonReader::Element(CRhinoJsonReader::Member(path, "nodes"), k);
      if (!node.is_number_integer() || node.get<long long>() < 0 ||
          node.get<unsigned long long>() >= m_file.m_nodes.size())
        return m_r.Fail(node_path, "expected an index below " + std::to_string(m_file.m_nodes.size()));
      // Parts takes a node's world transform from its parent, which would not be ready if a walk
      // could start in the middle of a tree.
      if (m_file.m_nodes[node.get<std::size_t>()].m_parent >= 0)
        return m_r.Fail(node_path, "names a node that is not a root");
      m_file.m_roots.push_back(node.get<int>());
    }
    return true;
  }

  // Depth first from the roots; each node once (the tree cannot loop back to a root).
  bool Parts()
  {
    std::vector<int> order;
    // Filled from the back, so that popping takes the roots in the file's order; the children are
    // pushed the same way. A stack of its own keeps a deep tree from using up the call stack.
    std::vector<int> stack(m_file.m_roots.rbegin(), m_file.m_roots.rend());
    while (!stack.empty())
    {
      const int n = stack.back();
      stack.pop_back();
      CRhinoGltfNode& node = m_file.m_nodes[std::size_t(n)];
      // Scene accepts a root that is listed twice; it is caught here at its second visit.
      if (node.m_bInScene)
        return m_r.Fail(CRhinoJsonReader::Element("nodes", std::size_t(n)),
                        "is reached twice from the scene");
      node.m_bInScene = true;
      // The parent was popped before its children were pushed, so its m_world is final. A child's
      // local transform is applied first and its parent's after it.
      node.m_world = node.m_parent >= 0
                         ? m_file.m_nodes[std::size_t(node.m_parent)].m_world * m_local[std::size_t(n)]
                         : m_local[std::size_t(n)];
      order.push_back(n);
      stack.insert(stack.end(), node.m_children.rbegin(), node.m_children.rend());
    }
    // The totals before anything is built.
    std::int64_t triangles = 0, vertices = 0;
    // A mesh counts once for each node that shows it, as it is built anew for each: 1000 triangles
    // under three nodes count as 3000. Testing inside the loop stops the sums soon after a limit
    // is passed.
    for (const int n : order)
      if (m_file.m_nodes[std::size_t(n)].m_mesh >= 0)
        for (const CPrimitive& p : m_meshes[std::size_t(m_file.m_nodes[std::size_t(n)].m_mesh)])
        {
          triangles += p.Triangles();
          vertices += p.m_position.m_count;
          if (triangles > RhinoLimits::MaxDocumentFaces)
            return m_r.Fail("meshes", "more than " + std::to_string(RhinoLimits::MaxDocumentFaces) +
                                          " triangles in the scene, above the limit");
          if (vertices > RhinoLimits::MaxMeshFileVertices)
            return m_r.Fail("meshes", "more than " + std::to_string(RhinoLimits::MaxMeshFileVertices) +
                                          " vertices in the scene, above the limit");
        }
    for (const int n : order)
    {
      const CRhinoGltfNode& node = m_file.m_nodes[std::size_t(n)];
      if (node.m_mesh < 0) continue;
      for (const CPrimitive& p : m_meshes[std::size_t(node.m_mesh)])
      {
        CRhinoGltfPart part;
        part.m_node = n;
        part.m_mesh_index = node.m_mesh;
        part.m_primitive = p.m_index;
        part.m_material = p.m_material;
        // The node's transform goes into the vertices, so the part's mesh needs no placement
        // afterwards.
        if (!Build(p, node.m_world, part.m_mesh)) return false;
        // A primitive too short for one triangle, such as a strip of two corners, builds an empty
        // mesh and gives no part.
        if (part.m_mesh.FaceCount() > 0) m_file.m_parts.push_back(std::move(part));
      }
    }
    return true;
  }

  // The accessor's elements as `components` numbers each, sparse values substituted.
  template <class T> bool Read(const CAccessor& a, std::vector<T>& out)
  {
    const std::size_t n = std::size_t(a.m_components);
    const std::size_t component_bytes = std::size_t(ComponentBytes(a.m_type));
    // Zeros are the base that glTF sets for an accessor without a view; sparse values then replace
    // some of them.
    out.assign(std::size_t(a.m_count) * n, T(0));
    if (a.m_data)
      for (std::size_t i = 0; i < std::size_t(a.m_count); i++)
        for (std::size_t c = 0; c < n; c++)
          out[i * n + c] = static_cast<T>(
              Component(a.m_data + i * a.m_stride + c * component_bytes, a.m_type, a.m_bNormalized));
    const std::size_t index_bytes = std::size_t(ComponentBytes(a.m_sparse_index_type));
    for (std::size_t k = 0; k < std::size_t(a.m_sparse_count); k++)
    {
      const auto i = static_cast<std::uint64_t>(
          Component(a.m_sparse_indices + k * index_bytes, a.m_sparse_index_type, false));
      // The indices are buffer data, so this is the first place where they are seen; without the
      // test the write below could land outside `out`.
      if (i >= std::uint64_t(a.m_count))
        return m_r.Fail(CRhinoJsonReader::Member(a.m_path, "sparse"),
                        "index " + std::to_string(i) + " outside the " + std::to_string(a.m_count) +
                            " elements");
      // Runs after the plain data is in place, or that would overwrite the substitutes. If an
      // index occurs twice, the later value stays.
      for (std::size_t c = 0; c < n; c++)
        out[i * n + c] = static_cast<T>(
            Component(a.m_sparse_values + (k * n + c) * component_bytes, a.m_type, a.m_bNormalized));
    }
    return true;
  }

  // Works in steps: decode the arrays, list the triangle corners, join equal vertices, then write
  // the kept vertices in world space and the faces with the new numbers.
  bool Build(const CPrimitive& p, const ON_Xform& world, ON_Mesh& mesh)
  {
    std::vector<float> positions, normals, uvs;
    std::vector<std::uint32_t> indices;
    if (!Read(p.m_position, positions) || (p.m_bNormals && !Read(p.m_normal, normals)) ||
        (p.m_bUvs && !Read(p.m_uv, uvs)) || (p.m_bIndices && !Read(p.m_indices, indices)))
      return false;
    const std::uint32_t count = std::uint32_t(p.m_position.m_count);
    if (!p.m_bIndices)
    {
      // Without indices the corners are the vertices in order, so the code below needs no second
      // case.
      indices.resize(count);
      for (std::uint32_t i = 0; i < count; i++)
        indices[i] = i;
    }
    // All later steps use these numbers unchecked to read positions, normals and uvs.
    for (const std::uint32_t i : indices)
      if (i >= count)
        return m_r.Fail(CRhinoJsonReader::Member(p.m_path, "indices"),
                        "index " + std::to_string(i) + " names no vertex of the " + std::to_string(count));
    // Triangles as corner lists; strips alternate their winding, fans turn about the first.
    const std::int64_t triangles = p.Triangles();
    std::vector<std::uint32_t> corners;
    if (p.m_mode == 4)
    {
      // The resize drops an incomplete last triangle: 7 indices give 2 triangles and keep 6.
      corners = std::move(indices);
      corners.resize(std::size_t(triangles) * 3);
    }
    else
    {
      corners.reserve(std::size_t(triangles) * 3);
      // In a strip of corners 0 1 2 3 the triangles are 0 1 2 and 2 1 3: swapping the first two of
      // each odd one keeps both facing the same way. A fan over the same corners gives 0 1 2 and 0
      // 2 3.
      for (std::size_t k = 0; k < std::size_t(triangles); k++)
        if (p.m_mode == 5 && k % 2 == 1)
          corners.insert(corners.end(), {indices[k + 1], indices[k], indices[k + 2]});
        else if (p.m_mode == 5)
          corners.insert(corners.end(), {indices[k], indices[k + 1], indices[k + 2]});
        else
          corners.insert(corners.end(), {indices[0], indices[k + 1], indices[k + 2]});
    }
    // Equal vertices joined: each used vertex is renumbered to the first equal one, found
    // in a table of open addressing over the vertices' values.
    std::vector<std::uint32_t> used;
    {
      // Vertices that no triangle names are left out of the mesh.
      std::vector<bool> bUsed(count, false);
      for (const std::uint32_t i : corners)
        bUsed[i] = true;
      // Rising order is needed below: it makes the vertex that represents its equals the lowest of
      // them, and so the first to be renumbered.
      for (std::uint32_t i = 0; i < count; i++)
        if (bUsed[i]) used.push_back(i);
    }
    using CKey = std::array<std::uint32_t, 8>;
    auto key = [&](std::uint32_t i)
    {
      // Three words of position, three of normal, two of uv; absent attributes stay 0 for all
      // vertices and so keep none apart. Vertices at one point with different normals or uvs have
      // different keys, so hard edges and texture seams survive.
      CKey k{};
      for (std::size_t c = 0; c < 3; c++)
        k[c] = OrderKey(positions[i * 3 + c]);
      for (std::size_t c = 0; p.m_bNormals && c < 3; c++)
        k[3 + c] = OrderKey(normals[i * 3 + c]);
      for (std::size_t c = 0; p.m_bUvs && c < 2; c++)
        k[6 + c] = OrderKey(uvs[i * 2 + c]);
      return k;
    };
    // A power of two, so that a mask can stand for the remainder, and at least twice the number of
    // vertices, so that a search always meets an empty slot. For 100 vertices the size goes from
    // 16 up to 256, as 128 is below 200.
    std::size_t slots = 16;
    while (slots < 2 * used.size())
      slots *= 2;
    std::vector<std::uint32_t> table(slots, 0); // vertex + 1; 0: empty
    std::vector<std::uint32_t> first(count, 0);
    for (const std::uint32_t i : used)
    {
      const CKey k = key(i);
      // The constants only spread the keys over the table; they affect speed, not which vertices
      // are joined. The shift brings high bits down to the low ones that the mask keeps.
      std::uint64_t h = 0x9E3779B97F4A7C15ull;
      for (const std::uint32_t w : k)
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull, h ^= h >> 31;
      // Steps to the next slot, wrapping at the end, until it finds an empty one or an equal
      // vertex.
      for (std::size_t slot = std::size_t(h) & (slots - 1);; slot = (slot + 1) & (slots - 1))
      {
        if (table[slot] == 0)
        {
          // One is added so that vertex 0 can be told from an empty slot.
          table[slot] = i + 1;
          first[i] = i;
          break;
        }
        // Whole keys are compared, so two different vertices that share a hash are not joined.
        if (key(table[slot] - 1) == k)
        {
          first[i] = table[slot] - 1;
          break;
        }
      }
    }
    table = {};
    // New numbers in the order of the file's vertices, in place of `first` (a vertex's first
    // equal one comes before it, so its number is already there).
    ON_Xform point_xform, normal_xform;
    // Normals need a matrix of their own: under uneven scaling the one for points would tilt them
    // off the surface.
    world.GetMappingXforms(point_xform, normal_xform);
    // Under no transform the file's numbers are kept as they are, normals unscaled.
    const bool bIdentity = world.IsIdentity();
    // A vertex that is its own first equal is one that will be kept.
    const int kept =
        int(std::count_if(used.begin(), used.end(), [&](std::uint32_t i) { return first[i] == i; }));
    mesh.m_V.SetCapacity(kept);
    for (const std::uint32_t i : used)
    {
      if (first[i] != i)
      {
        // Takes the new number of the earlier vertex. With vertices 3, 5 and 8 in use and 8 equal
        // to 5, the first two become 0 and 1, and 8 then reads the 1 stored for 5.
        first[i] = first[first[i]];
        continue;
      }
      // Read before the vertex is added, when the count is the number it is about to get. From
      // here on this entry is a new number, no longer a file index.
      first[i] = std::uint32_t(mesh.VertexCount());
      const float* xyz = &positions[3 * i];
      if (bIdentity)
        mesh.AddVertex(ON_3fPoint(xyz[0], xyz[1], xyz[2]));
      else
      {
        // Computed in double and narrowed at the end, which keeps rounding low for points far from
        // the origin.
        const ON_3dPoint point = world * ON_3dPoint(xyz[0], xyz[1], xyz[2]);
        mesh.AddVertex(ON_3fPoint(float(point.x), float(point.y), float(point.z)));
      }
      if (p.m_bNormals && bIdentity)
        mesh.m_N.Append(ON_3fVector(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]));
      else if (p.m_bNormals)
      {
        ON_3dVector n = normal_xform * ON_3dVector(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]);
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // Scaling changes the length of a normal, so it is brought back to 1. One of length zero
        // stays as it is rather than being divided by zero.
        if (length > 0) n = ON_3dVector(n.x / length, n.y / length, n.z / length);
        mesh.m_N.Append(ON_3fVector(float(n.x), float(n.y), float(n.z)));
      }
      if (p.m_bUvs)
      {
        // glTF counts v from the top of the image and the mesh from the bottom, so 0.25 becomes
        // 0.75.
        const float u = uvs[2 * i], v = 1.0f - uvs[2 * i + 1];
        // The same pair goes into the double and the float array, one entry for each kept vertex,
        // so both stay in step with m_V.
        mesh.m_S.Append(ON_2dPoint(u, v));
        mesh.m_T.Append(ON_2fPoint(u, v));
      }
    }
    mesh.m_F.SetCapacity(int(triangles));
    // `corners` holds whole triangles only, so k + 2 stays inside; `first` now turns file vertices
    // into mesh vertices.
    for (std::size_t k = 0; k < corners.size(); k += 3)
      mesh.AddTriangle(int(first[corners[k]]), int(first[corners[k + 1]]), int(first[corners[k + 2]]));
    return true;
  }

  // Reads typed fields and keeps the error message; Child and its callers also use that message as
  // their failure flag.
  CRhinoJsonReader m_r;
  const json& m_root;
  const std::string m_folder;
  // Borrowed from the caller of RhinoReadGltf, and copied into the first buffer when that has no
  // uri.
  const unsigned char* m_bin;
  std::size_t m_bin_size;
  // Kept apart from the size, so that an empty chunk differs from none in the message.
  bool m_bHasBin;
  CRhinoGltfFile& m_file;
  std::size_t m_budget = RhinoLimits::MaxInputFileBytes; // bytes the buffers may still take
  std::vector<int> m_strides;                            // per buffer view; 0: packed
  // Set by Meshes; stays null when the file has no accessors.
  const json* m_accessors = nullptr;
  std::vector<std::vector<CPrimitive>> m_meshes; // the triangle primitives of each mesh
  std::vector<ON_Xform> m_local;                 // per node
};
} // namespace

std::vector<int> CRhinoGltfFile::NodePath(int node) const
{
  std::vector<int> path;
  // Climbs from the node to its root, whose parent is -1, and the reversal below puts the root
  // first. A `node` of -1 gives an empty path.
  for (int n = node; n >= 0; n = m_nodes[std::size_t(n)].m_parent)
    path.push_back(n);
  std::reverse(path.begin(), path.end());
  return path;
}

bool RhinoReadGltf(const unsigned char* data, std::size_t size, bool bBinary, const std::string& folder,
                   CRhinoGltfFile& file, std::string& reason)
{
  // Clears what an earlier read left, so a `file` object can be used again.
  file = CRhinoGltfFile();
  std::string text;
  const unsigned char* bin = nullptr;
  std::size_t bin_size = 0;
  bool bHasBin = false;
  if (bBinary)
  {
    // 20 bytes are the 12 of the file header and the 8 that open the first chunk. The size is
    // tested first, so the reads up to data + 16 stay inside.
    if (size < 20 || Le32(data) != kGlbMagic)
    {
      reason = "not a binary glTF file (no glTF header)";
      return false;
    }
    const std::uint32_t version = Le32(data + 4), length = Le32(data + 8);
    if (version != 2)
    {
      reason = version == 1 ? "glTF 1.0 files are not supported"
                            : "binary glTF version " + std::to_string(version) + " is not supported";
      return false;
    }
    // `length`, not `size`, is the limit from here on, so bytes after the stated end are ignored.
    // The lower bound keeps length - 20 below from wrapping.
    if (length > size || length < 20)
    {
      reason = length < 20 ? "the header gives " + std::to_string(length) + " bytes, too few for a chunk"
                           : "truncated: the header gives " + std::to_string(length) +
                                 " bytes, the file holds " + std::to_string(size);
      return false;
    }
    const std::uint32_t json_length = Le32(data + 12);
    // Written as a subtraction, since adding 20 to a large 32-bit length could wrap. With a length
    // of 100 the JSON may take up to 80 bytes.
    if (Le32(data + 16) != kJsonChunk || json_length > length - 20)
    {
      reason = "the first chunk is not JSON within the file";
      return false;
    }
    text.assign(reinterpret_cast<const char*>(data + 20), json_length);
    const std::size_t next = 20 + std::size_t(json_length);
    // The check above makes `next` at most `length`, so the difference cannot wrap. Fewer than 8
    // bytes left, or a chunk of another type, means that there is no binary chunk.
    if (length - next >= 8 && Le32(data + next + 4) == kBinChunk)
    {
      bin_size = Le32(data + next);
      // The 8 bytes of the chunk's own header are taken off before comparing.
      if (bin_size > length - next - 8)
      {
        reason = "the binary chunk runs past the end of the file";
        return false;
      }
      bin = data + next + 8;
      bHasBin = true;
    }
  }
  else
    text.assign(reinterpret_cast<const char*>(data), size);
  json root;
  // Field names in a JSON path may hold control characters: escaped, so the reason stays one line.
  if (!CRhinoJsonReader::Parse(text, root, reason))
  {
    reason = RhinoPrintableBytes(reason);
    return false;
  }
  text.clear();
  // The parser refers to `root` and to the caller's bytes only while it runs; `file` holds its own
  // copies of the buffers.
  CGltfParser parser(root, folder, bin, bin_size, bHasBin, file);
  if (parser.Run()) return true;
  reason = RhinoPrintableBytes(parser.Error());
  return false;
}

bool RhinoReadGltfFile(const std::string& path, CRhinoGltfFile& file, std::string& reason)
{
  std::vector<unsigned char> bytes;
  CRhinoFileIdentity identity;
  if (!RhinoReadInputFile(path, bytes, identity, reason, RhinoLimits::MaxInputFileBytes)) return false;
  // The extension alone, whatever its case, decides between the two forms: "A.GLB" is read as
  // binary, and a JSON file under that name fails at the header.
  std::string extension = std::filesystem::path(path).extension().string();
  // std::tolower is undefined for negative values, hence the unsigned char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string folder = std::filesystem::path(path).parent_path().string();
  // Side files are named folder + "/" + uri, so an empty folder would look for them at the root of
  // the file system.
  if (folder.empty()) folder = ".";
  return RhinoReadGltf(bytes.data(), bytes.size(), extension == ".glb", folder, file, reason);
}

// Appends the parts' meshes to `meshes` after sorting the parts in place. Part k then belongs to
// the k-th mesh added, while the parts' own meshes have been moved from.
void RhinoTakeGltfMeshes(CRhinoGltfFile& file, std::vector<ON_Mesh>& meshes)
{
  // Each material's number as the import library gave it: children first, then the mesh.
  std::vector<std::size_t> number(file.m_materials.size(), file.m_materials.size());
  std::size_t next = 0;
  // The second number tells how many children have been visited; a node's mesh gets its turn when
  // that reaches the number of children.
  std::vector<std::pair<int, std::size_t>> stack; // node, children done
  for (const int root : file.m_roots)
    for (stack.push_back({root, 0}); !stack.empty();)
    {
      const CRhinoGltfNode& node = file.m_nodes[std::size_t(stack.back().first)];
      if (stack.back().second < node.m_children.size())
      {
        // Advanced before the push, which may move the stack's storage and leave a reference to
        // its last entry dangling.
        const int child = node.m_children[stack.back().second++];
        stack.push_back({child, 0});
        continue;
      }
      // The number of materials serves as "not numbered yet", so the first use decides. If a
      // root's mesh uses material 2 and its child's uses 0, the child comes first: 0 gets number 0
      // and 2 gets number 1.
      if (node.m_mesh >= 0)
        for (const int m : file.m_meshes[std::size_t(node.m_mesh)].m_primitive_materials)
          if (m >= 0 && number[std::size_t(m)] == file.m_materials.size()) number[std::size_t(m)] = next++;
      stack.pop_back();
    }
  const auto rank = [&](const CRhinoGltfPart& part)
  {
    const ON_Mesh& m = part.m_mesh;
    // A part without a material gets the number of materials, above any number given out, and so
    // sorts last.
    const std::size_t material =
        part.m_material >= 0 ? number[std::size_t(part.m_material)] : file.m_materials.size();
    // Compared from left to right with false before true: within one material, parts without
    // normals come first, then those without uvs.
    return std::tuple(material, m.m_N.Count() > 0, m.m_S.Count() > 0);
  };
  // Must be stable, as many parts share a rank and have to keep the order in which the scene was
  // walked.
  std::stable_sort(file.m_parts.begin(), file.m_parts.end(),
                   [&](const CRhinoGltfPart& a, const CRhinoGltfPart& b) { return rank(a) < rank(b); });
  for (CRhinoGltfPart& part : file.m_parts)
    meshes.push_back(std::move(part.m_mesh));
}

bool RhinoGltfImageBytes(const CRhinoGltfFile& file, int image, std::vector<unsigned char>& bytes,
                         std::string& reason)
{
  // A precondition on the caller, tested in debug builds only.
  assert(image >= 0 && std::size_t(image) < file.m_images.size());
  const CRhinoGltfImage& record = file.m_images[std::size_t(image)];
  if (record.m_buffer_view >= 0)
  {
    const CRhinoGltfBufferView& view = file.m_buffer_views[std::size_t(record.m_buffer_view)];
    // BufferViews has checked that the view lies within its buffer, so the range needs no test
    // here.
    const unsigned char* start = file.m_buffers[std::size_t(view.m_buffer)].data() + view.m_offset;
    bytes.assign(start, start + view.m_length);
    return true;
  }
  // With neither a view nor a file the image came from a data: URI and was decoded while parsing.
  if (record.m_file.empty())
  {
    bytes = record.m_bytes;
    return true;
  }
  CRhinoFileIdentity identity;
  // Read anew at each call, so it can fail, with the cause in `reason`, even though the glTF file
  // itself was read without error.
  return RhinoReadInputFile(record.m_file, bytes, identity, reason, RhinoLimits::MaxInputFileBytes);
}
