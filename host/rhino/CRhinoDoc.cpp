/*
 * Keeps a document's objects in the order added and finds them by linear search, by id or by name.
 * AddObject ties each object to this document, which Select and ModifyObjectAttributes check
 * before they act, and keeps ids distinct, so LookupObject can stop at the first match. The
 * selection borrows pointers to the owned objects. Plug-in records are searched by id in the same
 * way.
 */
#include "host/rhino/CRhinoDoc.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoObject.h"

#include <algorithm>

CRhinoDoc::CRhinoDoc() = default;

CRhinoDoc::~CRhinoDoc()
{
  // Otherwise the application would keep a pointer to a destroyed document.
  if (RhinoApp().ActiveDoc() == this) RhinoApp().SetActiveDoc(nullptr);
}

CRhinoObject* CRhinoDoc::AddObject(std::unique_ptr<CRhinoObject> object)
{
  if (!object) return nullptr;
  const ON_UUID id = object->m_attributes.m_uuid;
  // Checked before the object joins the list, so it cannot clash with itself; of two objects with
  // the same id, the one added first keeps it.
  if (ON_UuidIsNil(id) || LookupObject(id)) object->m_attributes.m_uuid = ON_CreateUuid();
  object->m_doc = this;
  m_objects.push_back(std::move(object));
  return m_objects.back().get();
}

CRhinoObject* CRhinoDoc::Object(int i) const
{
  return (i >= 0 && i < ObjectCount()) ? m_objects[static_cast<std::size_t>(i)].get() : nullptr;
}

CRhinoObject* CRhinoDoc::LookupObject(const ON_UUID& id) const
{
  for (const auto& object : m_objects)
    if (object->Attributes().m_uuid == id) return object.get();
  return nullptr;
}

CRhinoObject* CRhinoDoc::FindObject(const ON_wString& name_or_id) const
{
  ON_UUID id;
  if (ON_UuidFromString(name_or_id.ToUtf8().c_str(), id))
    if (CRhinoObject* object = LookupObject(id)) return object;
  // Text that parses as an id but matches no object is still tried as a name.
  for (const auto& object : m_objects)
    if (object->Attributes().m_name == name_or_id) return object.get();
  return nullptr;
}

bool CRhinoDoc::Select(const CRhinoObject* object, bool bSelect)
{
  if (!object || object->Document() != this) return false;
  const bool bSelected = IsSelected(object);
  // Selecting an object again keeps its earlier place in the order.
  if (bSelect && !bSelected) m_selection.push_back(object);
  if (!bSelect && bSelected) std::erase(m_selection, object);
  return true;
}

bool CRhinoDoc::IsSelected(const CRhinoObject* object) const
{
  return std::find(m_selection.begin(), m_selection.end(), object) != m_selection.end();
}

int CRhinoDoc::SelectedObjects(ON_SimpleArray<const CRhinoObject*>& objects) const
{
  for (const CRhinoObject* object : m_selection)
    objects.Append(object);
  return static_cast<int>(m_selection.size());
}

bool CRhinoDoc::ModifyObjectAttributes(const CRhinoObjRef& ref, const ON_3dmObjectAttributes& attributes,
                                       bool)
{
  const CRhinoObject* target = ref.Object();
  if (!target || target->Document() != this) return false;
  // The reference gives only a const object; the lookup yields the document's writable one, and
  // the comparison makes sure it is the same object, not merely one with an equal id.
  CRhinoObject* object = LookupObject(target->Attributes().m_uuid);
  if (object != target) return false;
  // Saved first because the assignment overwrites the id too.
  const ON_UUID id = object->m_attributes.m_uuid;
  object->m_attributes = attributes;
  object->m_attributes.m_uuid = id;
  return true;
}

const CRhinoPlugInRecord* CRhinoDoc::PlugInRecord(const ON_UUID& plugin_id) const
{
  for (const CRhinoPlugInRecord& record : m_plugin_records)
    if (record.m_plugin_id == plugin_id) return &record;
  return nullptr;
}

CRhinoPlugInRecord* CRhinoDoc::FindRecord(const ON_UUID& plugin_id)
{
  for (CRhinoPlugInRecord& record : m_plugin_records)
    if (record.m_plugin_id == plugin_id) return &record;
  return nullptr;
}

void CRhinoDoc::SetPlugInRecord(const ON_UUID& plugin_id, std::vector<unsigned char> bytes)
{
  CRhinoPlugInRecord* record = FindRecord(plugin_id);
  // Appending may move the vector's elements, so record pointers obtained earlier do not survive a
  // new plug-in id.
  if (!record) record = &m_plugin_records.emplace_back(CRhinoPlugInRecord{plugin_id, {}, false});
  record->m_bytes = std::move(bytes);
  record->m_bRefused = false;
}

void CRhinoDoc::SetPlugInRecordRefused(const ON_UUID& plugin_id, bool bRefused)
{
  // An id without a record is ignored; none is created.
  if (auto* record = FindRecord(plugin_id)) record->m_bRefused = bRefused;
}
