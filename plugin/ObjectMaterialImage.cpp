/*
 * Edits copies of the material and of the object's attributes, so the document changes only
 * through the table addition and the final modify call.
 */
#include "plugin/ObjectMaterialImage.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObjRef.h"
#include "host/rhino/CRhinoObject.h"

ON_Material MaterialWithImage(const ON_Material& material, const ON_wString& path, ON_Texture::TYPE type)
{
  ON_Material copy(material);
  // Must come before AddTexture: run afterwards, it would delete the new texture too, which has
  // the same type.
  copy.DeleteTexture(nullptr, type);
  ON_Texture texture;
  texture.m_filename = path;
  texture.m_type = type;
  texture.m_bOn = true;
  texture.m_mapping_channel_id = ON_Texture::surface_parameters_channel;
  copy.AddTexture(texture);
  return copy;
}

void GiveObjectMaterial(CRhinoDoc& doc, const CRhinoObjRef& ref, const ON_Material& material,
                        bool bEmptyMappingChannels)
{
  const int index = doc.m_material_table.AddMaterial(material, false);
  CRhinoObjectAttributes attributes(ref.Object()->Attributes());
  // The mapping reference can be null, and then there are no channels to empty. It belongs to the
  // copied attributes, so the object sees the change only through ModifyObjectAttributes.
  if (ON_MappingRef* mapping_ref =
          attributes.m_rendering_attributes.MappingRef(RhinoApp().GetDefaultRenderApp());
      mapping_ref && bEmptyMappingChannels)
    mapping_ref->m_mapping_channels.Destroy();
  attributes.m_material_index = index;
  attributes.SetMaterialSource(ON::material_from_object);
  doc.ModifyObjectAttributes(ref, attributes, false);
}
