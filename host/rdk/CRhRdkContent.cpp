/*
 * Implements the tree that rendering-kit contents form: a content keeps its children in a vector
 * of slot names and owning pointers, and lookups scan that vector in order. SetChild is the one
 * function that changes the vector, and it stores no null child, so code that walks the children
 * dereferences them without a check.
 */
#include "host/rdk/CRhRdkContent.h"

#include "host/rdk/RdkDocumentData.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"

#include <cwchar>

const ON_UUID uuidBasicMaterialType = ON_UuidFromLiteral("e65081eb-fee7-495c-8fce-8ba86d73d80b");

CRhRdkContent::CRhRdkContent() : m_id(ON_CreateUuid()) {}

CRhRdkContent::~CRhRdkContent() = default;

bool CRhRdkContent::IsKind(const wchar_t* kind) const
{
  return kind && std::wcscmp(kind, Kind()) == 0;
}

const CRhRdkContent* CRhRdkContent::ChildSlotContent(const wchar_t* slot) const
{
  if (!slot) return nullptr;
  for (const CChild& child : m_children)
    if (child.m_slot == ON_wString(slot)) return child.m_content.get();
  return nullptr;
}

CRhRdkContent* CRhRdkContent::SetChild(const wchar_t* slot, std::unique_ptr<CRhRdkContent> child)
{
  if (!slot) return nullptr;
  for (auto it = m_children.begin(); it != m_children.end(); ++it)
  {
    if (it->m_slot != ON_wString(slot)) continue;
    if (!child)
    {
      // Erasing removes the slot itself, so later children move down one index, and a slot that is
      // filled again goes to the end.
      m_children.erase(it);
      return nullptr;
    }
    // Assigning in place keeps the slot's position; the old child is deleted here with its whole
    // subtree, which ends the pointers borrowed from it.
    it->m_content = std::move(child);
    return it->m_content.get();
  }
  if (!child) return nullptr;
  m_children.push_back({ON_wString(slot), std::move(child)});
  return m_children.back().m_content.get();
}

const CRhRdkContent* CRhRdkContent::FindInstance(const ON_UUID& id) const
{
  if (m_id == id) return this;
  for (const CChild& child : m_children)
    if (const CRhRdkContent* found = child.m_content->FindInstance(id)) return found;
  return nullptr;
}

std::string CRhRdkContent::Description() const
{
  return std::string(TypeName()) + " \"" + m_name.ToUtf8() + "\" " + ON_UuidToString(m_id);
}

const CRhRdkContent* RhRdkFindContentInstance(const ON_UUID& id)
{
  const CRhinoDoc* doc = RhinoApp().ActiveDoc();
  const CRhRdkDocumentData* data = doc ? RhRdkFindDocumentData(*doc) : nullptr;
  return data ? data->FindContent(id) : nullptr;
}
