/*
 * Holds options as name and value texts, hands them to the user interface together, and gives
 * answers back by the index returned on adding.
 */
#include "host/rhino/CRhinoGetOption.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/IRhinoUserInterface.h"

int CRhinoGetOption::AddCommandOption(const wchar_t* name, const wchar_t* value)
{
  m_options.Append({ON_wString(name), ON_wString(value)});
  return m_options.Count() - 1;
}

CRhinoGet::result CRhinoGetOption::GetOption()
{
  // The interface works on a copy, so a cancel leaves the values untouched.
  ON_ClassArray<CRhinoCommandOption> answered = m_options;
  if (!RhinoApp().UserInterface().GetCommandOptions(m_prompt, answered)) return m_result = cancel;
  m_options = answered;
  return m_result = nothing;
}

ON_wString CRhinoGetOption::OptionValue(int index) const
{
  const CRhinoCommandOption* found = m_options.At(index);
  return found ? found->m_value : ON_wString();
}
