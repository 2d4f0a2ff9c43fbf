// velmora bake-set RECIPE.json [--out-dir DIR] [--allow-outside] [--stop-on-error]: runs a
// recipe's items (app/BakeSetRecipe.h) one after another, each as the verb it stands for
// (`transfer` for a group and for the pairs matched by name, `bake` for an object), so that
// each writes the bytes that verb writes. Everything is checked before any work: the recipe,
// the objects it names in the document, and every file the set writes (none twice, none over
// an input). A failed item does not stop the others unless --stop-on-error; the exit code is
// the worst of them. A table of targets x maps ends the run on standard error (not with -q).

#include "app/BakeSetRecipe.h"
#include "app/ExitCode.h"
#include "app/HostSession.h"
#include "app/OutputCheck.h"
#include "app/Program.h"
#include "app/RunReport.h"
#include "app/TransferRequest.h"
#include "app/Verbs.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"
#include "plugin/CommandChecks.h"
#include "transfer/ImageNameTemplate.h"
#include "transfer/NameMatching.h"
#include "transfer/TransferMaps.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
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
};

// The names of `list` separated by commas.
std::vector<std::string> SplitCommas(const std::string& list)
{
  std::vector<std::string> names;
  for (std::size_t start = 0; start <= list.size();)
  {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    names.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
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
    files.push_back(file);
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
  for (const CRhinoObject* target : targets)
    for (const std::string& map : SplitCommas(transfer.m_map))
      fields.push_back({CommandObjectName(*target), map, transfer.m_size, std::nullopt});
  std::vector<std::string> names;
  if (!ExpandImageNames(transfer.m_image, fields, names, reason)) return item.m_path + ".image: " + reason;
  files.insert(files.end(), names.begin(), names.end());
  return {};
}

// The recipe's whole set checked against its document before any work, its outputs as every
// run's are (a missing folder is refused, not made). The exit code; the reason said on refusal.
int CheckSet(const CProgram& program, const std::string& recipe_path, CBakeSetRecipe& recipe)
{
  std::string error;
  const std::unique_ptr<CRhinoDoc> doc = CHostSession::ReadDocument(recipe.m_document, error);
  if (!doc) return program.Fail(exit_bad_input, error);
  int refused_code = exit_success;
  if (std::string refused = CheckBakeSet(*doc, recipe, refused_code); !refused.empty())
    return program.Fail(refused_code, refused.starts_with("$") ? recipe_path + ": " + refused : refused);
  return exit_success;
}

} // namespace

std::string CheckBakeSet(const CRhinoDoc& doc, CBakeSetRecipe& recipe, int& refused_code)
{
  std::vector<std::string> files;
  for (CBakeSetItem& item : recipe.m_items)
    if (std::string refused = CheckItem(doc, item, files); !refused.empty())
    {
      refused_code = exit_bad_input;
      return refused;
    }
  std::vector<CRunOutput> outputs;
  for (const std::string& file : files)
    outputs.push_back({file});
  return CheckRunOutputs(outputs, doc, false, refused_code);
}

namespace
{

int Run(const CProgram& program, const CBakeSetArguments& args)
{
  CBakeSetRecipe recipe;
  std::string reason;
  if (!ReadBakeSetRecipe(args.m_recipe, args.m_paths, recipe, reason))
    return program.Fail(exit_bad_input, reason);
  if (const int refused = CheckSet(program, args.m_recipe, recipe); refused != exit_success) return refused;

  int worst = exit_success;
  for (CBakeSetItem& item : recipe.m_items)
  {
    const auto start = std::chrono::steady_clock::now();
    if (program.m_report) program.m_report->BeginItem(item.m_name, recipe.m_items.size());
    int code = exit_success;
    CRunRequest request;
    if (item.m_kind == CBakeSetItem::EKind::bake)
      request = ObjectImageRequest(item.m_bake, "BakeTextures");
    else if (!MakeTransferRequest(item.m_transfer, request, reason))
      code = program.Fail(exit_bad_input, args.m_recipe + ": " + item.m_path + ": " + reason);
    if (code == exit_success) code = RunCommandRequest(program, request);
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
  return [args](const CProgram& program) { return Run(program, *args); };
}
