/*
 * Splits a recipe into runs of one target each, lists the images those runs write as work items,
 * and picks out what one shard has to run. PlanBakeSet narrows each transfer with NarrowTransfer,
 * reads each image's size and samples with ReadImage, and hands the finished list to AssignShards.
 * m_work, m_run_of_work and m_shard_of_work are parallel: one index speaks of the same image in
 * the three of them. ShardItems joins them back into runs, so it needs a plan for which
 * PlanBakeSet returned true.
 */
#include "app/BakeSetPlan.h"

#include "app/ImageOptionFlags.h"
#include "app/ImageSize.h"
#include "host/opennurbs/ON_Uuid.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"
#include "plugin/CommandChecks.h"
#include "transfer/ImageNameTemplate.h"
#include "transfer/NameMatching.h"
#include "transfer/TransferMaps.h"

#include <algorithm>
#include <charconv>

namespace
{
std::string Id(const CRhinoObject& object)
{
  return ON_UuidToString(object.Attributes().m_uuid);
}

// The item's image size and samples, from its texts; false with the reason.
bool ReadImage(const std::string& size, const CImageOptionFlags& flags, CWorkItem& work, std::string& reason)
{
  if (!ParseImageSize(size, work.m_width, work.m_height))
  {
    reason = "bad size " + size + ": expected WxH, whole numbers of pixels from 1 to 65536";
    return false;
  }
  CRhinoImageOptions options;
  unsigned given = 0;
  if (!ReadImageOptionFlags(flags, options, given, reason)) return false;
  if (options.m_bUdim)
  {
    // A share's runs are narrowed by maps alone, not by tile.
    reason = "UDIM tiles are not shared out yet: bake them without --shard, --plan or --report";
    return false;
  }
  work.m_samples = options.m_samples;
  return true;
}

// A transfer item as one run per target: explicit targets as they are; matched pairs as each
// target with its own sources.
std::vector<CBakeSetItem> NarrowTransfer(const CRhinoDoc& doc, const CBakeSetItem& item)
{
  std::vector<CBakeSetItem> runs;
  const CTransferArguments& transfer = item.m_transfer;
  if (!transfer.m_bMatchByName)
  {
    for (const std::string& target : transfer.m_targets)
    {
      CBakeSetItem& run = runs.emplace_back(item);
      run.m_transfer.m_targets = {target};
    }
    return runs;
  }
  // One name per object in document order, so that the indexes MatchByName returns are also the
  // indexes doc.Object takes.
  std::vector<std::string> names;
  for (int i = 0; i < doc.ObjectCount(); i++)
    names.push_back(doc.Object(i)->Attributes().m_name.ToUtf8());
  const CNameMatch match = MatchByName(names, transfer.m_low_suffix, transfer.m_high_suffix);
  std::vector<std::string> all_sources; // what "all" occluders meant: every matched source
  for (const CNameGroup& group : match.m_groups)
    if (!group.m_sources.empty())
      for (std::size_t source : group.m_sources)
        all_sources.push_back(Id(*doc.Object(static_cast<int>(source))));
  for (const CNameGroup& group : match.m_groups)
  {
    if (group.m_sources.empty()) continue;
    CBakeSetItem& run = runs.emplace_back(item);
    run.m_name = names[group.m_target];
    CTransferArguments& narrowed = run.m_transfer;
    narrowed.m_bMatchByName = false;
    // The id rather than the name, so that the run means this very object even where names repeat.
    narrowed.m_targets = {Id(*doc.Object(static_cast<int>(group.m_target)))};
    narrowed.m_sources.clear();
    for (std::size_t source : group.m_sources)
      narrowed.m_sources.push_back(Id(*doc.Object(static_cast<int>(source))));
    std::vector<std::string> occluders;
    // An explicit occluder passes through; "all" becomes the sources of every matched group, this
    // target's own among them. With pairs A and B, A's run is occluded by the sources of both,
    // though it transfers from A's alone.
    for (const std::string& occluder : transfer.m_occluders)
      if (occluder == "all")
        occluders.insert(occluders.end(), all_sources.begin(), all_sources.end());
      else
        occluders.push_back(occluder);
    narrowed.m_occluders = occluders;
  }
  return runs;
}

} // namespace

bool PlanBakeSet(const CRhinoDoc& doc, const CBakeSetRecipe& recipe, int shard_count, CBakeSetPlan& plan,
                 std::string& reason)
{
  plan = {};
  plan.m_shard_count = shard_count;
  for (const CBakeSetItem& item : recipe.m_items)
  {
    const std::vector<CBakeSetItem> runs = item.m_kind == CBakeSetItem::EKind::bake
                                               ? std::vector<CBakeSetItem>{item}
                                               : NarrowTransfer(doc, item);
    for (const CBakeSetItem& run : runs)
    {
      // Taken before the push, so it is the index the run is about to get: "0" for the first run.
      const std::string group = std::to_string(plan.m_runs.size());
      plan.m_runs.push_back(run);
      if (run.m_kind == CBakeSetItem::EKind::bake)
      {
        // A bake counts as one image. The map name here is a label that makes ShardItems see the
        // run as having work; it is not copied back into the item.
        CWorkItem work{group, 0, "diffuse", run.m_bake.m_image};
        if (!ReadImage(run.m_bake.m_size, run.m_bake.m_options, work, reason))
        {
          reason = item.m_path + ": " + reason;
          return false;
        }
        plan.m_work.push_back(work);
        plan.m_run_of_work.push_back(plan.m_runs.size() - 1);
        continue;
      }
      const CTransferArguments& transfer = run.m_transfer;
      // front() is there to read: NarrowTransfer gives each run exactly one target.
      const CRhinoObject* target = doc.FindObject(ON_wString(transfer.m_targets.front().c_str()));
      if (!target)
      {
        reason = item.m_path + ": no object named " + transfer.m_targets.front() + " in " + doc.Path();
        return false;
      }
      // from_chars leaves this 1 in place when the text is empty or does not start with a number;
      // "16" gives 16.
      int rays = 1;
      std::from_chars(transfer.m_rays.data(), transfer.m_rays.data() + transfer.m_rays.size(), rays);
      std::vector<ETransferMap> kinds;
      if (!ReadTransferMapList(transfer.m_map, kinds, reason))
      {
        reason = item.m_path + ".maps: " + reason;
        return false;
      }
      for (const ETransferMap kind : kinds)
      {
        const std::string map = TransferMapRow(kind).m_name;
        CWorkItem work{group, 0, map, {}};
        if (!ReadImage(transfer.m_size, transfer.m_image_flags, work, reason) ||
            !ExpandImageName(transfer.m_image,
                             {CommandObjectName(*target), map, transfer.m_size, std::nullopt}, work.m_output,
                             reason))
        {
          reason = item.m_path + ": " + reason;
          return false;
        }
        // Rays a sample: the maps of secondary rays cast their ray count, the others one.
        work.m_rays = TransferMapCastsSecondaryRays(kind) ? std::max(rays, 1) : 1;
        plan.m_work.push_back(work);
        plan.m_run_of_work.push_back(plan.m_runs.size() - 1);
      }
    }
  }
  // Shares are dealt once the whole list is known. After a failure above, the plan may hold runs
  // and work but no shards.
  plan.m_shard_of_work = AssignShards(plan.m_work, shard_count);
  return true;
}

std::vector<CBakeSetItem> ShardItems(const CBakeSetPlan& plan, int index)
{
  std::vector<CBakeSetItem> items;
  for (std::size_t run = 0; run < plan.m_runs.size(); run++)
  {
    std::string maps;
    // Joins the run's maps that fell to this shard, in the plan's order. A run with maps a, b, c
    // on shards 0, 1, 0 gives "a,c" for index 0 and "b" for index 1; index 2 gets no item for it.
    for (std::size_t i = 0; i < plan.m_work.size(); i++)
      if (plan.m_run_of_work[i] == run && plan.m_shard_of_work[i] == index)
        maps += (maps.empty() ? "" : ",") + plan.m_work[i].m_map;
    if (maps.empty()) continue;
    CBakeSetItem& item = items.emplace_back(plan.m_runs[run]);
    if (item.m_kind == CBakeSetItem::EKind::transfer) item.m_transfer.m_map = maps;
  }
  return items;
}
