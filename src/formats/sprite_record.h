// One sprite in memory: its header fields and its pixel data.
#pragma once

#include <cstdint>
#include <vector>

namespace vokra {

inline constexpr int kSpriteCount = 1334;
inline constexpr int kSpriteHeaderSize = 24;

struct SpriteRecord {
  // height lines of units * 8 bytes. Packed (two 4-bit pixels a byte, the
  // left one in the high nibble) while the program runs; planar on disk and
  // during a save. Value 0 is transparent.
  std::vector<uint8_t> pixels;
  int16_t dataSize = 0;  // height * units * 8
  int16_t fileIndex = 0;
  uint8_t replaced = 0;
  uint8_t headerByte9 = 0;
  int16_t width = 0;
  int16_t height = 0;
  int16_t units = 0;  // line width in 16-pixel units
  int16_t centreX = 0;
  int16_t centreY = 0;
  uint8_t headerByte20 = 0;
  uint8_t quarterHeight = 0;
  int16_t ordinal = 0;
};

}  // namespace vokra
