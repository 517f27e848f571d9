#include <gtest/gtest.h>

#include "core/frame_clock.h"
#include "core/shell.h"
#include "game_fixture.h"

namespace vokra {
namespace {

int64_t g_fresh = 0;
int64_t Fresh() { return g_fresh; }

struct DueCase {
  int rate;
  int64_t carry;
  int64_t elapsed;
  bool due;
  int64_t carryAfter;
};

TEST(FrameClock, DueRuleOnTheTickCount) {
  const DueCase cases[] = {
      {70, 0, 14, false, 0},      // 980 < 1000
      {70, 0, 15, true, 50},      // 1050: overshoot 50
      {70, 50, 13, false, 50},    // 50 + 910 < 1000
      {70, 50, 14, true, -20},    // 50 + 980: the old carry is not added in
      {50, 200, 17, true, -150},  // 200 + 850 >= 1000
      {50, -150, 22, false, -150}, {50, -150, 23, true, 150},
  };
  for (const DueCase& c : cases) {
    FrameClockState clock;
    clock.unitsPerSecond = 1000;
    clock.frameRate = c.rate;
    clock.carry = c.carry;
    clock.intervalStart = 5000;
    g_fresh = 5000 + c.elapsed + 1;
    EXPECT_EQ(FrameDueAt(clock, 5000 + c.elapsed, Fresh), c.due)
        << c.rate << " " << c.carry << " " << c.elapsed;
    EXPECT_EQ(clock.carry, c.carryAfter);
    EXPECT_EQ(clock.intervalStart, c.due ? g_fresh : 5000);
    // The wait the main loop computes ends exactly when the rule says due.
    if (!c.due) {
      const int64_t left = UnitsUntilFrameDue(clock, 5000 + c.elapsed);
      FrameClockState later = clock;
      EXPECT_TRUE(FrameDueAt(later, 5000 + c.elapsed + left, Fresh));
      FrameClockState earlier = clock;
      EXPECT_FALSE(FrameDueAt(earlier, 5000 + c.elapsed + left - 1, Fresh));
    }
  }
}

TEST(FrameClock, RateStaysWithinFiftyAndAHundred) {
  ResetFrameClockState();
  SetFrameRate(101);
  EXPECT_EQ(GetFrameRate(), 100);
  SetFrameRate(49);
  EXPECT_EQ(GetFrameRate(), 50);
  ResetFrameRate();
  for (int i = 0; i < 40; ++i) SetFrameRate(GetFrameRate() + 1);
  EXPECT_EQ(GetFrameRate(), 100);
  ResetFrameRate();
  for (int i = 0; i < 30; ++i) SetFrameRate(GetFrameRate() - 1);
  EXPECT_EQ(GetFrameRate(), 50);
}

void FrameA() {}
void FrameB() {}
int g_frames = 0;
std::vector<uint32_t> g_frameTimes;
void CountFrame() {
  ++g_frames;
  g_frameTimes.push_back(vokra::Platform().TickCount());
}

TEST(FrameClock, StartReturnsThePreviousCallbackAndResetsTheRate) {
  testing::GameDir dir;
  dir.WriteSprites();
  testing::Program program;
  ASSERT_TRUE(program.Start());
  EXPECT_EQ(StartFrameClock(nullptr), nullptr);
  EXPECT_EQ(StartFrameClock(FrameA), nullptr);
  SetFrameRate(90);
  EXPECT_EQ(StartFrameClock(FrameB), FrameA);
  EXPECT_EQ(GetFrameRate(), 70);
  EXPECT_EQ(StartFrameClock(nullptr), FrameB);
}

TEST(FrameClock, MainLoopRunsTheCallbackAtTheFrameRate) {
  for (bool highRes : {true, false}) {
    testing::GameDir dir;
    dir.WriteSprites();
    platform::HeadlessOptions options;
    options.highResTimer = highRes;
    testing::Program program(options);
    ASSERT_TRUE(program.Start());
    g_frames = 0;
    g_frameTimes.clear();
    StartFrameClock(CountFrame);
    program.Wait(1000);
    // At 70 frames a second on a millisecond clock the intervals alternate
    // between 15 and 14 ms: the carry makes up for each overshoot.
    ASSERT_GE(g_frameTimes.size(), 60u);
    for (size_t i = 1; i < g_frameTimes.size(); ++i) {
      const uint32_t gap = g_frameTimes[i] - g_frameTimes[i - 1];
      EXPECT_EQ(gap, i % 2 ? 14u : 15u) << "frame " << i << " " << highRes;
    }
    // Minimised: no frames until restored.
    program.platform().UserShowWindow(platform::ShowState::Minimized);
    program.Pump();
    const int before = g_frames;
    program.Wait(500);
    EXPECT_EQ(g_frames, before);
    program.platform().UserShowWindow(platform::ShowState::Normal);
    program.Wait(100);
    EXPECT_GT(g_frames, before);
    StartFrameClock(nullptr);
  }
}

TEST(FrameClock, BlinkPeriodFollowsTheSystemFamily) {
  for (bool nt : {true, false}) {
    testing::GameDir dir;
    dir.WriteSprites();
    platform::HeadlessOptions options;
    options.win9x = !nt;
    testing::Program program(options);
    ASSERT_TRUE(program.Start());
    EXPECT_EQ(FrameClock().blinkPeriod, nt ? 70u : 30u);
  }
}

}  // namespace
}  // namespace vokra

namespace vokra {
namespace {

// The main loop sleeps until the next frame is due instead of spinning:
// the time it is told to wait ends exactly when the due rule fires.
TEST(FrameClock, IdleTimeoutEndsWhenTheNextFrameIsDue) {
  testing::GameDir dir;
  dir.WriteSprites();
  testing::Program program;
  ASSERT_TRUE(program.Start());
  program.Wait(1000);                   // the start-up message timer is gone
  EXPECT_EQ(ProgramIdleTimeout(), -1);  // nothing to do but wait for input
  g_frames = 0;
  StartFrameClock(CountFrame);
  const int64_t wait = ProgramIdleTimeout();
  EXPECT_GT(wait, 14000);  // 1/70 s, on the microsecond counter
  EXPECT_LE(wait, 15000);
  program.Wait(static_cast<int>(wait / 1000));
  EXPECT_EQ(g_frames, 0);
  program.Wait(1);
  EXPECT_EQ(g_frames, 1);
  StartFrameClock(nullptr);
}

}  // namespace
}  // namespace vokra
