#pragma once
// How every command fails, and what the image commands check before they work.

#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoCommand.h"
#include "host/rhino/RhinoImageOptions.h"

#include <cstdint>
#include <string>

class CRhinoObject;

// The phases of the commands' progress bars (CRhinoProgressJob), in one wording for every
// command: making the image (drawing it, and what the bake encodes for the cache), then
// writing the user's file (encoding what is left, and the write). Each command gives them
// shares as measured for its outputs.
inline constexpr const wchar_t* kBakingPhase = L"Baking";
inline constexpr const wchar_t* kWritingPhase = L"Writing";

// The one way a command fails: `reason` (one line, without a prefix) and `kind` go to the
// host's last error (CRhinoApp::SetLastError), which the program shows as one line
// "velmora: REASON" with the kind's exit code (input 2, work 3). Returns
// CRhinoCommand::failure, for `return CommandFailure(...)`. A command prints nothing else
// about its failure.
CRhinoCommand::result CommandFailure(const std::string& reason,
                                     CRhinoApp::error_kind kind = CRhinoApp::error_kind::work);

// The object's name, or its id when it has none (as the messages name it).
std::string CommandObjectName(const CRhinoObject& object);

// `n` with its digits in groups of three, as the commands' reports count pixels and faces
// ("1,048,576").
std::string GroupedDigits(long long n);

// Whether an image command can write `path` with `options`: if not (no image file the host
// can write: CRhinoDib's formats, or for more than 8 bits CRhinoFloatImage's), it has failed
// through CommandFailure as an input failure, and this returns true.
bool FailsImageOutputCheck(const ON_wString& path, const CRhinoImageOptions& options);
// FailsImageOutputCheck, then whether one of the object's default meshes has texture
// coordinates or surface parameters: if none has, the command has failed through
// CommandFailure ("Vase has no texture coordinates"; an object without a name is named by
// its id: a failure of the work), and this returns true.
bool FailsImageCommandChecks(const ON_wString& path, const CRhinoImageOptions& options,
                             const CRhinoObject& object);

// An image that no face of `object` covers is a result, not a failure: when `covered` (the
// covered pixels of its width x height image; -1 when not counted) is 0, one warning says
// why, from the object's default meshes ("Wuson covers no pixel of the image: its texture
// coordinates have no area", geometry/TextureCoverage.h). Nothing otherwise. With `bUdimHint`
// (a command that takes --udim), faces wholly beyond 0..1 add the hint "use --udim" to that
// warning, and an image that covers pixels while some faces lie beyond is warned about too
// ("Body has faces outside 0..1 that the image does not show (tile 1002); use --udim ...").
void WarnOfEmptyImage(const CRhinoObject& object, std::int64_t covered, int width, int height,
                      bool bUdimHint = false);
// Tells the host the image file `file` that a command wrote of `object`
// (CRhinoApp::ReportWrittenImage): `map` what it holds, the tile of `options`, its bits (16
// for a file kept finer than 8 bits), the covered and hit pixels (-1 not counted) and the
// seconds its work took.
void ReportWrittenImage(const CRhinoObject& object, const std::string& file, const char* map, int width,
                        int height, const CRhinoImageOptions& options, std::int64_t covered, std::int64_t hit,
                        double seconds);

// A transfer whose rays all missed: when `target` covered pixels (`covered` > 0) and no ray
// hit a source (`hit` 0), one warning ("no ray hit a source: ..."). Nothing otherwise.
void WarnOfNoHit(const CRhinoObject& target, std::int64_t covered, std::int64_t hit);
