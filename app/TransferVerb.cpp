// velmora transfer DOC --to LOW [--to ...] --from HIGH [--from ...] --map MAP[,MAP...] --image PATH --size
// WxH
// [--front D --rear D] [--normal-y up|down] [--rays N] [--ao-distance D] [--cage OBJ] [image options]
// [--save [PATH]] [--force]: the plug-in's TransferTextures command, run as `velmora run` runs it (the
// target pre-selected, the sources answering the second pick, the rest the command's options and the
// save-image prompt's answers) so that both behave alike. The values are checked here first, so that a
// bad one is a bad argument.

#include "app/CommandLine.h"
#include "app/ExitCode.h"
#include "app/Program.h"
#include "app/RunRequest.h"
#include "app/Verbs.h"
#include "transfer/TransferBaker.h"
#include "transfer/TransferMaps.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct CTransferArguments
{
  std::string m_document;
  std::vector<std::string> m_targets;
  std::vector<std::string> m_sources;
  std::string m_map;
  std::string m_image;
  std::string m_size;
  std::string m_front = "auto";
  std::string m_rear = "auto";
  std::string m_normal_y = "up";
  int m_rays = kDefaultOcclusionRays;
  std::string m_ao_distance = "auto";
  std::string m_cage = "none";
  CImageOptionFlags m_image_flags;
  std::string m_save_path;
  bool m_bForce = false;
  const CLI::Option* m_save_option = nullptr;
};

int Run(const CProgram& program, const CTransferArguments& args)
{
  std::vector<ETransferMap> maps;
  if (std::string reason; !ReadTransferMapList(args.m_map, maps, reason))
  {
    for (std::size_t start = 0, comma = 0; start <= args.m_map.size(); start = comma + 1)
    {
      comma = std::min(args.m_map.find(',', start), args.m_map.size());
      const std::string name = args.m_map.substr(start, comma - start);
      if (!FindTransferMap(name))
        return program.Fail(exit_bad_input, "bad --map " + name + ": expected one of " + TransferMapNames());
    }
    return program.Fail(exit_bad_input, "bad --map " + args.m_map + ": " + reason);
  }
  CRunRequest request;
  request.m_document = args.m_document;
  request.m_command = "TransferTextures";
  request.m_select = args.m_targets;
  request.m_picks = {args.m_sources};
  request.m_image = args.m_image;
  request.m_size = args.m_size;
  request.m_image_flags = args.m_image_flags;
  request.m_bCheckImageFormat = true;
  // The names a template makes are checked before any work; a plain path of one image goes as it did.
  if (maps.size() > 1 || args.m_targets.size() > 1 || args.m_image.find_first_of("{}") != std::string::npos)
    for (ETransferMap map : maps)
      request.m_image_maps.push_back(TransferMapRow(map).m_name);
  request.m_options = {{"Map", args.m_map},
                       {"Front", args.m_front},
                       {"Rear", args.m_rear},
                       {"NormalY", args.m_normal_y},
                       {"Rays", std::to_string(args.m_rays)},
                       {"AoDistance", args.m_ao_distance},
                       {"Cage", args.m_cage}};
  if (args.m_save_option->count() > 0) request.m_save = args.m_save_path;
  request.m_bForce = args.m_bForce;
  // The run says what was written and saved.
  return RunCommandRequest(program, request);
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
  verb.add_option("--to", args->m_targets,
                  "A target object (name or id): its texture space receives the maps (repeatable; each "
                  "target baked as if alone)")
      ->type_name("LOW")
      ->required()
      ->allow_extra_args(false);
  verb.add_option("--from", args->m_sources, "A source object (name or id) the rays hit (repeatable)")
      ->type_name("HIGH")
      ->required()
      ->allow_extra_args(false);
  verb.add_option("--map", args->m_map,
                  "The maps, separated by commas, baked from one scene: " + TransferMapNames())
      ->type_name("MAP[,MAP...]")
      ->required();
  verb.add_option("--image", args->m_image,
                  "The image file to write (.png, .jpg, .bmp, .tga; .exr for half floats, height and normals "
                  "unquantised); with several maps or targets a template with {object}, {map}, {size}")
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
  verb.add_option("--rays", args->m_rays, "Ambient-occlusion rays per sample")
      ->check(CLI::Range(1, kMaxOcclusionRays))
      ->capture_default_str();
  verb.add_option(
          "--ao-distance", args->m_ao_distance,
          "How far an ambient-occlusion ray looks (default the diagonal of the target's bounding box; "
          "the same limit)")
      ->check(kDistance);
  verb.add_option("--cage", args->m_cage,
                  "A cage object with the target's topology whose points start the rays")
      ->type_name("OBJ");
  AddImageOptionFlags(verb, args->m_image_flags);
  args->m_save_option =
      verb.add_option("--save", args->m_save_path, "Write the changed document (to PATH, else over DOC)")
          ->expected(0, 1)
          ->type_name("[PATH]");
  verb.add_flag("--force", args->m_bForce, "With --save, replace a document file that is read-only");
  return [args](const CProgram& program) { return Run(program, *args); };
}
