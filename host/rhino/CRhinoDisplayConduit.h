#pragma once
// A display conduit: code that a display pipeline calls on the channels of its mask while
// it draws. Enabled conduits are listed by the application (RhinoApp().EnabledConduits())
// in the order they were enabled.

#include "host/opennurbs/ON_Defs.h"
#include "host/rhino/CDisplayPipelineAttributes.h"

class CRhinoDisplayPipeline; // the pipeline that draws (a later part of the host)
class CRhinoDoc;

class CRhinoDisplayConduit
{
public:
  enum notification
  {
    pipeline_opened, // a pipeline starts drawing a frame
    pipeline_closed, // the frame is done
  };

  // `channel_mask`: the CSupportChannels bits the conduit wants. With `bAutoEnable` the
  // conduit is enabled at once; otherwise it waits for Enable().
  CRhinoDisplayConduit(ON__UINT64 channel_mask, bool bAutoEnable = false);
  // Disables the conduit.
  virtual ~CRhinoDisplayConduit();
  CRhinoDisplayConduit(const CRhinoDisplayConduit&) = delete;
  CRhinoDisplayConduit& operator=(const CRhinoDisplayConduit&) = delete;

  // Each true; enabling twice or disabling a disabled conduit changes nothing.
  bool Enable();
  bool Disable();
  bool IsEnabled() const { return m_bEnabled; }
  ON__UINT64 ChannelMask() const { return m_channel_mask; }

  // Called for each channel of the mask, with the state below set by the pipeline. False
  // reports that the conduit failed on this call; `bTerminate` set true stops the pipeline
  // from calling further conduits for this channel.
  virtual bool ExecConduit(CRhinoDisplayPipeline& dp, unsigned int nChannel, bool& bTerminate) = 0;
  // Told when a frame starts and ends. The base clears the state below when a frame ends,
  // so that no pointer outlives the pipeline's records.
  virtual void NotifyConduit(notification what, CRhinoDisplayPipeline& dp);

  // Set by the pipeline before each ExecConduit; borrowed, null outside a call.
  CDisplayPipelineAttributes* m_pDisplayAttrs = nullptr;
  CChannelAttributes* m_pChannelAttrs = nullptr;
  CRhinoDoc* m_pDoc = nullptr;

private:
  ON__UINT64 m_channel_mask;
  bool m_bEnabled = false;
};
