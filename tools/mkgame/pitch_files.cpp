/*
 * Turns a pitch image into layout and pattern bytes, using a map keyed by a tile's whole contents
 * to give equal tiles one number.
 */
#include "mkgame/pitch_files.h"

#include <algorithm>
#include <array>
#include <map>

#include "mkgame/bytes.h"

namespace vokra::mkgame {

PitchFiles TilePitch(std::span<const uint8_t> image) {
  using Tile = std::array<uint8_t, kPatternBytes>;
  std::map<Tile, uint32_t> known;
  PitchFiles out;
  std::vector<uint32_t> entries(kLayoutEntries, 0);
  for (int row = 0; row < kVisibleLayoutRows; ++row) {
    for (int col = 0; col < kLayoutColumns; ++col) {
      Tile tile;
      for (int y = 0; y < kTile; ++y) {
        const size_t from = static_cast<size_t>(
            (row * kTile + y) * kPitchImageWidth + col * kTile);
        std::copy_n(image.begin() + static_cast<ptrdiff_t>(from), kTile,
                    tile.begin() + y * kTile);
      }
      // A repeated tile leaves the map unchanged and yields the number it got first.
      auto [it, added] = known.try_emplace(tile, out.patternCount);
      if (added) {
        out.patterns.insert(out.patterns.end(), tile.begin(), tile.end());
        ++out.patternCount;
      }
      // Image row 0 lands in layout row 1. Entries are byte offsets, so pattern 2 is stored as
      // 512.
      entries[static_cast<size_t>((row + 1) * kLayoutColumns + col)] =
          it->second * kPatternBytes;
    }
  }
  // Must follow the loop above, since it copies rows that loop filled.
  for (int col = 0; col < kLayoutColumns; ++col) {
    entries[static_cast<size_t>(col)] =
        entries[static_cast<size_t>(kLayoutColumns + col)];
    entries[static_cast<size_t>((kLayoutRows - 1) * kLayoutColumns + col)] =
        entries[static_cast<size_t>((kLayoutRows - 2) * kLayoutColumns + col)];
  }
  for (uint32_t e : entries) AppendU32(out.layout, e);
  return out;
}

}  // namespace vokra::mkgame
