#include "host/rhino/CRhinoJsonReader.h"

#include <algorithm>
#include <cmath>

using json = nlohmann::json;

std::string CRhinoJsonReader::Member(const std::string& path, const char* key)
{
  return path.empty() ? std::string(key) : path + "." + key;
}

std::string CRhinoJsonReader::Element(const std::string& path, std::size_t index)
{
  return path + "[" + std::to_string(index) + "]";
}

bool CRhinoJsonReader::Fail(const std::string& path, const std::string& expected)
{
  if (m_error.empty()) m_error = (path.empty() ? std::string("document") : path) + ": " + expected;
  return false;
}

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
  for (const auto& item : value.items())
    if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return item.key() == k; }))
      return Fail(Member(path, item.key().c_str()), "unknown field");
  return true;
}

bool CRhinoJsonReader::Array(const json& parent, const std::string& path, const char* key, const json*& out,
                             bool bRequired)
{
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
  const bool bInteger = value->is_number_integer() && value->get<long long>() >= INT32_MIN &&
                        value->get<long long>() <= INT32_MAX;
  if (!bInteger) return Fail(Member(path, key), "expected an integer");
  out = value->get<int>();
  return true;
}

bool CRhinoJsonReader::Enumerated(const json& parent, const std::string& path, const char* key,
                                  std::span<const int> allowed, int& out, bool bRequired)
{
  int value = out;
  if (!Integer(parent, path, key, value, bRequired)) return false;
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
  if (!parent.contains(key)) return m_error.empty();
  if (!String(parent, path, key, text)) return false;
  out = ON_wString(text.c_str());
  return true;
}

bool CRhinoJsonReader::Uuid(const json& parent, const std::string& path, const char* key, ON_UUID& out,
                            bool bRequired)
{
  std::string text;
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
  if (bRequired && !Find(parent, path, key, true, "an array of 3 numbers")) return false;
  double xyz[3] = {out.x, out.y, out.z};
  if (!Numbers(parent, path, key, xyz)) return false;
  out = ON_3dPoint(xyz[0], xyz[1], xyz[2]);
  return true;
}

bool CRhinoJsonReader::Vector(const json& parent, const std::string& path, const char* key, ON_3dVector& out)
{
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
  int rgba[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < value->size(); i++)
  {
    const json& c = (*value)[i];
    if (!c.is_number_integer() || c.get<long long>() < 0 || c.get<long long>() > 255)
      return Fail(Member(path, key), expected);
    rgba[i] = c.get<int>();
  }
  out = ON_Color(rgba[0], rgba[1], rgba[2], rgba[3]);
  return true;
}

bool CRhinoJsonReader::Xform(const json& parent, const std::string& path, const char* key, ON_Xform& out)
{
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
  if (c.Alpha() != 255) rgb.push_back(c.Alpha());
  return rgb;
}

json RhinoJsonXform(const ON_Xform& x)
{
  json m = json::array();
  for (int i = 0; i < 16; i++)
    m.push_back(x.m_xform[i / 4][i % 4]);
  return m;
}
