/*
 * Asks the user for a string or for document objects through the application's user interface, and
 * keeps the answer in the getter for the caller to read.
 */
#include "host/rhino/CRhinoGetObject.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/IRhinoUserInterface.h"

namespace
{
// A max of 0 or less means no upper limit: min 1 with max 0 accepts 5 objects.
bool CountFits(int count, int min, int max)
{
  return count >= min && (max <= 0 || count <= max);
}
} // namespace

CRhinoGet::result CRhinoGetString::GetString()
{
  // The interface edits a copy, so a cancelled prompt leaves m_string as it was.
  ON_wString value = m_string;
  m_result = RhinoApp().UserInterface().GetString(m_prompt, value);
  if (m_result == string) m_string = value;
  return m_result;
}

void CRhinoGetObject::EnablePreSelect(bool bPreSelect, bool)
{
  m_bPreSelect = bPreSelect;
}

CRhinoGet::result CRhinoGetObject::GetObjects(int min, int max)
{
  m_picked.Empty();
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc) return m_result = cancel;

  // A selection that fits the limits answers without a prompt; an empty one never does, even when
  // min is 0.
  if (m_bPreSelect)
  {
    ON_SimpleArray<const CRhinoObject*> selected;
    if (CountFits(doc->SelectedObjects(selected), min, max) && selected.Count() > 0)
    {
      m_picked = selected;
      return m_result = object;
    }
  }

  ON_SimpleArray<const CRhinoObject*> picked;
  m_result = RhinoApp().UserInterface().PickObjects(*doc, m_prompt, min, max, picked);
  if (m_result == object) m_picked = picked;
  return m_result;
}

CRhinoObjRef CRhinoGetObject::Object(int i) const
{
  const CRhinoObject* const* slot = m_picked.At(i);
  return CRhinoObjRef(slot ? *slot : nullptr);
}
