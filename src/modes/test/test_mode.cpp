#include "modes/test/test_mode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "core/display.h"
#include "core/frame.h"
#include "core/frame_clock.h"
#include "core/game_text.h"
#include "core/mode.h"
#include "core/pitch_data.h"
#include "core/shell.h"
#include "core/sprite_draw.h"

namespace vokra {

using namespace win;

namespace {

// --- tables -----------------------------------------------------------------

constexpr std::array<int32_t, kSpeedCount> BuildSpeedTable() {
  std::array<int32_t, kSpeedCount> t{};
  for (int i = 0; i < kSpeedCount; ++i)
    t[static_cast<size_t>(i)] = 928 + 46 * i;
  return t;
}
constexpr std::array<int32_t, kSpeedCount> kSpeeds = BuildSpeedTable();

// The game's sine table was not made by plain rounding: these entries lie one
// away from it, and the velocities depend on them.
struct SineCorrection {
  uint8_t index;
  int32_t value;
};
constexpr SineCorrection kSineCorrections[] = {
    {25, 18867},   {29, 21402},   {93, 24812},   {125, 2411},   {163, -24812},
    {227, -21402}, {231, -18867}, {234, -16845}, {238, -14009}, {239, -13278},
    {241, -11792}, {246, -7961},  {248, -6392},  {252, -3211}};

std::array<int32_t, kSineEntries> BuildSineTable() {
  std::array<int32_t, kSineEntries> t{};
  for (int i = 0; i < kSineEntries; ++i)
    t[static_cast<size_t>(i)] = static_cast<int32_t>(
        std::lround(32767.0 * std::sin(2.0 * std::numbers::pi * i / 256.0)));
  for (const SineCorrection& c : kSineCorrections) t[c.index] = c.value;
  return t;
}
const std::array<int32_t, kSineEntries> kSine = BuildSineTable();

// round(32 * ay / ax) below the diagonal, 64 - round(32 * ax / ay) above it,
// halves rounded up.
constexpr std::array<int32_t, kAngleSide * kAngleSide> BuildAngleTable() {
  std::array<int32_t, kAngleSide * kAngleSide> t{};
  for (int ay = 0; ay < kAngleSide; ++ay) {
    for (int ax = 0; ax < kAngleSide; ++ax) {
      int32_t a = -1;
      if (ay <= ax && ax > 0)
        a = (64 * ay + ax) / (2 * ax);
      else if (ay > ax)
        a = 64 - (64 * ax + ay) / (2 * ay);
      t[static_cast<size_t>(kAngleSide * ay + ax)] = a;
    }
  }
  return t;
}
constexpr std::array<int32_t, kAngleSide* kAngleSide> kAngles =
    BuildAngleTable();

// Arrow code up + 2 right + 4 down + 8 left. Opposite arrows cancel towards
// up and left, as in the game.
constexpr std::array<int8_t, 16> kKeyDirections = {
    kNoDirection, 0, 2, 1, 4, 0, 3, 1, 6, 7, 6, 7, 5, 7, 3, 0};

// --- animation lists
// ----------------------------------------------------------

constexpr int32_t kStand0[] = {341, kAnimRestart};
constexpr int32_t kStand1[] = {363, kAnimRestart};
constexpr int32_t kStand2[] = {347, kAnimRestart};
constexpr int32_t kStand3[] = {357, kAnimRestart};
constexpr int32_t kStand4[] = {344, kAnimRestart};
constexpr int32_t kStand5[] = {354, kAnimRestart};
constexpr int32_t kStand6[] = {350, kAnimRestart};
constexpr int32_t kStand7[] = {360, kAnimRestart};

constexpr int32_t kRun0[] = {343, 341, 342, 341, kAnimRestart};
constexpr int32_t kRun1[] = {364, 363, 362, 363, kAnimRestart};
constexpr int32_t kRun2[] = {349, 347, 348, 347, kAnimRestart};
constexpr int32_t kRun3[] = {358, 357, 356, 357, kAnimRestart};
constexpr int32_t kRun4[] = {346, 344, 345, 344, kAnimRestart};
constexpr int32_t kRun5[] = {355, 354, 353, 354, kAnimRestart};
constexpr int32_t kRun6[] = {352, 350, 351, 350, kAnimRestart};
constexpr int32_t kRun7[] = {361, 360, 359, 360, kAnimRestart};

constexpr int32_t kTestRatings[8] = {8, 10, 9, 7, 10, 11, 12, 5};
constexpr int kSpeedRating = 5;

constexpr int16_t kCameraX = 176;
constexpr int16_t kCameraY = 324;

// The walkable box: beyond it the directions that lead further out are
// refused.
constexpr int16_t kMinX = 79, kMaxX = 592, kMinY = 111, kMaxY = 755;

bool Blocked(int d, int16_t px, int16_t py) {
  const bool leftward = d == 5 || d == 6 || d == 7;
  const bool rightward = d == 1 || d == 2 || d == 3;
  const bool upward = d == 7 || d == 0 || d == 1;
  const bool downward = d == 3 || d == 4 || d == 5;
  return (px < kMinX && leftward) || (px > kMaxX && rightward) ||
         (py < kMinY && upward) || (py > kMaxY && downward);
}

int32_t Velocity(int32_t sine, int32_t speed) {
  // Both divisions truncate toward zero, as C++'s do.
  return sine / 256 * speed * 41 / 64;
}

int32_t ToFixed(int16_t v) { return int32_t{v} * 65536; }

// Positions wrap like the game's 32-bit registers instead of overflowing.
int32_t AddWrapping(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) +
                              static_cast<uint32_t>(b));
}

TestModeState g_state;

}  // namespace

extern const AnimationSet StandingSet = {
    {kStand0, kStand1, kStand2, kStand3, kStand4, kStand5, kStand6, kStand7}};
extern const AnimationSet RunningSet = {
    {kRun0, kRun1, kRun2, kRun3, kRun4, kRun5, kRun6, kRun7}};

extern const std::array<DirectionVector, kDirectionCount> DirectionVectors = {
    {{0, -1000},
     {1000, -1000},
     {1000, 0},
     {1000, 1000},
     {0, 1000},
     {-1000, 1000},
     {-1000, 0},
     {-1000, -1000}}};

const std::array<int32_t, kSpeedCount>& SpeedTable() { return kSpeeds; }
const std::array<int32_t, kSineEntries>& SineTable() { return kSine; }
const std::array<int32_t, kAngleSide * kAngleSide>& AngleTable() {
  return kAngles;
}

int DirectionFromKeys(const uint8_t keyState[256]) {
  const int up = (keyState[VK_UP] & 0x80) ? 1 : 0;
  const int right = (keyState[VK_RIGHT] & 0x80) ? 1 : 0;
  const int down = (keyState[VK_DOWN] & 0x80) ? 1 : 0;
  const int left = (keyState[VK_LEFT] & 0x80) ? 1 : 0;
  return kKeyDirections[static_cast<size_t>(up + 2 * right + 4 * down +
                                            8 * left)];
}

int32_t SpeedOfRatings(const int32_t* attributes) {
  return kSpeeds[static_cast<size_t>(
      std::clamp(attributes[kSpeedRating] / 2, 0, kSpeedCount - 1))];
}

TestPlayer InitialTestPlayer() {
  TestPlayer p;
  p.attributes = kTestRatings;
  // The speed the ratings give, from the start: with none, the first tick's
  // velocity would be 0 and a held arrow would put the figure straight onto
  // its target, 1000 pixels away.
  p.speed = SpeedOfRatings(p.attributes);
  p.animationSet = &StandingSet;
  p.direction = 4;
  p.frameList = StandingSet.lists[4];
  p.x = ToFixed(336);
  p.y = ToFixed(409);
  p.targetX = 336;
  p.targetY = 409;
  p.sprite = 344;
  return p;
}

void StepAnimation(TestPlayer& p) {
  p.frameIndex += 1;
  p.countdown = p.stepDelay;
  const AnimationList list = p.frameList;
  const auto size = static_cast<int32_t>(list.size());
  // From any entry the interpretation goes on the same way, so a list that
  // visits more entries than it has loops without reaching a sprite.
  for (int32_t visits = 0; visits < size; ++visits) {
    // Past either end: go on from the start, as the end marker would.
    if (p.frameIndex < 0 || p.frameIndex >= size) p.frameIndex = 0;
    const int32_t v = list[static_cast<size_t>(p.frameIndex)];
    if (v >= 0) {
      p.sprite = v + p.spriteBase;
      return;
    }
    if (v == kAnimRestart) {
      p.frameIndex = 0;
    } else if (v == kAnimHold) {
      p.frameIndex -= 1;
      return;
    } else if (v == kAnimJumpBase) {
      // A jump by nothing would never end the step: pass over it.
      p.frameIndex += 1;
    } else if (v < kAnimJumpBase) {
      p.frameIndex += v - kAnimJumpBase;
    } else {
      p.countdown = -v;
      p.frameIndex += 1;
    }
  }
}

void UpdateTestPlayer(TestPlayer& p, int d) {
  if (d < 0 || d >= kDirectionCount) d = kNoDirection;
  const int16_t px = IntegerPart(p.x);
  const int16_t py = IntegerPart(p.y);

  // Target.
  if (d == kNoDirection) {
    p.targetX = px;
    p.targetY = py;
  } else {
    p.direction = d;
    if (Blocked(d, px, py)) {
      p.targetX = px;
      p.targetY = py;
    } else {
      const DirectionVector& v = DirectionVectors[static_cast<size_t>(d)];
      p.targetX = static_cast<int16_t>(px + v.x);
      p.targetY = static_cast<int16_t>(py + v.y);
    }
  }

  // Velocity: the offset is shrunk into the angle table's 32 x 32.
  const auto dx = static_cast<int16_t>(p.targetX - px);
  const auto dy = static_cast<int16_t>(p.targetY - py);
  int32_t ax = std::abs(int32_t{dx});
  int32_t ay = std::abs(int32_t{dy});
  while (ax >= kAngleSide) {
    ax /= 2;
    ay /= 2;
  }
  while (ay >= kAngleSide) {
    ax /= 2;
    ay /= 2;
  }
  p.wasMoving = p.moving;
  const int32_t a = kAngles[static_cast<size_t>(kAngleSide * ay + ax)];
  if (a == -1) {
    p.vx = 0;
    p.vy = 0;
    p.moving = 0;
  } else {
    int32_t angle;
    if (dx >= 0)
      angle = dy >= 0 ? 64 - a : a + 64;
    else
      angle = dy >= 0 ? a + 192 : 192 - a;
    angle &= kSineEntries - 1;
    p.moving = 1;
    p.vx = Velocity(kSine[static_cast<size_t>(angle)], p.speed);
    p.vy = Velocity(kSine[static_cast<size_t>((angle + 64) & 0xFF)], p.speed);
  }

  // Animation.
  const bool setChanged = p.wasMoving != p.moving;
  if (setChanged) p.animationSet = p.moving ? &RunningSet : &StandingSet;
  p.frameList = p.animationSet->lists[static_cast<size_t>(p.direction)];
  if (setChanged) {
    p.frameIndex = -1;
    p.countdown = 1;
  }
  p.speed = SpeedOfRatings(p.attributes);
  p.stepDelay = std::max(0, 1280 - p.speed) / 128 + 6;
  // A countdown of 0 (the standing figure before its first change) never
  // steps; counting it below zero would change nothing but overflow one day.
  if (p.countdown > 0 && --p.countdown == 0) StepAnimation(p);

  // Movement: an axis that reaches its target stops exactly on it.
  p.x = AddWrapping(p.x, p.vx);
  p.y = AddWrapping(p.y, p.vy);
  const int16_t nx = IntegerPart(p.x);
  const int16_t ny = IntegerPart(p.y);
  if (p.vx > 0 ? nx >= p.targetX : nx <= p.targetX) {
    p.vx = 0;
    p.x = ToFixed(p.targetX);
  }
  if (p.vy > 0 ? ny > p.targetY : ny <= p.targetY) {
    p.vy = 0;
    p.y = ToFixed(p.targetY);
  }
}

TestModeState& TestMode() { return g_state; }
void ResetTestModeState() { g_state = TestModeState{}; }
const TestPlayer& TestFigure() { return g_state.player; }

bool TestInit() {
  ResetTestModeState();
  return true;
}

void TestModeTick() {
  uint8_t keys[256] = {};
  // A keyboard state that cannot be read counts as no key held.
  if (!Platform().KeyboardState(keys)) std::memset(keys, 0, sizeof keys);
  g_state.cameraX = kCameraX;
  g_state.cameraY = kCameraY;
  UpdateTestPlayer(g_state.player, DirectionFromKeys(keys));
  RequestRedraw();
}

void TestEnter(int) {
  TestModeTick();
  StartFrameClock(TestModeTick);
}

void DrawTestView(std::span<const TestPlayer> objects, int16_t cameraX,
                  int16_t cameraY, uint8_t* frame, int pitch) {
  RenderPitch(frame, static_cast<uint32_t>(cameraX),
              static_cast<uint32_t>(cameraY), pitch, 0, false, false);
  for (const TestPlayer& object : objects) {
    if (object.sprite < 0) continue;
    DrawSpriteByNumber(IntegerPart(object.x) - cameraX,
                       IntegerPart(object.y) - cameraY - object.z,
                       object.sprite, frame, pitch);
  }
  if (objects.empty()) return;
  char text[12];
  IntToText(objects.front().direction, text);
  DrawGameText(text, 0, 0, frame, pitch, false, -1, TEXT_LEFT | TEXT_TOP);
}

uint8_t* DrawTestScene(uint8_t* frame, int pitch) {
  ApplyPitchType(0);
  // In the window the palette change made a new frame; draw into that one.
  if (!(Shell().appFlags & AF_FULLSCREEN)) {
    frame = Shell().currentFrame;
    pitch = kFrameWidth;
  }
  // The scene's one object is the figure.
  DrawTestView({&g_state.player, 1}, g_state.cameraX, g_state.cameraY, frame,
               pitch);
  return frame;
}

EditorMode TestModeRecord() {
  EditorMode mode{TestInit,
                  TestEnter,
                  StopFrameClock,
                  NoKey,
                  DrawTestScene,
                  PitchPaletteOp,
                  "HELP NOT WRITTEN YET",
                  "TEST MODE",
                  VK_F10,
                  0};
  mode.reset = ResetTestModeState;
  return mode;
}

}  // namespace vokra
