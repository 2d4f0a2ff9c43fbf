#include "transfer/TransferGroups.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoFloatImage.h"

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <cassert>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{
// One group baking beside the others: the maps its BakeMaps handed on and the warnings it
// gave, held until the group is told.
struct CGroupRun final : IRhinoReportSink
{
  void Warning(const std::string& text, const std::string& topic) override
  {
    const std::lock_guard lock(m_mutex);
    m_warnings.emplace_back(text, topic);
  }
  void ProgressStart(int, int) override {}
  void ProgressPos(int) override {}
  void ProgressEnd() override {}

  struct CMap
  {
    ETransferMap m_map;
    CTransferResult m_result;
    CRhinoDib m_bitmap;
    CRhinoFloatImage m_values;
    bool m_bValues;
  };
  std::vector<CMap> m_maps;
  CTransferResult m_result;                                                      // BakeMaps's
  std::unique_ptr<tbb::task_group> m_task = std::make_unique<tbb::task_group>(); // owned: its end may throw
  std::mutex m_mutex; // guards m_warnings: rows on several threads may warn
  std::vector<std::pair<std::string, std::string>> m_warnings; // text, topic
};
} // namespace

CTransferResult BakeGroups(std::size_t count, std::size_t window, const CGroupBake& bake,
                           const CGroupTell& tell)
{
  assert(window >= 1);
  CTransferResult result;
  if (window == 1)
  {
    for (std::size_t group = 0; group < count; group++)
    {
      bool bTold = true;
      result = bake(group, [&](ETransferMap map, const CTransferResult& map_result, CRhinoDib& bitmap,
                               CRhinoFloatImage* unquantised)
                    { return bTold = tell(group, map, map_result, bitmap, unquantised); });
      if (!bTold || !result.m_bDone) break;
    }
    return result;
  }

  // Groups in flight, oldest first. Each bake is isolated, so that a thread waiting inside
  // one group's rows does not start another group on top of it; the calling thread only
  // waits and tells.
  std::deque<std::unique_ptr<CGroupRun>> flight;
  std::size_t next = 0;
  const auto start = [&]
  {
    CGroupRun* run = flight.emplace_back(std::make_unique<CGroupRun>()).get();
    const std::size_t group = next++;
    run->m_task->run(
        [&bake, run, group]
        {
          tbb::this_task_arena::isolate(
              [&]
              {
                const CRhinoReportScope scope(run);
                run->m_result =
                    bake(group,
                         [run](ETransferMap map, const CTransferResult& map_result, CRhinoDib& bitmap,
                               CRhinoFloatImage* unquantised)
                         {
                           run->m_maps.push_back({map, map_result, std::move(bitmap),
                                                  unquantised ? std::move(*unquantised) : CRhinoFloatImage(),
                                                  unquantised != nullptr});
                           return true;
                         });
              });
        });
  };
  const auto wait = [](CGroupRun& run) { tbb::this_task_arena::isolate([&] { run.m_task->wait(); }); };
  bool bStopped = false;
  for (std::size_t group = 0; group < count && !bStopped; group++)
  {
    while (next < count && flight.size() < window)
      start();
    CGroupRun& run = *flight.front();
    wait(run);
    for (const auto& [text, topic] : run.m_warnings)
      RhinoApp().Warning(text, topic);
    for (CGroupRun::CMap& map : run.m_maps)
      if (!tell(group, map.m_map, map.m_result, map.m_bitmap, map.m_bValues ? &map.m_values : nullptr))
      {
        bStopped = true;
        break;
      }
    result = run.m_result;
    bStopped = bStopped || !result.m_bDone;
    flight.pop_front();
  }
  for (const std::unique_ptr<CGroupRun>& run : flight)
    wait(*run);
  return result;
}
