// The six demo pitches: an image of the whole pitch drawn in the pitch
// palette's indices, then tiled into pitchN.dat and pitchN.blk.
#pragma once

#include <cstdint>
#include <vector>

#include "mkgame/named_file.h"

namespace vokra::mkgame {

// Where the field lies in the 672 x 848 pitch image (the recordings play
// on it): touch lines at x = kFieldLeft and kFieldRight, goal lines at
// y = kFieldTop and kFieldBottom, goals between kGoalLeft and kGoalRight.
inline constexpr int kFieldLeft = 80;
inline constexpr int kFieldRight = 592;
inline constexpr int kFieldTop = 112;
inline constexpr int kFieldBottom = 752;
inline constexpr int kCentreX = 336;
inline constexpr int kCentreY = 432;
inline constexpr int kGoalLeft = 307;   // left post, 3 pixels wide
inline constexpr int kGoalRight = 362;  // right post

enum class Mowing {
  kAcross,
  kAlong,
  kChequered,
  kWideAcross,
  kThreeShades,
  kWorn
};

struct PitchStyle {
  Mowing mowing;
  int band;  // stripe width in pixels, a multiple of 16
};

// 672 x 848 bytes, row by row.
std::vector<uint8_t> RenderPitchImage(const PitchStyle& style);

// pitch1.dat .. pitch6.dat and pitch1.blk .. pitch6.blk.
std::vector<NamedFile> BuildDemoPitches();

}  // namespace vokra::mkgame
