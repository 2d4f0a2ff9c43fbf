// The farm's plan: items shared among shards (each once, balanced, the same every time) and
// which shard a run is, from --shard or a scheduler's environment.

#include "app/WorkPlan.h"
#include "app/ShardChoice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using testing::HasSubstr;

namespace
{
// `groups` groups x `tiles` tiles x the maps, each its own file; occlusion casts 16 rays.
std::vector<CWorkItem> Recipe(int groups, int tiles, std::vector<std::string> maps, int size = 64)
{
  std::vector<CWorkItem> items;
  for (int g = 0; g < groups; g++)
    for (int t = 0; t < tiles; t++)
      for (const std::string& map : maps)
      {
        const std::string group = "part" + std::to_string(g);
        // Sizes vary so that costs differ.
        const int side = size * (1 + g % 3);
        items.push_back({group, tiles > 1 ? 1001 + t : 0, map,
                         group + "-" + map + "-" + std::to_string(t) + ".png", side, side, 1 + g % 2,
                         map == "ambient-occlusion" ? 16 : 1});
      }
  return items;
}

double Total(const std::vector<CWorkItem>& items)
{
  double total = 0;
  for (const CWorkItem& item : items)
    total += WorkItemCost(item);
  return total;
}

TEST(WorkItemCostTest, IsTexelsTimesSamplesSquaredTimesRays)
{
  EXPECT_EQ(WorkItemCost({"g", 0, "appearance", "a.png", 256, 128, 1, 1}), 256.0 * 128);
  EXPECT_EQ(WorkItemCost({"g", 0, "ambient-occlusion", "a.png", 256, 128, 3, 16}), 256.0 * 128 * 9 * 16);
}

// For each recipe and shard count: every item in one shard in range, the largest shard within
// the bound, the same plan twice.
TEST(AssignShardsTest, CoversEveryItemOnceBalancedAndDeterministic)
{
  const std::vector<std::string> maps = {"normal-tangent", "appearance", "ambient-occlusion", "height"};
  const std::vector<std::vector<CWorkItem>> recipes = {Recipe(1, 1, {"appearance"}), Recipe(3, 1, maps),
                                                       Recipe(5, 4, maps),
                                                       Recipe(16, 1, {"appearance", "height"})};
  for (const std::vector<CWorkItem>& items : recipes)
    for (int n : {1, 2, 3, 7, 64})
    {
      SCOPED_TRACE(std::to_string(items.size()) + " items, " + std::to_string(n) + " shards");
      const std::vector<int> shards = AssignShards(items, n);
      ASSERT_EQ(shards.size(), items.size());
      std::vector<double> loads(n, 0.0);
      double largest_item = 0;
      for (std::size_t i = 0; i < items.size(); i++)
      {
        ASSERT_GE(shards[i], 0);
        ASSERT_LT(shards[i], n);
        loads[shards[i]] += WorkItemCost(items[i]);
        largest_item = std::max(largest_item, WorkItemCost(items[i]));
      }
      const double ideal = Total(items) / n;
      EXPECT_LE(*std::max_element(loads.begin(), loads.end()), ideal + std::max(ideal / 2, largest_item));
      EXPECT_EQ(AssignShards(items, n), shards);
      if (n == 1)
      {
        EXPECT_EQ(std::set<int>(shards.begin(), shards.end()), std::set<int>{0});
      }
    }
}

TEST(AssignShardsTest, SpreadsEqualItemsEvenlyAndKeepsSmallGroupsTogether)
{
  // 12 equal small groups over 4 shards: 3 groups a shard, each group's maps in one shard.
  const std::vector<CWorkItem> items = Recipe(12, 1, {"appearance", "height"}, 32);
  std::vector<CWorkItem> equal = items;
  for (CWorkItem& item : equal)
    item.m_width = item.m_height = 32, item.m_samples = 1;
  const std::vector<int> shards = AssignShards(equal, 4);
  std::map<int, int> per_shard;
  for (std::size_t i = 0; i < equal.size(); i += 2)
  {
    EXPECT_EQ(shards[i], shards[i + 1]) << equal[i].m_group;
    per_shard[shards[i]]++;
  }
  EXPECT_THAT(per_shard, testing::ElementsAre(testing::Pair(0, 3), testing::Pair(1, 3), testing::Pair(2, 3),
                                              testing::Pair(3, 3)));
}

TEST(AssignShardsTest, SplitsALargeGroupAndKeepsItemsOfOneFileTogether)
{
  // One group of four equal maps over four shards: a map a shard, not all in one.
  std::vector<CWorkItem> items = Recipe(1, 1, {"normal-tangent", "appearance", "height", "normal-object"});
  std::vector<int> shards = AssignShards(items, 4);
  EXPECT_EQ(std::set<int>(shards.begin(), shards.end()).size(), 4u);
  // Two items that write one file (two groups into one template name) share a shard.
  items[3].m_group = "other";
  items[3].m_output = items[0].m_output;
  shards = AssignShards(items, 4);
  EXPECT_EQ(shards[0], shards[3]);
}

std::map<std::string, std::string> g_environment;
const char* FromTable(const char* name)
{
  const auto it = g_environment.find(name);
  return it == g_environment.end() ? nullptr : it->second.c_str();
}

struct CShardCase
{
  const char* m_text;
  std::map<std::string, std::string> m_environment;
  int m_index, m_count; // -1: refused
  const char* m_said;   // in the source or the reason
};

class ShardChoiceTest : public testing::TestWithParam<CShardCase>
{
};

TEST_P(ShardChoiceTest, ReadsTheTextOrTheSchedulersVariables)
{
  const CShardCase& c = GetParam();
  g_environment = c.m_environment;
  CShardChoice choice;
  std::string reason;
  const bool bRead = ReadShardChoice(c.m_text, choice, reason, FromTable);
  if (c.m_index < 0)
  {
    EXPECT_FALSE(bRead);
    EXPECT_THAT(reason, HasSubstr(c.m_said));
    EXPECT_EQ(reason.find('\n'), std::string::npos);
    return;
  }
  ASSERT_TRUE(bRead) << reason;
  EXPECT_EQ(choice.m_index, c.m_index);
  EXPECT_EQ(choice.m_count, c.m_count);
  EXPECT_THAT(choice.m_source, HasSubstr(c.m_said));
}

using Env = std::map<std::string, std::string>;
const CShardCase shard_cases[] = {
    {"0/1", {}, 0, 1, ""},
    {"2/3", {}, 2, 3, ""},
    {"3/3", {}, -1, -1, "bad --shard 3/3: expected I/N with I from 0 to N - 1"},
    {"1/0", {}, -1, -1, "bad --shard 1/0"},
    {"-1/3", {}, -1, -1, "bad --shard -1/3"},
    {"1", {}, -1, -1, "bad --shard 1"},
    {"a/b", {}, -1, -1, "bad --shard a/b"},
    {"1/3x", {}, -1, -1, "bad --shard 1/3x"},
    {"auto", {}, -1, -1, "no task array's variables are set"},
    {"auto", Env{{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_COUNT", "8"}}, 3, 8,
     "SLURM_ARRAY_TASK_ID=3"},
    // No count: from the first and last; a range from 1 and one in steps of 2.
    {"auto", Env{{"SLURM_ARRAY_TASK_ID", "8"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_MAX", "8"}},
     7, 8, "SLURM_ARRAY_TASK_MAX=8"},
    {"auto",
     Env{{"SLURM_ARRAY_TASK_ID", "4"},
         {"SLURM_ARRAY_TASK_MIN", "0"},
         {"SLURM_ARRAY_TASK_MAX", "6"},
         {"SLURM_ARRAY_TASK_STEP", "2"}},
     2, 4, "SLURM_ARRAY_TASK_STEP=2"},
    {"auto", Env{{"SLURM_ARRAY_TASK_ID", "x"}, {"SLURM_ARRAY_TASK_COUNT", "8"}}, -1, -1,
     "SLURM_ARRAY_TASK_ID is x, not a whole number"},
    {"auto", Env{{"SLURM_ARRAY_TASK_ID", "8"}, {"SLURM_ARRAY_TASK_COUNT", "8"}}, -1, -1,
     "task 8 is outside the array"},
    {"auto", Env{{"SLURM_ARRAY_TASK_ID", "2"}}, -1, -1, "no task count"},
    // Grid Engine numbers from 1; Slurm is read first when both are set.
    {"auto", Env{{"SGE_TASK_ID", "1"}, {"SGE_TASK_LAST", "4"}}, 0, 4, "SGE_TASK_ID=1"},
    {"auto",
     Env{{"SGE_TASK_ID", "7"}, {"SGE_TASK_FIRST", "3"}, {"SGE_TASK_LAST", "9"}, {"SGE_TASK_STEPSIZE", "2"}},
     2, 4, "SGE_TASK_STEPSIZE=2"},
    {"auto", Env{{"SGE_TASK_ID", "undefined"}, {"SGE_TASK_LAST", "4"}}, -1, -1, "SGE_TASK_ID is undefined"},
    {"auto", Env{{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_COUNT", "2"}, {"SGE_TASK_ID", "2"}}, 0, 2,
     "SLURM"}};
INSTANTIATE_TEST_SUITE_P(Cases, ShardChoiceTest, testing::ValuesIn(shard_cases));
} // namespace
