#pragma once
// CRhinoGetOption: a command's options on the command line (Name=value), asked of the
// application's user interface in one go. Values are text; the command reads and checks
// them.

#include "host/opennurbs/ON_ClassArray.h"
#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoGetObject.h"

struct CRhinoCommandOption
{
  ON_wString m_name;  // English name, as typed: "Map"
  ON_wString m_value; // current value as text
};

class CRhinoGetOption : public CRhinoGet
{
public:
  // Adds an option with its current value; returns its index.
  int AddCommandOption(const wchar_t* name, const wchar_t* value);
  // Asks the user interface: result nothing (the options are set; the user pressed Enter)
  // or cancel (values unchanged).
  result GetOption();
  // The value of option `index` (an empty text outside the list).
  ON_wString OptionValue(int index) const;

private:
  ON_ClassArray<CRhinoCommandOption> m_options;
};
