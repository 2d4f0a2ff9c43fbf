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
  m_materials.push_back(std::make_unique<CRhinoMaterial>(material, index, bReference));
  return index;
}

bool CRhinoMaterialTable::ModifyMaterial(const ON_Material& material, int index)
{
  if (index < 0 || index >= MaterialCount()) return false;
  CRhinoMaterial& slot = *m_materials[static_cast<std::size_t>(index)];
  slot = CRhinoMaterial(material, index, slot.IsReference());
  return true;
}
