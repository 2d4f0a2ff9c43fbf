// velmora bake-set RECIPE.json [--out-dir DIR] [--allow-outside] [--stop-on-error]
// [--shard I/N|auto] [--plan | --report]: runs a recipe's items (app/BakeSetRecipe.h) one after
// another, each as the verb it stands for (`transfer` for a group and for the pairs matched by
// name, `bake --objects` for a bake entry), so that each writes the bytes that verb writes.
// Everything is checked before any work: the recipe, the objects it names in the document, and
// every file the set writes (none twice, none over an input). A failed item does not stop the
// others unless --stop-on-error; the exit code is the worst of them. A table of targets x maps
// ends the run on standard error (not with -q). With --shard it runs only its share of the
// set's images (app/BakeSetPlan.h); --plan prints the plan and --report checks the set's files,
// neither bakes.

#include "app/BakeSetPlan.h"
#include "app/BakeSetRecipe.h"
#include "app/ConsoleUserInterface.h"
#include "app/DocumentState.h"
#include "app/ExitCode.h"
#include "app/HostSession.h"
#include "app/ImageFileCheck.h"
#include "app/ImageOptionFlags.h"
#include "app/ImageSize.h"
#include "app/OutputCheck.h"
#include "app/Program.h"
#include "app/RunReport.h"
#include "app/ShardChoice.h"
#include "app/TransferRequest.h"
#include "app/Verbs.h"
#include "geometry/UdimTiles.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"
#include "plugin/CommandChecks.h"
#include "transfer/ImageNameTemplate.h"
#include "transfer/NameMatching.h"
#include "transfer/TransferMaps.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct CBakeSetArguments
{
  std::string m_recipe;
  CBakeSetPaths m_paths;
  bool m_bKeepGoing = false; // the default; named for scripts that say so
  bool m_bStopOnError = false;
  std::string m_shard; // "I/N" or "auto"; empty: the whole set
  bool m_bPlan = false;
  bool m_bReport = false;
};

// An item's image options, read through the door (checked when the recipe was read).
CRhinoImageOptions ItemImageOptions(const CImageOptionFlags& flags)
{
  CRhinoImageOptions options;
  unsigned given = 0;
  std::string reason;
  ReadImageOptionFlags(flags, options, given, reason);
  return options;
}

// The tiles an item bakes of `object`, as the run finds them: with udim those its faces touch
// (of the named ones), else one image (tile 0).
std::vector<int> ItemTiles(const CRhinoObject& object, const CRhinoImageOptions& options)
{
  if (!options.m_bUdim) return {0};
  ON_SimpleArray<const ON_Mesh*> meshes;
  object.GetMeshes(ON::default_mesh, meshes);
  return UdimTilesToBake(TouchedUdimTiles(meshes), options.m_tiles);
}

// What one item asks of the document: its objects found, and the files it writes appended
// to `files` (a bake entry's template expanded into its plain path). The reason, with the
// item's JSON path, when an object is missing or a name cannot be made.
std::string CheckItem(const CRhinoDoc& doc, CBakeSetItem& item, std::vector<std::string>& files)
{
  const auto find = [&](const std::string& name, const std::string& field) -> std::string
  {
    if (doc.FindObject(ON_wString(name.c_str()))) return {};
    return item.m_path + "." + field + ": no object named " + name + " in " + doc.Path();
  };
  std::vector<CImageNameFields> fields;
  std::string reason;
  if (item.m_kind == CBakeSetItem::EKind::bake)
  {
    if (std::string missing = find(item.m_bake.m_object, "objects"); !missing.empty()) return missing;
    const CRhinoObject& object = *doc.FindObject(ON_wString(item.m_bake.m_object.c_str()));
    std::string file;
    if (!ExpandImageName(item.m_bake.m_image,
                         {CommandObjectName(object), "diffuse", item.m_bake.m_size, std::nullopt}, file,
                         reason))
      return item.m_path + ".image: " + reason;
    item.m_bake.m_image = file;
    const CRhinoImageOptions options = ItemImageOptions(item.m_bake.m_options);
    for (const int tile : ItemTiles(object, options))
      files.push_back(options.m_bUdim ? UdimTilePath(file, tile) : file);
    return {};
  }
  const CTransferArguments& transfer = item.m_transfer;
  std::vector<const CRhinoObject*> targets;
  if (transfer.m_bMatchByName)
  {
    std::vector<std::string> names;
    for (int i = 0; i < doc.ObjectCount(); i++)
      names.push_back(doc.Object(i)->Attributes().m_name.ToUtf8());
    for (const CNameGroup& group : MatchByName(names, transfer.m_low_suffix, transfer.m_high_suffix).m_groups)
      if (!group.m_sources.empty()) targets.push_back(doc.Object(static_cast<int>(group.m_target)));
    if (targets.empty())
      return item.m_path + ": no object named X" + transfer.m_low_suffix + " with a source named X" +
             transfer.m_high_suffix + " in " + doc.Path();
  }
  for (const std::string& target : transfer.m_targets)
  {
    if (std::string missing = find(target, "target"); !missing.empty()) return missing;
    targets.push_back(doc.FindObject(ON_wString(target.c_str())));
  }
  for (std::size_t i = 0; i < transfer.m_sources.size(); i++)
    if (std::string missing = find(transfer.m_sources[i], "sources[" + std::to_string(i) + "]");
        !missing.empty())
      return missing;
  for (std::size_t i = 0; i < transfer.m_occluders.size(); i++)
    if (transfer.m_occluders[i] != "all")
      if (std::string missing = find(transfer.m_occluders[i], "occluders[" + std::to_string(i) + "]");
          !missing.empty())
        return missing;
  if (transfer.m_cage != "none")
    if (std::string missing = find(transfer.m_cage, "cage"); !missing.empty()) return missing;
  const std::string& skew_map = transfer.m_map_options.m_skew_map;
  if (skew_map != "none" && !std::filesystem::is_regular_file(skew_map))
    return item.m_path + ".skew_map: cannot read " + skew_map + ": no such file";
  const CRhinoImageOptions options = ItemImageOptions(transfer.m_image_flags);
  int width = 0, height = 0;
  ParseImageSize(transfer.m_size, width, height);
  std::vector<ETransferMap> kinds;
  if (!ReadTransferMapList(transfer.m_map, kinds, reason)) return item.m_path + ".maps: " + reason;
  for (const CRhinoObject* target : targets)
    for (const int tile : ItemTiles(*target, options))
      for (const ETransferMap kind : kinds)
      {
        const char* map = TransferMapRow(kind).m_name;
        int tile_width = width, tile_height = height;
        options.TileSize(tile, tile_width, tile_height);
        fields.push_back({CommandObjectName(*target), map,
                          std::to_string(tile_width) + "x" + std::to_string(tile_height),
                          options.m_bUdim ? std::optional<std::string>(std::to_string(tile)) : std::nullopt});
      }
  std::vector<std::string> names;
  if (!ExpandImageNames(options.m_bUdim ? TileNameTemplate(transfer.m_image) : transfer.m_image, fields,
                        names, reason))
    return item.m_path + ".image: " + reason;
  files.insert(files.end(), names.begin(), names.end());
  return {};
}

// The recipe's whole set checked against its document `doc` before any work, its outputs as
// every run's are (a missing folder is refused, not made). With `plan`, the set planned for its
// shards (`shard_count`); the outputs are not checked when `bWrites` is off. The exit code; the
// reason said on refusal.
int CheckSet(const CProgram& program, const std::string& recipe_path, const CRhinoDoc& doc,
             CBakeSetRecipe& recipe, CBakeSetPlan* plan, int shard_count, bool bWrites)
{
  std::string error;
  int refused_code = exit_success;
  if (std::string refused = CheckBakeSet(doc, recipe, refused_code, bWrites); !refused.empty())
    return program.Fail(refused_code, refused.starts_with("$") ? recipe_path + ": " + refused : refused);
  if (plan && !PlanBakeSet(doc, recipe, shard_count, *plan, error))
    return program.Fail(exit_bad_input, recipe_path + ": " + error);
  return exit_success;
}

} // namespace

std::string CheckBakeSet(const CRhinoDoc& doc, CBakeSetRecipe& recipe, int& refused_code, bool bWrites)
{
  std::vector<std::string> files;
  for (CBakeSetItem& item : recipe.m_items)
    if (std::string refused = CheckItem(doc, item, files); !refused.empty())
    {
      refused_code = exit_bad_input;
      return refused;
    }
  if (!bWrites) return {};
  // The skew maps the set reads are inputs no output may replace.
  for (const CBakeSetItem& item : recipe.m_items)
  {
    const std::string& skew_map = item.m_transfer.m_map_options.m_skew_map;
    std::error_code error;
    const std::filesystem::path read = std::filesystem::weakly_canonical(skew_map, error);
    if (item.m_kind != CBakeSetItem::EKind::transfer || skew_map == "none" || error) continue;
    for (const std::string& file : files)
      if (std::filesystem::weakly_canonical(file, error) == read && !error)
      {
        refused_code = exit_bad_input;
        return item.m_path + ".skew_map: " + skew_map + " is read by the set, and the set also writes it";
      }
  }
  std::vector<CRunOutput> outputs;
  for (const std::string& file : files)
    outputs.push_back({file});
  return CheckRunOutputs(outputs, doc, false, refused_code);
}

namespace
{

// --plan: every image of the set with its shard and cost, a line each (the plan as JSON in
// the record's "plan" with --json).
int PrintPlan(const CProgram& program, const CBakeSetPlan& plan)
{
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < plan.m_work.size(); i++)
  {
    const CWorkItem& work = plan.m_work[i];
    const std::string& name = plan.m_runs[plan.m_run_of_work[i]].m_name;
    items.push_back({{"item", name},
                     {"map", work.m_map},
                     {"tile", work.m_tile},
                     {"path", work.m_output},
                     {"cost", WorkItemCost(work)},
                     {"shard", plan.m_shard_of_work[i]}});
    if (!program.m_bJson)
      std::printf("%d/%d  %-16s %-18s %12.0f  %s\n", plan.m_shard_of_work[i], plan.m_shard_count,
                  name.c_str(), work.m_map.c_str(), WorkItemCost(work), work.m_output.c_str());
  }
  if (program.m_report) program.m_report->m_facts = {{"shards", plan.m_shard_count}, {"plan", items}};
  return exit_success;
}

// --report: every image of the set there, whole, of its size and kind; one line for each that
// is not (exit_failed), a table of them all (the record's "report" with --json).
int CheckOutputs(const CProgram& program, const CBakeSetPlan& plan)
{
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  int code = exit_success;
  for (std::size_t i = 0; i < plan.m_work.size(); i++)
  {
    const CWorkItem& work = plan.m_work[i];
    const CBakeSetItem& run = plan.m_runs[plan.m_run_of_work[i]];
    CRhinoImageOptions options;
    unsigned given = 0;
    std::string reason;
    ReadImageOptionFlags(run.m_kind == CBakeSetItem::EKind::bake ? run.m_bake.m_options
                                                                 : run.m_transfer.m_image_flags,
                         options, given, reason);
    CImageFileFacts facts;
    const bool bGood =
        CheckImageFile(work.m_output, work.m_width, work.m_height, options.m_bits, facts, reason);
    files.push_back({{"path", work.m_output},
                     {"item", run.m_name},
                     {"map", work.m_map},
                     {"status", bGood ? "ok" : "bad"},
                     {"format", facts.m_format},
                     {"width", facts.m_width},
                     {"height", facts.m_height},
                     {"bits", facts.m_bits},
                     {"reason", bGood ? "" : reason}});
    if (!bGood)
    {
      program.Fail(exit_failed, reason);
      code = exit_failed;
    }
    else if (!program.m_bQuiet && !program.m_bJson)
      std::printf("ok  %-16s %-18s %dx%d %s  %s\n", run.m_name.c_str(), work.m_map.c_str(), facts.m_width,
                  facts.m_height, facts.m_format.c_str(), work.m_output.c_str());
  }
  if (program.m_report) program.m_report->m_facts = {{"report", files}};
  if (code == exit_success) program.Say("all " + std::to_string(plan.m_work.size()) + " files are there");
  return code;
}

int Run(const CProgram& program, const CBakeSetArguments& args)
{
  CBakeSetRecipe recipe;
  std::string reason;
  if (!ReadBakeSetRecipe(args.m_recipe, args.m_paths, recipe, reason))
    return program.Fail(exit_bad_input, reason);
  CShardChoice shard;
  if (!args.m_shard.empty() && !ReadShardChoice(args.m_shard, shard, reason))
    return program.Fail(exit_bad_input, reason);
  if (!shard.m_source.empty()) // said even with -q: a task's log shows which share it did
    std::fprintf(stderr, "velmora: shard %d/%d from %s\n", shard.m_index, shard.m_count,
                 shard.m_source.c_str());
  CBakeSetPlan plan;
  const bool bPlanned = !args.m_shard.empty() || args.m_bPlan || args.m_bReport;
  if (args.m_bPlan || args.m_bReport)
  {
    // Nothing runs: the document alone, without the plug-in.
    const std::unique_ptr<CRhinoDoc> doc = CHostSession::ReadDocument(recipe.m_document, reason);
    if (!doc) return program.Fail(exit_bad_input, reason);
    if (const int refused = CheckSet(program, args.m_recipe, *doc, recipe, &plan, shard.m_count, false);
        refused != exit_success)
      return refused;
    return args.m_bPlan ? PrintPlan(program, plan) : CheckOutputs(program, plan);
  }
  // The document is read once: every item runs on it, put back as read after each. What the
  // read warns of is said once, as a run says it (each item then answers through its own).
  CConsoleUserInterface read_ui({}, nullptr, std::cerr, nullptr, program.m_bQuiet);
  CHostSession session(&read_ui);
  if (!session.LoadPlugIn(reason) || !session.OpenDocument(recipe.m_document, reason))
    return program.Fail(exit_bad_input, reason);
  CRhinoDoc& doc = session.Document();
  if (const int refused =
          CheckSet(program, args.m_recipe, doc, recipe, bPlanned ? &plan : nullptr, shard.m_count, true);
      refused != exit_success)
    return refused;
  const CDocumentState as_read(doc);
  if (!args.m_shard.empty()) recipe.m_items = ShardItems(plan, shard.m_index);

  // A bake entry's objects run as one command: its items that follow one another.
  std::vector<std::vector<std::string>> entry_objects(recipe.m_items.size());
  std::vector<CBakeSetItem> runs;
  for (const CBakeSetItem& item : recipe.m_items)
    if (item.m_kind == CBakeSetItem::EKind::bake && !runs.empty() &&
        runs.back().m_kind == CBakeSetItem::EKind::bake && runs.back().m_path == item.m_path)
    {
      runs.back().m_name += ", " + item.m_name;
      entry_objects[runs.size() - 1].push_back(item.m_bake.m_object);
    }
    else
    {
      runs.push_back(item);
      entry_objects[runs.size() - 1] = {item.m_bake.m_object};
    }

  int worst = exit_success;
  for (std::size_t r = 0; r < runs.size(); r++)
  {
    const CBakeSetItem& item = runs[r];
    const auto start = std::chrono::steady_clock::now();
    if (program.m_report) program.m_report->BeginItem(item.m_name, runs.size());
    // The item's failure says which item it was.
    CProgram item_program = program;
    item_program.m_context = args.m_recipe + ": " + item.m_path + " " + item.m_name + ": ";
    int code = exit_success;
    CRunRequest request;
    if (item.m_kind == CBakeSetItem::EKind::bake)
    {
      const std::vector<std::string>& objects = entry_objects[r];
      request = ObjectImageRequest(item.m_bake, "BakeTextures");
      if (objects.size() > 1)
      {
        // The command expands the entry's template for each object, as CheckBakeSet did.
        request.m_select = objects;
        request.m_image = item.m_bake_template;
        request.m_image_maps = {"diffuse"};
      }
    }
    else if (!MakeTransferRequest(item.m_transfer, request, reason))
      code = item_program.Fail(exit_bad_input, reason);
    request.m_session = &session;
    if (code == exit_success) code = RunCommandRequest(item_program, request);
    as_read.Restore(doc);
    if (program.m_report)
      program.m_report->EndItem(
          code, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    worst = std::max(worst, code);
    if (code != exit_success && args.m_bStopOnError) break;
    if (code == exit_cancelled && CRhinoApp::EscapeKeyPressed()) break; // Ctrl-C stops the set
  }
  if (program.m_report && !program.m_bQuiet && !program.m_bJson)
    for (const std::string& line : program.m_report->SummaryTable())
      std::fprintf(stderr, "%s\n", line.c_str());
  return worst;
}
} // namespace

CVerbRunner DefineBakeSetVerb(CLI::App& verb)
{
  auto args = std::make_shared<CBakeSetArguments>();
  verb.add_option("RECIPE", args->m_recipe, "The recipe file (docs/bake-set.md)")->required();
  verb.add_option("--out-dir", args->m_paths.m_out_dir,
                  "The folder the recipe's outputs are relative to (default: the recipe's folder)")
      ->type_name("DIR");
  verb.add_flag("--allow-outside", args->m_paths.m_bAllowOutside,
                "Take outputs with absolute paths or .. that leave the output folder (refused by default, "
                "so that a recipe from someone else cannot write anywhere)");
  CLI::Option* keep = verb.add_flag("--keep-going", args->m_bKeepGoing,
                                    "Run every item whatever fails before it (the default)");
  verb.add_flag("--stop-on-error", args->m_bStopOnError, "Stop at the first item that fails")->excludes(keep);
  verb.add_option("--shard", args->m_shard,
                  "Do one share of the set's images: I/N (I from 0 to N - 1) or auto (a Slurm or Grid Engine "
                  "task array's variables); the N shards together write the whole set's files, each once")
      ->type_name("I/N|auto");
  CLI::Option* plan = verb.add_flag(
      "--plan", args->m_bPlan, "Print each image of the set with its shard (of --shard's N), bake nothing");
  verb.add_flag("--report", args->m_bReport,
                "Check that every image of the set is there, whole and of its size and kind, bake nothing; "
                "exit 3 naming each one that is not")
      ->excludes(plan);
  return [args](const CProgram& program) { return Run(program, *args); };
}
