// The number edit's spin buttons under the mouse: clicks, auto-repeat on the test clock, drags
// with the pointer wrapping at the screen's edges, jumps to a limit, disabling during a press,
// the pointer shapes.

#include "tests/ui/controls/NumberEditFixture.h"

#include "ui/controls/ResourcesModule.h"

namespace
{
using EPart = COrvNumberEdit::EPart;

// Drives the spin buttons with simulated presses and moves, while time passes only as the tests
// advance the clock. A press can end as a click, an auto-repeat or a drag, and the tests tell
// these apart by the value, the log and the tracking counts.
class NumberEditSpinTest : public CNumberEditTest
{
protected:
  CTestNumberEdit& Width() { return m_page->m_width; }
  // Leaves the left button down; the test ends the press itself, by a release or by disabling the
  // edit.
  void Hold(const CWnd& edit, EPart part)
  {
    PointerTo(PointOf(edit, part));
    Left(true);
  }
  // Lets a double-click time pass, so that the next press is a press of its own.
  static void Pause() { WinAdvanceClock(GetDoubleClickTime() + 1); }
  static HCURSOR DragCursor() { return LoadCursorW(LoadResourcesModule(), MAKEINTRESOURCEW(6023)); }
};

TEST_F(NumberEditSpinTest, AClickStepsOnReleaseAndReportsTheChangeThenTheCommit)
{
  Hold(Width(), COrvNumberEdit::partUp);
  // The press alone changes nothing, because it may still turn into a repeat or a drag.
  EXPECT_EQ(Width().GetValue(), 128);
  EXPECT_EQ(GetCapture(), Width().m_hWnd);
  Left(false);
  EXPECT_EQ(Width().GetValue(), 136);
  EXPECT_EQ(TextOf(Inner(Width())), L"136");
  // The two reports, then the focus in the inner edit.
  ASSERT_EQ(m_page->m_log.size(), 3u);
  EXPECT_EQ(m_page->m_log[0].message, COrvNumberEdit::ChangedMessage());
  EXPECT_EQ(m_page->m_log[0].value, 136);
  // EN_KILLFOCUS is how the edit reports a commit, so it arrives here although the focus is only
  // just about to enter the inner edit.
  EXPECT_EQ(m_page->m_log[1].code, EN_KILLFOCUS);
  EXPECT_EQ(m_page->m_log[2].code, EN_SETFOCUS);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetFocus(), Inner(Width()));
  // Long enough for several repeats, had the release left the timer running.
  WinAdvanceClock(2000);
  EXPECT_EQ(Width().GetValue(), 136);
  EXPECT_EQ(Width().m_beginTracking, 0);

  // At the lower limit a click on the down button changes nothing, and says so only by the commit.
  Width().SetInitialValue(8);
  m_page->m_log.clear();
  // Without the pause this press would follow the first click closely enough to count as a
  // double-click.
  Pause();
  Click(Width(), COrvNumberEdit::partDown);
  EXPECT_EQ(Width().GetValue(), 8);
  EXPECT_EQ(m_page->Changed(ID_NUMBER_WIDTH), 0);
  EXPECT_EQ(m_page->Commands(ID_NUMBER_WIDTH, EN_KILLFOCUS), 1);
}

TEST_F(NumberEditSpinTest, ADoubleClickStepsTwiceAndItsPressDoesNotRepeat)
{
  Click(Width(), COrvNumberEdit::partUp);
  Left(true); // within the double-click time: a double-click
  WinAdvanceClock(2000);
  EXPECT_EQ(Width().GetValue(), 136);
  Left(false);
  EXPECT_EQ(Width().GetValue(), 144);
}

TEST_F(NumberEditSpinTest, HoldingRepeatsAfterHalfASecondEverFasterDownToOneMillisecond)
{
  CTestNumberEdit& height = m_page->m_height;
  // A step of 1 from 0 makes the value equal the number of repeats, and the upper limit is far
  // enough away not to stop them.
  height.SetRange(0, 100000, 1, L"");
  height.SetInitialValue(0);
  Hold(height, COrvNumberEdit::partUp);
  const DWORD start = WinClockNow();
  height.m_changes.clear();
  WinAdvanceClock(8500);
  ASSERT_GT(height.m_changes.size(), 150u);
  std::vector<DWORD> times;
  for (const CTestNumberEdit::CChange& c : height.m_changes)
    times.push_back(c.time - start);
  // The first repeat comes after 500 ms, and the gaps that follow are 200, 196, 192 and 188 ms,
  // each 4 ms shorter than the one before.
  EXPECT_EQ(std::vector<DWORD>(times.begin(), times.begin() + 5),
            (std::vector<DWORD>{500, 700, 896, 1088, 1276}));
  for (size_t i = 2; i < times.size(); ++i)
  {
    // Gaps may stay equal but must not grow, and they never fall below 1 ms.
    EXPECT_LE(times[i] - times[i - 1], times[i - 1] - times[i - 2]) << i;
    EXPECT_GE(times[i] - times[i - 1], 1u) << i;
  }
  EXPECT_EQ(times.back() - times[times.size() - 2], 1u);
  EXPECT_EQ(height.GetValue(), static_cast<double>(times.size()));
  // The whole hold is one tracking period, however many steps it makes.
  EXPECT_EQ(height.m_beginTracking, 1);

  const double held = height.GetValue();
  Left(false);
  EXPECT_EQ(height.GetValue(), held); // the release adds no step
  EXPECT_EQ(height.m_endTracking, 1);
  WinAdvanceClock(1000);
  EXPECT_EQ(height.GetValue(), held);
}

TEST_F(NumberEditSpinTest, DraggingFrom100ScalesByOnePointOnePerMovementOnceSixPixelsAway)
{
  Width().SetInitialValue(100);
  Hold(Width(), COrvNumberEdit::partUp);
  const struct
  {
    int dy, dx;
    // Up to five pixels away nothing happens. From six on, each vertical movement multiplies by
    // 1.1 when upwards and divides by 1.1 when downwards, whatever its length: 110, 121, 133.1,
    // then 146.41 for the jump from -8 to -20. A sideways move changes nothing, and coming back to
    // -2 still counts as dragging.
    const wchar_t* text;
  } moves[] = {{-3, 0, L"100"}, {-5, 0, L"100"},  {-6, 0, L"110"}, {-7, 0, L"121"}, {-8, 0, L"133"},
               {-8, 1, L"133"}, {-20, 0, L"146"}, {-2, 0, L"133"}, {8, 0, L"121"}};
  for (const auto& m : moves)
  {
    POINT p = PointOf(Width(), COrvNumberEdit::partUp, m.dy);
    p.x += m.dx;
    PointerTo(p);
    EXPECT_EQ(TextOf(Inner(Width())), m.text) << m.dy;
  }
  EXPECT_EQ(GetCursor(), DragCursor());
  EXPECT_EQ(Width().m_beginTracking, 1);
  WinAdvanceClock(2000); // the drag stopped the auto-repeat
  EXPECT_EQ(TextOf(Inner(Width())), L"121");
  Left(false);
  EXPECT_EQ(Width().GetValue(), 121);
  EXPECT_EQ(Width().m_endTracking, 1);
  PointerTo(PointOf(Width(), COrvNumberEdit::partUp));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
}

TEST_F(NumberEditSpinTest, DraggingDownStopsAtTheLowerLimitAndNegativeValuesMoveUpTowardsZero)
{
  Width().SetInitialValue(10);
  Hold(Width(), COrvNumberEdit::partDown);
  // The values run 10, 9.09, 8.26 and would then be 7.51, which the lower limit turns into 8;
  // further movement leaves it there.
  for (int dy : {6, 7, 8, 9, 10})
    PointerTo(PointOf(Width(), COrvNumberEdit::partDown, dy));
  EXPECT_EQ(Width().GetValue(), 8);
  Left(false);
  EXPECT_EQ(Width().GetValue(), 8);

  CTestNumberEdit& height = m_page->m_height;
  height.SetRange(-1000, 1000, 1, L"");
  const struct
  {
    int start;
    const wchar_t* first;
    // Upwards always means larger, so -50 is divided: -45.45, then -41.3. Zero cannot grow by a
    // factor, so it becomes 1 first, and the following 1.1 still shows as 1.
    const wchar_t* second;
  } cases[] = {{-50, L"-45", L"-41"}, {0, L"1", L"1"}, {100, L"110", L"121"}};
  for (const auto& c : cases)
  {
    height.SetInitialValue(c.start);
    Pause();
    Hold(height, COrvNumberEdit::partUp);
    PointerTo(PointOf(height, COrvNumberEdit::partUp, -6));
    EXPECT_EQ(TextOf(Inner(height)), c.first) << c.start;
    PointerTo(PointOf(height, COrvNumberEdit::partUp, -7));
    EXPECT_EQ(TextOf(Inner(height)), c.second) << c.start;
    Left(false);
  }
  EXPECT_EQ(height.GetValue(), 121);
}

TEST_F(NumberEditSpinTest, ADragGoesOnPastTheTopAndBottomOfTheScreen)
{
  const int last = WinScreenSize().cy - 1;
  Hold(Width(), COrvNumberEdit::partUp);
  const int x = PointOf(Width(), COrvNumberEdit::partUp).x;
  // This long move counts as a single movement. Having reached the top row, the pointer is then
  // put on the bottom row.
  PointerTo(POINT{x, 0});
  EXPECT_EQ(TextOf(Inner(Width())), L"141"); // 128 x 1.1
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.y, last);
  // The movement is measured from the bottom row, where the pointer was put, so this is seven
  // pixels up: 140.8 x 1.1 = 154.88. The wrap itself is not taken for a movement downwards.
  PointerTo(POINT{x, last - 7}); // still upwards
  EXPECT_EQ(TextOf(Inner(Width())), L"155");
  PointerTo(POINT{x, last}); // downwards, onto the bottom row
  EXPECT_EQ(TextOf(Inner(Width())), L"141");
  GetCursorPos(&p);
  EXPECT_EQ(p.y, 0);
  PointerTo(POINT{x, 3});
  EXPECT_EQ(TextOf(Inner(Width())), L"128");
  Left(false);
  EXPECT_EQ(Width().GetValue(), 128);
}

TEST_F(NumberEditSpinTest, ARightClickOnAButtonJumpsToItsLimitUnlessTheLimitIsUnbounded)
{
  const struct
  {
    double lower, upper;
    EPart part;
    // Limits of 99999999 and beyond in either direction count as unbounded, so there is nothing to
    // jump to; 99999990 is still an ordinary limit.
    double value;
  } cases[] = {{8, 4096, COrvNumberEdit::partUp, 4096},
               {8, 4096, COrvNumberEdit::partDown, 8},
               {8, 4096, COrvNumberEdit::partNone, 128},
               {-99999999, 99999999, COrvNumberEdit::partUp, 128},
               {-99999999, 99999999, COrvNumberEdit::partDown, 128},
               {-1e9, 1e9, COrvNumberEdit::partUp, 128},
               {-99999990, 99999990, COrvNumberEdit::partUp, 99999990},
               {-99999990, 99999990, COrvNumberEdit::partDown, -99999990}};
  for (const auto& c : cases)
  {
    Pause();
    Width().SetLimits(c.lower, c.upper);
    Width().SetInitialValue(128);
    m_page->m_log.clear();
    RightClick(Width(), c.part);
    EXPECT_EQ(Width().GetValue(), c.value) << c.upper << " " << c.part;
    // A jump reports one change and one commit, and a right-click without a jump reports neither.
    const int jumped = c.value != 128 ? 1 : 0;
    EXPECT_EQ(m_page->Changed(ID_NUMBER_WIDTH), jumped);
    EXPECT_EQ(m_page->Commands(ID_NUMBER_WIDTH, EN_KILLFOCUS), jumped);
  }
  // Not while a spin button is held.
  Width().SetLimits(8, 4096);
  Width().SetInitialValue(128);
  Pause();
  Hold(Width(), COrvNumberEdit::partUp);
  // The right-click is ignored, but it must not end the left press either: the release below still
  // makes its step to 136.
  RightClick(Width(), COrvNumberEdit::partUp);
  EXPECT_EQ(Width().GetValue(), 128);
  Left(false);
  EXPECT_EQ(Width().GetValue(), 136);
}

TEST_F(NumberEditSpinTest, DisablingDuringAPressEndsItWithoutAStepAndTheNextPressIsFresh)
{
  Hold(Width(), COrvNumberEdit::partUp);
  // Covers the first repeat at 500 ms but not the second at 700 ms, so exactly one step of 8 is
  // made.
  WinAdvanceClock(600);
  EXPECT_EQ(Width().GetValue(), 136);
  Width().EnableWindow(FALSE);
  EXPECT_EQ(GetCapture(), nullptr);
  // The count is taken after disabling, so the check below covers just what the clock and the late
  // release might add.
  const int reports = m_page->Changed(ID_NUMBER_WIDTH);
  WinAdvanceClock(2000);
  Left(false);
  EXPECT_EQ(Width().GetValue(), 136);
  EXPECT_EQ(m_page->Changed(ID_NUMBER_WIDTH), reports);
  EXPECT_EQ(Width().m_endTracking, 0);
  EXPECT_FALSE(IsWindowEnabled(Inner(Width())));

  // Disabled in the middle of a drag: the next press is a click again, with the arrow pointer.
  Width().EnableWindow(TRUE);
  Pause();
  Hold(Width(), COrvNumberEdit::partUp);
  PointerTo(PointOf(Width(), COrvNumberEdit::partUp, -6));
  // The drag starts from the 136 left by the repeat above: 136 x 1.1 = 149.6.
  EXPECT_DOUBLE_EQ(Width().GetValue(), 149.6);
  Width().EnableWindow(FALSE);
  Left(false);
  Width().EnableWindow(TRUE);
  Pause();
  PointerTo(PointOf(Width(), COrvNumberEdit::partUp));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
  Left(true);
  Left(false);
  // One plain step of 8 on top of 149.6. Had the drag survived the disabling, this press would not
  // have ended as a click.
  EXPECT_DOUBLE_EQ(Width().GetValue(), 157.6);
}

TEST_F(NumberEditSpinTest, LosingTheCaptureToAnotherWindowEndsThePressAsAReleaseDoes)
{
  HWND other = TopLevel(600, 600, 50, 50);
  Hold(Width(), COrvNumberEdit::partUp);
  SetCapture(other);
  WinPumpMessages();
  EXPECT_EQ(Width().GetValue(), 136);
  EXPECT_EQ(GetCapture(), other); // the control does not release a capture it lost
  // The press ended when the capture went, so the real release must not step a second time.
  Left(false);
  EXPECT_EQ(Width().GetValue(), 136);
}

TEST_F(NumberEditSpinTest, PointerShapes)
{
  PointerTo(PointOf(Width(), COrvNumberEdit::partUp));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
  PointerTo(PointOf(Width(), COrvNumberEdit::partText));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_IBEAM));
  PointerTo(PointOf(Width(), COrvNumberEdit::partNone));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
  // If the module's cursor could not be loaded, the handle would be null and comparisons with it
  // would prove nothing.
  ASSERT_NE(DragCursor(), nullptr);

  // Without the resources module a drag has no pointer shape.
  SetResourcesModuleLocation(L"/nonexistent/folder");
  Hold(Width(), COrvNumberEdit::partDown);
  PointerTo(PointOf(Width(), COrvNumberEdit::partDown, 6));
  EXPECT_EQ(GetCursor(), nullptr);
  Left(false);
  SetResourcesModuleLocation(L"");
}
} // namespace
