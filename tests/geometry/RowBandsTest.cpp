// The row-band loop and the host's escape key: a loop with the key up runs every row once
// and reports them all; a key pressed before the loop runs no row; a key pressed while it
// runs stops each thread before its next row, and the loop says it did not finish.

#include "geometry/RowBands.h"
#include "host/rhino/CRhinoApp.h"

#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <atomic>
#include <optional>
#include <vector>

namespace
{
enum class EPress
{
  never,
  before,
  at_first_row,
};

struct CBandCase
{
  int m_threads; // 0: every core
  EPress m_press;
};

class RowBandsTest : public ::testing::TestWithParam<CBandCase>
{
protected:
  void TearDown() override { CRhinoApp::ClearEscapeKey(); }
};

TEST_P(RowBandsTest, TheEscapeKeyStopsTheLoopBeforeItsNextRow)
{
  const CBandCase c = GetParam();
  std::optional<tbb::global_control> pool;
  if (c.m_threads > 0) pool.emplace(tbb::global_control::max_allowed_parallelism, c.m_threads);
  constexpr int kHeight = 4096;
  std::vector<int> states(static_cast<std::size_t>(RowBandStates()));
  std::vector<std::atomic<int>> runs(kHeight);
  std::atomic<int> rows{0};
  int last_progress = 0;
  if (c.m_press == EPress::before) CRhinoApp::PressEscapeKey();
  const bool bDone = ForEachRowBand(
      kHeight, states,
      [&](int&, int y)
      {
        runs[static_cast<std::size_t>(y)]++;
        if (rows++ == 0 && c.m_press == EPress::at_first_row) CRhinoApp::PressEscapeKey();
      },
      [&](int done) { last_progress = done; });

  if (c.m_press == EPress::never)
  {
    EXPECT_TRUE(bDone);
    EXPECT_EQ(last_progress, kHeight);
    for (const std::atomic<int>& n : runs)
      ASSERT_EQ(n.load(), 1);
    return;
  }
  EXPECT_FALSE(bDone);
  EXPECT_LT(last_progress, kHeight);
  // At most the row each thread had begun when the key went down.
  EXPECT_LE(rows.load(), c.m_press == EPress::before ? 0 : static_cast<int>(states.size()));
}

INSTANTIATE_TEST_SUITE_P(PlainAndBanded, RowBandsTest,
                         ::testing::Values(CBandCase{1, EPress::never}, CBandCase{1, EPress::before},
                                           CBandCase{1, EPress::at_first_row}, CBandCase{0, EPress::never},
                                           CBandCase{0, EPress::before}, CBandCase{0, EPress::at_first_row}));
} // namespace
