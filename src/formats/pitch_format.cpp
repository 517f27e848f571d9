/*
 * Converts a pitch's layout between file bytes and 32-bit offsets, and resolves those offsets to
 * 256-byte patterns in the block. Parsing accepts whatever offsets the file holds; the range check
 * comes later, when TileOfEntry or Pattern looks one up. The pointers they return point into the
 * PitchSet's own block, so resizing that vector invalidates them.
 */
#include "formats/pitch_format.h"

#include <utility>

#include "base/little_endian.h"
#include "base/strings.h"

namespace vokra {

// A type's position here is the number PitchTypeNamed returns, so reordering the rows renumbers
// the types.
const std::array<PitchTypeColours, kPitchTypeCount> PitchTypes = {{
    {"frozen",
     {{72, 72, 48},
      {64, 72, 48},
      {56, 72, 48},
      {94, 94, 80},
      {77, 77, 66},
      {31, 31, 26},
      {45, 45, 39},
      {68, 59, 43},
      {80, 78, 69}}},
    {"muddy",
     {{56, 40, 0},
      {48, 40, 0},
      {40, 40, 0},
      {100, 93, 83},
      {88, 61, 0},
      {34, 22, 0},
      {47, 29, 0},
      {42, 30, 4},
      {92, 78, 61}}},
    {"wet",
     {{24, 72, 0},
      {56, 72, 0},
      {24, 72, 0},
      {92, 97, 80},
      {66, 87, 24},
      {30, 45, 0},
      {36, 55, 0},
      {51, 62, 0},
      {90, 91, 75}}},
    {"soft",
     {{24, 56, 0},
      {56, 56, 0},
      {24, 56, 0},
      {91, 97, 76},
      {43, 75, 18},
      {23, 35, 0},
      {30, 45, 0},
      {47, 45, 0},
      {82, 82, 64}}},
    {"normal",
     {{56, 72, 0},
      {48, 72, 0},
      {72, 72, 0},
      {90, 96, 76},
      {64, 85, 23},
      {30, 45, 0},
      {37, 55, 0},
      {62, 64, 1},
      {96, 92, 68}}},
    {"dry",
     {{72, 72, 0},
      {64, 72, 0},
      {56, 72, 0},
      {89, 92, 75},
      {67, 89, 24},
      {30, 45, 0},
      {36, 55, 0},
      {67, 60, 0},
      {94, 82, 69}}},
    {"hard",
     {{72, 56, 0},
      {64, 56, 0},
      {56, 56, 0},
      {100, 93, 74},
      {90, 69, 0},
      {39, 30, 0},
      {52, 39, 0},
      {40, 50, 0},
      {88, 77, 56}}},
}};

const std::array<uint8_t, 9> PitchTypePatchIndices = {0,  7,  9,   78, 79,
                                                      80, 81, 106, 107};

const uint8_t* PitchSet::Pattern(uint32_t n) const {
  // The product is taken in 64 bits: in 32 bits, n = 16777216 would wrap to offset 0 and pass as
  // the first pattern.
  const uint64_t start = static_cast<uint64_t>(n) * kPatternBytes;
  if (start + kPatternBytes > block.size()) return nullptr;
  return block.data() + start;
}

uint8_t* PitchSet::MutablePattern(uint32_t n) {
  // Dropping const is sound because this PitchSet is itself modifiable here. The modified flag is
  // left as it was.
  return const_cast<uint8_t*>(std::as_const(*this).Pattern(n));
}

const uint8_t* PitchSet::TileOfEntry(size_t e) const {
  if (e >= layout.size()) return nullptr;
  // The bytes the entry names, when all 256 of them lie in the block.
  const uint64_t start = layout[e];
  // The offset is used as it stands, not rounded to a pattern boundary: entry 300 gives bytes 300
  // to 555, although PatternOf(300) is 1.
  if (start + kPatternBytes > block.size()) return nullptr;
  return block.data() + start;
}

int PitchTypeNamed(const std::string& name) {
  // Only the argument is lowered, so the names in the table must stay in lower case.
  const std::string lower = AsciiLower(name);
  for (int k = 0; k < kPitchTypeCount; ++k)
    if (lower == PitchTypes[static_cast<size_t>(k)].name) return k;
  return -1;
}

std::string PitchFileName(int pitchIndex, const char* extension) {
  std::string name = "pitchx.dat";
  name[5] = static_cast<char>('1' + pitchIndex);
  name.replace(7, 3, extension);
  return name;
}

std::vector<uint32_t> ParsePitchLayout(std::span<const uint8_t> bytes) {
  std::vector<uint32_t> layout(bytes.size() / 4);
  for (size_t e = 0; e < layout.size(); ++e) layout[e] = GetLe32(bytes, 4 * e);
  return layout;
}

std::vector<uint8_t> SerializePitchLayout(std::span<const uint32_t> layout,
                                          size_t entryCount) {
  // Entries beyond the end of a short layout are written as offset 0, the block's first pattern.
  std::vector<uint8_t> bytes(entryCount * 4, 0);
  for (size_t e = 0; e < entryCount && e < layout.size(); ++e)
    PutLe32(bytes, 4 * e, layout[e]);
  return bytes;
}

}  // namespace vokra
