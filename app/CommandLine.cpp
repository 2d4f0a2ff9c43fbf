/*
 * Turns what a one-object image verb was given into arguments for a run verb built afresh for each
 * call. RunObjectImageCommand does the early refusals, ObjectImageRunOptions spells the options
 * out as text, RunCommandThroughRunVerb adds the positionals, and RunThroughRunVerb parses the
 * list and calls the runner. Nothing is kept between calls, and the exit code of the last step is
 * passed back unchanged.
 */
#include "app/CommandLine.h"

#include "app/ExitCode.h"
#include "app/Program.h"
#include "app/Verbs.h"
#include "host/rhino/CRhinoFloatImage.h"

#include <CLI/CLI.hpp>

int RunThroughRunVerb(const CProgram& program, const std::vector<std::string>& arguments)
{
  // The options must be defined before the parse, and the runner called only after it, since the
  // parse supplies what the runner works on.
  CLI::App run;
  const CVerbRunner runner = DefineRunVerb(run);
  std::vector<std::string> argv(arguments.rbegin(), arguments.rend()); // CLI11 takes the last first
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

int RunCommandThroughRunVerb(const CProgram& program, std::vector<std::string> options,
                             const std::string& document, const std::string& command)
{
  // "--" ends the options, so that a document name starting with "-" stays a name.
  for (const std::string& positional : {std::string("--"), document, command})
    options.push_back(positional);
  return RunThroughRunVerb(program, options);
}

void AddObjectImageArguments(CLI::App& verb, CObjectImageArguments& args)
{
  verb.add_option("DOC", args.m_document, "The document file")->required();
  verb.add_option("OBJECT", args.m_object, "The object's name or id")->required();
  verb.add_option("--image", args.m_image,
                  "The image file to write (.png, .jpg, .bmp, .tga; .exr for half floats)")
      ->type_name("PATH")
      ->required();
  verb.add_option("--size", args.m_size, "The image size in pixels")->type_name("WxH")->required();
  AddImageOptionFlags(verb, args.m_options);
}

std::vector<std::string> ObjectImageRunOptions(const CObjectImageArguments& args)
{
  // Name and value share one token, so an object called "-x" arrives as "--select=-x" and is not
  // taken for an option.
  std::vector<std::string> options = {"--select=" + args.m_object, "--image=" + args.m_image,
                                      "--size=" + args.m_size};
  for (std::string& flag : ImageOptionRunArguments(args.m_options))
    options.push_back(std::move(flag));
  return options;
}

int RunObjectImageCommand(const CProgram& program, const CObjectImageArguments& args,
                          const std::vector<std::string>& more, const std::string& command)
{
  std::string error;
  CRhinoImageOptions image_options;
  // The flags are read first because the format check needs the bit depth they give.
  if (!ReadImageOptionFlags(args.m_options, image_options, error) ||
      !CRhinoFloatImage::CheckOutputFormat(args.m_image, image_options.m_bits, error))
    return program.Fail(exit_bad_input, error);
  std::vector<std::string> options = ObjectImageRunOptions(args);
  // These must go in before RunCommandThroughRunVerb appends "--"; after it they would count as
  // positionals.
  options.insert(options.end(), more.begin(), more.end());
  return RunCommandThroughRunVerb(program, options, args.m_document, command);
}
