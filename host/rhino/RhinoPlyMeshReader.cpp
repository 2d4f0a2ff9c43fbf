/*
 * Turns the bytes of a PLY file into an ON_Mesh in two steps: the header is parsed into a list of
 * elements with typed properties, then one cursor reads the body in exactly that declared order. A
 * PLY body carries no offsets, so even values nobody wants have to be read for the cursor to reach
 * what follows them. Numbers of every type and format travel as double. The mesh is built aside
 * and handed over only on success, so a refused file leaves the caller's mesh as it was.
 */
#include "host/rhino/RhinoPlyMeshReader.h"

#include "host/rhino/RhinoLimits.h"
#include "host/rhino/RhinoPrintableBytes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

namespace
{
enum class CFormat
{
  ascii,
  little,
  big
};

// A PLY scalar type: its two spellings, its size in a binary body and how its bits are to be read.
struct CType
{
  const char* m_name;
  const char* m_alias;
  int m_bytes;
  bool m_bFloat;
  bool m_bSigned;
};
// Sizes must stay 1, 2, 4 or 8: CBody::Read switches on them, copies into an 8-byte buffer and
// takes every 8-byte value for a double.
constexpr CType kTypes[] = {
    {"char", "int8", 1, false, true},    {"uchar", "uint8", 1, false, false},
    {"short", "int16", 2, false, true},  {"ushort", "uint16", 2, false, false},
    {"int", "int32", 4, false, true},    {"uint", "uint32", 4, false, false},
    {"float", "float32", 4, true, true}, {"double", "float64", 8, true, true},
};

// The result points into the static table, so properties can hold it without owning it.
const CType* FindType(std::string_view name)
{
  for (const CType& t : kTypes)
    if (name == t.m_name || name == t.m_alias) return &t;
  return nullptr;
}

struct CProperty
{
  std::string m_name;
  const CType* m_type = nullptr;
  const CType* m_count_type = nullptr; // a list when set
};

// Properties stay in header order, which is also the order of their values in each row of the
// body.
struct CElement
{
  std::string m_name;
  std::uint64_t m_count = 0;
  std::vector<CProperty> m_properties;
};

// A cursor over the body: values in the file's format.
class CBody
{
public:
  CBody(const unsigned char* data, std::size_t size, CFormat format)
      : m_data(data), m_size(size), m_format(format)
  {
  }
  std::size_t Left() const { return m_size - m_at; }

  // The next value as a double; nullopt at the end of the data or for a malformed number.
  std::optional<double> Read(const CType& type)
  {
    // Text ignores the declared type: "1.5" under an int property is read as 1.5, so the caller
    // checks for whole numbers where it needs them.
    if (m_format == CFormat::ascii) return ReadText();
    // Checked before the copy, so m_at never passes m_size and the unsigned subtraction in Left()
    // cannot wrap.
    if (Left() < std::size_t(type.m_bytes)) return std::nullopt;
    unsigned char b[8];
    std::memcpy(b, m_data + m_at, type.m_bytes);
    m_at += type.m_bytes;
    // The copies below expect little-endian order: a big-endian int16 stored as 01 02 becomes 02
    // 01 and reads as 258.
    if (m_format == CFormat::big) std::reverse(b, b + type.m_bytes);
    switch (type.m_bytes)
    {
    case 1:
      return type.m_bSigned ? double(std::int8_t(b[0])) : double(b[0]);
    case 2:
    {
      std::uint16_t v;
      std::memcpy(&v, b, 2);
      return type.m_bSigned ? double(std::int16_t(v)) : double(v);
    }
    case 4:
    {
      std::uint32_t v;
      std::memcpy(&v, b, 4);
      if (type.m_bFloat)
      {
        float f;
        std::memcpy(&f, b, 4);
        return double(f);
      }
      // A double holds every 32-bit integer exactly, so counts and vertex indices lose nothing on
      // this way.
      return type.m_bSigned ? double(std::int32_t(v)) : double(v);
    }
    default:
    {
      double d;
      std::memcpy(&d, b, 8);
      return d;
    }
    }
  }

private:
  std::optional<double> ReadText()
  {
    // strchr also finds the terminating zero of its own string, so a zero byte would pass for
    // white space; the second test stops the skipping there. In the loop below the same effect
    // makes a zero byte end the number.
    while (m_at < m_size && std::strchr(" \t\r\n", m_data[m_at]) && m_data[m_at])
      m_at++;
    const char* begin = reinterpret_cast<const char*>(m_data + m_at);
    const char* end = begin;
    while (m_at < m_size && !std::strchr(" \t\r\n", m_data[m_at]))
      m_at++, end++;
    if (begin == end) return std::nullopt;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole word has to be a number: "1.5x" stops short of `end` and is refused, as is a value
    // beyond the range of double.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
  }

  const unsigned char* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
  CFormat m_format;
};

// The header, up to and including "end_header\n"; `body` is where the data starts.
bool ReadHeader(const unsigned char* data, std::size_t size, CFormat& format, std::vector<CElement>& elements,
                std::size_t& body, std::vector<std::string>* warnings, std::string& reason)
{
  static constexpr std::string_view kEnd = "end_header";
  // Only the first 1 MiB is searched for the header, which bounds the work on data that has no
  // end_header line.
  const std::string_view text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 1 << 20));
  std::size_t at = 0;
  bool bFormat = false;
  for (int line_number = 1;; line_number++)
  {
    const std::size_t eol = text.find('\n', at);
    if (eol == std::string_view::npos)
    {
      reason = "the header has no end_header line";
      return false;
    }
    std::string_view line = text.substr(at, eol - at);
    at = eol + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::istringstream words{std::string(line)};
    std::string word;
    words >> word;
    // `what` may quote words of the file, so it is made printable before it goes into the one-line
    // reason.
    auto fail = [&](const std::string& what)
    {
      reason = "line " + std::to_string(line_number) + ": " + RhinoPrintableBytes(what);
      return false;
    };
    if (line_number == 1)
    {
      if (line != "ply") return fail("expected 'ply'");
      continue;
    }
    if (word == kEnd)
    {
      if (!bFormat) return fail("end_header before the format line");
      // `at` is already past the line's '\n', so a binary body starts at exactly this byte.
      body = at;
      return true;
    }
    if (word == "comment" || word == "obj_info" || word.empty()) continue;
    if (word == "format")
    {
      std::string name, version;
      words >> name >> version;
      if (name == "ascii")
        format = CFormat::ascii;
      else if (name == "binary_little_endian")
        format = CFormat::little;
      else if (name == "binary_big_endian")
        format = CFormat::big;
      else
        return fail("unknown format '" + name + "'");
      if (version != "1.0") return fail("unknown version '" + version + "'");
      // The format line may stand anywhere before end_header, since the elements are laid out the
      // same way for all three formats.
      bFormat = true;
    }
    else if (word == "element")
    {
      CElement element;
      std::string count;
      words >> element.m_name >> count;
      // An unsigned parse takes no minus sign, so "-1" fails here, as do "8x" (characters left
      // over) and a count that does not fit in 64 bits.
      const auto [ptr, ec] = std::from_chars(count.data(), count.data() + count.size(), element.m_count);
      if (element.m_name.empty() || ec != std::errc() || ptr != count.data() + count.size())
        return fail("expected 'element NAME COUNT'");
      elements.push_back(std::move(element));
    }
    else if (word == "property")
    {
      if (elements.empty()) return fail("a property before any element");
      CProperty property;
      std::string type;
      words >> type;
      if (type == "list")
      {
        // In "property list uchar int vertex_indices" the first type is that of the length and the
        // second that of the items, so `type` is read again here.
        std::string count_type;
        words >> count_type >> type;
        property.m_count_type = FindType(count_type);
        if (!property.m_count_type || property.m_count_type->m_bFloat)
          return fail("unknown list count type '" + count_type + "'");
      }
      property.m_type = FindType(type);
      if (!property.m_type) return fail("unknown property type '" + type + "'");
      words >> property.m_name;
      if (property.m_name.empty()) return fail("a property without a name");
      elements.back().m_properties.push_back(std::move(property));
    }
    // Lines other writers add ("Created by ..."), which describe no data.
    else if (warnings)
      warnings->push_back("line " + std::to_string(line_number) + ": unknown header line '" +
                          std::string(line) + "' skipped");
  }
}

// The index of the first property named one of `names`, or -1.
int FindProperty(const CElement& element, std::initializer_list<const char*> names)
{
  // File order decides, not the order of `names`: when a file has both "u" and "s", the one
  // declared first is taken. Lists are passed over because they have no single value.
  for (std::size_t i = 0; i < element.m_properties.size(); i++)
    for (const char* name : names)
      if (element.m_properties[i].m_name == name && !element.m_properties[i].m_count_type) return int(i);
  return -1;
}
} // namespace

bool RhinoReadPlyMesh(const unsigned char* data, std::size_t size, ON_Mesh& mesh, std::string& reason,
                      std::vector<std::string>* warnings)
{
  CFormat format = CFormat::ascii;
  std::vector<CElement> elements;
  std::size_t start = 0;
  if (!ReadHeader(data, size, format, elements, start, warnings, reason)) return false;
  CBody body(data + start, size - start, format);

  ON_Mesh read;
  bool bNormals = false, bUv = false;
  // Stays -1 until a vertex element is met, which tells "none yet" from an element of 0 vertices.
  std::int64_t vertex_count = -1;
  for (const CElement& element : elements)
  {
    // An element of no values takes no bytes: any number of them would be read without end.
    if (element.m_properties.empty() && element.m_count > 0)
    {
      reason = "the " + element.m_name + " element has no properties";
      return false;
    }
    // Each value takes at least one byte (binary) or two characters (text): a count the
    // file cannot hold is refused before anything is allocated.
    std::uint64_t least = 0;
    // The smallest size of one row. A list adds only its length field, as it may be empty.
    for (const CProperty& p : element.m_properties)
      least += p.m_count_type ? p.m_count_type->m_bytes : p.m_type->m_bytes;
    // In text a value is at least one digit and a separator, whatever its type.
    if (format == CFormat::ascii) least = element.m_properties.size() * 2;
    // Dividing avoids the overflow that count * least could have. With 100 bytes left and rows of
    // 12, 9 rows pass and 10 are refused; the 1 extra allows for a last text value without a
    // separator, and a row that is really short fails in Read.
    if (least > 0 && element.m_count > body.Left() / least + 1)
    {
      reason = "truncated: " + std::to_string(element.m_count) + " " + element.m_name +
               " elements declared in " + std::to_string(body.Left()) + " bytes";
      return false;
    }
    const bool bVertex = element.m_name == "vertex";
    const bool bFace = element.m_name == "face";
    if (bFace && element.m_count > std::uint64_t(RhinoLimits::MaxDocumentFaces))
    {
      reason = std::to_string(element.m_count) + " faces, above the limit of " +
               std::to_string(RhinoLimits::MaxDocumentFaces) + " per document";
      return false;
    }
    // Corners are stored as int, so the vertex count has to stay within its range.
    if (bVertex && element.m_count > std::uint64_t(INT32_MAX / 2))
    {
      reason = "more than " + std::to_string(INT32_MAX / 2) + " vertices";
      return false;
    }
    const int x = FindProperty(element, {"x"}), y = FindProperty(element, {"y"}),
              z = FindProperty(element, {"z"});
    const int nx = FindProperty(element, {"nx"}), ny = FindProperty(element, {"ny"}),
              nz = FindProperty(element, {"nz"});
    const int u = FindProperty(element, {"s", "u", "texture_u", "texture_s"});
    const int v = FindProperty(element, {"t", "v", "texture_v", "texture_t"});
    int indices = -1;
    for (std::size_t i = 0; i < element.m_properties.size(); i++)
      if (element.m_properties[i].m_count_type && (element.m_properties[i].m_name == "vertex_indices" ||
                                                   element.m_properties[i].m_name == "vertex_index"))
        indices = int(i);
    if (bVertex)
    {
      if (x < 0 || y < 0 || z < 0)
      {
        reason = "the vertex element has no x, y and z";
        return false;
      }
      vertex_count = std::int64_t(element.m_count);
      // Normals are taken only when all three components are there, and texture coordinates only
      // as a pair.
      bNormals = nx >= 0 && ny >= 0 && nz >= 0;
      bUv = u >= 0 && v >= 0;
    }
    if (bFace && indices < 0)
    {
      reason = "the face element has no vertex_indices list";
      return false;
    }
    // Corners are checked against the vertex count as they are read, so the vertices have to come
    // first.
    if (bFace && vertex_count < 0)
    {
      reason = "the face element comes before the vertex element";
      return false;
    }

    // One slot per property, so x, nx, u and the others index it directly; the slot of a list
    // stays unused. Both vectors are reused from row to row.
    std::vector<double> values(element.m_properties.size());
    std::vector<int> corners;
    for (std::uint64_t n = 0; n < element.m_count; n++)
    {
      auto truncated = [&]
      {
        reason = "truncated or malformed: " + element.m_name + " " + std::to_string(n) + " of " +
                 std::to_string(element.m_count) + " cannot be read";
        return false;
      };
      for (std::size_t i = 0; i < element.m_properties.size(); i++)
      {
        const CProperty& p = element.m_properties[i];
        if (!p.m_count_type)
        {
          const std::optional<double> value = body.Read(*p.m_type);
          if (!value) return truncated();
          values[i] = *value;
          continue;
        }
        const std::optional<double> count = body.Read(*p.m_count_type);
        // The length must be a whole number that the bytes left can hold, tested before the
        // conversion to an integer below. Not-a-number fails the floor comparison and infinity the
        // size comparison.
        if (!count || *count < 0 || *count != std::floor(*count) ||
            *count * (format == CFormat::ascii ? 2 : p.m_type->m_bytes) > double(body.Left()) + 1)
          return truncated();
        const bool bCorners = bFace && int(i) == indices;
        if (bCorners) corners.clear();
        for (std::int64_t k = 0; k < std::int64_t(*count); k++)
        {
          const std::optional<double> value = body.Read(*p.m_type);
          if (!value) return truncated();
          // Items of other lists are read only to move the cursor past them.
          if (!bCorners) continue;
          // With 8 vertices, 7 passes while 8, -1 and 2.5 are refused.
          if (*value < 0 || *value >= double(vertex_count) || *value != std::floor(*value))
          {
            reason = "face " + std::to_string(n) + " names vertex " + std::to_string(*value) + " of " +
                     std::to_string(vertex_count);
            return false;
          }
          corners.push_back(int(*value));
        }
      }
      if (bVertex)
      {
        read.AddVertex(ON_3fPoint(float(values[x]), float(values[y]), float(values[z])));
        // One entry per vertex, appended in step with AddVertex, so the same index serves both
        // arrays.
        if (bNormals) read.m_N.Append(ON_3fVector(float(values[nx]), float(values[ny]), float(values[nz])));
        if (bUv)
        {
          read.m_S.Append(ON_2dPoint(values[u], values[v]));
          read.m_T.Append(ON_2fPoint(float(values[u]), float(values[v])));
        }
      }
      else if (bFace)
      {
        const std::size_t c = corners.size();
        // Five corners give the triangles 0 1 2, 0 2 3 and 0 3 4, and three give one. Writing k +
        // 1 < c keeps an empty list out of the loop, where c - 1 would wrap.
        if (c == 4)
          read.AddQuad(corners[0], corners[1], corners[2], corners[3]);
        else
          for (std::size_t k = 1; k + 1 < c; k++)
            read.AddTriangle(corners[0], corners[k], corners[k + 1]);
        // Checked again because a polygon of c corners becomes c - 2 triangles, so the declared
        // face count does not bound the result.
        if (read.FaceCount() > RhinoLimits::MaxDocumentFaces)
        {
          reason = "more than " + std::to_string(RhinoLimits::MaxDocumentFaces) + " faces";
          return false;
        }
      }
    }
  }
  // A file with vertices but no face element is accepted.
  if (vertex_count < 0)
  {
    reason = "no vertex element";
    return false;
  }
  mesh = std::move(read);
  return true;
}
