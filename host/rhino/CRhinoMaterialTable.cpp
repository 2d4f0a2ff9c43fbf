/*
 * Keeps a document's materials as separately allocated copies addressed by index, with a default
 * for indices outside the table. Adding only appends and modifying overwrites in place, so indices
 * and references handed out stay usable.
 */
#include "host/rhino/CRhinoMaterialTable.h"

CRhinoMaterial::CRhinoMaterial(const ON_Material& material, int index, bool bReference)
    : ON_Material(material), m_bReference(bReference)
{
  m_material_index = index;
}

CRhinoMaterialTable::CRhinoMaterialTable()
    : m_default(std::make_unique<CRhinoMaterial>(ON_Material(), -1, false))
{
}

CRhinoMaterialTable::~CRhinoMaterialTable() = default;

const CRhinoMaterial& CRhinoMaterialTable::operator[](int index) const
{
  if (index < 0 || index >= MaterialCount()) return *m_default;
  return *m_materials[static_cast<std::size_t>(index)];
}

int CRhinoMaterialTable::AddMaterial(const ON_Material& material, bool bReference)
{
  const int index = MaterialCount();
  auto added = std::make_unique<CRhinoMaterial>(material, index, bReference);
  // Searched before the copy is appended, or it would find its own id. A nil id is not replaced.
  if (!ON_UuidIsNil(added->m_material_id) && FindMaterial(added->m_material_id) >= 0)
    added->m_material_id = ON_CreateUuid();
  m_materials.push_back(std::move(added));
  return index;
}

int CRhinoMaterialTable::FindMaterial(const ON_UUID& id) const
{
  for (const auto& material : m_materials)
    if (material->m_material_id == id) return material->MaterialIndex();
  return -1;
}

bool CRhinoMaterialTable::ModifyMaterial(const ON_Material& material, int index)
{
  if (index < 0 || index >= MaterialCount()) return false;
  CRhinoMaterial& slot = *m_materials[static_cast<std::size_t>(index)];
  // Assigns into the existing object, so references to it see the new settings; the reference flag
  // is carried over.
  slot = CRhinoMaterial(material, index, slot.IsReference());
  return true;
}
