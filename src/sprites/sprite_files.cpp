/*
 * Loads the sprite files into one table of sprites and turns changed entries back into file images
 * for a commit. LoadSpriteFiles reads each file whole, ParseSpriteFile checks it and splits it
 * into records, and the pixels are then converted from planar to chunky for use in memory. Saving
 * goes the other way: SpriteFilesToSave converts the table to planar, rebuilds the index and the
 * modified images, and converts the table back. These steps share g_sprites, so an entry's image,
 * its size and its records have to agree.
 */
#include "sprites/sprite_files.h"

#include <algorithm>

#include "shell/app.h"
#include "shell/little_endian.h"
#include "shell/messages.h"
#include "shell/strings.h"
#include "sprites/bitplanes.h"

namespace vokra {

namespace {

SpriteState g_sprites;

// What the header at one position of an image says, checked against the
// bytes that remain.
struct SpriteExtent {
  // False until the last check has passed, so each early return means a refusal.
  bool ok = false;
  size_t dataSize = 0;
};

SpriteExtent CheckSprite(std::span<const uint8_t> image, size_t at) {
  SpriteExtent e;
  // The image size is compared first because the subtraction is unsigned and would wrap for an
  // image shorter than a header.
  if (image.size() < kSpriteHeaderSize || at > image.size() - kSpriteHeaderSize)
    return e;
  SpriteRecord header;
  ReadSpriteHeader(image.subspan(at, kSpriteHeaderSize), header);
  if (header.width < 0 || header.height < 0 || header.units < 0) return e;
  // The drawing reads width pixels of lines units * 16 pixels long.
  if (header.width > header.units * 16) return e;
  // A unit is 16 pixels in 8 bytes, so height 10 with 2 units needs 10 * 2 * 8 = 160 bytes. The
  // product is taken in 64 bits so that it cannot overflow; the limit after it is there because
  // the size is later stored as an int16_t.
  const int64_t size = static_cast<int64_t>(header.height) * header.units * 8;
  if (size > INT16_MAX) return e;
  if (static_cast<uint64_t>(size) > image.size() - at - kSpriteHeaderSize)
    return e;
  e.ok = true;
  e.dataSize = static_cast<size_t>(size);
  return e;
}

bool AnySpriteFileModified() {
  return std::any_of(g_sprites.files.begin(), g_sprites.files.end(),
                     [](const SpriteFileEntry& f) { return f.modified; });
}

}  // namespace

// A row holds the name, the number of sprites and the first sprite's place in the table. The
// ranges join up: 227 + 114 = 341, where TEAM1.DAT starts, and BENCH.DAT ends before 1179 + 155 =
// 1334. Row order matters too, since saving treats entries 0 and 6 apart from 1 to 5.
const std::array<SpriteFileLayout, kSpriteFileCount> kSpriteFileLayout = {{
    {"CHARSET.DAT", 227, 0},
    {"SCORE.DAT", 114, 227},
    {"TEAM1.DAT", 303, 341},
    {"TEAM3.DAT", 303, 644},
    {"GOAL1.DAT", 116, 947},
    {"GOAL1.DAT", 116, 1063},
    {"BENCH.DAT", 155, 1179},
}};

SpriteState& Sprites() { return g_sprites; }

void ResetSpriteState() {
  // Drops images, records and modified marks together; the loop then restores the names and ranges
  // that loading and parsing depend on.
  g_sprites = SpriteState{};
  for (int i = 0; i < kSpriteFileCount; ++i) {
    auto& f = g_sprites.files[i];
    f.name = kSpriteFileLayout[i].name;
    f.count = kSpriteFileLayout[i].count;
    f.first = kSpriteFileLayout[i].first;
  }
}

bool SpriteFilesModified() { return AnySpriteFileModified(); }

// Leaves dataSize, fileIndex and pixels alone, so the caller has to set them. The data position in
// bytes 0 to 3 is not read.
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

namespace {

// Writes the records one after another into out, which must be large
// enough; returns the bytes used.
size_t WriteSprites(std::span<const SpriteRecord> records, uint32_t base,
                    std::span<uint8_t> out) {
  size_t at = 0;
  for (const SpriteRecord& r : records) {
    // The stored position is that of the pixels, just past this header, counted from base.
    WriteSpriteHeader(r, base + static_cast<uint32_t>(at + kSpriteHeaderSize),
                      out.subspan(at, kSpriteHeaderSize));
    at += kSpriteHeaderSize;
    // A negative dataSize counts as no pixels. SpritesSize and BuildSpriteIndex follow the same
    // rule and must keep to it, or buffer sizes and index positions would not match what is
    // written here.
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

}  // namespace

std::vector<uint8_t> SerializeSpriteFile(std::span<const SpriteRecord> records,
                                         uint32_t base) {
  std::vector<uint8_t> out(SpritesSize(records));
  WriteSprites(records, base, out);
  return out;
}

std::vector<uint8_t> BuildSpriteIndex(std::span<const SpriteRecord> table) {
  std::vector<uint8_t> index(kSpriteIndexSize, 0);
  uint32_t p = 0;
  for (size_t n = 0; n < table.size() && n < kSpriteCount; ++n) {
    // CHARSET.DAT is indexed on its own; the other six files run on as one.
    if (n == kSpriteFileLayout[1].first) p = 0;
    // p is where sprite n's header starts, so it is stored before the sprite's own size is added.
    // If sprite 0 has 160 bytes of pixels, sprite 1 gets kSpriteHeaderSize + 160.
    PutLe32(index, 4 * n, p);
    p += kSpriteHeaderSize +
         static_cast<uint32_t>(std::max<int16_t>(table[n].dataSize, 0));
  }
  // One zero slot follows the last sprite, so kSpriteIndexSize must have room for kSpriteCount + 1
  // values.
  PutLe32(index, 4 * kSpriteCount, 0);
  return index;
}

// Fills the entry's range of the table from its image. The pixels stay in the file's planar order,
// and converting them is left to the caller.
bool ParseSpriteFile(int entry, bool fresh) {
  SpriteFileEntry& f = g_sprites.files[entry];
  std::span<const uint8_t> image(f.image);
  // Check every sprite first, so that a damaged image changes nothing.
  size_t at = 0;
  for (uint32_t i = 0; i < f.count; ++i) {
    const SpriteExtent e = CheckSprite(image, at);
    if (!e.ok) return false;
    at += kSpriteHeaderSize + e.dataSize;
  }
  at = 0;
  for (uint32_t i = 0; i < f.count; ++i) {
    SpriteRecord& r = g_sprites.table[f.first + i];
    const size_t size = CheckSprite(image, at).dataSize;
    // Without fresh, a pixel buffer that already has the right size is kept and overwritten in
    // place.
    if (fresh || static_cast<size_t>(r.dataSize) != size ||
        r.pixels.size() != size)
      r.pixels.assign(size, 0);
    ReadSpriteHeader(image.subspan(at, kSpriteHeaderSize), r);
    r.dataSize = static_cast<int16_t>(size);
    r.fileIndex = static_cast<int16_t>(entry);
    at += kSpriteHeaderSize;
    std::copy_n(image.begin() + static_cast<ptrdiff_t>(at), size,
                r.pixels.begin());
    at += size;
  }
  return true;
}

// Where in the image the first sprite that does not fit starts, for the
// start-up reason.
namespace {
uint32_t FirstDamagedSprite(const SpriteFileEntry& f) {
  size_t at = 0;
  for (uint32_t i = 0; i < f.count; ++i) {
    const SpriteExtent e = CheckSprite(f.image, at);
    if (!e.ok) return f.first + i;
    at += kSpriteHeaderSize + e.dataSize;
  }
  return f.first + f.count;
}
}  // namespace

int LoadSpriteFiles() {
  ResetSpriteState();
  auto& s = g_sprites;
  const char* indexName = "SPRITE.DAT";
  s.indexFile = OpenGameFile(
      indexName, GF_READ | GF_WRITE | GF_SEQUENTIAL | GF_SHARE_READ);
  if (!s.indexFile.Valid()) {
    ReportInitError(Format("Can't open sprites index file, %s", indexName));
    return 0;
  }
  const uint64_t indexSize = s.indexFile.Size();
  if (indexSize != kSpriteIndexSize) {
    ReportInitError(
        Format("%s has invalid size.\nExpected size: %d, current size :%d",
               indexName, kSpriteIndexSize, static_cast<int>(indexSize)));
    return 0;
  }
  // The index is zero-filled here, not read; BuildSpriteIndex makes its contents from the table
  // when saving.
  if (!TryAllocate([&] { s.index.assign(kSpriteIndexSize, 0); })) {
    ReportInitError(Format("Not enough memory to load file %s", indexName));
    return 0;
  }
  for (auto& f : s.files) {
    // GOAL1.DAT stands in two entries and so is opened twice for writing, hence GF_SHARE_WRITE,
    // which the index file's open leaves out.
    f.handle = OpenGameFile(f.name, GF_READ | GF_WRITE | GF_SEQUENTIAL |
                                        GF_SHARE_READ | GF_SHARE_WRITE);
    if (!f.handle.Valid()) {
      ReportInitError(Format("Can't open %s", f.name.c_str()));
      return 0;
    }
    const uint64_t length = f.handle.Size();
    // Sizes are kept as uint32_t, so a longer file is refused before the cast could cut its
    // length.
    if (length > UINT32_MAX ||
        !TryAllocate([&] { f.image.assign(static_cast<size_t>(length), 0); })) {
      ReportInitError(
          Format("Not enough memory to load file %s", f.name.c_str()));
      return 0;
    }
    f.size = f.capacity = static_cast<uint32_t>(length);
    if (f.handle.Read(f.image) != static_cast<int64_t>(length)) {
      ReportInitError(Format("Can't read file %s", f.name.c_str()));
      return 0;
    }
  }
  for (int i = 0; i < kSpriteFileCount; ++i) {
    if (!ParseSpriteFile(i, true)) {
      const auto& f = s.files[i];
      ReportInitError(
          Format("%s is damaged: sprite %u needs more data than the file holds",
                 f.name.c_str(), FirstDamagedSprite(f)));
      return 0;
    }
  }
  // From here on the table is chunky, which SpriteFilesToSave relies on when it converts back.
  for (auto& r : s.table) PlanarToChunky(&r);
  return 1;
}

// Returns the entry's size even when nothing is rebuilt, because SpriteFilesToSave adds the sizes
// up. The entry's records must total f.size bytes, the room WriteSprites is given.
uint32_t BuildSpriteFileImage(int entry, uint32_t base) {
  SpriteFileEntry& f = g_sprites.files[entry];
  if (!f.modified) return f.size;
  if (f.size != f.capacity) {
    f.image.assign(f.size, 0);
    f.capacity = f.size;
  }
  std::span<const SpriteRecord> records(&g_sprites.table[f.first], f.count);
  WriteSprites(records, base, f.image);
  return f.size;
}

std::vector<PendingWrite> SpriteFilesToSave() {
  auto& s = g_sprites;
  std::vector<PendingWrite> writes;
  if (!AnySpriteFileModified()) return writes;
  // Converts the whole table, because the index is built from all of it. Don't return between here
  // and the conversion back, or the table would be left planar.
  for (auto& r : s.table) ChunkyToPlanar(&r);
  s.index = BuildSpriteIndex(s.table);
  BuildSpriteFileImage(0, 0);
  uint32_t base = 0;
  // BENCH.DAT's positions start after the sizes of entries 1 to 5, with both GOAL1.DAT entries
  // counted.
  for (int i = 1; i <= 5; ++i) base += BuildSpriteFileImage(i, 0);
  BuildSpriteFileImage(6, base);
  for (auto& r : s.table) PlanarToChunky(&r);

  // GOAL1.DAT backs two entries: when both changed, the second one's image
  // is what the file ends up holding.
  for (int i = 0; i < kSpriteFileCount; ++i) {
    const auto& f = s.files[i];
    if (!f.modified) continue;
    std::erase_if(writes, [&](const PendingWrite& w) {
      return CompareNoCase(w.name.c_str(), f.name.c_str()) == 0;
    });
    writes.push_back(
        {f.name, std::span<const uint8_t>(f.image.data(), f.size)});
  }
  writes.push_back({"SPRITE.DAT", s.index});
  return writes;
}

int SaveSpriteFiles() {
  const std::vector<PendingWrite> writes = SpriteFilesToSave();
  // An empty list means that nothing was modified, which counts as success.
  if (writes.empty()) return 1;
  std::string failed;
  if (!CommitFiles(writes, failed)) {
    ShowMessage(Format("Failed to save %s", failed.c_str()), 1000, 0x24);
    return 0;
  }
  return 1;
}

}  // namespace vokra
