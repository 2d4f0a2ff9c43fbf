#pragma once
// A small document for the display-time baking tests: unit planes in the xy plane with
// surface parameters, materials with textures, document mappings, mapping channels,
// decals and rendering-kit materials. The document is the active one while it lives, and
// the texture cache goes to a private folder when the test runner has set none.

#include "host/opennurbs/ON_Material.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "host/rdk/CRhRdkBasicMaterial.h"
#include "host/rdk/CRhRdkCheckerTexture.h"
#include "host/rdk/RdkDocumentData.h"
#include "host/rdk/RdkObjectData.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"
#include "plugin/BakingSettings.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class CDisplayTestDoc
{
public:
  CDisplayTestDoc()
  {
    setenv("VELMORA_CACHE_DIR", (std::filesystem::path(VELMORA_BIN_DIR) / "cache-display-direct").c_str(), 0);
    RhinoApp().SetActiveDoc(&m_doc);
    CBakingSettings settings;
    settings.SetDisplayBakingEnabled(true);
    settings.SetTextureWidth(32);
    settings.SetTextureHeight(32);
  }
  ~CDisplayTestDoc()
  {
    RhinoApp().SetActiveDoc(nullptr);
    CBakingSettings settings;
    settings.SetDisplayBakingEnabled(true);
    settings.SetTextureWidth(256);
    settings.SetTextureHeight(256);
  }
  CDisplayTestDoc(const CDisplayTestDoc&) = delete;
  CDisplayTestDoc& operator=(const CDisplayTestDoc&) = delete;

  // The unit square [x0, x0 + 1] x [0, 1] at z = 0 as n x n quads, with surface
  // parameters over [0, 1]^2 and no texture coordinates.
  static ON_Mesh Plane(double x0 = 0.0, int n = 2)
  {
    ON_Mesh mesh;
    for (int j = 0; j <= n; j++)
      for (int i = 0; i <= n; i++)
      {
        const double u = double(i) / n, v = double(j) / n;
        mesh.AddVertex({static_cast<float>(x0 + u), static_cast<float>(v), 0.0f});
        mesh.m_S.Append({u, v});
      }
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++)
      {
        const int a = j * (n + 1) + i;
        mesh.AddQuad(a, a + 1, a + n + 2, a + n + 1);
      }
    return mesh;
  }

  // A surface object (or, with `bMeshObject`, a mesh object) drawn with `material`.
  CRhinoObject* AddObject(const ON_Material& material, bool bMeshObject = false, double x0 = 0.0)
  {
    std::unique_ptr<CRhinoObject> object = bMeshObject ? CRhinoObject::CreateMeshObject(Plane(x0))
                                                       : CRhinoObject::CreateSurfaceObject({Plane(x0)});
    ON_3dmObjectAttributes attributes;
    attributes.m_material_index = m_doc.m_material_table.AddMaterial(material);
    attributes.SetMaterialSource(ON::material_from_object);
    object->SetAttributes(attributes);
    return m_doc.AddObject(std::move(object));
  }

  // A document mapping of `type` (a plane mapping of the unit square for type 2); its id.
  ON_UUID AddMapping(ON_TextureMapping::TYPE type)
  {
    ON_TextureMapping mapping;
    mapping.m_type = type;
    if (type == ON_TextureMapping::plane_mapping)
      mapping.SetPlaneMapping({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    return m_doc.m_texture_mapping_table[m_doc.m_texture_mapping_table.AddMapping(mapping)].m_mapping_id;
  }

  // Mapping channel `channel_id` of the object for the current renderer, using `mapping_id`.
  void AddMappingChannel(CRhinoObject* object, int channel_id, const ON_UUID& mapping_id)
  {
    ON_3dmObjectAttributes attributes = object->Attributes();
    ON_MappingRef* ref = attributes.m_rendering_attributes.AddMappingRef(RhinoApp().GetDefaultRenderApp());
    ref->m_mapping_channels.Append({channel_id, mapping_id, ON_Xform()});
    m_doc.ModifyObjectAttributes(CRhinoObjRef(object), attributes);
  }

  // A decal in texture coordinates over the lower-left quarter, showing `image`.
  void AddDecal(CRhinoObject* object, const std::string& image)
  {
    CRhRdkDecal decal;
    decal.m_mapping = IRhRdkDecal::texture_coordinates;
    decal.m_max_u = decal.m_max_v = 0.5;
    decal.m_image_file = ON_wString(image.c_str());
    RhRdkObjectData(*object).Decals(RhinoApp().GetDefaultRenderApp()).push_back(decal);
  }

  // Gives the object a basic material with a checker texture in the child slot of `kind`;
  // the slot is on when `bSlotOn`. Returns the texture for further settings.
  CRhRdkCheckerTexture* AddRdkMaterial(CRhinoObject* object, int kind, bool bSlotOn)
  {
    auto material = std::make_unique<CRhRdkBasicMaterial>();
    material->SetTextureSlotOn(kind, bSlotOn);
    auto* texture = static_cast<CRhRdkCheckerTexture*>(material->SetChild(
        CRhRdkBasicMaterial::ChildSlotName(kind), std::make_unique<CRhRdkCheckerTexture>()));
    RhRdkObjectData(*object).m_material_id = RhRdkDocumentData(m_doc).AddContent(std::move(material))->Id();
    return texture;
  }

  static ON_Texture Texture(ON_Texture::TYPE type, int mapping_channel, const std::string& file = "",
                            bool bOn = true)
  {
    ON_Texture texture;
    texture.m_type = type;
    texture.m_mapping_channel_id = mapping_channel;
    texture.m_filename = ON_wString(file.c_str());
    texture.m_bOn = bOn;
    return texture;
  }

  // A 4 x 4 image file of one colour in the document's own folder (tests run in parallel,
  // and an image rewritten under a running test would change its cache keys); its path.
  std::string ImageFile(const std::string& name, float r, float g, float b) const
  {
    CRhinoDib dib(4, 4);
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 4; x++)
        dib.SetPixel(x, y, r, g, b, 1);
    const std::string path = m_images / name;
    dib.WriteToFile(ON_wString(path.c_str()));
    return path;
  }

  CTestFolder m_images;
  CRhinoDoc m_doc;
};
