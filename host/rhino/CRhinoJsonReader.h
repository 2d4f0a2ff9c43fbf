#pragma once
// Reads typed values out of a parsed JSON document and reports the first problem with its
// JSON path and what was expected ("objects[2].geometry.radius: expected a number"). Each
// read returns false once there is an error and leaves its output unchanged then; optional
// keys that are absent leave the output as it was and return true.

#include "host/opennurbs/ON_Color.h"
#include "host/opennurbs/ON_Point.h"
#include "host/opennurbs/ON_Uuid.h"
#include "host/opennurbs/ON_Xform.h"
#include "host/opennurbs/ON_wString.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <span>
#include <string>

class CRhinoJsonReader
{
public:
  using json = nlohmann::json;

  // Parses a whole document into `out`. False with a one-line reason: a syntax error as
  // "line L, column C: what"; at the JSON path of the value ("objects[0].geometry.radius:
  // number 1e999 out of range"): a number out of the double range, an integer outside the
  // 64-bit signed range, a string or field name holding NUL, nesting deeper than
  // RhinoLimits::MaxJsonDepth. Parsing is not recursive.
  static bool Parse(const std::string& text, json& out, std::string& error);

  // "path.key" and "path[i]" (a key at the top level is its own path).
  static std::string Member(const std::string& path, const char* key);
  static std::string Element(const std::string& path, std::size_t index);

  // `value` is an object whose keys are all among `keys`.
  bool Object(const json& value, const std::string& path, std::initializer_list<const char*> keys);
  bool Object(const json& value, const std::string& path, std::span<const char* const> keys);
  // `parent[key]`, when present, is an array; `out` points to it (null when absent).
  bool Array(const json& parent, const std::string& path, const char* key, const json*& out,
             bool bRequired = false);

  bool Number(const json& parent, const std::string& path, const char* key, double& out,
              bool bRequired = false);
  // A number within [min, max].
  bool Number(const json& parent, const std::string& path, const char* key, double& out, double min,
              double max);
  // A number above 0.
  bool Positive(const json& parent, const std::string& path, const char* key, double& out);
  bool Integer(const json& parent, const std::string& path, const char* key, int& out,
               bool bRequired = false);
  // An integer that is one of `allowed`.
  bool Enumerated(const json& parent, const std::string& path, const char* key, std::span<const int> allowed,
                  int& out, bool bRequired = false);
  bool Bool(const json& parent, const std::string& path, const char* key, bool& out);
  bool String(const json& parent, const std::string& path, const char* key, std::string& out,
              bool bRequired = false);
  bool String(const json& parent, const std::string& path, const char* key, ON_wString& out);
  bool Uuid(const json& parent, const std::string& path, const char* key, ON_UUID& out,
            bool bRequired = false);
  // [x, y, z] of finite numbers.
  bool Point(const json& parent, const std::string& path, const char* key, ON_3dPoint& out,
             bool bRequired = false);
  bool Vector(const json& parent, const std::string& path, const char* key, ON_3dVector& out);
  // [r, g, b] or [r, g, b, a], integers 0..255.
  bool Color(const json& parent, const std::string& path, const char* key, ON_Color& out);
  // Sixteen finite numbers, row by row.
  bool Xform(const json& parent, const std::string& path, const char* key, ON_Xform& out);
  // out.size() finite numbers.
  bool Numbers(const json& parent, const std::string& path, const char* key, std::span<double> out);

  // Records an error of the caller's own at `path`; false.
  bool Fail(const std::string& path, const std::string& expected);
  const std::string& Error() const { return m_error; }

private:
  // `parent[key]` or null when absent; an error when required and absent.
  const json* Find(const json& parent, const std::string& path, const char* key, bool bRequired,
                   const char* what);

  std::string m_error;
};

// The JSON forms the reader reads.
nlohmann::json RhinoJsonPoint(const ON_3dPoint& p);
nlohmann::json RhinoJsonVector(const ON_3dVector& v);
nlohmann::json RhinoJsonColor(const ON_Color& c);
nlohmann::json RhinoJsonXform(const ON_Xform& x);
