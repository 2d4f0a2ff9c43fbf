// velmora normalmap DOC OBJECT --image PATH --size WxH: the plug-in's GenerateNormalMap
// command on one object, with the save-image prompt answered from the command line. It is
// `velmora run DOC GenerateNormalMap --select OBJECT --image PATH --size WxH`, run through
// the run verb itself so that both behave alike.

#include "app/CommandLine.h"
#include "app/Verbs.h"

#include <memory>

CVerbRunner DefineNormalMapVerb(CLI::App& verb)
{
  auto args = std::make_shared<CObjectImageArguments>();
  AddObjectImageArguments(verb, *args);
  return [args](const CProgram& program)
  { return RunCommandRequest(program, ObjectImageRequest(*args, "GenerateNormalMap")); };
}
