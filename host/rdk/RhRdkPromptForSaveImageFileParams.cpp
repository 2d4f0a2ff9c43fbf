#include "host/rdk/RhRdkPromptForSaveImageFileParams.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/IRhinoUserInterface.h"

bool RhRdkPromptForSaveImageFileParams(ON_wString& path, int& width, int& height, int& fourth)
{
  if (!RhinoApp().UserInterface().PromptForSaveImage(path, width, height)) return false;
  fourth = 0;
  return true;
}
