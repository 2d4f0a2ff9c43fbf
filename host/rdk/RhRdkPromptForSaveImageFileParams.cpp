/*
 * Passes the request to the current user interface and writes the extra output only after
 * confirmation, so cancelling leaves it alone.
 */
#include "host/rdk/RhRdkPromptForSaveImageFileParams.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/IRhinoUserInterface.h"

bool RhRdkPromptForSaveImageFileParams(ON_wString& path, int& width, int& height, int& fourth,
                                       CRhinoImageOptions& options)
{
  if (!RhinoApp().UserInterface().PromptForSaveImage(path, width, height, options)) return false;
  fourth = 0;
  return true;
}
