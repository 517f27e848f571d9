// The sprite files on disk: the 24-byte sprite headers, the data files that
// hold runs of sprites, and the 5340-byte index SPRITE.DAT.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/sprite_record.h"

namespace vokra {

inline constexpr int kSpriteFileCount = 7;
inline constexpr int kSpriteIndexSize = 5340;
inline constexpr int kTeamFileEntry = 3;

// The fixed run of sprite numbers and the file of each entry.
struct SpriteFileLayout {
  const char* name;
  uint32_t count;
  uint32_t first;
};
extern const std::array<SpriteFileLayout, kSpriteFileCount> kSpriteFileLayout;
// The entry whose run holds sprite n (0 .. kSpriteCount - 1).
int SpriteFileEntryOf(int n);

// What the header at one position of a data file's image says, checked
// against the bytes that remain: whether the sprite fits, and its pixel
// bytes.
struct SpriteExtent {
  bool ok = false;
  size_t dataSize = 0;
};
SpriteExtent CheckSprite(std::span<const uint8_t> image, size_t at);

// Reads the 24-byte header at data[0..23] into record (pixels untouched).
void ReadSpriteHeader(std::span<const uint8_t> header, SpriteRecord& record);
// Writes a 24-byte header with the given dataPosition.
void WriteSpriteHeader(const SpriteRecord& record, uint32_t dataPosition,
                       std::span<uint8_t> header);
// The bytes of a sprite data file holding the given records, whose pixels
// must be planar; dataPosition values start from base.
std::vector<uint8_t> SerializeSpriteFile(std::span<const SpriteRecord> records,
                                         uint32_t base);
// The 5340-byte index for the whole table (sizes from each record's
// dataSize).
std::vector<uint8_t> BuildSpriteIndex(std::span<const SpriteRecord> table);
// The same from the table's data sizes alone.
std::vector<uint8_t> BuildSpriteIndex(std::span<const int16_t> dataSizes);

// Writes the records one after another into out, which must hold
// SpritesSize(records) bytes; returns the bytes used.
size_t WriteSprites(std::span<const SpriteRecord> records, uint32_t base,
                    std::span<uint8_t> out);
size_t SpritesSize(std::span<const SpriteRecord> records);

}  // namespace vokra
