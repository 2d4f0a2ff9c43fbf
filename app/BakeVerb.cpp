// velmora bake DOC (OBJECT | --objects A B ... | --all) --image PATH --size WxH [image options]
// [--save [PATH]] [--force]: the plug-in's BakeTextures command on the objects: each one's
// diffuse appearance baked into its image file, as if baked alone, and the object given a
// material that shows it (kept with --save). It is `velmora run DOC BakeTextures --select
// OBJECT ... --image PATH --size WxH [--save [PATH]] [--force]`: one document read, one run.
// Several objects need a name template with {object} for the image (checked first).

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
  CObjectImageArguments m_target;
  std::vector<std::string> m_objects;
  bool m_bAll = false;
  std::string m_save_path;
  bool m_bForce = false;
  const CLI::Option* m_save_option = nullptr;
};

int Run(const CProgram& program, const CBakeArguments& args)
{
  const int ways = !args.m_target.m_object.empty() + !args.m_objects.empty() + args.m_bAll;
  if (ways != 1) return program.Fail(exit_bad_input, "bake needs one of OBJECT, --objects A B ... or --all");
  CRunRequest request = ObjectImageRequest(args.m_target, "BakeTextures");
  if (args.m_target.m_object.empty()) request.m_select = args.m_objects;
  request.m_bSelectAll = args.m_bAll;
  const bool bSeveral = args.m_bAll || args.m_objects.size() > 1;
  if (bSeveral && args.m_target.m_image.find("{object}") == std::string::npos)
    return program.Fail(exit_bad_input, "--image " + args.m_target.m_image +
                                            " names one file for several objects: put {object} in it "
                                            "(--image 'out/{object}.png')");
  // The names a template makes are checked before any work; a plain path of one image goes as it did.
  if (bSeveral || args.m_target.m_image.find_first_of("{}") != std::string::npos)
    request.m_image_maps = {"diffuse"};
  if (args.m_save_option->count() > 0) request.m_save = args.m_save_path;
  request.m_bForce = args.m_bForce;
  return RunCommandRequest(program, request);
}
} // namespace

CVerbRunner DefineBakeVerb(CLI::App& verb)
{
  auto args = std::make_shared<CBakeArguments>();
  AddObjectImageArguments(verb, args->m_target, false);
  verb.add_option("--objects", args->m_objects,
                  "Several objects by name or id, each baked as if alone into the file the --image template "
                  "names for it ({object}, {size})")
      ->type_name("A B ...");
  verb.add_flag("--all", args->m_bAll, "Every object of the document, as --objects");
  args->m_save_option =
      verb.add_option("--save", args->m_save_path, "Write the changed document (to PATH, else over DOC)")
          ->expected(0, 1)
          ->type_name("[PATH]");
  verb.add_flag("--force", args->m_bForce, "With --save, replace a document file that is read-only");
  return [args](const CProgram& program) { return Run(program, *args); };
}
