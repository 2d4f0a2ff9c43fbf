/*
 * Answers questions about one object's rendering-kit data. Both constructors settle on a borrowed
 * object pointer, and each query then looks up the data afresh, giving the nil id or null where
 * the object or its data is absent.
 */
#include "host/rdk/CRhRdkObjectDataAccess.h"

#include "host/rdk/RdkObjectData.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"

namespace
{
const CRhinoObject* ActiveDocObject(const ON_UUID& id)
{
  const CRhinoDoc* doc = RhinoApp().ActiveDoc();
  return doc ? doc->LookupObject(id) : nullptr;
}
} // namespace

CRhRdkObjectDataAccess::CRhRdkObjectDataAccess(const CRhinoObject* object) : m_object(object) {}

// The document is searched only here, so the object found must outlive this accessor.
CRhRdkObjectDataAccess::CRhRdkObjectDataAccess(const ON_UUID& object_id)
    : m_object(ActiveDocObject(object_id))
{
}

ON_UUID CRhRdkObjectDataAccess::ObjectMaterial() const
{
  const CRhRdkObjectData* data = m_object ? RhRdkFindObjectData(*m_object) : nullptr;
  return data ? data->m_material_id : ON_nil_uuid;
}

CRhRdkDecalIterator* CRhRdkObjectDataAccess::NewDecalIterator(const ON_UUID& renderer_id) const
{
  const CRhRdkObjectData* data = m_object ? RhRdkFindObjectData(*m_object) : nullptr;
  if (!data) return nullptr;
  const std::vector<CRhRdkDecal>* decals = data->FindDecals(renderer_id);
  // An empty list counts as no decals, so a returned iterator starts with at least one.
  if (!decals || decals->empty()) return nullptr;
  return new CRhRdkDecalIterator(*decals);
}
