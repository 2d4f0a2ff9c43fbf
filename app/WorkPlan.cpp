/*
 * Turns a list of costed items into one shard number per item. Items are gathered into units by
 * output file, the units of cheap groups are merged, and the results are dealt out, largest first,
 * to the least loaded shard. Units hold indices into the caller's span, and no state outlives a
 * call.
 */
#include "app/WorkPlan.h"

#include <algorithm>
#include <cassert>
#include <map>

namespace
{
// Items that go to one shard together.
struct CUnit
{
  std::vector<std::size_t> m_items; // ascending
  double m_cost = 0.0;
};

// Rule 1: one unit per output file, at its first item's place.
std::vector<CUnit> UnitsByOutput(std::span<const CWorkItem> items)
{
  std::vector<CUnit> units;
  std::map<std::string, std::size_t> unit_of_output;
  for (std::size_t i = 0; i < items.size(); i++)
  {
    // For a new file, units.size() is the index of the unit added next; a known file keeps its
    // earlier index.
    const auto [it, bNew] = unit_of_output.try_emplace(items[i].m_output, units.size());
    if (bNew) units.emplace_back();
    CUnit& unit = units[it->second];
    unit.m_items.push_back(i);
    unit.m_cost += WorkItemCost(items[i]);
  }
  return units;
}

// Rule 2: a group's units merged when the group costs at most `limit`.
std::vector<CUnit> BundleGroups(std::span<const CWorkItem> items, std::vector<CUnit> units, double limit)
{
  // Counts all of a group's items, including those in units shared with another group, which are
  // never merged.
  std::map<std::string, double> group_cost;
  for (const CUnit& unit : units)
    for (std::size_t i : unit.m_items)
      group_cost[items[i].m_group] += WorkItemCost(items[i]);
  std::vector<CUnit> bundled;
  std::map<std::string, std::size_t> bundle_of_group;
  for (CUnit& unit : units)
  {
    // A unit of several groups (one file written by two groups) stays as it is.
    const std::string& group = items[unit.m_items.front()].m_group;
    const bool bSingleGroup = std::all_of(unit.m_items.begin(), unit.m_items.end(),
                                          [&](std::size_t i) { return items[i].m_group == group; });
    if (!bSingleGroup || group_cost[group] > limit)
    {
      bundled.push_back(std::move(unit));
      continue;
    }
    const auto [it, bNew] = bundle_of_group.try_emplace(group, bundled.size());
    if (bNew)
    {
      bundled.push_back(std::move(unit));
      continue;
    }
    CUnit& bundle = bundled[it->second];
    bundle.m_items.insert(bundle.m_items.end(), unit.m_items.begin(), unit.m_items.end());
    bundle.m_cost += unit.m_cost;
  }
  // Merging units {0, 3} and {1} gives 0, 3, 1; sorting restores the ascending order.
  for (CUnit& unit : bundled)
    std::sort(unit.m_items.begin(), unit.m_items.end());
  return bundled;
}
} // namespace

double WorkItemCost(const CWorkItem& item)
{
  // The cast comes first so that the product is computed in double and cannot overflow int. A 1024
  // x 1024 image with 2 samples and 16 rays costs 1048576 x 4 x 16 = 67108864.
  const double texels = static_cast<double>(std::max(item.m_width, 1)) * std::max(item.m_height, 1);
  const double samples = std::max(item.m_samples, 1);
  return texels * samples * samples * std::max(item.m_rays, 1);
}

std::vector<int> AssignShards(std::span<const CWorkItem> items, int shard_count)
{
  assert(shard_count >= 1);
  std::vector<int> shards(items.size(), 0);
  // Without asserts, a count below 1 also returns here, before the division, with every item in
  // shard 0.
  if (items.empty() || shard_count <= 1) return shards;
  double total = 0.0;
  for (const CWorkItem& item : items)
    total += WorkItemCost(item);
  // A total of 80 over 4 shards gives a limit of 10.
  std::vector<CUnit> units = BundleGroups(items, UnitsByOutput(items), total / shard_count / 2.0);
  std::stable_sort(units.begin(), units.end(),
                   [](const CUnit& a, const CUnit& b) {
                     return a.m_cost != b.m_cost ? a.m_cost > b.m_cost
                                                 : a.m_items.front() < b.m_items.front();
                   });
  std::vector<double> loads(static_cast<std::size_t>(shard_count), 0.0);
  // Costs 5, 4, 3 on two shards go to 0, 1, 1, for loads of 5 and 7.
  for (const CUnit& unit : units)
  {
    const auto lightest = std::min_element(loads.begin(), loads.end()); // the first of equals
    *lightest += unit.m_cost;
    for (std::size_t i : unit.m_items)
      shards[i] = static_cast<int>(lightest - loads.begin());
  }
  return shards;
}
