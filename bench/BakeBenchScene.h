#pragma once
// The bake benchmark's scene, shared with the test that checks the bake's pixels: a
// 65,000-triangle unit sphere with a bitmap texture through surface parameters, a bitmap
// through a plane mapping on mapping channel 2 (blended half and half) and one planar
// decal, in a document of its own that is active while the scene lives. Its images and the
// texture cache live in a folder of the caller's choice, removed with the scene. The two
// bitmaps are checkers of 16 and 8 squares a side, or, with fine textures, of one texel a
// square (neighbouring texels always differ, as in a photograph).

#include "host/opennurbs/ON_Material.h"
#include "host/opennurbs/ON_ObjectAttributes.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "host/rdk/CRhRdkDecal.h"
#include "host/rdk/RdkObjectData.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/RhinoBuiltInSurfaces.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

// A side x side checker image of cells x cells squares, white and (r, g, b), written to
// `path`; returns the path.
inline ON_wString WriteBenchChecker(const std::filesystem::path& path, int side, int cells, float r, float g,
                                    float b)
{
  CRhinoDib dib(side, side);
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++)
    {
      const bool bOdd = ((x * cells / side) + (y * cells / side)) % 2 != 0;
      dib.SetPixel(x, y, bOdd ? r : 1.0f, bOdd ? g : 1.0f, bOdd ? b : 1.0f, 1.0f);
    }
  const ON_wString file(path.string().c_str());
  dib.WriteToFile(file);
  return file;
}

// Adds `object` to `doc` with the benches' material: the bitmap `surface` through the surface
// parameters and the bitmap `planar` through `plane` on mapping channel 2, blended half and
// half. Returns the object, owned by `doc`.
inline CRhinoObject* AddBenchObject(CRhinoDoc& doc, std::unique_ptr<CRhinoObject> object,
                                    const ON_wString& surface, const ON_wString& planar,
                                    const ON_TextureMapping& plane)
{
  ON_Material material;
  ON_Texture through_surface;
  through_surface.m_filename = surface;
  through_surface.m_mapping_channel_id = ON_Texture::surface_parameters_channel;
  material.AddTexture(through_surface);
  ON_Texture through_plane;
  through_plane.m_filename = planar;
  through_plane.m_mapping_channel_id = 2;
  through_plane.m_blend_RGB[0] = 0.5;
  through_plane.m_blend_RGB[1] = 0.5;
  material.AddTexture(through_plane);
  const int mapping = doc.m_texture_mapping_table.AddMapping(plane);

  CRhinoObjectAttributes attributes = object->Attributes();
  attributes.m_material_index = doc.m_material_table.AddMaterial(material);
  ON_MappingChannel channel;
  channel.m_mapping_channel_id = 2;
  channel.m_mapping_id = doc.m_texture_mapping_table[mapping].m_mapping_id;
  attributes.m_rendering_attributes.AddMappingRef(RhinoApp().GetDefaultRenderApp())
      ->m_mapping_channels.Append(channel);
  object->SetAttributes(attributes);
  return doc.AddObject(std::move(object));
}

class CBakeBenchScene
{
public:
  explicit CBakeBenchScene(const std::filesystem::path& folder, bool bFineTextures = false) : m_folder(folder)
  {
    std::filesystem::create_directories(m_folder);
    setenv("VELMORA_CACHE_DIR", (m_folder / "cache").string().c_str(), 1);

    CRhinoGeometrySource sphere;
    sphere.m_kind = CRhinoGeometrySource::kind::sphere;
    sphere.m_radius = 1.0;
    sphere.m_u_segments = 256;
    sphere.m_v_segments = 127; // 256 x 127 quads: 65,024 triangles

    ON_TextureMapping plane;
    plane.SetPlaneMapping(ON_3dPoint(-1, -1, 0), ON_3dVector(2, 0, 0), ON_3dVector(0, 2, 0),
                          ON_3dVector(0, 0, 2));
    m_object =
        AddBenchObject(m_doc, RhinoCreateBuiltInSurfaceObject(sphere),
                       WriteChecker("surface.png", 512, bFineTextures ? 512 : 16, 0.8f, 0.2f, 0.1f),
                       WriteChecker("planar.png", 512, bFineTextures ? 512 : 8, 0.1f, 0.3f, 0.9f), plane);

    CRhRdkDecal decal;
    decal.m_mapping = IRhRdkDecal::planar;
    decal.m_origin = ON_3dPoint(0.5, -1.0, -0.5); // facing +y, through the whole sphere
    decal.m_vector_across = ON_3dVector(-1, 0, 0);
    decal.m_vector_up = ON_3dVector(0, 0, 1);
    decal.m_image_file = WriteChecker("decal.png", 256, 4, 0.9f, 0.8f, 0.1f);
    RhRdkObjectData(*m_object).Decals(RhinoApp().GetDefaultRenderApp()).push_back(decal);
    RhinoApp().SetActiveDoc(&m_doc);
  }
  ~CBakeBenchScene()
  {
    RhinoApp().SetActiveDoc(nullptr);
    std::filesystem::remove_all(m_folder);
  }
  CBakeBenchScene(const CBakeBenchScene&) = delete;
  CBakeBenchScene& operator=(const CBakeBenchScene&) = delete;

  std::filesystem::path m_folder;
  CRhinoDoc m_doc;
  CRhinoObject* m_object = nullptr; // owned by m_doc

private:
  // WriteBenchChecker into the scene's folder.
  ON_wString WriteChecker(const char* name, int side, int cells, float r, float g, float b) const
  {
    return WriteBenchChecker(m_folder / name, side, cells, r, g, b);
  }
};
