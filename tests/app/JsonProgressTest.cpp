// The JSON lines of --progress json: each a whole object, the items' and phases' states, times
// and shares as a log reader follows them.

#include "app/JsonProgress.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// What the writer wrote, one parsed object a line.
std::vector<nlohmann::json> Lines(std::FILE* file)
{
  // The stream was last written to, so it must be flushed and repositioned before it may be read.
  // The caller still owns it and closes it.
  std::fflush(file);
  std::rewind(file);
  std::vector<nlohmann::json> lines;
  char buffer[4096];
  // A line must fit the buffer: a longer one would come back in pieces, and parsing the first
  // piece would throw.
  while (std::fgets(buffer, sizeof buffer, file))
    lines.push_back(nlohmann::json::parse(buffer));
  return lines;
}

TEST(JsonProgressTest, WritesItemsAndTheirPhasesWithTimesAndShares)
{
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  double now = 10.0;
  // The clock reads `now` by reference, so each assignment below moves the writer's time without
  // waiting.
  CJsonProgress progress(file, [&now] { return now; });
  progress.SetItemCount(2);
  progress.ItemStarted("out/a.png");
  progress.MeterStart(0, 1000, "Baking");
  progress.MeterPos(850);
  now = 11.5;
  // A new label ends the running phase and starts the next, giving two lines: Baking done after
  // 11.5 - 10.0 = 1.5 s at 850/1000 = 0.85, then Writing started at the same 0.85.
  progress.MeterLabel("Writing");
  progress.MeterPos(1000);
  now = 12.0;
  progress.MeterEnd();
  progress.ItemDone();
  // The second fails in its phase: the phase fails with it, the reason on the item's line.
  progress.ItemStarted("out/\"b\".png");
  progress.MeterStart(0, 1000, "Baking");
  progress.MeterPos(300);
  now = 13.0;
  // With a phase still open this gives two lines, the phase's at 300/1000 = 0.3 and then the
  // item's. The failed item counts as finished, so the item line's share goes from 1/2 to 2/2.
  progress.ItemFailed("cannot write out/\"b\".png: No space left on device");
  progress.ItemFailed("a second failure of no item writes nothing");
  const std::vector<nlohmann::json> lines = Lines(file);
  std::fclose(file);

  struct CExpected
  {
    const char* m_event;
    const char* m_state;
    const char* m_phase; // "" for item lines
    double m_seconds;    // -1: not on the line
    double m_progress;
  };
  const CExpected expected[] = {
      {"item", "started", "", -1, 0.0},        {"phase", "started", "Baking", -1, 0.0},
      {"phase", "done", "Baking", 1.5, 0.85},  {"phase", "started", "Writing", -1, 0.85},
      {"phase", "done", "Writing", 0.5, 1.0},  {"item", "done", "", 2.0, 0.5},
      {"item", "started", "", -1, 0.5},        {"phase", "started", "Baking", -1, 0.0},
      {"phase", "failed", "Baking", 1.0, 0.3}, {"item", "failed", "", 1.0, 1.0},
  };
  // Fatal on a mismatch, because the loop and the check after it index both lists by position.
  ASSERT_EQ(lines.size(), std::size(expected));
  for (std::size_t i = 0; i < lines.size(); i++)
  {
    SCOPED_TRACE(lines[i].dump());
    const nlohmann::json& line = lines[i];
    EXPECT_EQ(line["event"], expected[i].m_event);
    EXPECT_EQ(line["state"], expected[i].m_state);
    EXPECT_EQ(line["item"], i < 6 ? "out/a.png" : "out/\"b\".png");
    if (*expected[i].m_phase)
    {
      EXPECT_EQ(line["phase"], expected[i].m_phase);
    }
    EXPECT_EQ(line.contains("seconds"), expected[i].m_seconds >= 0);
    if (expected[i].m_seconds >= 0)
    {
      EXPECT_DOUBLE_EQ(line["seconds"].get<double>(), expected[i].m_seconds);
    }
    EXPECT_DOUBLE_EQ(line["progress"].get<double>(), expected[i].m_progress);
    EXPECT_EQ(line.contains("reason"), i == 9);
  }
  EXPECT_EQ(lines[9]["reason"], "cannot write out/\"b\".png: No space left on device");
}

TEST(JsonProgressTest, APhaseOutsideAnItemHasNoItemAndBytesThatAreNotUtf8AreReplaced)
{
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  CJsonProgress progress(file, [] { return 0.0; });
  progress.MeterStart(0, 10, "");
  progress.MeterEnd();
  // The byte 0xFF never occurs in UTF-8, so U+FFFD, the bytes EF BF BD, is expected in its place.
  progress.ItemStarted("bad\xff.png");
  progress.ItemDone();
  const std::vector<nlohmann::json> lines = Lines(file);
  std::fclose(file);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_FALSE(lines[0].contains("item"));
  EXPECT_EQ(lines[0]["phase"], "Working");
  EXPECT_EQ(lines[1]["state"], "failed"); // the meter never reached its end
  EXPECT_EQ(lines[2]["item"], "bad\xEF\xBF\xBD.png");
}
} // namespace
