/*
 * Puts a conduit on the application's list of enabled conduits and takes it off again, at the
 * latest on destruction, so the list keeps no pointer to a destroyed conduit.
 */
#include "host/rhino/CRhinoDisplayConduit.h"

#include "host/rhino/CRhinoApp.h"

CRhinoDisplayConduit::CRhinoDisplayConduit(ON__UINT64 channel_mask, bool bAutoEnable)
    : m_channel_mask(channel_mask)
{
  if (bAutoEnable) Enable();
}

CRhinoDisplayConduit::~CRhinoDisplayConduit()
{
  // Also runs for a conduit that was never enabled.
  Disable();
}

bool CRhinoDisplayConduit::Enable()
{
  RhinoApp().AddEnabledConduit(this);
  m_bEnabled = true;
  return true;
}

bool CRhinoDisplayConduit::Disable()
{
  RhinoApp().RemoveEnabledConduit(this);
  m_bEnabled = false;
  return true;
}

void CRhinoDisplayConduit::NotifyConduit(notification what, CRhinoDisplayPipeline&)
{
  if (what != pipeline_closed) return;
  m_pDisplayAttrs = nullptr;
  m_pChannelAttrs = nullptr;
  m_pDoc = nullptr;
}
