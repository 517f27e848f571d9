// SCORE.DAT: score and clock digits, panels, the ball and match markers.
#pragma once

#include <vector>

#include "formats/sprite_record.h"

namespace vokra::mkgame {

inline constexpr int kScoreSpriteCount = 114;
inline constexpr int kScoreFirstSprite = 227;
// Positions within SCORE.DAT.
inline constexpr int kBallRoll = 40;    // 8 frames of the ball rolling
inline constexpr int kBallHigh = 48;    // 4 sizes, the higher the larger
inline constexpr int kBallShadow = 52;  // 4 sizes

std::vector<SpriteRecord> BuildScoreSprites();

}  // namespace vokra::mkgame
