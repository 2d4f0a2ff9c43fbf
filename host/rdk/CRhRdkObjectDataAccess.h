#pragma once
// Reads an object's rendering-kit data: its rendering-kit material and its decals.

#include "host/opennurbs/ON_Uuid.h"

class CRhinoObject;
class CRhRdkDecalIterator;

class CRhRdkObjectDataAccess
{
public:
  // `object` is borrowed and may be null (then there is nothing to read).
  explicit CRhRdkObjectDataAccess(const CRhinoObject* object);
  // The object with id `object_id` in the active document; nothing to read when there is
  // no active document or no such object.
  explicit CRhRdkObjectDataAccess(const ON_UUID& object_id);

  // The id of the object's rendering-kit material (RhRdkFindContentInstance finds it);
  // the nil id when it has none.
  ON_UUID ObjectMaterial() const;
  // A new iterator over the object's decals for `renderer_id`, owned by the caller (delete
  // it); null when the object has no decals for that renderer.
  CRhRdkDecalIterator* NewDecalIterator(const ON_UUID& renderer_id) const;

private:
  const CRhinoObject* m_object;
};
