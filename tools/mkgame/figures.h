// Player and goalkeeper figures: the sprites of the team files (TEAM1.DAT,
// TEAM2.DAT, TEAM3.DAT, team4.dat .. team9.dat) and of GOAL1.DAT.
#pragma once

#include <array>
#include <vector>

#include "formats/sprite_record.h"

namespace vokra::mkgame {

inline constexpr int kTeamSpriteCount = 303;
inline constexpr int kGoalkeeperSpriteCount = 116;
// A team file is three copies of one set of poses; playback recolours each
// copy with a different skin and hair list.
inline constexpr int kPlayerPoseCount = 101;
inline constexpr int kKeeperPoseCount = 58;

// Pose numbers within a set. Standing and running for the eight directions
// sit where TEST MODE's animation lists expect them: {stand, run A, run B}
// for directions 0 (up) .. 7 (up and left).
inline constexpr std::array<std::array<int, 3>, 8> kStandRunPose = {{
    {0, 1, 2},
    {22, 21, 23},
    {6, 7, 8},
    {16, 15, 17},
    {3, 4, 5},
    {13, 12, 14},
    {9, 10, 11},
    {19, 18, 20},
}};
// Further player poses: 3 kick frames, 2 slide frames, 2 header frames, one
// fallen and one throw-in pose for each direction, then five celebrations.
inline constexpr int kKickPose = 24;       // + direction * 3 + frame
inline constexpr int kSlidePose = 48;      // + direction * 2 + frame
inline constexpr int kHeaderPose = 64;     // + direction * 2 + frame
inline constexpr int kFallenPose = 80;     // + direction
inline constexpr int kThrowInPose = 88;    // + direction
inline constexpr int kCelebratePose = 96;  // .. 100
// Goalkeeper poses after the 24 standing and running ones.
inline constexpr int kKeeperReadyPose = 24;  // + direction
inline constexpr int kKeeperDivePose = 32;   // facing down: right 2, left 2;
                                             // then the same facing up
inline constexpr int kKeeperHoldPose = 40;   // + direction
inline constexpr int kKeeperThrowPose = 48;  // + direction
inline constexpr int kKeeperReachPose = 56;  // facing down, facing up

// How a team's kit is laid out in the placeholder values (10 and 11 shirt
// colours A and B, 14 shorts, 15 socks) and how its players wear their hair.
enum class ShirtPattern {
  kPlain,
  kVerticalStripes,
  kHoops,
  kHalves,
  kSash,
  kPinstripes,
  kChequers,
  kYoke,
  kCentreStripe,
};
enum class HairStyle { kShort, kLong, kShaved };

struct KitStyle {
  ShirtPattern pattern = ShirtPattern::kPlain;
  uint8_t sleeves = 11;  // 10 or 11
  bool longSleeves = false;
  bool sockHoops = false;
  bool shortsStripe = false;
  HairStyle hair = HairStyle::kShort;
};

// The kits of TEAM1.DAT, TEAM2.DAT, TEAM3.DAT and team4.dat .. team9.dat,
// indexed by the digit of the file name (0 unused).
const KitStyle& TeamKit(int digit);

// 303 sprites in the planar file layout.
std::vector<SpriteRecord> BuildTeamSprites(const KitStyle& kit);
// 116 sprites: the goalkeeper poses twice.
std::vector<SpriteRecord> BuildGoalkeeperSprites();

}  // namespace vokra::mkgame
