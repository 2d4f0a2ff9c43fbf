#pragma once
// A reference to a document object, as pickers hand them out. Borrows the object.

class CRhinoObject;

class CRhinoObjRef
{
public:
  CRhinoObjRef() = default;
  explicit CRhinoObjRef(const CRhinoObject* object) : m_object(object) {}

  // The object, or null for an empty reference.
  const CRhinoObject* Object() const { return m_object; }

private:
  const CRhinoObject* m_object = nullptr;
};
