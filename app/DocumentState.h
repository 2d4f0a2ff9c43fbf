#pragma once
// CDocumentState: what a command changes in the document it runs on, kept to be put back, so
// that every item of a bake set (the program's and the Python module's) finds the document as
// it was read.

#include "host/opennurbs/ON_Material.h"
#include "host/opennurbs/ON_ObjectAttributes.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObjRef.h"
#include "host/rhino/CRhinoObject.h"

#include <cassert>
#include <vector>

// The objects' attributes and the materials, taken from `doc` (borrowed only while taken);
// Restore puts them back into the same document and clears the selection. Materials a command
// added stay at the table's end, used by no object; a command may add no object.
class CDocumentState
{
public:
  explicit CDocumentState(const CRhinoDoc& doc)
  {
    for (int i = 0; i < doc.ObjectCount(); i++)
      m_attributes.push_back(doc.Object(i)->Attributes());
    for (int i = 0; i < doc.m_material_table.MaterialCount(); i++)
      m_materials.push_back(doc.m_material_table[i]);
  }
  void Restore(CRhinoDoc& doc) const
  {
    assert(doc.ObjectCount() == static_cast<int>(m_attributes.size())); // a set's commands add none
    for (std::size_t i = 0; i < m_attributes.size(); i++)
      doc.ModifyObjectAttributes(CRhinoObjRef(doc.Object(static_cast<int>(i))), m_attributes[i]);
    for (std::size_t i = 0; i < m_materials.size(); i++)
      doc.m_material_table.ModifyMaterial(m_materials[i], static_cast<int>(i));
    doc.UnselectAll();
  }

private:
  std::vector<ON_3dmObjectAttributes> m_attributes; // by object index
  std::vector<ON_Material> m_materials;             // by table index
};
