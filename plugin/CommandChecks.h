#pragma once
// What both image commands check before they work, and how they fail with a reason: the one-line
// reason goes to the host's last error (CRhinoApp::SetLastError), which the front shows.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoCommand.h"
#include "host/rhino/RhinoImageOptions.h"

#include <string>

class CRhinoObject;

// Sets the host's last error to `reason` and returns CRhinoCommand::failure.
CRhinoCommand::result CommandFailure(const std::string& reason);

// The reason an image command cannot write `path` for `object`, or empty. Checked in this order:
// `path` is no image file the host can write with `options` (CRhinoDib's formats, or for more
// than 8 bits CRhinoFloatImage's); none of the object's default meshes has texture coordinates
// or surface parameters ("Vase has no texture coordinates"; an object without a name is named
// by its id).
std::string ImageCommandProblem(const ON_wString& path, const CRhinoImageOptions& options,
                                const CRhinoObject& object);
