// Groups baked side by side are told as the plain loop tells them: the same maps and bytes,
// each group's warnings before its maps, and the same stop at a failed group or a refused map.

#include "transfer/TransferGroups.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "tests/support/CollectedWarnings.h"
#include "tests/transfer/TransferScenes.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <string>
#include <vector>

namespace
{
// The run's log: warnings and tells in the order the calling thread saw them, and the images.
struct CGroupsLog
{
  std::vector<std::string> m_lines;
  std::vector<std::vector<unsigned char>> m_images;
  CTransferResult m_result;
};

// Five groups of a plane onto a plane above it; group `failing` has no target, and the tell
// refuses the second map of group `refused`.
CGroupsLog BakeFive(std::size_t window, std::size_t failing, std::size_t refused)
{
  CTransferDoc doc;
  std::vector<const CRhinoObject*> targets, sources;
  for (int g = 0; g < 5; g++)
  {
    targets.push_back(doc.Add(Plane(0.0, 1.0 + 0.1 * g)));
    sources.push_back(doc.Add(Plane(0.01 * (g + 1), 1.0 + 0.1 * g, 0.5)));
  }
  const std::vector<ETransferMap> maps = {ETransferMap::height, ETransferMap::ambient_occlusion};
  CGroupsLog log;
  tbb::task_arena(4).execute(
      [&]
      {
        CCollectedWarnings warnings;
        CTransferOptions options;
        options.m_front = options.m_rear = 0.1;
        options.m_rays = 8;
        log.m_result = BakeGroups(
            targets.size(), window,
            [&](std::size_t g, const CTransferBaker::CMapDone& done)
            {
              RhinoApp().Warning("baking group " + std::to_string(g));
              return CTransferBaker(16, 16, g == failing ? nullptr : targets[g], {sources[g]}, nullptr,
                                    options)
                  .BakeMaps(maps, false, done);
            },
            [&](std::size_t g, ETransferMap map, const CTransferResult& result, CRhinoDib& image,
                CRhinoFloatImage*)
            {
              warnings.m_warnings.push_back("told group " + std::to_string(g) + " " +
                                            TransferMapRow(map).m_name + ": " + std::to_string(result.m_hit));
              std::vector<unsigned char>& bytes = log.m_images.emplace_back();
              for (int y = 0; y < 16; y++)
                bytes.insert(bytes.end(), image.Row(y), image.Row(y) + 3 * 16);
              return !(g == refused && map == maps[1]);
            });
        log.m_lines = warnings.m_warnings;
      });
  return log;
}
} // namespace

TEST(TransferGroups, SideBySideTheGroupsAreToldAsOneAfterAnother)
{
  const struct
  {
    const char* m_name;
    std::size_t m_failing, m_refused;
    std::size_t m_told; // maps told
  } rows[] = {
      {"every group", 9, 9, 10},
      {"group 2 without a target", 2, 9, 4},
      {"the second map of group 1 refused", 9, 1, 4},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.m_name);
    const CGroupsLog alone = BakeFive(1, row.m_failing, row.m_refused);
    EXPECT_EQ(alone.m_images.size(), row.m_told);
    EXPECT_EQ(alone.m_result.m_bDone, row.m_failing == 9);
    for (const std::size_t window : {2, 4})
    {
      const CGroupsLog side = BakeFive(window, row.m_failing, row.m_refused);
      EXPECT_EQ(side.m_lines, alone.m_lines) << "window " << window;
      EXPECT_EQ(side.m_images, alone.m_images) << "window " << window;
      EXPECT_EQ(side.m_result.m_bDone, alone.m_result.m_bDone);
      EXPECT_EQ(side.m_result.m_error, alone.m_result.m_error);
    }
  }
}
