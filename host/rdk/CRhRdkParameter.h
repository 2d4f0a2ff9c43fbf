#pragma once
// One setting of a texture kind as documents, keys and listings see it: a field name and
// a pointer to the value it names in a texture's parameters. The texture kinds list their
// settings as arrays of these rows; reading, writing, keying and describing go over them.

#include "host/opennurbs/ON_wString.h"
#include "host/rdk/CRhRdkColor.h"

#include <string>
#include <variant>

class CRhRdkParameter
{
public:
  // The value: a number (double) or integer within [m_min, m_max], a colour (red, green,
  // blue, alpha in a document), a choice (an int indexing m_choices, written as its name)
  // or a file (an absolute path; written relative to the document where it lies inside its
  // folder). The pointer is borrowed from the texture that made the row.
  using value = std::variant<double*, int*, CRhRdkColor*, ON_wString*>;

  const char* m_name = "";
  value m_value;
  double m_min = 0.0;
  double m_max = 0.0;
  // For choices: m_choice_count names; null for other rows.
  const char* const* m_choices = nullptr;
  int m_choice_count = 0;

  static CRhRdkParameter Number(const char* name, double& v, double min, double max);
  static CRhRdkParameter Integer(const char* name, int& v, int min, int max);
  static CRhRdkParameter Colour(const char* name, CRhRdkColor& v);
  template <int N> static CRhRdkParameter Choice(const char* name, int& v, const char* const (&choices)[N])
  {
    return {.m_name = name, .m_value = &v, .m_max = N - 1, .m_choices = choices, .m_choice_count = N};
  }
  static CRhRdkParameter File(const char* name, ON_wString& v);

  bool IsChoice() const { return m_choices != nullptr; }
  // The value as listings show it: "0.5", "3", "(1, 0, 0, 1)", "bilinear", "\"/a/b.png\"".
  std::string Text() const;
};
