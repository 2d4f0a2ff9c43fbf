#pragma once
// The rendering kit's save-image prompt.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/RhinoImageOptions.h"

// Asks the user, through RhinoApp().UserInterface().PromptForSaveImage, for an image file,
// its width and height in pixels and its sampling and padding options. The values passed
// in are the proposals. True when the user confirmed: `path`, `width`, `height` and
// `options` are filled and `fourth` (unused by this kit) is set to 0. False when the user
// cancelled: every output is left as it was.
bool RhRdkPromptForSaveImageFileParams(ON_wString& path, int& width, int& height, int& fourth,
                                       CRhinoImageOptions& options);
