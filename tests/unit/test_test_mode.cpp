// TEST MODE: the tables, the movement and animation of one tick, the arrow
// keys, and the mode running on the frame clock in the whole program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/frame_clock.h"
#include "core/game_text.h"
#include "core/mode.h"
#include "core/pitch_data.h"
#include "core/shell.h"
#include "core/sprite_table.h"
#include "game_fixture.h"
#include "guarded_frame.h"
#include "modes/test/test_mode.h"

namespace vokra {
namespace {

using namespace win;
using testing::GameDir;
using testing::Program;

constexpr int32_t kOne = 65536;  // 1.0 in the positions' fixed point
constexpr int kUp = 0, kUpRight = 1, kRight = 2, kDownRight = 3, kDown = 4,
              kDownLeft = 5, kLeft = 6, kUpLeft = 7;

// A figure that has already run one tick, so its speed is the one its
// ratings give (the first tick of a run still uses the speed of before).
TestPlayer PlayerAt(int x, int y) {
  TestPlayer p = InitialTestPlayer();
  p.speed = 1158;
  p.x = x * kOne;
  p.y = y * kOne;
  return p;
}

// --- tables -----------------------------------------------------------------

TEST(TestModeTables, SineFollowsTheGameIncludingItsOddEntries) {
  struct Case {
    int index;
    int32_t value;
  };
  const Case cases[] = {// Plain rounding, the quarter turns and the diagonals.
                        {0, 0},
                        {1, 804},
                        {16, 12539},
                        {24, 18204},
                        {26, 19519},
                        {32, 23170},
                        {64, 32767},
                        {96, 23170},
                        {100, 20787},
                        {128, 0},
                        {130, -1608},
                        {160, -23170},
                        {192, -32767},
                        {200, -32137},
                        {255, -804},
                        // The fourteen entries one away from rounding.
                        {25, 18867},
                        {29, 21402},
                        {93, 24812},
                        {125, 2411},
                        {163, -24812},
                        {227, -21402},
                        {231, -18867},
                        {234, -16845},
                        {238, -14009},
                        {239, -13278},
                        {241, -11792},
                        {246, -7961},
                        {248, -6392},
                        {252, -3211}};
  const auto& sine = SineTable();
  for (const Case& c : cases)
    EXPECT_EQ(sine[static_cast<size_t>(c.index)], c.value) << c.index;
  for (int i = 0; i < kSineEntries; ++i) {
    const double exact = 32767.0 * std::sin(2.0 * std::numbers::pi * i / 256.0);
    EXPECT_LE(std::abs(sine[static_cast<size_t>(i)] - exact), 1.0) << i;
  }
}

TEST(TestModeTables, AngleTableApproximatesTheAngleFromTheXAxis) {
  struct Case {
    int ay, ax;
    int32_t angle;
  };
  const Case cases[] = {{0, 0, -1},   {0, 7, 0},    {0, 31, 0},   {1, 31, 1},
                        {2, 30, 2},   {15, 31, 15}, {16, 31, 17}, {7, 9, 25},
                        {31, 31, 32}, {31, 16, 47}, {20, 3, 59},  {31, 1, 63},
                        {5, 0, 64},   {31, 0, 64}};
  for (const Case& c : cases)
    EXPECT_EQ(AngleTable()[static_cast<size_t>(32 * c.ay + c.ax)], c.angle)
        << c.ay << "," << c.ax;
}

TEST(TestModeTables, SpeedTable) {
  EXPECT_EQ(SpeedTable(), (std::array<int32_t, 8>{928, 974, 1020, 1066, 1112,
                                                  1158, 1204, 1250}));
}

// --- the arrow keys
// -----------------------------------------------------------

TEST(TestModeKeys, ArrowCombinationsGiveOneDirection) {
  struct Case {
    std::vector<int> held;
    int direction;
  };
  const Case cases[] = {
      {{}, kNoDirection},
      {{VK_UP}, kUp},
      {{VK_RIGHT}, kRight},
      {{VK_DOWN}, kDown},
      {{VK_LEFT}, kLeft},
      {{VK_UP, VK_RIGHT}, kUpRight},
      {{VK_DOWN, VK_RIGHT}, kDownRight},
      {{VK_DOWN, VK_LEFT}, kDownLeft},
      {{VK_UP, VK_LEFT}, kUpLeft},
      // Opposite arrows: up wins over down, left over right.
      {{VK_UP, VK_DOWN}, kUp},
      {{VK_LEFT, VK_RIGHT}, kLeft},
      {{VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT}, kUp},
      {{VK_UP, VK_DOWN, VK_RIGHT}, kUpRight},
      {{VK_LEFT, VK_RIGHT, VK_DOWN}, kDownRight},
      {{VK_LEFT, VK_RIGHT, VK_UP}, kUpLeft},
      // Other keys do not count.
      {{VK_SPACE, VK_HOME, VK_ADD}, kNoDirection},
  };
  for (const Case& c : cases) {
    uint8_t state[256] = {};
    for (int vk : c.held) state[vk] = 0x80;
    EXPECT_EQ(DirectionFromKeys(state), c.direction) << c.held.size();
  }
  // Only the high bit means held; the low bit is the toggle state.
  uint8_t toggled[256] = {};
  toggled[VK_UP] = 0x01;
  toggled[VK_LEFT] = 0x7F;
  EXPECT_EQ(DirectionFromKeys(toggled), kNoDirection);
}

// --- one tick
// -------------------------------------------------------------------

TEST(TestModeUpdate, VelocityOfEachDirection) {
  struct Case {
    int direction;
    int32_t vx, vy;
  };
  const Case cases[] = {
      {kRight, 94214, 0},         {kUp, 0, -94214},
      {kUpRight, 66765, -66765},  {kDown, 0, 94214},
      {kLeft, -94214, 0},         {kDownRight, 66765, 66765},
      {kDownLeft, -66765, 66765}, {kUpLeft, -66765, -66765},
  };
  for (const Case& c : cases) {
    TestPlayer p = PlayerAt(336, 409);
    UpdateTestPlayer(p, c.direction);
    const DirectionVector v =
        DirectionVectors[static_cast<size_t>(c.direction)];
    EXPECT_EQ(p.direction, c.direction);
    EXPECT_EQ(p.targetX, 336 + v.x) << c.direction;
    EXPECT_EQ(p.targetY, 409 + v.y) << c.direction;
    EXPECT_EQ(p.vx, c.vx) << c.direction;
    EXPECT_EQ(p.vy, c.vy) << c.direction;
    EXPECT_EQ(p.moving, 1);
    // An axis without velocity sits exactly on its target; the other moved
    // by one tick.
    EXPECT_EQ(p.x, 336 * kOne + c.vx) << c.direction;
    EXPECT_EQ(p.y, 409 * kOne + c.vy) << c.direction;
  }
}

// The velocity is worked out before the tick sets the speed, so the figure
// starts with the speed its ratings give: otherwise the very first tick with
// an arrow held would find no velocity, count the axis as arrived and put
// the figure onto its target 1000 pixels away.
TEST(TestModeUpdate, TheVeryFirstTickAlreadyRunsAtItsSpeed) {
  TestPlayer p = InitialTestPlayer();
  ASSERT_EQ(p.speed, 1158);
  UpdateTestPlayer(p, kRight);
  EXPECT_EQ(p.moving, 1);
  EXPECT_EQ(p.vx, 94214);
  EXPECT_EQ(p.x, 336 * kOne + 94214);
  EXPECT_EQ(p.sprite, 349);

  TestPlayer q = InitialTestPlayer();
  UpdateTestPlayer(q, kNoDirection);
  EXPECT_EQ(q.speed, 1158);
  EXPECT_EQ(q.sprite, 344);
  UpdateTestPlayer(q, kRight);
  EXPECT_EQ(q.vx, 94214);
  EXPECT_EQ(q.x, 336 * kOne + 94214);
}

TEST(TestModeUpdate, ReleasingTheKeysStandsStillAtOnce) {
  TestPlayer p = PlayerAt(336, 409);
  for (int i = 0; i < 10; ++i) UpdateTestPlayer(p, kUpRight);
  ASSERT_NE(p.x % kOne, 0);
  ASSERT_NE(p.y % kOne, 0);
  const int16_t px = IntegerPart(p.x);
  const int16_t py = IntegerPart(p.y);
  EXPECT_EQ(px, 336 + 10 * 66765 / kOne);
  UpdateTestPlayer(p, kNoDirection);
  EXPECT_EQ(p.targetX, px);
  EXPECT_EQ(p.targetY, py);
  EXPECT_EQ(p.vx, 0);
  EXPECT_EQ(p.vy, 0);
  EXPECT_EQ(p.moving, 0);
  EXPECT_EQ(p.direction, kUpRight);
  EXPECT_EQ(p.animationSet, &StandingSet);
  EXPECT_EQ(p.sprite, 363);  // standing, up and right
  EXPECT_EQ(p.x, px * kOne);
  EXPECT_EQ(p.y, py * kOne);
  // Standing on: nothing changes.
  for (int i = 0; i < 20; ++i) UpdateTestPlayer(p, kNoDirection);
  EXPECT_EQ(p.x, px * kOne);
  EXPECT_EQ(p.y, py * kOne);
  EXPECT_EQ(p.sprite, 363);
}

TEST(TestModeUpdate, EdgesRefuseTheDirectionsThatLeadOut) {
  struct Case {
    int x, y;
    std::vector<int> refused, allowed;
  };
  const Case cases[] = {
      // A diagonal is refused whole when one of its axes leads out.
      {78, 409, {kLeft, kUpLeft, kDownLeft}, {kRight, kUp, kDown, kUpRight}},
      {79, 409, {}, {kLeft, kUpLeft, kDownLeft}},
      {593, 409, {kRight, kUpRight, kDownRight}, {kLeft, kUp, kDown}},
      {592, 409, {}, {kRight}},
      {336, 110, {kUp, kUpLeft, kUpRight}, {kDown, kLeft, kRight}},
      {336, 111, {}, {kUp}},
      {336, 756, {kDown, kDownLeft, kDownRight}, {kUp, kLeft, kRight}},
      {336, 755, {}, {kDown}},
      {78,
       756,
       {kLeft, kDown, kUpLeft, kDownLeft, kDownRight},
       {kUp, kUpRight, kRight}},
  };
  for (const Case& c : cases) {
    for (int d : c.refused) {
      TestPlayer p = PlayerAt(c.x, c.y);
      p.x += kOne / 3;  // the fraction goes too
      UpdateTestPlayer(p, d);
      EXPECT_EQ(p.direction, d);
      EXPECT_EQ(p.moving, 0) << c.x << "," << c.y << " " << d;
      EXPECT_EQ(p.x, c.x * kOne) << c.x << "," << c.y << " " << d;
      EXPECT_EQ(p.y, c.y * kOne) << c.x << "," << c.y << " " << d;
    }
    for (int d : c.allowed) {
      TestPlayer p = PlayerAt(c.x, c.y);
      UpdateTestPlayer(p, d);
      EXPECT_EQ(p.moving, 1) << c.x << "," << c.y << " " << d;
      EXPECT_TRUE(p.vx != 0 || p.vy != 0);
    }
  }
}

TEST(TestModeUpdate, RunningStopsAtTheLeftEdge) {
  TestPlayer p = PlayerAt(100, 409);
  int ticks = 0;
  while (p.moving || ticks == 0) {
    UpdateTestPlayer(p, kLeft);
    ASSERT_LT(++ticks, 100);
  }
  // The first tick that starts left of 79 refuses Left and stops there.
  EXPECT_EQ(ticks, 16);
  EXPECT_EQ(p.x, 78 * kOne);
  EXPECT_EQ(p.direction, kLeft);
  EXPECT_EQ(p.sprite, 350);  // standing, left
  UpdateTestPlayer(p, kRight);
  EXPECT_EQ(p.vx, 94214);
}

TEST(TestModeUpdate, RunningStepsEverySixTicks) {
  TestPlayer p = PlayerAt(336, 409);
  std::vector<int32_t> shown;
  for (int i = 0; i < 25; ++i) {
    UpdateTestPlayer(p, kRight);
    shown.push_back(p.sprite);
  }
  EXPECT_EQ(p.stepDelay, 6);
  std::vector<int32_t> expected;
  for (int32_t s : {349, 347, 348, 347}) expected.insert(expected.end(), 6, s);
  expected.push_back(349);  // the list starts again
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(p.animationSet, &RunningSet);
}

TEST(TestModeUpdate, TurningWhileRunningKeepsTheStep) {
  TestPlayer p = PlayerAt(336, 409);
  for (int i = 0; i < 7; ++i) UpdateTestPlayer(p, kRight);
  ASSERT_EQ(p.sprite, 347);  // second entry, just stepped
  UpdateTestPlayer(p, kDown);
  EXPECT_EQ(p.sprite, 347);  // no step due: the old sprite stays
  for (int i = 0; i < 5; ++i) UpdateTestPlayer(p, kDown);
  EXPECT_EQ(p.sprite, 345);  // third entry of the list for down
}

TEST(TestModeUpdate, TheStandingFigureDoesNotStepBeforeItsFirstRun) {
  TestPlayer p = InitialTestPlayer();
  for (int i = 0; i < 50; ++i) UpdateTestPlayer(p, kNoDirection);
  EXPECT_EQ(p.sprite, 344);
  EXPECT_EQ(p.frameIndex, 0);
  EXPECT_EQ(p.x, 336 * kOne);
  EXPECT_EQ(p.y, 409 * kOne);
}

TEST(TestModeUpdate, SpeedAndStepDelayFromTheSixthRating) {
  struct Case {
    int32_t rating, speed, stepDelay;
  };
  const Case cases[] = {{11, 1158, 6}, {0, 928, 8},   {1, 928, 8},
                        {-3, 928, 8},  {4, 1020, 8},  {6, 1066, 7},
                        {9, 1112, 7},  {15, 1250, 6}, {40, 1250, 6}};
  for (const Case& c : cases) {
    int32_t ratings[8] = {8, 10, 9, 7, 10, c.rating, 12, 5};
    TestPlayer p = InitialTestPlayer();
    p.attributes = ratings;
    UpdateTestPlayer(p, kNoDirection);
    EXPECT_EQ(p.speed, c.speed) << c.rating;
    EXPECT_EQ(p.stepDelay, c.stepDelay) << c.rating;
    UpdateTestPlayer(p, kRight);
    EXPECT_EQ(p.vx, 127 * c.speed * 41 / 64) << c.rating;
  }
}

// --- animation lists
// ------------------------------------------------------------

struct StepCase {
  const char* what;
  std::vector<int32_t> list;
  std::vector<int32_t> sprites;     // after each step
  std::vector<int32_t> countdowns;  // after each step (empty: stepDelay)
};

TEST(TestModeAnimation, ListCodes) {
  const StepCase cases[] = {
      {"restart", {343, 341, -999}, {343, 341, 343, 341}, {}},
      {"hold", {341, 342, -101}, {341, 342, 342, 342}, {}},
      {"jump back", {341, 342, 343, -102}, {341, 342, 343, 342, 343}, {}},
      {"jump back over a duration",
       {341, -2, 342, -103},
       {341, 342, 341, 342},
       {9, 2, 9, 2}},
      {"duration", {-3, 341, 342, -999}, {341, 342, 341, 342}, {3, 9, 3, 9}},
      {"no end marker", {341, 342}, {341, 342, 341}, {}},
      {"jump by nothing is passed over", {-100, 341, 342}, {341, 342, 341}, {}},
  };
  for (const StepCase& c : cases) {
    TestPlayer p = InitialTestPlayer();
    p.frameList = c.list;
    p.frameIndex = -1;
    p.stepDelay = 9;
    for (size_t i = 0; i < c.sprites.size(); ++i) {
      StepAnimation(p);
      EXPECT_EQ(p.sprite, c.sprites[i]) << c.what << " step " << i;
      const int32_t countdown = c.countdowns.empty() ? 9 : c.countdowns[i];
      EXPECT_EQ(p.countdown, countdown) << c.what << " step " << i;
    }
  }
}

TEST(TestModeAnimation, SpriteBaseIsAdded) {
  TestPlayer p = InitialTestPlayer();
  const int32_t list[] = {3, 4, -999};
  p.frameList = list;
  p.frameIndex = -1;
  p.spriteBase = 341;
  StepAnimation(p);
  EXPECT_EQ(p.sprite, 344);
  StepAnimation(p);
  EXPECT_EQ(p.sprite, 345);
}

TEST(TestModeAnimation, ListsWithoutASpriteEndTheStep) {
  const std::vector<int32_t> lists[] = {
      {},           {-999},       {-100},       {-100, -999},
      {-5, -999},   {-101},       {-150},       {-102, -102},
      {-1, -2, -3}, {-999, -101}, {-105, -100}, {-2147483647 - 1}};
  for (const auto& list : lists) {
    for (int32_t start : {-1, 0, 5}) {
      TestPlayer p = InitialTestPlayer();
      p.frameList = list;
      p.frameIndex = start;
      p.sprite = 77;
      StepAnimation(p);
      StepAnimation(p);
      EXPECT_EQ(p.sprite, 77) << list.size() << " from " << start;
    }
  }
}

// --- the mode in the program
// -----------------------------------------------------

class TestModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.WriteSprites();
    ASSERT_TRUE(program.Start());
    program.Key(VK_F10);
    ASSERT_EQ(Shell().currentMode, kTestModeIndex);
  }
  void Hold(int vk) { program.Hold(vk); }
  void Release(int vk) { program.Release(vk); }
  const TestPlayer& player() { return TestFigure(); }
  // TEST MODE's draw, as the shell calls it.
  static uint8_t* Draw(uint8_t* frame, int pitch) {
    return Shell().modes[kTestModeIndex].draw(frame, pitch);
  }
  GameDir dir;
  Program program;
};

TEST_F(TestModeTest, RunsOnTheFrameClockOnlyWhileActive) {
  EXPECT_EQ(FrameClock().callback, &TestModeTick);
  EXPECT_EQ(FrameClock().frameRate, 70);
  Hold(VK_RIGHT);
  program.Wait(145);  // ten frames
  EXPECT_EQ(player().x, 336 * kOne + 10 * 94214);
  EXPECT_EQ(player().direction, kRight);
  program.Key(VK_F5);
  EXPECT_EQ(FrameClock().callback, nullptr);
  const TestPlayer left = player();
  program.Wait(500);
  EXPECT_EQ(player().x, left.x);
  Release(VK_RIGHT);
  EXPECT_EQ(player().x, left.x);
}

TEST_F(TestModeTest, ReEnteringContinuesWhereItStopped) {
  Hold(VK_DOWN);
  program.Wait(145);
  Release(VK_DOWN);
  program.Wait(15);
  const TestPlayer stopped = player();
  ASSERT_GT(IntegerPart(stopped.y), 409);
  ASSERT_EQ(stopped.y % kOne, 0);
  ASSERT_EQ(stopped.sprite, 344);
  program.Key(VK_F7);
  program.Key(VK_F10);
  EXPECT_EQ(FrameClock().callback, &TestModeTick);
  EXPECT_EQ(player().x, stopped.x);
  EXPECT_EQ(player().y, stopped.y);
  EXPECT_EQ(player().direction, kDown);
  EXPECT_EQ(player().speed, 1158);
  Hold(VK_LEFT);
  program.Wait(15);
  EXPECT_EQ(player().x, 336 * kOne - 94214);
  EXPECT_EQ(player().y, stopped.y);
  EXPECT_EQ(player().sprite, 352);
  Release(VK_LEFT);
}

TEST_F(TestModeTest, ArrowCombinationsMoveTheFigure) {
  struct Case {
    std::vector<int> keys;
    int direction, signX, signY;
  };
  const Case cases[] = {
      {{VK_UP, VK_DOWN}, kUp, 0, -1},
      {{VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT}, kUp, 0, -1},
      {{VK_LEFT, VK_RIGHT}, kLeft, -1, 0},
      {{VK_DOWN, VK_RIGHT}, kDownRight, 1, 1},
  };
  for (const Case& c : cases) {
    const TestPlayer before = player();
    for (int vk : c.keys) Hold(vk);
    program.Wait(100);
    for (int vk : c.keys) Release(vk);
    program.Wait(15);
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    EXPECT_EQ(player().direction, c.direction);
    EXPECT_EQ(sign(player().x - before.x), c.signX) << c.direction;
    EXPECT_EQ(sign(player().y - before.y), c.signY) << c.direction;
  }
}

TEST_F(TestModeTest, TheSceneIsThePitchTheFigureAndTheDirection) {
  program.Wait(800);  // the mode's name has gone
  const auto& screen = program.Screen();
  const auto at = [&](int x, int y) {
    return screen[static_cast<size_t>(y) * 320 + x];
  };
  // The first pitch seen from (176, 324).
  for (const auto& [sx, sy] : {std::pair{300, 150}, {40, 190}, {250, 30}}) {
    const int ix = sx + 176, iy = sy + 324;
    const int e = 42 * (iy / 16 + 1) + ix / 16;
    const int inTile = (iy % 16) * 16 + ix % 16;
    ASSERT_NE(inTile, 17);
    EXPECT_EQ(at(sx, sy), testing::FixturePatternValue(
                              0, testing::FixtureTilePattern(0, e)))
        << sx << "," << sy;
  }
  // Sprite 344 with its hot spot (2, 0) on (336 - 176, 409 - 324).
  const SpriteRecord& figure = Sprites().table[344];
  ASSERT_EQ(figure.centreX, 2);
  ASSERT_EQ(figure.centreY, 0);
  for (int y = 0; y < figure.height; ++y)
    for (int x = 0; x < figure.width; ++x)
      EXPECT_EQ(at(158 + x, 85 + y), testing::FixturePixel(344, x, y));
  // The direction in the small font at the top left.
  std::vector<uint8_t> text(64000, 0);
  DrawGameText("4", 0, 0, text.data(), 320, false, -1, TEXT_LEFT | TEXT_TOP);
  int glyphPixels = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      if (const uint8_t v = text[static_cast<size_t>(y) * 320 + x]) {
        EXPECT_EQ(at(x, y), v);
        ++glyphPixels;
      }
  EXPECT_GT(glyphPixels, 10);
  // Shown in the pitch colours of the type "frozen".
  const auto& palette = program.platform().ScreenPalette();
  EXPECT_EQ(palette[0], 144);
  EXPECT_EQ(palette[1], 144);
  EXPECT_EQ(palette[2], 96);
  EXPECT_EQ(std::memcmp(palette.data(), PitchPalette().data(), 768), 0);
}

TEST_F(TestModeTest, DrawingFollowsTheFrameTheDisplayHands) {
  // In the window the palette change makes a new frame, which is drawn and
  // returned instead of the one passed in.
  std::vector<uint8_t> old(64000, 0xEE);
  uint8_t* drawn = Draw(old.data(), 320);
  EXPECT_EQ(drawn, Shell().currentFrame);
  EXPECT_NE(drawn, old.data());
  EXPECT_EQ(old, std::vector<uint8_t>(64000, 0xEE));

  // In full screen the back surface it gets, with its own row pitch. Going
  // back to the window makes its bitmap anew: the picture drawn into it is
  // kept first.
  const std::vector<uint8_t> windowed(drawn, drawn + 64000);
  testing::GuardedFrame wide;
  EXPECT_EQ(program.DrawInFullScreen(kTestModeIndex, wide.data(), wide.pitch()),
            wide.data());
  EXPECT_TRUE(wide.GuardIntact());
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(wide.At(x, y), windowed[static_cast<size_t>(y) * 320 + x])
          << x << "," << y;
}

TEST_F(TestModeTest, ANegativeSpriteIsNotDrawn) {
  std::vector<uint8_t> withFigure(Shell().currentFrame,
                                  Shell().currentFrame + 64000);
  TestPlayer hidden = player();
  hidden.sprite = -1;
  std::vector<uint8_t> drawn(64000, 0xEE);
  DrawTestView({&hidden, 1}, 176, 324, drawn.data(), 320);
  std::vector<uint8_t> pitchOnly(64000);
  RenderPitch(pitchOnly.data(), 176, 324, 320, 0, false, false);
  for (int y = 85; y < 88; ++y)
    for (int x = 158; x < 181; ++x)
      EXPECT_EQ(drawn[static_cast<size_t>(y) * 320 + x],
                pitchOnly[static_cast<size_t>(y) * 320 + x]);
  EXPECT_NE(withFigure[85 * 320 + 158], pitchOnly[85 * 320 + 158]);
  // With its sprite the same figure is drawn there as the mode draws it.
  std::vector<uint8_t> shown(64000, 0xEE);
  DrawTestView({&player(), 1}, 176, 324, shown.data(), 320);
  for (int y = 85; y < 88; ++y)
    for (int x = 158; x < 181; ++x)
      EXPECT_EQ(shown[static_cast<size_t>(y) * 320 + x],
                withFigure[static_cast<size_t>(y) * 320 + x]);
}

}  // namespace
}  // namespace vokra
