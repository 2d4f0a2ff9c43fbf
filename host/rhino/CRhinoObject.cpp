/*
 * Builds document objects from meshes handed over by value and answers queries about them. Both
 * factories end in one constructor, which fills the default mesh list and, for a surface object,
 * the render mesh list that GetMeshes picks from. ObjectMaterial goes through the owning document
 * when there is one, so its answer can change once the object is added.
 */
#include "host/rhino/CRhinoObject.h"

#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoMaterialTable.h"

namespace
{
std::vector<std::unique_ptr<ON_Mesh>> Owned(std::vector<ON_Mesh>&& meshes)
{
  // Each mesh gets a heap allocation of its own, so the pointers that GetMeshes hands out do not
  // depend on where the vector keeps its elements.
  std::vector<std::unique_ptr<ON_Mesh>> owned;
  owned.reserve(meshes.size());
  for (ON_Mesh& mesh : meshes)
    owned.push_back(std::make_unique<ON_Mesh>(std::move(mesh)));
  return owned;
}
} // namespace

std::unique_ptr<CRhinoObject> CRhinoObject::CreateSurfaceObject(std::vector<ON_Mesh> meshes,
                                                                CRhinoGeometrySource source)
{
  return std::unique_ptr<CRhinoObject>(
      new CRhinoObject(ON::surface_object, std::move(meshes), std::move(source)));
}

std::unique_ptr<CRhinoObject> CRhinoObject::CreateMeshObject(ON_Mesh mesh, CRhinoGeometrySource source)
{
  // Filled by push_back, since a braced initializer list would copy the mesh: its elements are
  // const.
  std::vector<ON_Mesh> meshes;
  meshes.push_back(std::move(mesh));
  return std::unique_ptr<CRhinoObject>(
      new CRhinoObject(ON::mesh_object, std::move(meshes), std::move(source)));
}

CRhinoObject::CRhinoObject(unsigned int type, std::vector<ON_Mesh> meshes, CRhinoGeometrySource source)
    : m_type(type), m_source(std::move(source))
{
  // A surface object's render meshes are copies of its default meshes.
  if (m_type != ON::mesh_object) m_render_meshes = Owned(std::vector<ON_Mesh>(meshes));
  // Must follow the copy for the render list, because it leaves `meshes` moved from.
  m_meshes = Owned(std::move(meshes));
}

CRhinoObject::~CRhinoObject() = default;

unsigned int CRhinoObject::ObjectType() const
{
  return m_type;
}

ON__UINT32 CRhinoObject::DataCRC(ON__UINT32 current_remainder) const
{
  for (const auto& mesh : m_meshes)
    current_remainder = mesh->DataCRC(current_remainder);
  return current_remainder;
}

void CRhinoObject::SetAttributes(const ON_3dmObjectAttributes& attributes)
{
  m_attributes = attributes;
}

int CRhinoObject::GetMeshes(ON::mesh_type type, ON_SimpleArray<const ON_Mesh*>& meshes) const
{
  const auto& list = (type == ON::render_mesh && m_type != ON::mesh_object) ? m_render_meshes : m_meshes;
  for (const auto& mesh : list)
    meshes.Append(mesh.get());
  return static_cast<int>(list.size());
}

const CRhinoMaterial& CRhinoObject::ObjectMaterial() const
{
  static const CRhinoMaterial no_document_material(ON_Material(), -1, false);
  if (!m_doc) return no_document_material;
  return m_doc->m_material_table[m_attributes.m_material_index];
}
