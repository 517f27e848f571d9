/*
 * Converts sprites between SpriteRecord and their bytes on disk, and computes the offsets kept in
 * the index. CheckSprite tests a header's sizes against the bytes left in the image. For writing,
 * SpritesSize measures, WriteSprites lays each header directly before its pixels, and
 * BuildSpriteIndex adds up the same sizes. These three count a negative dataSize as zero and must
 * go on agreeing, or the index would point beside the headers.
 */
#include "formats/sprite_format.h"

#include <algorithm>

#include "base/little_endian.h"

namespace vokra {

const std::array<SpriteFileLayout, kSpriteFileCount> kSpriteFileLayout = {{
    {"CHARSET.DAT", 227, 0},
    {"SCORE.DAT", 114, 227},
    {"TEAM1.DAT", 303, 341},
    {"TEAM3.DAT", 303, 644},
    {"GOAL1.DAT", 116, 947},
    {"GOAL1.DAT", 116, 1063},
    {"BENCH.DAT", 155, 1179},
}};

int SpriteFileEntryOf(int n) {
  // The runs are contiguous, so the last one starting at or below n holds it: 700 passes over
  // 1179, 1063 and 947 and stops at 644, entry 3.
  for (int e = kSpriteFileCount - 1; e > 0; --e)
    if (static_cast<uint32_t>(n) >=
        kSpriteFileLayout[static_cast<size_t>(e)].first)
      return e;
  return 0;
}

SpriteExtent CheckSprite(std::span<const uint8_t> image, size_t at) {
  SpriteExtent e;
  // Ruling out a smaller image first keeps the subtraction from wrapping, and comparing this way
  // round avoids an overflowing at + 24.
  if (image.size() < kSpriteHeaderSize || at > image.size() - kSpriteHeaderSize)
    return e;
  SpriteRecord header;
  ReadSpriteHeader(image.subspan(at, kSpriteHeaderSize), header);
  if (header.width < 0 || header.height < 0 || header.units < 0) return e;
  // The drawing reads width pixels of lines units * 16 pixels long.
  if (header.width > header.units * 16) return e;
  // A unit is 16 pixels of 4 bits, so 8 bytes a line: height 32 and units 2 make 512. The product
  // can overflow an int, hence 64 bits; the cap below is the most SpriteRecord's dataSize can
  // hold.
  const int64_t size = static_cast<int64_t>(header.height) * header.units * 8;
  if (size > INT16_MAX) return e;
  if (static_cast<uint64_t>(size) > image.size() - at - kSpriteHeaderSize)
    return e;
  e.ok = true;
  e.dataSize = static_cast<size_t>(size);
  return e;
}

void ReadSpriteHeader(std::span<const uint8_t> h, SpriteRecord& r) {
  r.replaced = h[8];
  r.headerByte9 = h[9];
  r.width = static_cast<int16_t>(GetLe16(h, 10));
  r.height = static_cast<int16_t>(GetLe16(h, 12));
  r.units = static_cast<int16_t>(GetLe16(h, 14));
  r.centreX = static_cast<int16_t>(GetLe16(h, 16));
  r.centreY = static_cast<int16_t>(GetLe16(h, 18));
  r.headerByte20 = h[20];
  r.quarterHeight = h[21];
  r.ordinal = static_cast<int16_t>(GetLe16(h, 22));
}

void WriteSpriteHeader(const SpriteRecord& r, uint32_t dataPosition,
                       std::span<uint8_t> h) {
  PutLe32(h, 0, dataPosition);
  // Bytes 4 to 8 are always written as zero, the replaced mark included.
  std::fill(h.begin() + 4, h.begin() + 9, 0);
  h[9] = r.headerByte9;
  PutLe16(h, 10, static_cast<uint16_t>(r.width));
  PutLe16(h, 12, static_cast<uint16_t>(r.height));
  PutLe16(h, 14, static_cast<uint16_t>(r.units));
  PutLe16(h, 16, static_cast<uint16_t>(r.centreX));
  PutLe16(h, 18, static_cast<uint16_t>(r.centreY));
  h[20] = r.headerByte20;
  h[21] = r.quarterHeight;
  PutLe16(h, 22, static_cast<uint16_t>(r.ordinal));
}

size_t WriteSprites(std::span<const SpriteRecord> records, uint32_t base,
                    std::span<uint8_t> out) {
  size_t at = 0;
  for (const SpriteRecord& r : records) {
    // The position is that of the pixels, not the header: from base 0, a first sprite of 512 bytes
    // gets 24, and the next, whose header is at 536, gets 560.
    WriteSpriteHeader(r, base + static_cast<uint32_t>(at + kSpriteHeaderSize),
                      out.subspan(at, kSpriteHeaderSize));
    at += kSpriteHeaderSize;
    const size_t n = static_cast<size_t>(std::max<int16_t>(r.dataSize, 0));
    std::copy_n(r.pixels.begin(), n, out.begin() + static_cast<ptrdiff_t>(at));
    at += n;
  }
  return at;
}

size_t SpritesSize(std::span<const SpriteRecord> records) {
  size_t total = 0;
  for (const SpriteRecord& r : records)
    total += kSpriteHeaderSize +
             static_cast<size_t>(std::max<int16_t>(r.dataSize, 0));
  return total;
}

std::vector<uint8_t> SerializeSpriteFile(std::span<const SpriteRecord> records,
                                         uint32_t base) {
  std::vector<uint8_t> out(SpritesSize(records));
  WriteSprites(records, base, out);
  return out;
}

std::vector<uint8_t> BuildSpriteIndex(std::span<const SpriteRecord> table) {
  std::vector<int16_t> sizes;
  sizes.reserve(table.size());
  for (const SpriteRecord& r : table) sizes.push_back(r.dataSize);
  return BuildSpriteIndex(sizes);
}

std::vector<uint8_t> BuildSpriteIndex(std::span<const int16_t> dataSizes) {
  std::vector<uint8_t> index(kSpriteIndexSize, 0);
  uint32_t p = 0;
  for (size_t n = 0; n < dataSizes.size() && n < kSpriteCount; ++n) {
    // CHARSET.DAT is indexed on its own; the other six files run on as one.
    if (n == kSpriteFileLayout[1].first) p = 0;
    PutLe32(index, 4 * n, p);
    p += kSpriteHeaderSize +
         static_cast<uint32_t>(std::max<int16_t>(dataSizes[n], 0));
  }
  // One slot follows the last sprite's, making 4 * 1334 + 4 = 5340 bytes. A shorter table leaves
  // its unused slots zero too.
  PutLe32(index, 4 * kSpriteCount, 0);
  return index;
}

}  // namespace vokra
