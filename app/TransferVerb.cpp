// velmora transfer DOC (--to LOW [--to ...] [--from HIGH ...] | --match-by-name [--low-suffix S]
// [--high-suffix S]) [--occluders all|NAME...] --map MAP[,MAP...] --image PATH|TEMPLATE --size WxH
// [--front D --rear D] [--normal-y up|down] [--rays N] [--ao-distance D] [--cage OBJ] [map options:
// --position-space, --position-range, --id, --own-normals, --ao-mode, --max-distance, --bent-space]
// [--skew S | --skew-map PATH] [--ignore-backfaces]
// [image options]
// [--save [PATH]] [--force]: the plug-in's TransferTextures command, run as `velmora run` runs it (the
// targets pre-selected, the sources answering the second pick, the rest the command's options and the
// save-image prompt's answers) so that both behave alike. With --match-by-name the pairs are found once
// the document is open, and each target's own sources reach the command as its Groups option. The
// values are checked here first, so that a bad one is a bad argument.

#include "app/CommandLine.h"
#include "app/ExitCode.h"
#include "app/Program.h"
#include "app/RunRequest.h"
#include "app/Verbs.h"
#include "host/opennurbs/ON_Uuid.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"
#include "transfer/NameMatching.h"
#include "transfer/TransferBaker.h"
#include "transfer/TransferMaps.h"
#include "transfer/TransferOptionTexts.h"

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
  CTransferOptionTexts
      m_map_options; // the options only some maps read, and the cage's (its ray options unused)
  bool m_bIgnoreBackfaces = false;
  bool m_bMatchByName = false;
  std::string m_low_suffix = "_low";
  std::string m_high_suffix = "_high";
  std::vector<std::string> m_occluders; // "all", or object names or ids
  CImageOptionFlags m_image_flags;
  std::string m_save_path;
  bool m_bForce = false;
  const CLI::Option* m_save_option = nullptr;
};

// The objects' ids, separated by commas.
std::string Ids(const std::vector<const CRhinoObject*>& objects)
{
  std::string ids;
  for (const CRhinoObject* object : objects)
    ids += (ids.empty() ? "" : ",") + ON_UuidToString(object->Attributes().m_uuid);
  return ids;
}

// With --match-by-name: selects every target that has sources, answers the source pick with
// every matched source and gives each target its own (Groups); with --occluders, the
// occluders by id. The reason when nothing can be baked or an occluder is not found.
std::string PrepareGroups(CRhinoDoc& doc, CConsoleUserInterface::CAnswers& answers,
                          const CTransferArguments& args)
{
  std::vector<const CRhinoObject*> matched;
  if (args.m_bMatchByName)
  {
    std::vector<std::string> names;
    for (int i = 0; i < doc.ObjectCount(); i++)
      names.push_back(doc.Object(i)->Attributes().m_name.ToUtf8());
    const CNameMatch match = MatchByName(names, args.m_low_suffix, args.m_high_suffix);
    for (std::size_t orphan : match.m_orphans)
      RhinoApp().Warning(names[orphan] + " is the source of no target (no object named " +
                         names[orphan].substr(0, names[orphan].rfind(args.m_high_suffix)) +
                         args.m_low_suffix + ")");
    std::string groups;
    for (const CNameGroup& group : match.m_groups)
    {
      const CRhinoObject* target = doc.Object(static_cast<int>(group.m_target));
      if (group.m_sources.empty())
      {
        const std::string& name = names[group.m_target];
        RhinoApp().Warning(name + " has no source (no object named " +
                           name.substr(0, name.size() - args.m_low_suffix.size()) + args.m_high_suffix + ")");
        continue;
      }
      std::vector<const CRhinoObject*> sources;
      for (std::size_t source : group.m_sources)
        sources.push_back(doc.Object(static_cast<int>(source)));
      doc.Select(target);
      groups += (groups.empty() ? "" : ";") + Ids({target}) + ":" + Ids(sources);
      matched.insert(matched.end(), sources.begin(), sources.end());
    }
    if (groups.empty())
      return "no object named X" + args.m_low_suffix + " with a source named X" + args.m_high_suffix +
             " in " + args.m_document;
    std::vector<std::string> pick;
    for (const CRhinoObject* source : matched)
      pick.push_back(ON_UuidToString(source->Attributes().m_uuid));
    answers.m_picks.insert(answers.m_picks.begin(), pick);
    answers.m_options.emplace_back("Groups", groups);
  }
  std::vector<const CRhinoObject*> occluders;
  for (const std::string& name : args.m_occluders)
  {
    if (name == "all")
    {
      // Every source of the run: the matched ones, else those given with --from.
      for (const std::string& source : args.m_sources)
        if (const CRhinoObject* object = doc.FindObject(ON_wString(source.c_str())))
          occluders.push_back(object);
      occluders.insert(occluders.end(), matched.begin(), matched.end());
      continue;
    }
    const CRhinoObject* object = doc.FindObject(ON_wString(name.c_str()));
    if (!object) return "no object named " + name + " in " + args.m_document + " (--occluders)";
    occluders.push_back(object);
  }
  if (!occluders.empty()) answers.m_options.emplace_back("Occluders", Ids(occluders));
  return {};
}

int Run(const CProgram& program, const CTransferArguments& args)
{
  if (args.m_bMatchByName && (!args.m_targets.empty() || !args.m_sources.empty()))
    return program.Fail(exit_bad_input, "--match-by-name takes no --to or --from: it finds them by name");
  if (!args.m_bMatchByName && args.m_targets.empty())
    return program.Fail(exit_bad_input,
                        "transfer needs --to (with --from, or alone for its own maps), or --match-by-name");
  if (args.m_bMatchByName &&
      (args.m_low_suffix.empty() || args.m_high_suffix.empty() || args.m_low_suffix == args.m_high_suffix))
    return program.Fail(exit_bad_input, "bad --low-suffix " + args.m_low_suffix + " and --high-suffix " +
                                            args.m_high_suffix + ": expected two different suffixes");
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
  if (std::string reason; !CheckTransferOptionsApply(args.m_map_options, maps, true, reason))
    return program.Fail(exit_bad_input, reason);
  // Without --from the target is its own source, for the maps it can make alone.
  const bool bOwn = !args.m_bMatchByName && args.m_sources.empty();
  for (ETransferMap map : maps)
    if (bOwn && !TransferMapWithoutSources(map))
      return program.Fail(exit_bad_input,
                          std::string("the map ") + TransferMapRow(map).m_name +
                              " needs --from (without sources: " + TransferMapNamesWithoutSources() + ")");
  if (!bOwn && args.m_map_options.m_own_normals != "smooth")
    return program.Fail(exit_bad_input, "--own-normals is for a target without --from");
  CRunRequest request;
  request.m_document = args.m_document;
  request.m_command = "TransferTextures";
  request.m_select = args.m_targets;
  if (!args.m_bMatchByName) request.m_picks = {args.m_sources}; // none: the target's own maps
  if (args.m_bMatchByName || !args.m_occluders.empty())
    request.m_prepare = [&args](CRhinoDoc& doc, CConsoleUserInterface::CAnswers& answers)
    { return PrepareGroups(doc, answers, args); };
  request.m_image = args.m_image;
  request.m_size = args.m_size;
  request.m_image_flags = args.m_image_flags;
  request.m_bCheckImageFormat = true;
  // The names a template makes are checked before any work; a plain path of one image goes as it did.
  if (maps.size() > 1 || args.m_targets.size() > 1 || args.m_bMatchByName ||
      args.m_image.find_first_of("{}") != std::string::npos)
    for (ETransferMap map : maps)
      request.m_image_maps.push_back(TransferMapRow(map).m_name);
  request.m_options = {{"Map", args.m_map},
                       {"Front", args.m_front},
                       {"Rear", args.m_rear},
                       {"NormalY", args.m_normal_y},
                       {"Rays", std::to_string(args.m_rays)},
                       {"AoDistance", args.m_ao_distance},
                       {"Cage", args.m_cage},
                       {"PositionSpace", args.m_map_options.m_position_space},
                       {"PositionRange", args.m_map_options.m_position_range},
                       {"Id", args.m_map_options.m_id},
                       {"OwnNormals", args.m_map_options.m_own_normals},
                       {"AoMode", args.m_map_options.m_ao_mode},
                       {"MaxDistance", args.m_map_options.m_max_distance},
                       {"BentSpace", args.m_map_options.m_bent_space},
                       {"Skew", args.m_map_options.m_skew},
                       {"IgnoreBackfaces", args.m_bIgnoreBackfaces ? "yes" : "no"},
                       {"SkewMap", args.m_map_options.m_skew_map}};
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
      ->allow_extra_args(false);
  verb.add_option("--from", args->m_sources, "A source object (name or id) the rays hit (repeatable)")
      ->type_name("HIGH")
      ->allow_extra_args(false);
  verb.add_flag("--match-by-name", args->m_bMatchByName,
                "Bake every object named X_low from its sources X_high, X_high.001, ... (exact names); each "
                "target's rays see only its own sources");
  verb.add_option("--low-suffix", args->m_low_suffix, "With --match-by-name, the targets' suffix")
      ->capture_default_str();
  verb.add_option("--high-suffix", args->m_high_suffix,
                  "With --match-by-name, the sources' suffix (then optionally .NNN)")
      ->capture_default_str();
  verb.add_option("--occluders", args->m_occluders,
                  "What ambient-occlusion and bent-normal rays meet beside the target's own sources: all "
                  "(every source of "
                  "the run) or objects by name or id")
      ->type_name("all|NAME...");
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
  verb.add_option("--rays", args->m_rays,
                  "Secondary rays per sample: ambient-occlusion, bent-normal, thickness")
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
  verb.add_option("--position-space", args->m_map_options.m_position_space,
                  "position: the coordinates of the object or of the world (the same on this host: objects "
                  "are placed by their points)")
      ->check(CLI::IsMember({"object", "world"}))
      ->capture_default_str();
  verb.add_option("--position-range", args->m_map_options.m_position_range,
                  "position: bbox (0 .. 1 per axis over the box of the target and the sources) or raw "
                  "(the coordinates themselves; .exr images only)")
      ->check(CLI::IsMember({"bbox", "raw"}))
      ->capture_default_str();
  verb.add_option("--id", args->m_map_options.m_id,
                  "id: one flat colour per source object, material, UV shell or mesh (a hash of the name)")
      ->check(CLI::IsMember({"object", "material", "shell", "mesh"}))
      ->capture_default_str();
  verb.add_option("--ao-mode", args->m_map_options.m_ao_mode,
                  "ambient-occlusion and bent-normal: rays cosine-weighted (cosine) or spread evenly over "
                  "the hemisphere, each counting alike (uniform)")
      ->check(CLI::IsMember({"cosine", "uniform"}))
      ->capture_default_str();
  verb.add_option("--max-distance", args->m_map_options.m_max_distance,
                  "thickness: how far its rays look, the map's 1 (default half the target's bounding-box "
                  "diagonal; the same limit)")
      ->check(kDistance);
  verb.add_option("--bent-space", args->m_map_options.m_bent_space,
                  "bent-normal: the target's tangent space or object space")
      ->check(CLI::IsMember({"tangent", "object"}))
      ->capture_default_str();
  verb.add_option("--skew", args->m_map_options.m_skew,
                  "The offset cage's ray direction: 0 the smooth normal, 1 the target face's flat normal, a "
                  "blend between (rays still pass through the target point; not with --cage)")
      ->check(CLI::Range(0.0, 1.0))
      ->capture_default_str();
  verb.add_option("--skew-map", args->m_map_options.m_skew_map,
                  "A greyscale image over the target's texture space whose red gives the skew per texel (in "
                  "place of --skew)")
      ->type_name("PATH");
  verb.add_flag("--ignore-backfaces", args->m_bIgnoreBackfaces,
                "The cage's rays pass through source faces they meet from behind");
  verb.add_option("--own-normals", args->m_map_options.m_own_normals,
                  "Without --from, the target's own normals: smooth (interpolated) or flat (per face)")
      ->check(CLI::IsMember({"smooth", "flat"}))
      ->capture_default_str();
  AddImageOptionFlags(verb, args->m_image_flags);
  args->m_save_option =
      verb.add_option("--save", args->m_save_path, "Write the changed document (to PATH, else over DOC)")
          ->expected(0, 1)
          ->type_name("[PATH]");
  verb.add_flag("--force", args->m_bForce, "With --save, replace a document file that is read-only");
  return [args](const CProgram& program) { return Run(program, *args); };
}
