// A pitch on disk: its layout (pitchN.dat, one 32-bit byte offset into the
// pattern block per tile) and its pattern block (pitchN.blk, 16x16 patterns
// of 256 bytes), and the seven pitch types that recolour nine palette
// entries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vokra {

inline constexpr int kPitchCount = 6;
inline constexpr int kPatternSize = 16;
inline constexpr int kPatternBytes = 256;
inline constexpr int kLayoutColumns = 42;
inline constexpr int kImageTileRows = 53;  // layout rows 1 to 53
inline constexpr int kPitchImageWidth = kLayoutColumns * kPatternSize;   // 672
inline constexpr int kPitchImageHeight = kImageTileRows * kPatternSize;  // 848
inline constexpr int kFirstImageEntry = kLayoutColumns;                  // 42
inline constexpr int kEndImageEntry = kLayoutColumns * (kImageTileRows + 1);
inline constexpr int kViewEntries = 2310;  // the view reads up to row 54
inline constexpr int kPitchTypeCount = 7;
inline constexpr int MAX_GAME_PATTERNS = 296;

struct PitchSet {
  std::vector<uint32_t> layout;  // byte offsets of patterns in the block
  std::vector<uint8_t> block;    // the whole pattern block file
  int32_t entryCount = 0;
  int32_t patternCount = 0;
  bool modified = false;

  // The pattern number an entry names.
  static uint32_t PatternOf(uint32_t entry) { return entry / kPatternBytes; }
  // The 256 bytes of pattern n, or nullptr when they are not all in the
  // block.
  const uint8_t* Pattern(uint32_t n) const;
  uint8_t* MutablePattern(uint32_t n);
  // The pattern bytes an entry names, or nullptr (shown as empty tiles)
  // when it lies outside the block or past the layout.
  const uint8_t* TileOfEntry(size_t e) const;
};

struct PitchTypeColours {
  const char* name;
  uint8_t colours[9][3];
};
extern const std::array<PitchTypeColours, kPitchTypeCount> PitchTypes;
extern const std::array<uint8_t, 9> PitchTypePatchIndices;
// The pitch type of that name ("frozen", in any letter case), or -1.
int PitchTypeNamed(const std::string& name);

// "pitch1.dat" ... for index 0..5 and the given extension.
std::string PitchFileName(int pitchIndex, const char* extension);

// The layout entries of a .dat file's bytes (a partial entry at the end is
// ignored), and the bytes of the first entryCount entries.
std::vector<uint32_t> ParsePitchLayout(std::span<const uint8_t> bytes);
std::vector<uint8_t> SerializePitchLayout(std::span<const uint32_t> layout,
                                          size_t entryCount);

}  // namespace vokra
