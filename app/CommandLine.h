#pragma once
// Verbs that are a plug-in command under a plainer name on one object into an image file
// (bake, normalmap, demo) fill a run request (app/RunRequest.h) from these arguments.

#include "app/ImageOptionFlags.h"
#include "app/RunRequest.h"

#include <string>

namespace CLI
{
class App;
}
class CProgram;

// What a verb that runs a command on one object into an image file is given.
struct CObjectImageArguments
{
  std::string m_document;
  std::string m_object;        // name or id
  std::string m_image;         // the image file to write
  std::string m_size;          // "WxH", checked by the run
  CImageOptionFlags m_options; // read by the run
};

// Adds DOC, OBJECT (optional unless `bObjectRequired`), --image PATH and --size WxH, the
// others required, and the image option flags to `verb`, bound to `args` (which must outlive
// the parse).
void AddObjectImageArguments(CLI::App& verb, CObjectImageArguments& args, bool bObjectRequired = true);

// The run of `command` that picks the object and answers the save-image prompt; an image
// path of no format the host writes is refused first (exit_bad_input), before any work.
CRunRequest ObjectImageRequest(const CObjectImageArguments& args, const std::string& command);
