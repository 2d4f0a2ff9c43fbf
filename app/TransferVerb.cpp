// velmora transfer DOC (--to LOW [--to ...] [--from HIGH ...] | --match-by-name [--low-suffix S]
// [--high-suffix S]) [--occluders all|NAME...] --map MAP[,MAP...] --image PATH|TEMPLATE --size WxH
// [--front D --rear D] [--normal-y up|down] [--rays N] [--ao-distance D] [--cage OBJ] [map options:
// --position-space, --position-range, --id, --own-normals, --ao-mode, --max-distance, --bent-space,
// --curvature-scale, --line-width, --uv-background] [--skew S | --skew-map PATH] [--ignore-backfaces]
// [image options] [--save [PATH]] [--force] [--shard I/N|auto]: the plug-in's TransferTextures command, run
// as `velmora run` runs it (the targets pre-selected, the sources answering the second pick, the rest the
// command's options and the save-image prompt's answers) so that both behave alike. Without --from the
// target is its own source, for the maps it can make alone. With --match-by-name the pairs are found once
// the document is open, and each target's own sources reach the command as its Groups option. The values
// are checked here first, so that a bad one is a bad argument.

#include "app/BakeSetPlan.h"
#include "app/CommandLine.h"
#include "app/ExitCode.h"
#include "app/HostSession.h"
#include "app/JsonProgress.h"
#include "app/Program.h"
#include "app/RunRequest.h"
#include "app/ShardChoice.h"
#include "app/TransferRequest.h"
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
// DefineTransferVerb binds the command line's options to these fields by reference, so one
// instance has to stay in place from the definition of the verb to the end of its run.
struct CTransferVerbArguments
{
  CTransferArguments m_transfer;
  std::string m_save_path;
  bool m_bForce = false;
  // --save may come without a path, and m_save_path is then as empty as when the flag is absent;
  // only this option's count tells the two apart.
  const CLI::Option* m_save_option = nullptr;
  std::string m_shard; // "I/N" or "auto"; empty: the whole run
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
    // MatchByName answers with positions in this list, which are used below as the document's
    // object indices as well. Each object therefore gets an entry, in document order; skipping
    // one, say for having no name, would shift all that follow.
    std::vector<std::string> names;
    for (int i = 0; i < doc.ObjectCount(); i++)
      names.push_back(doc.Object(i)->Attributes().m_name.ToUtf8());
    const CNameMatch match = MatchByName(names, args.m_low_suffix, args.m_high_suffix);
    // An orphan is only warned about and the run goes on. The name it lacks is built by cutting at
    // the last high suffix, which drops a number after it too: with the default suffixes
    // "lamp_high.001" gives "lamp" and so "lamp_low".
    for (std::size_t orphan : match.m_orphans)
      RhinoApp().Warning(names[orphan] + " is the source of no target (no object named " +
                         names[orphan].substr(0, names[orphan].rfind(args.m_high_suffix)) +
                         args.m_low_suffix + ")");
    std::string groups;
    for (const CNameGroup& group : match.m_groups)
    {
      const CRhinoObject* target = doc.Object(static_cast<int>(group.m_target));
      // A target without sources is left unselected and out of Groups, so it is not baked, while
      // the other targets still are.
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
      // In this mode MakeTransferRequest has no names to put into m_select, so selecting the
      // object here is what makes it one of the command's targets.
      doc.Select(target);
      // Targets are separated by semicolons, and each is followed by a colon and its sources:
      // T1:S1,S2;T2:S3, with ids in these places. Ids rather than names keep objects of the same
      // name apart.
      groups += (groups.empty() ? "" : ";") + Ids({target}) + ":" + Ids(sources);
      matched.insert(matched.end(), sources.begin(), sources.end());
    }
    // Reached when no target matched or when none of them had a source; the warnings above have
    // been given by then. The text returned is the reason the run is refused.
    if (groups.empty())
      return "no object named X" + args.m_low_suffix + " with a source named X" + args.m_high_suffix +
             " in " + args.m_document;
    std::vector<std::string> pick;
    for (const CRhinoObject* source : matched)
      pick.push_back(ON_UuidToString(source->Attributes().m_uuid));
    // The whole list goes in as one answer, ahead of any already there, because the source pick
    // takes the first. It holds the sources of all the groups together; which target each belongs
    // to is told by Groups alone.
    answers.m_picks.insert(answers.m_picks.begin(), pick);
    answers.m_options.emplace_back("Groups", groups);
  }
  std::vector<const CRhinoObject*> occluders;
  for (const std::string& name : args.m_occluders)
  {
    // The word is tested before any lookup, so an object that is itself named "all" can be given
    // only by its id. Just one of the two lists below adds anything, since --from and
    // --match-by-name exclude each other. A --from name that is not found is passed over here,
    // unlike an occluder given by name, which ends the run.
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
  // "all" can still leave the list empty, as for a target that is its own source; the option is
  // then not given at all rather than given without a value.
  if (!occluders.empty()) answers.m_options.emplace_back("Occluders", Ids(occluders));
  return {};
}

} // namespace

// All checks come before the first write to `request`, so a refusal leaves it untouched. Their
// order also decides which reason is given when several arguments are bad: contradicting flags
// first, then missing targets, the suffixes, the map names and last the options that depend on the
// maps.
bool MakeTransferRequest(const CTransferArguments& args, CRunRequest& request, std::string& reason)
{
  if (args.m_bMatchByName && (!args.m_targets.empty() || !args.m_sources.empty()))
  {
    reason = "--match-by-name takes no --to or --from: it finds them by name";
    return false;
  }
  std::vector<ETransferMap> maps;
  std::string map_reason;
  // Read here but judged further down, so that a missing --to or a bad suffix is reported ahead of
  // a bad map name.
  const bool bMaps = ReadTransferMapList(args.m_map, maps, map_reason);
  if (!args.m_bMatchByName && args.m_targets.empty())
  {
    reason = "transfer needs --to (with --from, or alone for its own maps), or --match-by-name";
    return false;
  }
  // Every name ends in an empty suffix, and with two equal ones the same name would be both a
  // target's and a source's, so neither can tell the two sides apart.
  if (args.m_bMatchByName &&
      (args.m_low_suffix.empty() || args.m_high_suffix.empty() || args.m_low_suffix == args.m_high_suffix))
  {
    reason = "bad --low-suffix " + args.m_low_suffix + " and --high-suffix " + args.m_high_suffix +
             ": expected two different suffixes";
    return false;
  }
  if (!bMaps)
  {
    // Goes through the list again only to name the first unknown map. For "height,foo" the first
    // pass takes 0 to 6, the second starts at 7 and ends at the text's length, 10. The <= gives a
    // trailing comma its empty last name. When every name is known the list was refused for
    // another reason, and map_reason below tells it.
    for (std::size_t start = 0, comma = 0; start <= args.m_map.size(); start = comma + 1)
    {
      comma = std::min(args.m_map.find(',', start), args.m_map.size());
      const std::string name = args.m_map.substr(start, comma - start);
      if (!FindTransferMap(name))
      {
        reason = "bad --map " + name + ": expected one of " + TransferMapNames();
        return false;
      }
    }
    reason = "bad --map " + args.m_map + ": " + map_reason;
    return false;
  }
  // The options only some maps read, given for none of them, are refused.
  CTransferOptionTexts map_options = args.m_map_options;
  // These three are kept outside m_map_options, so they are copied into a local set for the check
  // to see the values that were really given; `args` itself stays unchanged.
  map_options.m_curvature_scale = args.m_curvature_scale;
  map_options.m_line_width = args.m_line_width;
  map_options.m_uv_background = args.m_uv_background;
  if (!CheckTransferOptionsApply(map_options, maps, true, reason)) return false;
  // Without --from the target is its own source, for the maps it can make alone.
  const bool bOwn = !args.m_bMatchByName && args.m_sources.empty();
  for (ETransferMap map : maps)
    if (bOwn && !TransferMapWithoutSources(map))
    {
      reason = std::string("the map ") + TransferMapRow(map).m_name +
               " needs --from (without sources: " + TransferMapNamesWithoutSources() + ")";
      return false;
    }
  // Only a value other than "smooth" is refused: "smooth" written out beside --from cannot be told
  // from the default and passes. With --match-by-name bOwn is false, so "flat" is refused there as
  // well.
  if (!bOwn && args.m_map_options.m_own_normals != "smooth")
  {
    reason = "--own-normals is for a target without --from";
    return false;
  }
  request.m_document = args.m_document;
  request.m_command = "TransferTextures";
  request.m_select = args.m_targets;
  // One answer, the list of sources, even when that list is empty. With --match-by-name the picks
  // are left alone, as PrepareGroups puts its own in once the names are matched.
  if (!args.m_bMatchByName) request.m_picks = {args.m_sources}; // none: the target's own maps
  // The step is set only when names have to be looked up in the open document. It holds `args` by
  // reference: Run passes the verb's shared arguments and RunShard an item of its own vector, and
  // both are still there when RunCommandRequest returns.
  if (args.m_bMatchByName || !args.m_occluders.empty())
    request.m_prepare = [&args](CRhinoDoc& doc, CConsoleUserInterface::CAnswers& answers)
    { return PrepareGroups(doc, answers, args); };
  request.m_image = args.m_image;
  // "none" and an empty text both mean that there is no skew image, so neither may be listed as a
  // file the run reads.
  if (args.m_map_options.m_skew_map != "none" && !args.m_map_options.m_skew_map.empty())
    request.m_also_reads.push_back(args.m_map_options.m_skew_map);
  request.m_size = args.m_size;
  request.m_image_flags = args.m_image_flags;
  // An SVG file (uv-layout) is no image format: the command checks each file it writes.
  request.m_bCheckImageFormat =
      args.m_image.size() < 4 || (args.m_image.substr(args.m_image.size() - 4) != ".svg" &&
                                  args.m_image.substr(args.m_image.size() - 4) != ".SVG");
  // The names a template makes are checked before any work; a plain path of one image goes as it did.
  if (maps.size() > 1 || args.m_targets.size() > 1 || args.m_bMatchByName ||
      args.m_image.find_first_of("{}") != std::string::npos)
    for (ETransferMap map : maps)
      request.m_image_maps.push_back(TransferMapRow(map).m_name);
  // Each option is passed on whether or not its flag was typed, with its default if not. Groups
  // and Occluders are absent because they are made of object ids; PrepareGroups appends them when
  // the document is open.
  request.m_options = {{"Map", args.m_map},
                       {"Front", args.m_front},
                       {"Rear", args.m_rear},
                       {"NormalY", args.m_normal_y},
                       {"Rays", args.m_rays},
                       {"AoDistance", args.m_ao_distance},
                       {"CurvatureScale", args.m_curvature_scale},
                       {"LineWidth", args.m_line_width},
                       {"UvBackground", args.m_uv_background},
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
  return true;
}

namespace
{
// With --shard: the run planned as a set of one item (app/BakeSetPlan.h: each target's maps,
// targets as given or as matched, then maps in --map's order); the shard's share runs one
// command per target with its maps, each target as if alone. The worst exit code of them.
int RunShard(const CProgram& program, const CTransferVerbArguments& args)
{
  if (args.m_save_option->count() > 0)
    return program.Fail(exit_bad_input, "--shard takes no --save: every shard would write it");
  CShardChoice shard;
  std::string reason;
  if (!ReadShardChoice(args.m_shard, shard, reason)) return program.Fail(exit_bad_input, reason);
  if (!shard.m_source.empty()) // said even with -q: a task's log shows which share it did
    std::fprintf(stderr, "velmora: shard %d/%d from %s\n", shard.m_index, shard.m_count,
                 shard.m_source.c_str());
  // This document serves the planning only. Each item is run below through a request of its own,
  // which names the document by its path.
  const std::unique_ptr<CRhinoDoc> doc = CHostSession::ReadDocument(args.m_transfer.m_document, reason);
  if (!doc) return program.Fail(exit_bad_input, reason);
  CBakeSetRecipe recipe{args.m_transfer.m_document, {}};
  // The one item carries the verb's arguments whole, with all targets and maps; PlanBakeSet does
  // the dividing, and the items that come back have arguments of their own.
  recipe.m_items.push_back({CBakeSetItem::EKind::transfer, "transfer", "transfer", args.m_transfer, {}, {}});
  CBakeSetPlan plan;
  // The plan covers the whole run and is made for the count of shards, not for this shard; the
  // index comes in only with ShardItems. Tasks therefore have to be started with the same
  // arguments and the same N for their shares to fit together.
  if (!PlanBakeSet(*doc, recipe, shard.m_count, plan, reason)) return program.Fail(exit_bad_input, reason);
  const std::vector<CBakeSetItem> items = ShardItems(plan, shard.m_index);
  // An empty share is no failure: the loop below does not run and the exit code stays
  // exit_success, so the task ends well after the note.
  if (items.empty()) program.Note("shard " + args.m_shard + " has no items");
  if (program.m_json_progress) program.m_json_progress->SetItemCount(static_cast<int>(items.size()));
  int worst = exit_success;
  for (const CBakeSetItem& item : items)
  {
    // A new request for each item, because MakeTransferRequest appends to m_also_reads and
    // m_image_maps, and entries of the item before would otherwise be carried along.
    CRunRequest request;
    // An item that fails does not stop the ones after it. Its code is kept if it is higher than
    // those so far, so a later success cannot hide it.
    const int code = MakeTransferRequest(item.m_transfer, request, reason)
                         ? RunCommandRequest(program, request)
                         : program.Fail(exit_bad_input, reason);
    worst = std::max(worst, code);
  }
  return worst;
}

int Run(const CProgram& program, const CTransferVerbArguments& args)
{
  CRunRequest request;
  // Built before the shard is looked at, so that bad arguments are refused in a sharded run too
  // before the document is read. RunShard then makes its own requests and this one is dropped.
  if (std::string reason; !MakeTransferRequest(args.m_transfer, request, reason))
    return program.Fail(exit_bad_input, reason);
  if (!args.m_shard.empty()) return RunShard(program, args);
  // Set only when the flag was given; an empty path is a value here too, and stands for writing
  // over DOC.
  if (args.m_save_option->count() > 0) request.m_save = args.m_save_path;
  request.m_bForce = args.m_bForce;
  // The run says what was written and saved.
  return RunCommandRequest(program, request);
}

// A distance option: a number of 0 or more, or "auto".
const CLI::Validator kDistance(
    [](std::string& text) -> std::string
    {
      // To CLI11 an empty string from a validator means that the value is accepted; any other text
      // is the error it shows.
      if (text == "auto") return {};
      try
      {
        std::size_t end = 0;
        const double value = std::stod(text, &end);
        // stod reads as far as it can, so "2cm" gives 2 with `end` at 1 and fails the length test.
        // It also takes "inf" and "nan": isfinite refuses the first, and nan already fails the
        // comparison with 0.
        if (end == text.size() && value >= 0.0 && std::isfinite(value)) return {};
      }
      catch (const std::exception&)
      {
      }
      // Reached from both sides: by numbers that fail the test above, and by text such as "abc" or
      // "1e999", for which stod throws.
      return "expected a distance of 0 or more in model units, or auto";
    },
    "D");
} // namespace

CVerbRunner DefineTransferVerb(CLI::App& verb)
{
  // CLI11 keeps references to these fields and writes them when it parses, after this function has
  // returned. Shared ownership, handed to the returned runner, keeps them alive until then and
  // through the run.
  auto args = std::make_shared<CTransferVerbArguments>();
  CTransferArguments& transfer = args->m_transfer;
  verb.add_option("DOC", transfer.m_document, "The document file")->required();
  // allow_extra_args(false) makes each --to take exactly one name, although the field is a list: a
  // second target needs a second --to, and a word after the first name is not taken for one.
  // --from below works alike.
  verb.add_option("--to", transfer.m_targets,
                  "A target object (name or id): its texture space receives the maps (repeatable; each "
                  "target baked as if alone)")
      ->type_name("LOW")
      ->allow_extra_args(false);
  verb.add_option("--from", transfer.m_sources, "A source object (name or id) the rays hit (repeatable)")
      ->type_name("HIGH")
      ->allow_extra_args(false);
  verb.add_flag("--match-by-name", transfer.m_bMatchByName,
                "Bake every object named X_low from its sources X_high, X_high.001, ... (exact names); each "
                "target's rays see only its own sources");
  verb.add_option("--low-suffix", transfer.m_low_suffix, "With --match-by-name, the targets' suffix")
      ->capture_default_str();
  verb.add_option("--high-suffix", transfer.m_high_suffix,
                  "With --match-by-name, the sources' suffix (then optionally .NNN)")
      ->capture_default_str();
  // Extra arguments stay allowed here, unlike for --to, so several names can follow one flag.
  verb.add_option("--occluders", transfer.m_occluders,
                  "What ambient-occlusion and bent-normal rays meet beside the target's own sources: all "
                  "(every source of "
                  "the run) or objects by name or id")
      ->type_name("all|NAME...");
  // Taken as plain text; the names are checked in MakeTransferRequest, which bake-set items pass
  // through as well.
  verb.add_option("--map", transfer.m_map,
                  "The maps, separated by commas, baked from one scene: " + TransferMapNames())
      ->type_name("MAP[,MAP...]")
      ->required();
  verb.add_option(
          "--image", transfer.m_image,
          "The image file to write (.png, .jpg, .bmp, .tga; .exr for half floats, height and normals "
          "unquantised; .svg for uv-layout alone); with several maps or targets a template with {object}, "
          "{map}, {size}")
      ->type_name("PATH")
      ->required();
  verb.add_option("--size", transfer.m_size, "The image size in pixels")->type_name("WxH")->required();
  // The limit appears in the help only. kDistance cannot apply it, because it depends on the sizes
  // of objects in a document that is not open yet.
  const std::string limit = std::to_string(static_cast<int>(kMaxDistanceInSizes));
  verb.add_option("--front", transfer.m_front,
                  "Cage distance in front of the target (default 2 % of its size; at most " + limit +
                      " times the size of the target and the sources)")
      ->check(kDistance);
  verb.add_option("--rear", transfer.m_rear,
                  "Cage distance behind the target (default 2 % of its size; the same limit)")
      ->check(kDistance);
  verb.add_option("--normal-y", transfer.m_normal_y,
                  "Green of tangent-space normals: up (OpenGL) or down (DirectX)")
      ->check(CLI::IsMember({"up", "down"}));
  // The range is checked on the text, and the field stays text: it goes to the command unchanged
  // as the Rays option.
  verb.add_option("--rays", transfer.m_rays,
                  "Secondary rays per sample: ambient-occlusion, bent-normal, thickness")
      ->check(CLI::Range(1, kMaxOcclusionRays))
      ->capture_default_str();
  verb.add_option(
          "--ao-distance", transfer.m_ao_distance,
          "How far an ambient-occlusion ray looks (default the diagonal of the target's bounding box; "
          "the same limit)")
      ->check(kDistance);
  // No validator here or on --line-width: both texts go to CheckTransferOptionsApply along with
  // the maps, and then to the command.
  verb.add_option("--curvature-scale", transfer.m_curvature_scale,
                  "curvature, curvature-from-normal: how strongly curvature shows (above 0; at 1 a radius of "
                  "1/50 of the sources' size is white, and a divergence of 0.5 per pixel)")
      ->capture_default_str();
  verb.add_option("--line-width", transfer.m_line_width,
                  "uv-layout: the lines' width in pixels (1 to " + std::to_string(kMaxLineWidth) + ")")
      ->capture_default_str();
  verb.add_option(
          "--uv-background", transfer.m_uv_background,
          "uv-layout: what the lines are drawn over: black, or transparent (8-bit PNG with alpha, or SVG "
          "without a background)")
      ->check(CLI::IsMember({"black", "transparent"}))
      ->capture_default_str();
  verb.add_option("--cage", transfer.m_cage,
                  "A cage object with the target's topology whose points start the rays")
      ->type_name("OBJ");
  verb.add_option("--position-space", transfer.m_map_options.m_position_space,
                  "position: the coordinates of the object or of the world (the same on this host: objects "
                  "are placed by their points)")
      ->check(CLI::IsMember({"object", "world"}))
      ->capture_default_str();
  verb.add_option("--position-range", transfer.m_map_options.m_position_range,
                  "position: bbox (0 .. 1 per axis over the box of the target and the sources) or raw "
                  "(the coordinates themselves; .exr images only)")
      ->check(CLI::IsMember({"bbox", "raw"}))
      ->capture_default_str();
  verb.add_option("--id", transfer.m_map_options.m_id,
                  "id: one flat colour per source object, material, UV shell or mesh (a hash of the name)")
      ->check(CLI::IsMember({"object", "material", "shell", "mesh"}))
      ->capture_default_str();
  verb.add_option("--ao-mode", transfer.m_map_options.m_ao_mode,
                  "ambient-occlusion and bent-normal: rays cosine-weighted (cosine) or spread evenly over "
                  "the hemisphere, each counting alike (uniform)")
      ->check(CLI::IsMember({"cosine", "uniform"}))
      ->capture_default_str();
  verb.add_option("--max-distance", transfer.m_map_options.m_max_distance,
                  "thickness: how far its rays look, the map's 1 (default half the target's bounding-box "
                  "diagonal; the same limit)")
      ->check(kDistance);
  verb.add_option("--bent-space", transfer.m_map_options.m_bent_space,
                  "bent-normal: the target's tangent space or object space")
      ->check(CLI::IsMember({"tangent", "object"}))
      ->capture_default_str();
  verb.add_option("--skew", transfer.m_map_options.m_skew,
                  "The offset cage's ray direction: 0 the smooth normal, 1 the target face's flat normal, a "
                  "blend between (rays still pass through the target point; not with --cage)")
      ->check(CLI::Range(0.0, 1.0))
      ->capture_default_str();
  // The path is not checked while parsing; MakeTransferRequest lists it among the files the run
  // reads.
  verb.add_option("--skew-map", transfer.m_map_options.m_skew_map,
                  "A greyscale image over the target's texture space whose red gives the skew per texel (in "
                  "place of --skew)")
      ->type_name("PATH");
  verb.add_flag("--ignore-backfaces", transfer.m_bIgnoreBackfaces,
                "The cage's rays pass through source faces they meet from behind");
  verb.add_option("--own-normals", transfer.m_map_options.m_own_normals,
                  "Without --from, the target's own normals: smooth (interpolated) or flat (per face)")
      ->check(CLI::IsMember({"smooth", "flat"}))
      ->capture_default_str();
  AddImageOptionFlags(verb, transfer.m_image_flags);
  // expected(0, 1) is what lets the flag stand without a path. The returned option is kept because
  // Run and RunShard ask for its count.
  args->m_save_option =
      verb.add_option("--save", args->m_save_path, "Write the changed document (to PATH, else over DOC)")
          ->expected(0, 1)
          ->type_name("[PATH]");
  verb.add_flag("--force", args->m_bForce, "With --save, replace a document file that is read-only");
  // Any text is accepted at this point; ReadShardChoice judges it when the verb runs. An empty one
  // counts as not given and runs everything.
  verb.add_option(
          "--shard", args->m_shard,
          "Do one share of the targets' maps: I/N (I from 0 to N - 1) or auto (a Slurm or Grid "
          "Engine task array's variables); the N shards together write the whole run's files, each once")
      ->type_name("I/N|auto");
  // The lambda copies the shared pointer, not the arguments, so it sees the values parsed after it
  // was made.
  return [args](const CProgram& program) { return Run(program, *args); };
}
