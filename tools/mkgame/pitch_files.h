// Pitch files: a layout (.dat) of 32-bit little-endian pattern offsets, 42
// to a layout row, and a pattern block (.blk) of 16 x 16 byte patterns.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vokra::mkgame {

inline constexpr int kTile = 16;
inline constexpr int kLayoutColumns = 42;
inline constexpr int kVisibleLayoutRows = 53;  // layout rows 1..53
inline constexpr int kLayoutRows = 55;         // row 0 and row 54 unseen
inline constexpr int kLayoutEntries = kLayoutColumns * kLayoutRows;   // 2310
inline constexpr int kPitchImageWidth = kLayoutColumns * kTile;       // 672
inline constexpr int kPitchImageHeight = kVisibleLayoutRows * kTile;  // 848
inline constexpr int kPatternBytes = kTile * kTile;

struct PitchFiles {
  std::vector<uint8_t> layout;    // the .dat file
  std::vector<uint8_t> patterns;  // the .blk file
  int patternCount = 0;
};

// Cuts a 672 x 848 image into tiles, keeps each distinct tile once (in the
// order first met, row by row) and lays out the 2310 entries. The unseen
// layout rows 0 and 54 repeat rows 1 and 53.
PitchFiles TilePitch(std::span<const uint8_t> image);

}  // namespace vokra::mkgame
