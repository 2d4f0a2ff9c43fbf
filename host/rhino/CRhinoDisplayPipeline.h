#pragma once
// The display pipeline: draws a document's objects, as a viewport sees them, into a
// CRhinoDib, the way a plain shaded display does. For each object, in document order, it
// builds the display attributes (a display material that starts as a copy of the
// object's material, display-material flag set, modified flag clear) and the channel
// attributes (the object), calls every enabled conduit whose mask has the channel, first
// on SC_SETUPDISPLAYATTRIBUTES and then on SC_DRAWOBJECT, and draws the object's render
// meshes with the display material as the conduits left it. Conduits that change the
// render meshes change the object's own render meshes.
//
// What a plain display shows of a material: the diffuse colour, the transparency, the
// switched-on bitmap textures (type 1) blended over the diffuse colour, and switched-on
// transparency textures (type 3) as coverage, all sampled through the render meshes' own
// texture coordinates whatever a texture's mapping channel, and the first switched-on bump
// texture marked as a tangent-space normal map, which lights the pixels with its normals
// (bump textures without the mark are not shown). Decals, rendering-kit
// textures and texture mappings are not shown. A texture whose file cannot be read is
// left out. See-through objects are drawn after the opaque ones. Textures are filtered as
// SetTextureFilter says: trilinear, with mipmaps, unless set otherwise.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoRasterizer.h"
#include "host/rhino/CRhinoViewport.h"

#include <string>
#include <vector>

class CRhinoDib;
class CRhinoDisplayConduit;
class CRhinoDoc;
class CRhinoObject;

class CRhinoDisplayPipeline
{
public:
  // Draws `doc` (borrowed for the pipeline's life).
  explicit CRhinoDisplayPipeline(CRhinoDoc& doc);
  CRhinoDisplayPipeline(const CRhinoDisplayPipeline&) = delete;
  CRhinoDisplayPipeline& operator=(const CRhinoDisplayPipeline&) = delete;

  CRhinoDoc& Document() const { return m_doc; }
  void SetTextureFilter(CRhinoTextureFilter filter) { m_filter = filter; }
  // Draws only these objects of the document (borrowed), in document order; empty: all.
  // Conduits are called for the drawn objects only.
  void SetDrawnObjects(std::vector<const CRhinoObject*> objects) { m_drawn = std::move(objects); }
  // The objects a frame draws, in document order (borrowed from the document): those set by
  // SetDrawnObjects, else all. A conduit may look ahead at them when the frame opens.
  std::vector<const CRhinoObject*> FrameObjects() const;
  // The conduits the open frame calls (borrowed), in the order it calls them; empty outside
  // a frame. A conduit may look at which others run before it.
  const std::vector<CRhinoDisplayConduit*>& FrameConduits() const { return m_conduits; }

  // The camera of a view of `doc` at width x height pixels: the named view `view_name`
  // when it is not empty, else a view that frames the render meshes of all objects (an
  // empty document gets CRhinoViewport's default camera). False with one line in `error`
  // for a size below 1, an unknown view name or a named view whose camera is unusable.
  static bool SetupViewport(const CRhinoDoc& doc, const ON_wString& view_name, int width, int height,
                            CRhinoViewport& viewport, std::string& error);

  // False, with one line in `error`, when the render meshes of FrameObjects() ask the
  // rasterizer for more than RhinoLimits::MaxRenderPixelWork pixels in a frame of `viewport`
  // (CRhinoRasterizer::PixelWork); for frames of outside input, asked before DrawFrame. A
  // frame above DrawFrame's size limit passes: DrawFrame refuses it.
  bool CheckPixelWork(const CRhinoViewport& viewport, std::string& error) const;

  // Draws one frame into `dib`, which is made anew at the viewport's size. The enabled
  // conduits are told when the frame opens and closes. The document is the application's
  // active document during the frame; the one active before is restored after it. False, with one line in
  // `error`, when the image cannot be made; nothing is drawn and no conduit is called then.
  bool DrawFrame(const CRhinoViewport& viewport, CRhinoDib& dib, std::string& error);

private:
  CRhinoDoc& m_doc;
  CRhinoTextureFilter m_filter = CRhinoTextureFilter::trilinear;
  std::vector<const CRhinoObject*> m_drawn;
  std::vector<CRhinoDisplayConduit*> m_conduits; // the open frame's
};
