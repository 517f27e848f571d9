// TEST MODE: one player figure running over the first pitch under the arrow
// keys, at the frame clock's rate. The movement and animation rules are pure
// functions on a TestPlayer so that they can be exercised without the shell.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/mode.h"

namespace vokra {

inline constexpr int kTestModeIndex = 5;  // F10

inline constexpr int kDirectionCount = 8;
inline constexpr int kNoDirection = -1;

// Animation list codes; any other value below -100 moves the index by
// (value + 100) entries, and -1..-99 give the next entry -value ticks.
inline constexpr int32_t kAnimRestart = -999;
inline constexpr int32_t kAnimHold = -101;
inline constexpr int32_t kAnimJumpBase = -100;

using AnimationList = std::span<const int32_t>;
// One list per direction.
struct AnimationSet {
  std::array<AnimationList, kDirectionCount> lists;
};
extern const AnimationSet StandingSet;
extern const AnimationSet RunningSet;

inline constexpr int kSpeedCount = 8;
inline constexpr int kSineEntries = 256;
inline constexpr int kAngleSide = 32;

// 928 + 46 * index.
const std::array<int32_t, kSpeedCount>& SpeedTable();
// 32767 * sin(2 pi i / 256), with the game's own off-by-one entries.
const std::array<int32_t, kSineEntries>& SineTable();
// Indexed 32 * ay + ax: the angle from the x axis in 256ths of a turn, -1
// for (0, 0).
const std::array<int32_t, kAngleSide * kAngleSide>& AngleTable();

struct DirectionVector {
  int16_t x, y;
};
// Added to the position to make the target; 0 is up, then clockwise.
extern const std::array<DirectionVector, kDirectionCount> DirectionVectors;

// The arrow keys of a GetKeyboardState snapshot as a direction, or -1.
int DirectionFromKeys(const uint8_t keyState[256]);

struct TestPlayer {
  const int32_t* attributes = nullptr;  // eight ratings; [5] sets the speed
  int32_t spriteBase = 0;
  const AnimationSet* animationSet = nullptr;
  AnimationList frameList;
  int32_t frameIndex = 0;
  int32_t stepDelay = 0;
  int32_t countdown = 0;
  int32_t x = 0, y = 0;  // 16.16 fixed point on the pitch image
  int16_t z = 0;
  int32_t direction = 0;
  int32_t speed = 0;
  int32_t vx = 0, vy = 0;  // per tick, same fixed point
  int16_t targetX = 0, targetY = 0;
  uint8_t moving = 0, wasMoving = 0;
  int32_t sprite = 0;  // negative: not drawn
};

// The figure as TEST MODE's init leaves it: standing at (336, 409) facing
// down.
TestPlayer InitialTestPlayer();
// The speed a set of ratings gives (its sixth value, halved, picks it).
int32_t SpeedOfRatings(const int32_t* attributes);

// The integer part of a 16.16 position, as the game reads it.
inline int16_t IntegerPart(int32_t fixed) {
  return static_cast<int16_t>(fixed >> 16);
}

// One tick: target, velocity, animation and movement for direction d (-1:
// no key).
void UpdateTestPlayer(TestPlayer& player, int direction);
// One animation step on the current frameList: advances frameIndex and
// interprets entries until a sprite entry is reached. A list that never
// reaches one ends the step with the sprite unchanged.
void StepAnimation(TestPlayer& player);

struct TestModeState {
  TestPlayer player = InitialTestPlayer();
  // The view's top-left corner on the pitch image; the figure starts in the
  // middle of it.
  int16_t cameraX = 176, cameraY = 324;
};
TestModeState& TestMode();
void ResetTestModeState();
// The figure as it stands now, for reading only.
const TestPlayer& TestFigure();

bool TestInit();
void TestEnter(int previousMode);
// The frame callback while TEST MODE is active.
void TestModeTick();
uint8_t* DrawTestScene(uint8_t* frame, int pitch);
// The pitch seen from the camera, the objects over it in order (one with a
// negative sprite is left out) and the first one's direction at the top left.
void DrawTestView(std::span<const TestPlayer> objects, int16_t cameraX,
                  int16_t cameraY, uint8_t* frame, int pitch);

EditorMode TestModeRecord();

}  // namespace vokra
