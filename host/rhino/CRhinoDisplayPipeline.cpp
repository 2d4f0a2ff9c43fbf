#include "host/rhino/CRhinoDisplayPipeline.h"

#include "host/rhino/RhinoLimits.h"

#include "host/rhino/CDisplayPipelineAttributes.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDisplayConduit.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoMaterialTable.h"
#include "host/rhino/CRhinoObject.h"
#include "host/rhino/CRhinoRasterizer.h"
#include "host/rhino/CRhinoUdimImages.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The frame's image and the rasterizer's colour and depth buffers together may take what
// an output image of the largest size takes (256 Mpx of 3 bytes).
constexpr std::int64_t kBytesPerPixel = 3 + sizeof(CRhinoRasterColor) + sizeof(float);
constexpr std::int64_t kMaxPixels = RhinoLimits::MaxOutputPixels * 3 / kBytesPerPixel;

// The viewport's background: a light grey.
const CRhinoRasterColor kBackground{0.63f, 0.63f, 0.65f};

// Texture images read for one frame, by file name; a file that cannot be read is kept as
// null so that it is tried once. With mipmaps when the filter needs them.
class CImageCache
{
public:
  explicit CImageCache(CRhinoTextureFilter filter) : m_filter(filter) {}

  // The image of `filename`: the one `material` holds in memory under that name, else the
  // file's.
  const CRhinoRasterImage* Find(const ON_wString& filename, const CDisplayPipelineMaterial& material)
  {
    if (filename.IsEmpty()) return nullptr;
    if (auto held = material.m_images.find(filename.Str()); held != material.m_images.end() && held->second)
    {
      auto [entry, bNew] = m_held.try_emplace(held->second.get());
      CHeld& image = entry->second;
      if (bNew)
      {
        image.m_dib = held->second;
        if (Reserve(*held->second, m_bytes)) image.m_raster = Convert(*held->second);
        if (image.m_raster && m_filter == CRhinoTextureFilter::trilinear) image.m_raster->MakeMipmaps();
      }
      return image.m_raster.get();
    }
    auto [it, bInserted] = m_images.try_emplace(filename.Str());
    if (bInserted)
    {
      it->second = Read(filename, m_bytes);
      if (it->second && m_filter == CRhinoTextureFilter::trilinear) it->second->MakeMipmaps();
    }
    return it->second.get();
  }

private:
  // The frame's float copies of its textures take at most half the texture memory of a run;
  // a texture beyond that is not shown.
  static constexpr std::size_t kMaxBytes = RhinoLimits::MaxTextureBytes / 2;

  static std::unique_ptr<CRhinoRasterImage> Read(const ON_wString& filename, std::size_t& bytes)
  {
    if (const std::string pattern = UdimSetPattern(filename.ToUtf8()); !pattern.empty())
    {
      const CRhinoUdimImages set(pattern);
      if (set.IsEmpty())
      {
        RhinoApp().Warning("the UDIM set " + pattern + " has no image");
        return nullptr;
      }
      std::vector<CRhinoRasterImage> tiles(kUdimTileCount);
      for (int tile = kUdimFirstTile; tile <= kUdimLastTile; tile++)
        if (const CRhinoDib* dib = set.Tile(tile); dib && Reserve(*dib, bytes))
          tiles[static_cast<std::size_t>(tile - kUdimFirstTile)] = std::move(*Convert(*dib));
      auto image = std::make_unique<CRhinoRasterImage>();
      image->SetUdimTiles(std::move(tiles));
      return image;
    }
    CRhinoDib dib;
    if (dib.ReadFromFile(filename) != 1)
    {
      RhinoApp().Warning(dib.LastError());
      return nullptr;
    }
    return Reserve(dib, bytes) ? Convert(dib) : nullptr;
  }

  // Counts the float copy of `dib` in `bytes`, a third more for mipmaps whether made or not;
  // false, counting nothing, when it would pass the frame's limit.
  static bool Reserve(const CRhinoDib& dib, std::size_t& bytes)
  {
    const std::size_t size = std::size_t(dib.Width()) * dib.Height() * sizeof(CRhinoRasterColor) * 4 / 3;
    if (bytes + size > kMaxBytes) return false;
    bytes += size;
    return true;
  }

  static std::unique_ptr<CRhinoRasterImage> Convert(const CRhinoDib& dib)
  {
    auto image = std::make_unique<CRhinoRasterImage>(dib.Width(), dib.Height());
    for (int y = 0; y < dib.Height(); y++)
    {
      const unsigned char* row = dib.Row(y);
      for (int x = 0; x < dib.Width(); x++)
        image->SetTexel(x, y, {row[3 * x] / 255.0f, row[3 * x + 1] / 255.0f, row[3 * x + 2] / 255.0f});
    }
    return image;
  }

  CRhinoTextureFilter m_filter;
  std::map<std::wstring, std::unique_ptr<CRhinoRasterImage>> m_images;
  std::size_t m_bytes = 0; // of the float copies made
  // Images held in memory by display materials, converted once per frame (null past the
  // limit); each kept alive while the frame lasts, so that its address names it.
  struct CHeld
  {
    std::shared_ptr<const CRhinoDib> m_dib;
    std::unique_ptr<CRhinoRasterImage> m_raster;
  };
  std::map<const CRhinoDib*, CHeld> m_held;
};

CRhinoRasterColor ColorOf(const ON_Color& c)
{
  return {static_cast<float>(c.FractionRed()), static_cast<float>(c.FractionGreen()),
          static_cast<float>(c.FractionBlue())};
}

// What the rasterizer shows of a display material.
CRhinoRasterMaterial RasterMaterialOf(const CDisplayPipelineMaterial& display, CImageCache& images,
                                      CRhinoTextureFilter filter)
{
  const ON_Material& material = display.m_FrontMaterial;
  CRhinoRasterMaterial raster;
  raster.m_filter = filter;
  raster.m_diffuse = ColorOf(material.m_diffuse);
  raster.m_opacity = static_cast<float>(1.0 - std::clamp(material.m_transparency, 0.0, 1.0));
  for (int i = 0; i < material.m_textures.Count(); i++)
  {
    const ON_Texture& texture = material.m_textures[i];
    if (!texture.m_bOn) continue;
    if (texture.m_type == ON_Texture::bitmap_texture)
    {
      const CRhinoRasterImage* image = images.Find(texture.m_filename, display);
      if (!image) continue;
      CRhinoRasterColorLayer layer;
      layer.m_image = image;
      layer.m_constant = ColorOf(texture.m_blend_constant);
      for (int k = 0; k < 4; k++)
        layer.m_blend[k] = static_cast<float>(texture.m_blend_RGB[k]);
      raster.m_color_layers.push_back(layer);
    }
    else if (texture.m_type == ON_Texture::transparency_texture)
    {
      if (const CRhinoRasterImage* image = images.Find(texture.m_filename, display))
        raster.m_coverage_layers.push_back(image);
    }
    else if (texture.IsTangentSpaceNormalMap() && !raster.m_normal_map)
    {
      raster.m_normal_map = images.Find(texture.m_filename, display);
      raster.m_bNormalMapGreenDown = texture.m_normal_map == ON_Texture::tangent_space_normal_map_y_down;
    }
  }
  return raster;
}

bool IsSeeThrough(const CRhinoRasterMaterial& material)
{
  return material.m_opacity < 1.0f || !material.m_coverage_layers.empty();
}

// Calls the conduits whose mask has `channel` with the pipeline's records for one object.
void ExecChannel(const std::vector<CRhinoDisplayConduit*>& conduits, unsigned int channel,
                 CDisplayPipelineAttributes& display, CChannelAttributes& channel_attrs, CRhinoDoc& doc,
                 CRhinoDisplayPipeline& pipeline)
{
  channel_attrs.m_nChannel = channel;
  for (CRhinoDisplayConduit* conduit : conduits)
  {
    if (!(conduit->ChannelMask() & channel)) continue;
    conduit->m_pDisplayAttrs = &display;
    conduit->m_pChannelAttrs = &channel_attrs;
    conduit->m_pDoc = &doc;
    bool bTerminate = false;
    conduit->ExecConduit(pipeline, channel, bTerminate);
    // The records live only for this object's calls.
    conduit->m_pDisplayAttrs = nullptr;
    conduit->m_pChannelAttrs = nullptr;
    conduit->m_pDoc = nullptr;
    if (bTerminate) break;
  }
}

void DrawRenderMeshes(const CRhinoObject& object, const CRhinoRasterMaterial& material,
                      CRhinoRasterizer& raster)
{
  ON_SimpleArray<const ON_Mesh*> meshes;
  object.GetMeshes(ON::render_mesh, meshes);
  for (const ON_Mesh* mesh : meshes)
    if (mesh) raster.DrawMesh(*mesh, material);
}

void CopyToDib(const CRhinoRasterizer& raster, CRhinoDib& dib)
{
  const auto byte = [](float f)
  { return static_cast<unsigned char>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
  for (int y = 0; y < raster.Height(); y++)
  {
    unsigned char* row = dib.Row(y);
    for (int x = 0; x < raster.Width(); x++)
    {
      const CRhinoRasterColor c = raster.Pixel(x, y);
      row[3 * x] = byte(c.r);
      row[3 * x + 1] = byte(c.g);
      row[3 * x + 2] = byte(c.b);
    }
  }
}
} // namespace

CRhinoDisplayPipeline::CRhinoDisplayPipeline(CRhinoDoc& doc) : m_doc(doc) {}

bool CRhinoDisplayPipeline::SetupViewport(const CRhinoDoc& doc, const ON_wString& view_name, int width,
                                          int height, CRhinoViewport& viewport, std::string& error)
{
  if (!viewport.SetScreenSize(width, height))
  {
    error = "image size " + std::to_string(width) + "x" + std::to_string(height) + " must be at least 1x1";
    return false;
  }
  if (!view_name.IsEmpty())
  {
    const auto view = std::find_if(doc.m_named_views.begin(), doc.m_named_views.end(),
                                   [&](const CRhinoNamedView& v) { return v.m_name == view_name; });
    if (view == doc.m_named_views.end())
    {
      error = "the document has no view named \"" + view_name.ToUtf8() + "\"";
      return false;
    }
    if (!viewport.SetCamera(*view))
    {
      error = "view \"" + view_name.ToUtf8() + "\" has an unusable camera";
      return false;
    }
    return true;
  }

  constexpr double inf = std::numeric_limits<double>::infinity();
  ON_3dPoint box_min(inf, inf, inf), box_max(-inf, -inf, -inf);
  for (int i = 0; i < doc.ObjectCount(); i++)
  {
    ON_SimpleArray<const ON_Mesh*> meshes;
    if (const CRhinoObject* object = doc.Object(i)) object->GetMeshes(ON::render_mesh, meshes);
    for (const ON_Mesh* mesh : meshes)
      for (int v = 0; mesh && v < mesh->VertexCount(); v++)
      {
        const ON_3fPoint& p = mesh->m_V[v];
        box_min = {std::min<double>(box_min.x, p.x), std::min<double>(box_min.y, p.y),
                   std::min<double>(box_min.z, p.z)};
        box_max = {std::max<double>(box_max.x, p.x), std::max<double>(box_max.y, p.y),
                   std::max<double>(box_max.z, p.z)};
      }
  }
  viewport.ZoomExtents(box_min, box_max); // keeps the default camera for an empty document
  return true;
}

std::vector<const CRhinoObject*> CRhinoDisplayPipeline::FrameObjects() const
{
  std::vector<const CRhinoObject*> objects;
  for (int i = 0; i < m_doc.ObjectCount(); i++)
  {
    const CRhinoObject* object = m_doc.Object(i);
    if (object && (m_drawn.empty() || std::find(m_drawn.begin(), m_drawn.end(), object) != m_drawn.end()))
      objects.push_back(object);
  }
  return objects;
}

bool CRhinoDisplayPipeline::CheckPixelWork(const CRhinoViewport& viewport, std::string& error) const
{
  // A frame above the size limit is DrawFrame's to refuse.
  if (std::int64_t(viewport.Width()) * viewport.Height() > kMaxPixels) return true;
  std::int64_t work = 0;
  for (const CRhinoObject* object : FrameObjects())
  {
    ON_SimpleArray<const ON_Mesh*> meshes;
    object->GetMeshes(ON::render_mesh, meshes);
    for (const ON_Mesh* mesh : meshes)
      if (mesh) work += CRhinoRasterizer::PixelWork(viewport, *mesh);
    if (work > RhinoLimits::MaxRenderPixelWork)
    {
      error = "cannot render " + std::to_string(viewport.Width()) + "x" + std::to_string(viewport.Height()) +
              ": the triangles cover more than " + std::to_string(RhinoLimits::MaxRenderPixelWork) +
              " pixels of the frame in all (their bounding boxes), the limit of a render";
      return false;
    }
  }
  return true;
}

bool CRhinoDisplayPipeline::DrawFrame(const CRhinoViewport& viewport, CRhinoDib& dib, std::string& error)
{
  if (std::int64_t(viewport.Width()) * viewport.Height() > kMaxPixels)
  {
    error = "cannot render " + std::to_string(viewport.Width()) + "x" + std::to_string(viewport.Height()) +
            ": above the limit of " + std::to_string(kMaxPixels) +
            " pixels per render (256 Mpx of 3 bytes, counting the rasterizer's colour and depth buffers)";
    return false;
  }
  if (!dib.CreateDib(viewport.Width(), viewport.Height(), 24))
  {
    error = dib.LastError();
    return false;
  }
  // The document drawn is the active one while the conduits run: the rendering kit and
  // the bakers they call look things up in the active document.
  struct CActiveDocument
  {
    CRhinoDoc* m_previous = RhinoApp().ActiveDoc();
    ~CActiveDocument() { RhinoApp().SetActiveDoc(m_previous); }
  } const restore;
  RhinoApp().SetActiveDoc(&m_doc);
  // A conduit that enables or disables conduits while drawing changes the next frame.
  m_conduits = RhinoApp().EnabledConduits();
  const std::vector<CRhinoDisplayConduit*>& conduits = m_conduits;
  for (CRhinoDisplayConduit* conduit : conduits)
    conduit->NotifyConduit(CRhinoDisplayConduit::pipeline_opened, *this);

  CRhinoRasterizer raster(viewport);
  raster.Clear(kBackground);
  CImageCache images(m_filter);
  std::vector<std::pair<const CRhinoObject*, CRhinoRasterMaterial>> see_through;
  for (const CRhinoObject* object : FrameObjects())
  {
    CDisplayPipelineMaterial material;
    material.m_FrontMaterial = object->ObjectMaterial();
    CDisplayPipelineAttributes display;
    display.m_pMaterial = &material;
    CChannelAttributes channel;
    channel.m_pObject = object;
    ExecChannel(conduits, CSupportChannels::SC_SETUPDISPLAYATTRIBUTES, display, channel, m_doc, *this);
    ExecChannel(conduits, CSupportChannels::SC_DRAWOBJECT, display, channel, m_doc, *this);

    CRhinoRasterMaterial raster_material = RasterMaterialOf(material, images, m_filter);
    if (IsSeeThrough(raster_material))
      see_through.emplace_back(object, std::move(raster_material));
    else
      DrawRenderMeshes(*object, raster_material, raster);
  }
  for (const auto& [object, raster_material] : see_through)
    DrawRenderMeshes(*object, raster_material, raster);

  for (CRhinoDisplayConduit* conduit : conduits)
    conduit->NotifyConduit(CRhinoDisplayConduit::pipeline_closed, *this);
  m_conduits.clear();
  CopyToDib(raster, dib);
  return true;
}
