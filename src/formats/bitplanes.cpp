// Planar <-> packed conversion of sprite pixel data, one line at a time.
//
// Planar line: four blocks of `units` 16-bit words, plane 0 first; each word
// covers 16 pixels, its first byte the left eight, most significant bit
// leftmost. Packed line: two pixels a byte, the left one in the high nibble.
#include "formats/bitplanes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vokra {

namespace {

// Whole lines of the record that lie inside its pixel buffer.
size_t LinesInBuffer(const SpriteRecord& record, size_t lineBytes) {
  if (record.height <= 0 || lineBytes == 0) return 0;
  return std::min(static_cast<size_t>(record.height),
                  record.pixels.size() / lineBytes);
}

void PlanarLineToPacked(const uint8_t* in, uint8_t* out, size_t units) {
  for (size_t k = 0; k < units; ++k) {
    for (size_t half = 0; half < 2; ++half) {
      // One byte of each plane: eight pixels.
      const uint8_t p0 = in[2 * k + half];
      const uint8_t p1 = in[2 * units + 2 * k + half];
      const uint8_t p2 = in[4 * units + 2 * k + half];
      const uint8_t p3 = in[6 * units + 2 * k + half];
      uint8_t* dst = out + 8 * k + 4 * half;
      for (int pair = 0; pair < 4; ++pair) {
        const int left = 7 - 2 * pair;
        const int right = left - 1;
        const auto pixel = [&](int bit) {
          return static_cast<uint8_t>(
              ((p0 >> bit) & 1) | (((p1 >> bit) & 1) << 1) |
              (((p2 >> bit) & 1) << 2) | (((p3 >> bit) & 1) << 3));
        };
        dst[pair] = static_cast<uint8_t>((pixel(left) << 4) | pixel(right));
      }
    }
  }
}

void PackedLineToPlanar(const uint8_t* in, uint8_t* out, size_t units) {
  for (size_t k = 0; k < units; ++k) {
    for (size_t half = 0; half < 2; ++half) {
      const uint8_t* src = in + 8 * k + 4 * half;
      std::array<uint8_t, 4> planes{};
      for (int pair = 0; pair < 4; ++pair) {
        const int left = 7 - 2 * pair;
        const int right = left - 1;
        const uint8_t hi = src[pair] >> 4;
        const uint8_t lo = src[pair] & 0x0F;
        for (int p = 0; p < 4; ++p) {
          planes[p] |= static_cast<uint8_t>((((hi >> p) & 1) << left) |
                                            (((lo >> p) & 1) << right));
        }
      }
      for (size_t p = 0; p < 4; ++p)
        out[2 * units * p + 2 * k + half] = planes[p];
    }
  }
}

template <typename LineFn>
void ConvertLines(SpriteRecord* record, LineFn convertLine) {
  if (record == nullptr || record->units <= 0) return;
  const auto units = static_cast<size_t>(record->units);
  const size_t lineBytes = units * 8;
  const size_t lines = LinesInBuffer(*record, lineBytes);
  if (lines == 0) return;
  std::vector<uint8_t> scratchLine(lineBytes);
  uint8_t* scratch = scratchLine.data();
  uint8_t* line = record->pixels.data();
  for (size_t i = 0; i < lines; ++i, line += lineBytes) {
    convertLine(line, scratch, units);
    std::copy(scratch, scratch + lineBytes, line);
  }
}

}  // namespace

void PlanarToChunky(SpriteRecord* record) {
  ConvertLines(record, PlanarLineToPacked);
}

void ChunkyToPlanar(SpriteRecord* record) {
  ConvertLines(record, PackedLineToPlanar);
}

}  // namespace vokra
