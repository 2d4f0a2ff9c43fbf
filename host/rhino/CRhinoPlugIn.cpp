/*
 * Registers a plug-in object with the application's plug-in manager for as long as it lives, and
 * gives the document hooks defaults that report success without touching the archive.
 */
#include "host/rhino/CRhinoPlugIn.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoPlugInManager.h"

CRhinoPlugIn::CRhinoPlugIn()
{
  RhinoApp().PlugIns().PlugInConstructed(this);
}

CRhinoPlugIn::~CRhinoPlugIn()
{
  RhinoApp().PlugIns().PlugInDestroyed(this);
}

bool CRhinoPlugIn::CallWriteDocument(const CRhinoFileWriteOptions&)
{
  return true;
}

bool CRhinoPlugIn::WriteDocument(CRhinoDoc&, ON_BinaryArchive&, const CRhinoFileWriteOptions&)
{
  return true;
}

bool CRhinoPlugIn::ReadDocument(CRhinoDoc&, ON_BinaryArchive&, const CRhinoFileReadOptions&)
{
  return true;
}
