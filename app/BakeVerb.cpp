// velmora bake DOC OBJECT --image PATH --size WxH [image options] [--save [PATH]] [--force]: the plug-in's
// BakeTextures command on one object: its diffuse appearance baked into the image file, and
// the object given a material that shows it (kept with --save). It is `velmora run DOC
// BakeTextures --select OBJECT --image PATH --size WxH [--save [PATH]] [--force]`.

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
  std::string m_save_path;
  bool m_bForce = false;
  const CLI::Option* m_save_option = nullptr;
};

int Run(const CProgram& program, const CBakeArguments& args)
{
  CRunRequest request = ObjectImageRequest(args.m_target, "BakeTextures");
  if (args.m_save_option->count() > 0) request.m_save = args.m_save_path;
  request.m_bForce = args.m_bForce;
  return RunCommandRequest(program, request);
}
} // namespace

CVerbRunner DefineBakeVerb(CLI::App& verb)
{
  auto args = std::make_shared<CBakeArguments>();
  AddObjectImageArguments(verb, args->m_target);
  args->m_save_option =
      verb.add_option("--save", args->m_save_path, "Write the changed document (to PATH, else over DOC)")
          ->expected(0, 1)
          ->type_name("[PATH]");
  verb.add_flag("--force", args->m_bForce, "With --save, replace a document file that is read-only");
  return [args](const CProgram& program) { return Run(program, *args); };
}
