#pragma once
// The document's materials. Materials are never removed, so an index and a reference to a
// CRhinoMaterial stay valid while the document lives.

#include "host/opennurbs/ON_Material.h"

#include <memory>
#include <vector>

// A material of a document's table: an ON_Material that knows its table index (also kept
// in m_material_index; -1 for the default material).
class CRhinoMaterial : public ON_Material
{
public:
  CRhinoMaterial(const ON_Material& material, int index, bool bReference);
  int MaterialIndex() const { return m_material_index; }
  // A reference material came from another file (a worksession); this host only keeps the
  // flag.
  bool IsReference() const { return m_bReference; }

private:
  bool m_bReference = false;
};

class CRhinoMaterialTable
{
public:
  CRhinoMaterialTable();
  ~CRhinoMaterialTable();
  CRhinoMaterialTable(const CRhinoMaterialTable&) = delete;
  CRhinoMaterialTable& operator=(const CRhinoMaterialTable&) = delete;

  int MaterialCount() const { return static_cast<int>(m_materials.size()); }
  // The material at `index`; the default material for -1 and any index outside the table.
  const CRhinoMaterial& operator[](int index) const;
  // Appends a copy of `material` and returns its new index (0, 1, ...). The copy's
  // m_material_index is set to that index; a copy whose id is already in the table gets a
  // new id, so that ids stay unique (a copy of an object's material keeps its settings).
  int AddMaterial(const ON_Material& material, bool bReference = false);
  // The index of the material with this id, or -1.
  int FindMaterial(const ON_UUID& id) const;
  // Replaces the material at `index` (keeping the index); false for a bad index.
  bool ModifyMaterial(const ON_Material& material, int index);
  // What objects without a valid material index are drawn with: a plain ON_Material.
  const CRhinoMaterial& DefaultMaterial() const { return *m_default; }

private:
  std::unique_ptr<CRhinoMaterial> m_default;
  std::vector<std::unique_ptr<CRhinoMaterial>> m_materials; // stable addresses
};
