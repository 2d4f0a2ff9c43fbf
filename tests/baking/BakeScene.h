#pragma once
// Test scenes for the bakers and the BakeTextures command: a document made active, with one
// object whose material, mapping channels, decals and rendering-kit material a test
// describes. The default object is a unit plane in the world's xy plane with its lower-left
// corner at the origin, so that texture point (u, v) lies at world point (u, v, 0).

#include "host/opennurbs/ON_Material.h"
#include "host/opennurbs/ON_ObjectAttributes.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "host/rdk/CRhRdkBasicMaterial.h"
#include "host/rdk/CRhRdkCheckerTexture.h"
#include "host/rdk/CRhRdkDecal.h"
#include "host/rdk/RdkDocumentData.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/RhinoBuiltInSurfaces.h"
#include "tests/rhino/ScriptedUserInterface.h"
#include "tests/sources/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

// What a scene holds; every field has a plain default, so a test states only what matters.
struct CSceneRecipe
{
  // The geometry: the unit plane unless a test gives meshes of its own (a mesh object then).
  double m_plane_width = 1.0;
  std::vector<ON_Mesh> m_meshes;
  ON_Material m_material;
  std::vector<ON_TextureMapping> m_mappings; // the document's mapping table
  std::vector<ON_MappingChannel> m_channels; // the object's, for the current renderer
  std::vector<CRhRdkDecal> m_decals;         // the object's, for the current renderer
  // The texture in the RDK basic material's bitmap slot; none when not set.
  std::function<std::unique_ptr<CRhRdkTexture>()> m_rdk_texture;
  const wchar_t* m_rdk_slot = L"bitmap-texture";
};

// A fixed id per mapping number, so that two scenes made from equal recipes are equal.
inline ON_UUID SceneMappingId(int n)
{
  ON_UUID id = ON_UuidFromLiteral("7e1e0000-0000-4000-8000-000000000000");
  id.Data1 += static_cast<ON__UINT32>(n);
  return id;
}

// A plane mapping of the world's xy unit square, with a fixed id.
inline ON_TextureMapping PlaneMapping(int n)
{
  ON_TextureMapping mapping;
  mapping.SetPlaneMapping(ON_3dPoint(0, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, 1, 0),
                          ON_3dVector(0, 0, 1));
  mapping.m_mapping_id = SceneMappingId(n);
  return mapping;
}

inline ON_MappingChannel MappingChannel(int channel, int mapping, const ON_Xform& xform = ON_Xform())
{
  ON_MappingChannel mc;
  mc.m_mapping_channel_id = channel;
  mc.m_mapping_id = SceneMappingId(mapping);
  mc.m_object_xform = xform;
  return mc;
}

inline ON_Texture BitmapTexture(const ON_wString& file, int channel = ON_Texture::surface_parameters_channel)
{
  ON_Texture texture;
  texture.m_filename = file;
  texture.m_mapping_channel_id = channel;
  return texture;
}

// A planar decal facing +z over the world rectangle [x0, x0 + w] x [y0, y0 + h].
inline CRhRdkDecal PlanarDecal(const ON_wString& file, double x0, double y0, double w, double h)
{
  CRhRdkDecal decal;
  decal.m_id = ON_UuidFromLiteral("de0a1000-0000-4000-8000-000000000001");
  decal.m_mapping = IRhRdkDecal::planar;
  decal.m_origin = ON_3dPoint(x0, y0, 0);
  decal.m_vector_across = ON_3dVector(w, 0, 0);
  decal.m_vector_up = ON_3dVector(0, h, 0);
  decal.m_image_file = file;
  return decal;
}

// A document made from a recipe and active while the scene lives, with the texture cache in
// a folder of the test's own.
class CBakeScene
{
public:
  CBakeScene(const CSceneRecipe& recipe, const std::string& cache_folder)
  {
    setenv("VELMORA_CACHE_DIR", cache_folder.c_str(), 1);
    std::unique_ptr<CRhinoObject> object;
    if (recipe.m_meshes.empty())
    {
      CRhinoGeometrySource plane;
      plane.m_kind = CRhinoGeometrySource::kind::plane;
      plane.m_width = recipe.m_plane_width;
      plane.m_height = 1.0;
      plane.m_u_segments = plane.m_v_segments = 2;
      object = RhinoCreateBuiltInSurfaceObject(plane);
    }
    else
      object = CRhinoObject::CreateSurfaceObject(recipe.m_meshes);

    ON_Material material = recipe.m_material;
    material.m_material_id = ON_UuidFromLiteral("3a7e0000-0000-4000-8000-000000000001");
    CRhinoObjectAttributes attributes = object->Attributes();
    attributes.m_uuid = ON_UuidFromLiteral("0b1ec700-0000-4000-8000-000000000001");
    attributes.m_material_index = m_doc.m_material_table.AddMaterial(material);
    for (const ON_TextureMapping& mapping : recipe.m_mappings)
      m_doc.m_texture_mapping_table.AddMapping(mapping);
    if (!recipe.m_channels.empty())
    {
      ON_MappingRef* ref = attributes.m_rendering_attributes.AddMappingRef(RhinoApp().GetDefaultRenderApp());
      for (const ON_MappingChannel& mc : recipe.m_channels)
        ref->m_mapping_channels.Append(mc);
    }
    object->SetAttributes(attributes);
    m_object = m_doc.AddObject(std::move(object));

    if (!recipe.m_decals.empty())
      RhRdkObjectData(*m_object).Decals(RhinoApp().GetDefaultRenderApp()) = recipe.m_decals;
    if (recipe.m_rdk_texture)
    {
      auto basic = std::make_unique<CRhRdkBasicMaterial>();
      basic->SetChild(recipe.m_rdk_slot, recipe.m_rdk_texture());
      RhRdkObjectData(*m_object).m_material_id = RhRdkDocumentData(m_doc).AddContent(std::move(basic))->Id();
    }
    RhinoApp().SetActiveDoc(&m_doc);
  }
  ~CBakeScene() { RhinoApp().SetActiveDoc(nullptr); }
  CBakeScene(const CBakeScene&) = delete;
  CBakeScene& operator=(const CBakeScene&) = delete;

  CRhinoDoc m_doc;
  CRhinoObject* m_object = nullptr;
};

// Reads a baked image; fails the test when it cannot.
inline CRhinoDib ReadImage(const ON_wString& path)
{
  CRhinoDib image;
  EXPECT_EQ(image.ReadFromFile(path), 1) << image.LastError();
  return image;
}

inline CRhRdkColor PixelOf(const CRhinoDib& image, int x, int y)
{
  float r = -1, g = -1, b = -1, a = -1;
  EXPECT_TRUE(image.GetPixel(x, y, r, g, b, a)) << x << ", " << y;
  return CRhRdkColor(r, g, b, a);
}
