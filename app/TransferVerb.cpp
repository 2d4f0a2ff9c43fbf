// velmora transfer DOC --to LOW --from HIGH [--from ...] --map MAP --image PATH --size WxH
// [--front D --rear D] [--normal-y up|down] [--samples N] [--cage OBJ] [--padding N] [--save [PATH]]
// [--force]: the plug-in's TransferTextures command, run through the run verb (the target pre-selected, the
// sources answering the second pick, the rest the command's options) so that both behave alike. The values
// are checked here first, so that a bad one is a bad argument.

#include "app/CommandLine.h"
#include "app/ExitCode.h"
#include "app/Program.h"
#include "app/Verbs.h"
#include "transfer/TransferBaker.h"
#include "transfer/TransferMaps.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct CTransferArguments
{
  std::string m_document;
  std::string m_target;
  std::vector<std::string> m_sources;
  std::string m_map;
  std::string m_image;
  std::string m_size;
  std::string m_front = "auto";
  std::string m_rear = "auto";
  std::string m_normal_y = "up";
  int m_samples = 16;
  std::string m_cage = "none";
  std::string m_padding = "0";
  std::string m_save_path;
  bool m_bForce = false;
  const CLI::Option* m_save_option = nullptr;
};

int Run(const CProgram& program, const CTransferArguments& args)
{
  if (!FindTransferMap(args.m_map))
    return program.Fail(exit_bad_input,
                        "bad --map " + args.m_map + ": expected one of " + TransferMapNames());
  std::string sources;
  for (const std::string& source : args.m_sources)
  {
    if (source.find(',') != std::string::npos)
      return program.Fail(exit_bad_input,
                          "bad --from " + source + ": an object name with a comma cannot be picked");
    sources += (sources.empty() ? "" : ",") + source;
  }
  std::vector<std::string> options = {"--select=" + args.m_target,
                                      "--pick=" + sources,
                                      "--image=" + args.m_image,
                                      "--size=" + args.m_size,
                                      "--option=Map=" + args.m_map,
                                      "--option=Front=" + args.m_front,
                                      "--option=Rear=" + args.m_rear,
                                      "--option=NormalY=" + args.m_normal_y,
                                      "--option=Samples=" + std::to_string(args.m_samples),
                                      "--option=Cage=" + args.m_cage,
                                      "--option=Padding=" + args.m_padding};
  if (args.m_save_option->count() > 0)
    options.push_back(args.m_save_path.empty() ? "--save" : "--save=" + args.m_save_path);
  if (args.m_bForce) options.push_back("--force");
  // The run verb says what was written and saved.
  return RunCommandThroughRunVerb(program, options, args.m_document, "TransferTextures");
}

// A distance option: a number of 0 or more, or "auto".
const CLI::Validator kDistance(
    [](std::string& text) -> std::string
    {
      if (text == "auto") return {};
      try
      {
        std::size_t end = 0;
        const double value = std::stod(text, &end);
        if (end == text.size() && value >= 0.0 && std::isfinite(value)) return {};
      }
      catch (const std::exception&)
      {
      }
      return "expected a distance of 0 or more in model units, or auto";
    },
    "D");
} // namespace

CVerbRunner DefineTransferVerb(CLI::App& verb)
{
  auto args = std::make_shared<CTransferArguments>();
  verb.add_option("DOC", args->m_document, "The document file")->required();
  verb.add_option("--to", args->m_target,
                  "The target object (name or id): its texture space receives the map")
      ->type_name("LOW")
      ->required();
  verb.add_option("--from", args->m_sources, "A source object (name or id) the rays hit (repeatable)")
      ->type_name("HIGH")
      ->required()
      ->allow_extra_args(false);
  verb.add_option("--map", args->m_map, "The map: " + TransferMapNames())->type_name("MAP")->required();
  verb.add_option("--image", args->m_image, "The image file to write (.png, .jpg, .bmp, .tga)")
      ->type_name("PATH")
      ->required();
  verb.add_option("--size", args->m_size, "The image size in pixels")->type_name("WxH")->required();
  const std::string limit = std::to_string(static_cast<int>(kMaxDistanceInSizes));
  verb.add_option("--front", args->m_front,
                  "Cage distance in front of the target (default 2 % of its size; at most " + limit +
                      " times the size of the target and the sources)")
      ->check(kDistance);
  verb.add_option("--rear", args->m_rear,
                  "Cage distance behind the target (default 2 % of its size; the same limit)")
      ->check(kDistance);
  verb.add_option("--normal-y", args->m_normal_y,
                  "Green of tangent-space normals: up (OpenGL) or down (DirectX)")
      ->check(CLI::IsMember({"up", "down"}));
  verb.add_option("--samples", args->m_samples, "Ambient-occlusion rays per pixel")
      ->check(CLI::Range(1, 4096));
  verb.add_option("--cage", args->m_cage,
                  "A cage object with the target's topology whose points start the rays")
      ->type_name("OBJ");
  verb.add_option("--padding", args->m_padding,
                  "Pixels without a hit within N pixels of a hit take its colour (0 none, or infinite)")
      ->type_name("N|infinite")
      ->check(CLI::IsMember({"infinite"}) | CLI::Range(0, 65536));
  args->m_save_option =
      verb.add_option("--save", args->m_save_path, "Write the changed document (to PATH, else over DOC)")
          ->expected(0, 1)
          ->type_name("[PATH]");
  verb.add_flag("--force", args->m_bForce, "With --save, replace a document file that is read-only");
  return [args](const CProgram& program) { return Run(program, *args); };
}
