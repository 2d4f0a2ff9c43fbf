#include "plugin/CommandBakeTextures.h"

#include "baking/TextureBaker.h"
#include "host/rdk/RhRdkPromptForSaveImageFileParams.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoGetObject.h"
#include "host/rhino/CRhinoObject.h"

namespace
{
// What the save-image prompt proposes.
constexpr int kProposedSide = 1024;

// The object's material with its bitmap textures replaced by `path`, mapped through the
// object's surface parameters; other texture types are kept.
ON_Material BakedMaterial(const CRhinoObject& object, const ON_wString& path)
{
  ON_Material material(object.ObjectMaterial());
  material.DeleteTexture(nullptr, ON_Texture::bitmap_texture);
  ON_Texture texture;
  texture.m_filename = path;
  texture.m_type = ON_Texture::bitmap_texture;
  texture.m_bOn = true;
  texture.m_mapping_channel_id = ON_Texture::surface_parameters_channel;
  material.AddTexture(texture);
  return material;
}
} // namespace

CCommandVelmora::CCommandVelmora() : CRhinoCommand(false, false, nullptr, false) {}

ON_UUID CCommandVelmora::CommandUUID()
{
  return ON_UuidFromLiteral("6bbae7a0-379f-467e-b5d5-13453debb8ba");
}

const wchar_t* CCommandVelmora::EnglishCommandName()
{
  return L"BakeTextures";
}

CRhinoCommand::result CCommandVelmora::RunCommand(const CRhinoCommandContext& context)
{
  CRhinoGetObject go;
  go.EnablePreSelect(true, true);
  go.SetCommandPrompt(L"Select object");
  go.GetObjects(1, 1);
  if (go.Result() != CRhinoGet::object) return cancel;
  if (go.ObjectCount() != 1)
  {
    context.m_doc.Regen();
    return success;
  }
  const CRhinoObject* object = go.Object(0).Object();
  if (!object) return failure;

  ON_wString path;
  int width = kProposedSide, height = kProposedSide, unused = 0;
  CRhinoImageOptions options;
  // Without a confirmed answer there is no path or size to bake with.
  if (!RhRdkPromptForSaveImageFileParams(path, width, height, unused, options)) return cancel;

  CDiffuseTextureBaker baker(width, height, true, object);
  baker.SetImageOptions(options);
  CRhinoDib image;
  if (image.ReadFromFile(baker.Bake()) != 1) return failure;
  if (image.WriteToFile(path) == 0) return failure;

  const int index = context.m_doc.m_material_table.AddMaterial(BakedMaterial(*object, path), false);
  CRhinoObjectAttributes attributes(object->Attributes());
  if (ON_MappingRef* ref = attributes.m_rendering_attributes.MappingRef(RhinoApp().GetDefaultRenderApp()))
    ref->m_mapping_channels.Destroy();
  attributes.m_material_index = index;
  attributes.SetMaterialSource(ON::material_from_object);
  context.m_doc.ModifyObjectAttributes(go.Object(0), attributes, false);

  context.m_doc.Regen();
  return success;
}
