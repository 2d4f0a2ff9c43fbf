// velmora normalmap DOC OBJECT --image PATH --size WxH: the plug-in's GenerateNormalMap
// command on one object, with the save-image prompt answered from the command line. It is
// `velmora run DOC GenerateNormalMap --select OBJECT --image PATH --size WxH`, run through
// the run verb itself so that both behave alike.

#include "app/ExitCode.h"
#include "app/Program.h"
#include "app/Verbs.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct CNormalMapArguments
{
  std::string m_document;
  std::string m_object;
  std::string m_image;
  std::string m_size;
};

int Run(const CProgram& program, const CNormalMapArguments& args)
{
  CLI::App run;
  const CVerbRunner runner = DefineRunVerb(run);
  // "--" ends the options, so that a document name starting with "-" stays a name.
  std::vector<std::string> argv = {
      "--select=" + args.m_object, "--image=" + args.m_image, "--size=" + args.m_size, "--", args.m_document,
      "GenerateNormalMap"};
  std::reverse(argv.begin(), argv.end()); // CLI11 takes the arguments last first
  try
  {
    run.parse(argv);
  }
  catch (const CLI::ParseError& e)
  {
    return program.Fail(exit_bad_input, e.what());
  }
  return runner(program);
}
} // namespace

CVerbRunner DefineNormalMapVerb(CLI::App& verb)
{
  auto args = std::make_shared<CNormalMapArguments>();
  verb.add_option("DOC", args->m_document, "The document file")->required();
  verb.add_option("OBJECT", args->m_object, "The object's name or id")->required();
  verb.add_option("--image", args->m_image, "The image file to write (.png, .jpg, .bmp, .tga)")
      ->type_name("PATH")
      ->required();
  verb.add_option("--size", args->m_size, "The image size in pixels")->type_name("WxH")->required();
  return [args](const CProgram& program) { return Run(program, *args); };
}
