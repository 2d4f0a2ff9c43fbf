#pragma once
// Document objects: a surface object (type 8), with default meshes (kind 0) and separate
// render meshes (kind 1) that start as copies of them, or a mesh object (type 32), whose
// one mesh is both. An object belongs to at most one document, which owns it.

#include "host/opennurbs/ON_Mesh.h"
#include "host/opennurbs/ON_Object.h"
#include "host/opennurbs/ON_ObjectAttributes.h"
#include "host/opennurbs/ON_SimpleArray.h"
#include "host/rhino/CRhinoGeometrySource.h"
#include "host/rhino/CRhinoKitData.h"

#include <memory>
#include <vector>

class CRhinoDoc;
class CRhinoMaterial;

class CRhinoObjectAttributes : public ON_3dmObjectAttributes
{
public:
  CRhinoObjectAttributes() = default;
  CRhinoObjectAttributes(const ON_3dmObjectAttributes& a) : ON_3dmObjectAttributes(a) {}
};

class CRhinoObject : public ON_Object
{
public:
  // A surface object whose default meshes are `meshes` (render meshes start as copies).
  static std::unique_ptr<CRhinoObject> CreateSurfaceObject(std::vector<ON_Mesh> meshes,
                                                           CRhinoGeometrySource source = {});
  // A mesh object whose one mesh serves as default and render mesh.
  static std::unique_ptr<CRhinoObject> CreateMeshObject(ON_Mesh mesh, CRhinoGeometrySource source = {});

  ~CRhinoObject() override;
  CRhinoObject(const CRhinoObject&) = delete;
  CRhinoObject& operator=(const CRhinoObject&) = delete;

  // ON::surface_object (8) or ON::mesh_object (32).
  unsigned int ObjectType() const override;
  // CRC-32 of the default meshes' geometry (ON_Mesh::DataCRC, in order) from the seed.
  // Texture coordinates do not enter it, so a conduit that sets them leaves it unchanged.
  // Worked out at every call: a bake key's digest hears the meshes' bytes through ON_CRC32.
  ON__UINT32 DataCRC(ON__UINT32 current_remainder) const override;

  // The attributes. Code that works on a document's objects replaces them through
  // CRhinoDoc::ModifyObjectAttributes; SetAttributes is for building an object (document
  // reader, tests) and takes the id as given, so it must stay unique in the document.
  const CRhinoObjectAttributes& Attributes() const { return m_attributes; }
  void SetAttributes(const ON_3dmObjectAttributes& attributes);

  // Appends the meshes of `type` (default_mesh or render_mesh) to `meshes` and returns how
  // many were appended. The pointers stay valid while the object lives. They point to
  // meshes that are not const objects: the display conduit may set the render meshes'
  // texture coordinates through them; for a mesh object that is its one mesh.
  int GetMeshes(ON::mesh_type type, ON_SimpleArray<const ON_Mesh*>& meshes) const;

  // The document material at the attributes' material index (whatever the material
  // source: this host has no layers), or the document's default material for index -1,
  // a bad index, or an object in no document. The reference stays valid while the
  // document lives.
  const CRhinoMaterial& ObjectMaterial() const;

  // The owning document, null before the object is added to one.
  CRhinoDoc* Document() const { return m_doc; }

  const CRhinoGeometrySource& GeometrySource() const { return m_source; }

  // The rendering kit's data (decals per renderer, RDK material), of the kit's own class;
  // null until the kit makes it. Owned by the object.
  std::unique_ptr<CRhinoObjectKitData> m_rdk_data;

private:
  friend class CRhinoDoc;
  CRhinoObject(unsigned int type, std::vector<ON_Mesh> meshes, CRhinoGeometrySource source);

  unsigned int m_type;
  std::vector<std::unique_ptr<ON_Mesh>> m_meshes;        // default meshes
  std::vector<std::unique_ptr<ON_Mesh>> m_render_meshes; // surface objects only
  CRhinoGeometrySource m_source;
  CRhinoObjectAttributes m_attributes;
  CRhinoDoc* m_doc = nullptr;
};
