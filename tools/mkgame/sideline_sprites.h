// BENCH.DAT: the people and things at the side of the pitch (substitutes,
// coaches, photographers, dug-outs, goals, advertising boards). Sprites
// 1209..1272 of its run are drawn through the pitch palette (their values
// 1..15 show as entries 0x71..0x7F), the rest through the standard one.
#pragma once

#include <vector>

#include "formats/sprite_record.h"

namespace vokra::mkgame {

inline constexpr int kBenchSpriteCount = 155;
inline constexpr int kBenchFirstSprite = 1179;
inline constexpr int kPitchPaletteFirst = 1209 - kBenchFirstSprite;
inline constexpr int kPitchPaletteCount = 64;

std::vector<SpriteRecord> BuildBenchSprites();

}  // namespace vokra::mkgame
