#pragma once
// An object's attributes: id, name, material index and source, and rendering attributes
// with, per render application, the object's mapping channels.

#include "host/opennurbs/ON_ClassArray.h"
#include "host/opennurbs/ON_Defs.h"
#include "host/opennurbs/ON_SimpleArray.h"
#include "host/opennurbs/ON_Uuid.h"
#include "host/opennurbs/ON_Xform.h"
#include "host/opennurbs/ON_wString.h"

// One mapping channel: channel id, the document mapping it uses and the object transform
// applied to points and normals before the mapping evaluates them.
struct ON_MappingChannel
{
  int m_mapping_channel_id = 1;
  ON_UUID m_mapping_id;
  ON_Xform m_object_xform;
};

// The mapping channels of one render application.
class ON_MappingRef
{
public:
  ON_UUID m_plugin_id;
  ON_SimpleArray<ON_MappingChannel> m_mapping_channels;
};

class ON_ObjectRenderingAttributes
{
public:
  // The reference for `plugin_id`, or null when the object has none.
  const ON_MappingRef* MappingRef(const ON_UUID& plugin_id) const;
  ON_MappingRef* MappingRef(const ON_UUID& plugin_id);
  // The reference for `plugin_id`, made when missing. Pointers to references stay valid
  // until the next reference is added.
  ON_MappingRef* AddMappingRef(const ON_UUID& plugin_id);

  ON_ClassArray<ON_MappingRef> m_mappings;
};

class ON_3dmObjectAttributes
{
public:
  virtual ~ON_3dmObjectAttributes() = default;

  ON::object_material_source MaterialSource() const { return m_material_source; }
  void SetMaterialSource(ON::object_material_source source) { m_material_source = source; }
  void SetMaterialSource(int source) { m_material_source = static_cast<ON::object_material_source>(source); }

  ON_UUID m_uuid; // the object's id
  ON_wString m_name;
  int m_material_index = -1; // -1: the document's default material
  ON_ObjectRenderingAttributes m_rendering_attributes;

private:
  ON::object_material_source m_material_source = ON::material_from_layer;
};
