#pragma once
// Need checkers: whether one texture channel of an object being drawn must be baked before
// a plain display can show it. A channel needs baking when decals lie on the object
// (diffuse only), when its textures use more than one mapping channel, when one of its
// textures reaches the object through a planar, cylindrical or spherical mapping, or when
// its rendering-kit texture is evaluated at the world point.
//
// A checker is made on the conduit's stack for one object and one draw and asked once. It
// only reads: it bakes nothing, makes no image and touches no file. The records it is
// given are borrowed and may be null; every missing piece makes a test answer false.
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
  CBakingNeedChecker(const CDisplayPipelineAttributes* display_attrs, const CChannelAttributes* channel_attrs,
                     const CRhinoDoc* doc);
  virtual ~CBakingNeedChecker() = default;

  // False in the base; each channel's class answers for its channel.
  virtual bool NeedsBaking() const { return false; }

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

protected:
  // The rules in order, for the channel `channel`: no object or a mesh object, display
  // baking off, no display attributes or their display-material flag clear: false; then
  // decals (when the channel takes them), several mapping channels, a projected mapping,
  // and last the rendering kit's world projection.
  bool ChannelNeedsBaking(const CBakeChannel& channel) const;

  // The object being drawn; null when there is none.
  const CRhinoObject* Object() const;
  // A mapping channel with id `channel_id` of the object's mapping reference `ref` leads
  // to a plane, cylinder or sphere mapping of the document.
  bool IsProjectedChannel(const ON_MappingRef& ref, int channel_id) const;

  const CDisplayPipelineAttributes* m_display_attrs;
  const CChannelAttributes* m_channel_attrs;
  const CRhinoDoc* m_doc;
};

class CDiffuseBakingNeedChecker : public CBakingNeedChecker
{
public:
  using CBakingNeedChecker::CBakingNeedChecker;
  bool NeedsBaking() const override { return ChannelNeedsBaking(DiffuseChannel); }
};

class CTransparencyBakingNeedChecker : public CBakingNeedChecker
{
public:
  using CBakingNeedChecker::CBakingNeedChecker;
  bool NeedsBaking() const override { return ChannelNeedsBaking(TransparencyChannel); }
};

class CBumpBakingNeedChecker : public CBakingNeedChecker
{
public:
  using CBakingNeedChecker::CBakingNeedChecker;
  bool NeedsBaking() const override { return ChannelNeedsBaking(BumpChannel); }
};

class CEmapBakingNeedChecker : public CBakingNeedChecker
{
public:
  using CBakingNeedChecker::CBakingNeedChecker;
  bool NeedsBaking() const override { return ChannelNeedsBaking(EmapChannel); }
};
