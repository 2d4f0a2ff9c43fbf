#pragma once
// Verbs that are a plug-in command under a plainer name run it through the run verb, so
// that they behave exactly as `velmora run` does: the same prompts, messages and codes.

#include "app/ImageOptionFlags.h"

#include <string>
#include <vector>

namespace CLI
{
class App;
}
class CProgram;

// Runs `velmora run` with `arguments` (as they would follow "run" on the command line) and
// returns its exit code; arguments the run verb refuses give exit_bad_input with its reason.
int RunThroughRunVerb(const CProgram& program, const std::vector<std::string>& arguments);

// Runs the plug-in command `command` on the document file `document` through the run verb,
// with the run verb's `options`; a document name starting with "-" stays a name.
int RunCommandThroughRunVerb(const CProgram& program, std::vector<std::string> options,
                             const std::string& document, const std::string& command);

// What a verb that runs a command on one object into an image file is given.
struct CObjectImageArguments
{
  std::string m_document;
  std::string m_object;        // name or id
  std::string m_image;         // the image file to write
  std::string m_size;          // "WxH", checked by the run verb
  CImageOptionFlags m_options; // handed on as given, checked by the run verb
};

// Adds DOC, OBJECT, --image PATH and --size WxH, all required, and the image option flags
// to `verb`, bound to `args` (which must outlive the parse).
void AddObjectImageArguments(CLI::App& verb, CObjectImageArguments& args);

// The run verb's options that pick the object and answer the save-image prompt (with the
// image option flags that were given).
std::vector<std::string> ObjectImageRunOptions(const CObjectImageArguments& args);

// Runs `command` on the object of `args` through the run verb, with `more` options; an
// image path of no format the host writes is refused first (exit_bad_input), before any
// work.
int RunObjectImageCommand(const CProgram& program, const CObjectImageArguments& args,
                          const std::vector<std::string>& more, const std::string& command);
