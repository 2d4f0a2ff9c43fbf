/*
 * Turns JSON text into a document and then into typed values, keeping the first problem found as
 * one line of text. Parse feeds the text to a builder that tracks the path of the value being
 * read, so that a refusal can name its place. The typed reads then look a key up through Find,
 * check the value's type and range, and write the output once the checks pass. They share m_error:
 * once it is set, further reads fail, so a caller can chain reads and look at the error at the
 * end. The functions at the end write points, vectors, colors and transforms in the layouts that
 * the reader takes.
 */
#include "host/rhino/CRhinoJsonReader.h"

#include "host/rhino/RhinoLimits.h"
#include "host/rhino/RhinoPrintableBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using json = nlohmann::json;

namespace
{
// "line L, column C: what" for a syntax error at byte offset `byte` (1-based) of `text`.
std::string SyntaxError(const std::string& text, std::size_t byte, const std::string& what)
{
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i + 1 < byte && i < text.size(); i++)
  {
    if (text[i] == '\n')
    {
      line++;
      column = 1;
    }
    else
      column++;
  }
  // nlohmann's text: "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..."
  const std::size_t at = what.find(": ", what.find("column"));
  // Its "last read: '...'" echoes the file's bytes.
  const std::string detail = RhinoPrintableBytes(at == std::string::npos ? what : what.substr(at + 2));
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + detail;
}

// The library's document builder, with the JSON path of each value kept on a stack, so that
// refusals name it; only the stack is walked, and only for the message.
class CCheckingBuilder : public nlohmann::detail::json_sax_dom_parser<json>
{
  using Base = nlohmann::detail::json_sax_dom_parser<json>;

public:
  // The base is told not to throw, so failures come back as false. The text is held by reference
  // and must outlive the builder.
  CCheckingBuilder(json& document, const std::string& text) : Base(document, false), m_text(text) {}

  // The base's handlers are not virtual: these hide them, and sax_parse, a template, calls them on
  // the builder's own type. Value always returns true; it stands first to count the element before
  // the base stores it.
  bool null() { return Value() && Base::null(); }
  bool boolean(bool v) { return Value() && Base::boolean(v); }
  bool number_integer(number_integer_t v) { return Value() && Base::number_integer(v); }
  bool number_unsigned(number_unsigned_t v)
  {
    // Counting comes before refusing, because Refuse takes the current element's index as m_next -
    // 1.
    if (!Value()) return false;
    // 9223372036854775807 passes, 9223372036854775808 is refused.
    if (v > number_unsigned_t(INT64_MAX)) return Refuse("an integer outside the 64-bit signed range");
    return Base::number_unsigned(v);
  }
  bool number_float(number_float_t v, const string_t& s) { return Value() && Base::number_float(v, s); }
  bool string(string_t& v)
  {
    if (!Value()) return false;
    if (v.find('\0') != string_t::npos) return Refuse("a string holding a NUL character");
    return Base::string(v);
  }
  bool binary(binary_t& v) { return Value() && Base::binary(v); }
  bool start_object(std::size_t n)
  {
    // The new container is itself an element of its parent, so it is counted there before Open
    // makes it the innermost frame.
    if (!Value() || !Open(true)) return false;
    return Base::start_object(n);
  }
  bool key(string_t& k)
  {
    if (k.find('\0') != string_t::npos) return Refuse("a field name holding a NUL character");
    // Stays until the next key of this object, so a refusal anywhere inside the value names this
    // field.
    m_frames.back().m_key = k;
    return Base::key(k);
  }
  bool end_object()
  {
    // The parent's frame is innermost again; its index was already advanced when this container
    // started.
    m_frames.pop_back();
    return Base::end_object();
  }
  bool start_array(std::size_t n)
  {
    if (!Value() || !Open(false)) return false;
    return Base::start_array(n);
  }
  bool end_array()
  {
    m_frames.pop_back();
    return Base::end_array();
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e)
  {
    // The lexer refuses a number beyond the double range before any value event: the
    // pending array element is its place.
    if (e.id == 406)
    {
      // No value event came for this number, so m_next still is its index rather than one past it.
      // In [1, 1e999] m_next is 1 and the message names [1].
      m_bPending = true;
      return Refuse("number " + token + " out of range");
    }
    if (m_error.empty()) m_error = SyntaxError(m_text, position, e.what());
    return false;
  }

  const std::string& Error() const { return m_error; }

private:
  // One open container. An object uses m_key and an array uses m_next, which during an element is
  // one past that element's index.
  struct CFrame
  {
    bool m_bObject;
    std::string m_key;
    std::size_t m_next = 0; // index of the next array element
  };

  // A value starts in the innermost container.
  bool Value()
  {
    // A value at the top level or in an object needs no counting: the first has no path and the
    // second is named by its key.
    if (!m_frames.empty() && !m_frames.back().m_bObject) m_frames.back().m_next++;
    return true;
  }
  bool Open(bool bObject)
  {
    // The size is the number of containers already open, so exactly MaxJsonDepth levels are
    // accepted and the next one is refused.
    if (m_frames.size() >= std::size_t(RhinoLimits::MaxJsonDepth))
      return Refuse("nesting deeper than " + std::to_string(RhinoLimits::MaxJsonDepth) + " levels");
    m_frames.push_back({bObject, {}, 0});
    return true;
  }
  // Returning false makes sax_parse stop, so handlers can return this call directly.
  bool Refuse(const std::string& what)
  {
    std::string path;
    // Goes from the outermost container inwards. With key "a" open, its array at m_next 2 and key
    // "b" inside, the path grows from "a" to "a[1]" to "a[1].b". A pending number can lie only in
    // the last frame; outer arrays have already counted their element.
    for (const CFrame& f : m_frames)
    {
      if (f.m_bObject)
        path = CRhinoJsonReader::Member(path, f.m_key.c_str());
      else if (f.m_next > 0 || m_bPending)
        path =
            CRhinoJsonReader::Element(path, m_bPending && &f == &m_frames.back() ? f.m_next : f.m_next - 1);
    }
    // A path hundreds of levels deep is shown by its two ends.
    constexpr std::size_t kShown = 80;
    // Up to 160 bytes are shown whole; a path of 200 becomes 80 + 3 + 80 = 163.
    if (path.size() > 2 * kShown) path = path.substr(0, kShown) + "..." + path.substr(path.size() - kShown);
    if (m_error.empty()) m_error = (path.empty() ? std::string("document") : path) + ": " + what;
    return false;
  }

  const std::string& m_text;
  std::vector<CFrame> m_frames;
  bool m_bPending = false;
  std::string m_error;
};
} // namespace

bool CRhinoJsonReader::Parse(const std::string& text, json& out, std::string& error)
{
  // Built apart from `out`, which therefore keeps its value when parsing fails.
  json root;
  CCheckingBuilder builder(root, text);
  // sax_parse is strict by default: text left over after the document is a syntax error.
  if (!json::sax_parse(text, &builder) || !builder.Error().empty())
  {
    error = builder.Error().empty() ? "not a JSON document" : builder.Error();
    return false;
  }
  out = std::move(root);
  return true;
}

std::string CRhinoJsonReader::Member(const std::string& path, const char* key)
{
  const std::string shown = RhinoPrintableBytes(key);
  return path.empty() ? shown : path + "." + shown;
}

std::string CRhinoJsonReader::Element(const std::string& path, std::size_t index)
{
  return path + "[" + std::to_string(index) + "]";
}

// Later failures keep the first message but still return false.
bool CRhinoJsonReader::Fail(const std::string& path, const std::string& expected)
{
  if (m_error.empty()) m_error = (path.empty() ? std::string("document") : path) + ": " + expected;
  return false;
}

// An explicit null counts as absent. A null result thus means either an optional key left out or a
// required one missing; callers tell them apart by m_error.empty(). The pointer leads into
// `parent` and lives no longer than it.
const json* CRhinoJsonReader::Find(const json& parent, const std::string& path, const char* key,
                                   bool bRequired, const char* what)
{
  const auto it = parent.find(key);
  if (it != parent.end() && !it->is_null()) return &*it;
  if (bRequired) Fail(Member(path, key), std::string("expected ") + what);
  return nullptr;
}

bool CRhinoJsonReader::Object(const json& value, const std::string& path,
                              std::initializer_list<const char*> keys)
{
  return Object(value, path, std::span<const char* const>(keys.begin(), keys.size()));
}

bool CRhinoJsonReader::Object(const json& value, const std::string& path, std::span<const char* const> keys)
{
  if (!m_error.empty()) return false;
  if (!value.is_object()) return Fail(path, "expected an object");
  // Refusing unknown fields keeps a misspelled optional key from being silently ignored.
  for (const auto& item : value.items())
    if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return item.key() == k; }))
      return Fail(Member(path, item.key().c_str()), "unknown field");
  return true;
}

bool CRhinoJsonReader::Array(const json& parent, const std::string& path, const char* key, const json*& out,
                             bool bRequired)
{
  // Cleared before the error check, so `out` is null after a failure too, unlike the outputs of
  // the other reads.
  out = nullptr;
  if (!m_error.empty()) return false;
  const json* value = Find(parent, path, key, bRequired, "an array");
  if (!value) return m_error.empty();
  if (!value->is_array()) return Fail(Member(path, key), "expected an array");
  out = value;
  return true;
}

bool CRhinoJsonReader::Number(const json& parent, const std::string& path, const char* key, double& out,
                              bool bRequired)
{
  if (!m_error.empty()) return false;
  const json* value = Find(parent, path, key, bRequired, "a number");
  if (!value) return m_error.empty();
  if (!value->is_number() || !std::isfinite(value->get<double>()))
    return Fail(Member(path, key), "expected a number");
  out = value->get<double>();
  return true;
}

bool CRhinoJsonReader::Number(const json& parent, const std::string& path, const char* key, double& out,
                              double min, double max)
{
  // Starts from the caller's value, which is range-checked too when the key is absent: a default
  // of 0 with a range of 1 to 10 fails without the key.
  double value = out;
  if (!Number(parent, path, key, value)) return false;
  if (value < min || value > max)
  {
    char range[96];
    std::snprintf(range, sizeof range, "expected a number from %g to %g", min, max);
    return Fail(Member(path, key), range);
  }
  out = value;
  return true;
}

bool CRhinoJsonReader::Positive(const json& parent, const std::string& path, const char* key, double& out)
{
  double value = out;
  if (!Number(parent, path, key, value)) return false;
  // As with the range, an absent key leaves the caller's default to be tested, so it must be above
  // 0.
  if (!(value > 0)) return Fail(Member(path, key), "expected a positive number");
  out = value;
  return true;
}

bool CRhinoJsonReader::Integer(const json& parent, const std::string& path, const char* key, int& out,
                               bool bRequired)
{
  if (!m_error.empty()) return false;
  const json* value = Find(parent, path, key, bRequired, "an integer");
  if (!value) return m_error.empty();
  // Unsigned values are compared as unsigned so that a huge one cannot wrap into range;
  // is_number_integer is true for them as well, hence the exclusion. -2147483648 passes;
  // 2147483648 and 3.0 are refused.
  const bool bInteger = (value->is_number_unsigned() && value->get<unsigned long long>() <= INT32_MAX) ||
                        (value->is_number_integer() && !value->is_number_unsigned() &&
                         value->get<long long>() >= INT32_MIN && value->get<long long>() <= INT32_MAX);
  if (!bInteger) return Fail(Member(path, key), "expected an integer");
  out = value->get<int>();
  return true;
}

bool CRhinoJsonReader::Enumerated(const json& parent, const std::string& path, const char* key,
                                  std::span<const int> allowed, int& out, bool bRequired)
{
  int value = out;
  if (!Integer(parent, path, key, value, bRequired)) return false;
  // With the key absent, the caller's default is accepted even if it is not in the list.
  if (!parent.contains(key) || std::find(allowed.begin(), allowed.end(), value) != allowed.end())
  {
    out = value;
    return true;
  }
  std::string list;
  for (int a : allowed)
    list += (list.empty() ? "" : ", ") + std::to_string(a);
  return Fail(Member(path, key), "expected one of " + list);
}

bool CRhinoJsonReader::Bool(const json& parent, const std::string& path, const char* key, bool& out)
{
  if (!m_error.empty()) return false;
  const json* value = Find(parent, path, key, false, "true or false");
  // The key is optional here, so Find records no error and null can only mean absent.
  if (!value) return true;
  if (!value->is_boolean()) return Fail(Member(path, key), "expected true or false");
  out = value->get<bool>();
  return true;
}

bool CRhinoJsonReader::String(const json& parent, const std::string& path, const char* key, std::string& out,
                              bool bRequired)
{
  if (!m_error.empty()) return false;
  const json* value = Find(parent, path, key, bRequired, "a string");
  if (!value) return m_error.empty();
  if (!value->is_string()) return Fail(Member(path, key), "expected a string");
  out = value->get<std::string>();
  return true;
}

bool CRhinoJsonReader::String(const json& parent, const std::string& path, const char* key, ON_wString& out)
{
  std::string text;
  // Without this test an absent key would leave `text` empty and overwrite `out` with it.
  if (!parent.contains(key)) return m_error.empty();
  if (!String(parent, path, key, text)) return false;
  out = ON_wString(text.c_str());
  return true;
}

bool CRhinoJsonReader::Uuid(const json& parent, const std::string& path, const char* key, ON_UUID& out,
                            bool bRequired)
{
  std::string text;
  // An absent optional id must stop here, or the empty text would go on to be parsed as an id.
  if (!parent.contains(key) && !bRequired) return m_error.empty();
  if (!String(parent, path, key, text, bRequired)) return false;
  ON_UUID id;
  if (!ON_UuidFromString(text.c_str(), id))
    return Fail(Member(path, key), "expected an id such as \"34ef4274-e82b-4dc1-b6ce-11642fe700a8\"");
  out = id;
  return true;
}

bool CRhinoJsonReader::Numbers(const json& parent, const std::string& path, const char* key,
                               std::span<double> out)
{
  if (!m_error.empty()) return false;
  const json* value = Find(parent, path, key, false, "");
  if (!value) return true;
  const std::string expected = "expected an array of " + std::to_string(out.size()) + " numbers";
  if (!value->is_array() || value->size() != out.size()) return Fail(Member(path, key), expected);
  // All elements are checked before the first is written, so a bad last number does not leave
  // `out` half changed.
  for (std::size_t i = 0; i < out.size(); i++)
    if (!(*value)[i].is_number() || !std::isfinite((*value)[i].get<double>()))
      return Fail(Member(path, key), expected);
  for (std::size_t i = 0; i < out.size(); i++)
    out[i] = (*value)[i].get<double>();
  return true;
}

bool CRhinoJsonReader::Point(const json& parent, const std::string& path, const char* key, ON_3dPoint& out,
                             bool bRequired)
{
  // Numbers treats a missing key as success, so a required point needs its own lookup first.
  if (bRequired && !Find(parent, path, key, true, "an array of 3 numbers")) return false;
  double xyz[3] = {out.x, out.y, out.z};
  if (!Numbers(parent, path, key, xyz)) return false;
  out = ON_3dPoint(xyz[0], xyz[1], xyz[2]);
  return true;
}

bool CRhinoJsonReader::Vector(const json& parent, const std::string& path, const char* key, ON_3dVector& out)
{
  // Preloaded so that an absent key writes the same vector back. The length is not checked: [0, 0,
  // 0] is accepted.
  double xyz[3] = {out.x, out.y, out.z};
  if (!Numbers(parent, path, key, xyz)) return false;
  out = ON_3dVector(xyz[0], xyz[1], xyz[2]);
  return true;
}

bool CRhinoJsonReader::Color(const json& parent, const std::string& path, const char* key, ON_Color& out)
{
  if (!m_error.empty()) return false;
  const json* value = Find(parent, path, key, false, "");
  if (!value) return true;
  const char* expected = "expected [red, green, blue] or [red, green, blue, alpha] of integers 0 to 255";
  if (!value->is_array() || value->size() < 3 || value->size() > 4) return Fail(Member(path, key), expected);
  // Alpha stays 255, opaque, when the array has three elements.
  int rgba[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < value->size(); i++)
  {
    const json& c = (*value)[i];
    // The parser stores non-negative integers as unsigned, so this one test also refuses -1, 12.0
    // and "12".
    if (!c.is_number_unsigned() || c.get<unsigned long long>() > 255)
      return Fail(Member(path, key), expected);
    rgba[i] = c.get<int>();
  }
  out = ON_Color(rgba[0], rgba[1], rgba[2], rgba[3]);
  return true;
}

bool CRhinoJsonReader::Xform(const json& parent, const std::string& path, const char* key, ON_Xform& out)
{
  // Row by row: element 7 is row 7 / 4 = 1, column 7 % 4 = 3. Loading the current matrix first
  // keeps it when the key is absent.
  double m[16];
  for (int i = 0; i < 16; i++)
    m[i] = out.m_xform[i / 4][i % 4];
  if (!Numbers(parent, path, key, m)) return false;
  for (int i = 0; i < 16; i++)
    out.m_xform[i / 4][i % 4] = m[i];
  return true;
}

json RhinoJsonPoint(const ON_3dPoint& p)
{
  return json::array({p.x, p.y, p.z});
}

json RhinoJsonVector(const ON_3dVector& v)
{
  return json::array({v.x, v.y, v.z});
}

json RhinoJsonColor(const ON_Color& c)
{
  json rgb = json::array({c.Red(), c.Green(), c.Blue()});
  // Left out at 255 because Color fills that in: (10, 20, 30, 255) is written as [10, 20, 30], and
  // alpha 128 adds a fourth element.
  if (c.Alpha() != 255) rgb.push_back(c.Alpha());
  return rgb;
}

json RhinoJsonXform(const ON_Xform& x)
{
  // Must keep the index order that Xform reads, or the matrix would come back transposed.
  json m = json::array();
  for (int i = 0; i < 16; i++)
    m.push_back(x.m_xform[i / 4][i % 4]);
  return m;
}
