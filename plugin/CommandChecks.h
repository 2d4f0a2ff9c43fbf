#pragma once
// What both image commands check before they work, and how they fail with a reason: the one-line
// reason goes to the host's last error (CRhinoApp::SetLastError), which the front shows.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoCommand.h"
#include "host/rhino/RhinoImageOptions.h"

#include <cstdint>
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

// An image that no face of `object` covers is a result, not a failure: when `covered` (the
// covered pixels of its width x height image; -1 when not counted) is 0, one warning says
// why, from the object's default meshes ("Wuson covers no pixel of the image: its texture
// coordinates have no area", geometry/TextureCoverage.h). Nothing otherwise.
void WarnOfEmptyImage(const CRhinoObject& object, std::int64_t covered, int width, int height);
// A transfer whose rays all missed: when `target` covered pixels (`covered` > 0) and no ray
// hit a source (`hit` 0), one warning ("no ray hit a source: ..."). Nothing otherwise.
void WarnOfNoHit(const CRhinoObject& target, std::int64_t covered, std::int64_t hit);
