#pragma once
// The display conduit of display-time baking. While the host draws an object, it bakes
// each channel that needs it (the rows of the channel table, baking/BakeChannel.h, in their
// order; the need checker decides for each row) at the settings' texture size, replaces the channel's
// textures in the display material by one texture of the baked file on mapping channel 1, and gives the
// object's render meshes surface-parameter texture coordinates, in which the bakers lay out their images.
// Only the display material and the render meshes change; the object's own material and attributes stay as
// they are. Unchanged objects find their images in the texture cache, so a redraw costs the checks and the
// cache keys.
//
// When a frame opens, the bakes of all the frame's objects are made side by side on the
// program's threads (display/FrameBakes.h), with the results of bakes made one after the
// other, and each object's call takes its own; with one thread, or behind another conduit
// that sets up display attributes (whose changes to the records cannot be foreseen), each
// object bakes when it is drawn.
//
// The plug-in object makes, enables, disables and deletes the one conduit. It keeps
// nothing between frames.

#include "baking/BakeChannel.h"
#include "host/opennurbs/ON_Texture.h"
#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoDisplayConduit.h"

#include <memory>
#include <span>

class CFrameBakes;
class CRhinoObject;

class CVelmoraConduit : public CRhinoDisplayConduit
{
public:
  // Channels SC_SETUPDISPLAYATTRIBUTES and SC_DRAWOBJECT (0x4200); not enabled yet. It
  // bakes the rows of `channels` (borrowed, outliving the conduit), in order: the channel
  // table, or another table of the same rows.
  explicit CVelmoraConduit(std::span<const CBakeChannel> channels = BakeChannels);
  ~CVelmoraConduit() override;

  // Acts on SC_SETUPDISPLAYATTRIBUTES only; true without doing anything on other
  // channels. False when the display attributes, the channel attributes, the object or
  // the display material is missing (nothing changed), or when a render mesh refuses the
  // texture coordinates (textures already swapped stay swapped; the flags stay as they
  // were). Sets the display material's modified flag and clears the display-material
  // flag once something was baked.
  bool ExecConduit(CRhinoDisplayPipeline& dp, unsigned int nChannel, bool& bTerminate) override;
  // A frame that opens gets its bakes made ahead, at the settings' size, when display
  // baking is on, the pool has more than one thread and no conduit that the frame calls
  // before this one sets up display attributes; a frame that closes drops those its
  // objects did not take.
  void NotifyConduit(notification what, CRhinoDisplayPipeline& dp) override;

  // Appends to `material` a texture of `filename` with `type` on mapping channel 1. False,
  // adding nothing, when `material` or `object` is null or `filename` is empty.
  bool ApplyBakedFile(const ON_wString& filename, ON_Texture::TYPE type, CDisplayPipelineMaterial* material,
                      const CRhinoObject* object) const;

private:
  std::span<const CBakeChannel> m_channels;
  std::unique_ptr<CFrameBakes> m_frame_bakes; // the open frame's; null outside a frame or with one thread
};
