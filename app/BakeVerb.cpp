// velmora bake DOC OBJECT --image PATH --size WxH [--save [PATH]]: the plug-in's
// BakeTextures command on one object: its diffuse appearance baked into the image file, and
// the object given a material that shows it (kept with --save). It is `velmora run DOC
// BakeTextures --select OBJECT --image PATH --size WxH [--save [PATH]]`.

#include "app/CommandLine.h"
#include "app/ExitCode.h"
#include "app/Program.h"
#include "app/Verbs.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

namespace
{
struct CBakeArguments
{
  std::string m_document;
  std::string m_object;
  std::string m_image;
  std::string m_size;
  std::string m_save_path;
  const CLI::Option* m_save_option = nullptr;
};

int Run(const CProgram& program, const CBakeArguments& args)
{
  std::vector<std::string> run = {"--select=" + args.m_object, "--image=" + args.m_image,
                                  "--size=" + args.m_size};
  if (args.m_save_option->count() > 0)
    run.push_back(args.m_save_path.empty() ? "--save" : "--save=" + args.m_save_path);
  // "--" ends the options, so that a document name starting with "-" stays a name.
  for (const std::string& positional : {std::string("--"), args.m_document, std::string("BakeTextures")})
    run.push_back(positional);
  const int code = RunThroughRunVerb(program, run);
  if (code == exit_success) program.Say("wrote " + args.m_image);
  return code;
}
} // namespace

CVerbRunner DefineBakeVerb(CLI::App& verb)
{
  auto args = std::make_shared<CBakeArguments>();
  verb.add_option("DOC", args->m_document, "The document file")->required();
  verb.add_option("OBJECT", args->m_object, "The object's name or id")->required();
  verb.add_option("--image", args->m_image, "The image file to write (.png, .jpg, .bmp, .tga)")
      ->type_name("PATH")
      ->required();
  verb.add_option("--size", args->m_size, "The image size in pixels")->type_name("WxH")->required();
  args->m_save_option =
      verb.add_option("--save", args->m_save_path, "Write the changed document (to PATH, else over DOC)")
          ->expected(0, 1)
          ->type_name("[PATH]");
  return [args](const CProgram& program) { return Run(program, *args); };
}
