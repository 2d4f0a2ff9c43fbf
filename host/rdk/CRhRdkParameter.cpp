/*
 * Builds the rows that tie a setting's name to a pointer to its value, and turns a row into
 * listing text. Text visits the variant, and the pointer's type picks the CValueText overload that
 * formats the value.
 */
#include "host/rdk/CRhRdkParameter.h"

#include <cstdio>

CRhRdkParameter CRhRdkParameter::Number(const char* name, double& v, double min, double max)
{
  return {.m_name = name, .m_value = &v, .m_min = min, .m_max = max};
}

CRhRdkParameter CRhRdkParameter::Integer(const char* name, int& v, int min, int max)
{
  return {.m_name = name, .m_value = &v, .m_min = double(min), .m_max = double(max)};
}

CRhRdkParameter CRhRdkParameter::Colour(const char* name, CRhRdkColor& v)
{
  return {.m_name = name, .m_value = &v};
}

CRhRdkParameter CRhRdkParameter::File(const char* name, ON_wString& v)
{
  return {.m_name = name, .m_value = &v};
}

namespace
{
std::string FormatNumber(double v)
{
  // Six significant digits at most, so 0.1234567 reads 0.123457; even a form such as -1.23457e-308
  // fits the buffer.
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

struct CValueText
{
  const CRhRdkParameter& m_row;
  std::string operator()(const double* v) const { return FormatNumber(*v); }
  std::string operator()(const int* v) const
  {
    // Integers and choices share int*, so only the row tells them apart. With two choices, index 2
    // or -1 shows "?" instead of reading past the names.
    if (m_row.IsChoice()) return *v >= 0 && *v < m_row.m_choice_count ? m_row.m_choices[*v] : "?";
    return std::to_string(*v);
  }
  std::string operator()(const CRhRdkColor* v) const
  {
    return "(" + FormatNumber(v->FRed()) + ", " + FormatNumber(v->FGreen()) + ", " +
           FormatNumber(v->FBlue()) + ", " + FormatNumber(v->FAlpha()) + ")";
  }
  std::string operator()(const ON_wString* v) const { return "\"" + v->ToUtf8() + "\""; }
};
} // namespace

std::string CRhRdkParameter::Text() const
{
  return std::visit(CValueText{*this}, m_value);
}
