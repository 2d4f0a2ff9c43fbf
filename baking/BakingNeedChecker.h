#pragma once
// The need checker: whether one texture channel of an object being drawn must be baked
// before a plain display can show it. A channel needs baking when decals lie on the object
// (channels whose row takes decals: diffuse), when its textures use more than one mapping
// channel, when one of its textures reaches the object through a planar, cylindrical or
// spherical mapping, or when its rendering-kit texture is evaluated at the world point.
//
// What differs between channels is data on their rows of the channel table
// (baking/BakeChannel.h): texture type, child slot, slot kind and whether decals count; one
// class checks every row. A checker is made on the conduit's stack for one object and one
// draw and asked once. It only reads: it bakes nothing, makes no image and touches no file.
// The records it is given are borrowed and may be null; every missing piece makes a test
// answer false.
// "Current render application" below is the one RhinoApp().GetDefaultRenderApp() names.

#include "baking/BakeChannel.h"

class CChannelAttributes;
class CDisplayPipelineAttributes;
class ON_MappingRef;
class CRhinoDoc;
class CRhinoObject;

class CBakingNeedChecker
{
public:
  // The checker of the channel `channel`, a row of the channel table (borrowed; it must
  // outlive the checker), for the pipeline's records.
  CBakingNeedChecker(const CBakeChannel& channel, const CDisplayPipelineAttributes* display_attrs,
                     const CChannelAttributes* channel_attrs, const CRhinoDoc* doc);

  // The rules in order, for the row's channel: no object or a mesh object, display
  // baking off, no display attributes or their display-material flag clear: false; then
  // decals (when the row takes them), several mapping channels, a projected mapping,
  // and last the rendering kit's world projection.
  bool NeedsBaking() const;

  // The object has at least one decal for the current render application.
  bool HasDecals() const;
  // The material's textures of `type`, switched on or not, carry more than one distinct
  // mapping channel id as stored (0 and 1 count as two).
  bool HasSeveralMappingChannels(int type) const;
  // A texture of `channel` reaches the object through a plane, cylinder or sphere
  // mapping of the document. When the object's rendering-kit material is a basic material
  // whose slot for the channel is on and whose child in the channel's child slot is a
  // texture, only that texture's mapping channel is looked at; otherwise the material's
  // switched-on textures of the channel's type (mapping channel 0 read as 1).
  bool HasProjectedMapping(const CBakeChannel& channel) const;
  // The object's rendering-kit material is a basic material with a texture in the
  // channel's child slot that is evaluated at the world point (projection mode 2).
  bool UsesRdkWorldProjection(const CBakeChannel& channel) const;

private:
  // The object being drawn; null when there is none.
  const CRhinoObject* Object() const;
  // A mapping channel with id `channel_id` of the object's mapping reference `ref` leads
  // to a plane, cylinder or sphere mapping of the document.
  bool IsProjectedChannel(const ON_MappingRef& ref, int channel_id) const;

  const CBakeChannel& m_channel;
  const CDisplayPipelineAttributes* m_display_attrs;
  const CChannelAttributes* m_channel_attrs;
  const CRhinoDoc* m_doc;
};
