#pragma once
// A set's work as the farm shares it: each item of the recipe narrowed to one target (a bake
// entry as it is), and its images as work items (app/WorkPlan.h) in the set's order: items in
// the recipe's order, then targets (as given, or as matched by name), then maps in the item's
// order. A shard runs the narrowed items with only its maps, each target as if alone, so the
// shards together write the files of one unsharded run, each once. Pairs matched by name
// become explicit targets and sources (their occluders "all" the matched sources by id), so
// that a target needs no other to run.

#include "app/BakeSetRecipe.h"
#include "app/WorkPlan.h"

#include <cstddef>
#include <string>
#include <vector>

class CRhinoDoc;

struct CBakeSetPlan
{
  std::vector<CBakeSetItem> m_runs;       // the recipe's items narrowed to one target each
  std::vector<CWorkItem> m_work;          // the images; m_group is the run's index as text
  std::vector<std::size_t> m_run_of_work; // the run of each work item
  std::vector<int> m_shard_of_work;       // the shard of each work item, 0 to the count - 1
  int m_shard_count = 1;
};

// Plans `recipe` for `shard_count` shards (1 or more) against its document, whose objects the
// recipe's items name (checked before). False with the one-line reason when an image name
// cannot be made, a size or option is out of range, or an item bakes UDIM tiles (not planned
// yet: a share's runs are narrowed by maps alone).
bool PlanBakeSet(const CRhinoDoc& doc, const CBakeSetRecipe& recipe, int shard_count, CBakeSetPlan& plan,
                 std::string& reason);

// The items shard `index` runs: each run with only its maps in the shard, runs with none left out.
std::vector<CBakeSetItem> ShardItems(const CBakeSetPlan& plan, int index);
