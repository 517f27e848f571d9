// A whole pitch as one 672 x 848 bitmap: F2 writes it, INSERT rebuilds the
// pitch's pattern block and layout from it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vokra {

// Patterns the import can make: one per tile, the reserved zero pattern and
// the twelve doubled ones.
inline constexpr int kMaxImportPatterns = 2239;

// "pitch1-normal.bmp" for pitch index 0 in type 4.
std::string PitchExportName(int pitchIndex, int pitchType);
// "pitch1.bmp" for pitch index 0.
std::string PitchImportName(int pitchIndex);

// The patterns cut from a top-down 672 x 848 image, numbered in the order
// their tiles first occur, and the pattern number of every tile (53 rows of
// 42, top row first).
struct PitchPatterns {
  std::vector<uint8_t> block;     // count * 256 bytes
  std::vector<uint16_t> tileMap;  // 53 * 42 pattern numbers
  int count = 0;
};
PitchPatterns BuildPitchPatterns(std::span<const uint8_t> image,
                                 int pitchIndex);

// True on success (with its message shown), false when the file could not
// be written or there was no memory.
bool ExportPitchBitmap(int pitchIndex, int pitchType);
// Shows every outcome itself; the pitch changes only when the whole bitmap
// was read.
void ImportPitchBitmap(int pitchIndex);
// The pitch rebuilt from the bitmap NAME, by Insert's rules and with its
// refusals; done is the message of a rebuild the game can show whole.
void ImportPitchBitmapFile(int pitchIndex, const std::string& name,
                           const std::string& done);
// The pitch index a bitmap's name is for (pitchN.bmp or .png, any case),
// or -1.
int PitchOfBitmapName(const std::string& name);

}  // namespace vokra
