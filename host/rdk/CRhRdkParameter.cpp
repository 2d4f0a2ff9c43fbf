#include "host/rdk/CRhRdkParameter.h"

#include <cstdio>

CRhRdkParameter CRhRdkParameter::Number(const char* name, double& v, double min, double max)
{
  CRhRdkParameter p;
  p.m_name = name;
  p.m_value = &v;
  p.m_min = min;
  p.m_max = max;
  return p;
}

CRhRdkParameter CRhRdkParameter::Integer(const char* name, int& v, int min, int max)
{
  CRhRdkParameter p;
  p.m_name = name;
  p.m_value = &v;
  p.m_min = min;
  p.m_max = max;
  return p;
}

CRhRdkParameter CRhRdkParameter::Colour(const char* name, CRhRdkColor& v)
{
  CRhRdkParameter p;
  p.m_name = name;
  p.m_value = &v;
  return p;
}

CRhRdkParameter CRhRdkParameter::File(const char* name, ON_wString& v)
{
  CRhRdkParameter p;
  p.m_name = name;
  p.m_value = &v;
  return p;
}

namespace
{
std::string FormatNumber(double v)
{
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
