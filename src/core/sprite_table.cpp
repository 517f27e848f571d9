/*
 * Keeps the game's sprites in one table, filled from the data files and written back through a
 * commit together with a rebuilt index. Loading reads each file into an image, cuts the images
 * into records, then turns the pixels from planar to chunky, the form they keep in memory. Saving
 * turns them back just long enough to build the images of modified entries. All of it works on the
 * single g_sprites, so a load has to come before marking, saving or comparing sprites. Snapshots
 * record a range of sprites as bytes, to tell later whether it has changed.
 */
#include "core/sprite_table.h"

#include <algorithm>
#include <cstring>

#include "base/strings.h"
#include "core/commit_files.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/shell.h"
#include "formats/bitplanes.h"

namespace vokra {

namespace {

SpriteState g_sprites;
// Read each time a file is opened, so it has to be set before LoadSpriteFiles; it also decides how
// files are reopened after a failed commit.
bool g_readOnly = false;

// The editor holds the files open for writing as well, as the game's own
// tools do; a program that only reads holds them as a reader.
uint32_t IndexFlags() {
  return GF_READ | (g_readOnly ? 0 : GF_WRITE) | GF_SEQUENTIAL | GF_SHARE_READ;
}

bool AnySpriteFileModified() {
  return std::any_of(g_sprites.files.begin(), g_sprites.files.end(),
                     [](const SpriteFileEntry& f) { return f.modified; });
}

}  // namespace

SpriteState& Sprites() { return g_sprites; }

void HoldSpriteFilesReadOnly(bool readOnly) { g_readOnly = readOnly; }

// Unlike the index, data files are shared for writing too: GOAL1.DAT backs two entries and is
// therefore held open twice at once.
uint32_t SpriteDataFileFlags() {
  return GF_READ | (g_readOnly ? 0 : GF_WRITE) | GF_SEQUENTIAL | GF_SHARE_READ |
         GF_SHARE_WRITE;
}

void ResetSpriteState() {
  g_sprites = SpriteState{};
  for (int i = 0; i < kSpriteFileCount; ++i) {
    auto& f = g_sprites.files[i];
    f.name = kSpriteFileLayout[i].name;
    f.count = kSpriteFileLayout[i].count;
    f.first = kSpriteFileLayout[i].first;
  }
}

// n must be a valid table index of a parsed sprite, because the fileIndex set by ParseSpriteFile
// picks the entry to mark.
void MarkSpriteChanged(int n) {
  auto& s = Sprites();
  s.files[static_cast<size_t>(s.table[static_cast<size_t>(n)].fileIndex)]
      .modified = true;
  Shell().appFlags |= AF_UNSAVED;
}

bool SpriteFilesModified() { return AnySpriteFileModified(); }

// Cuts an entry's image into its records, which lie back to back as header and pixel data. The
// pixels are left planar, so the caller still has to convert them.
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
    // Without fresh, a buffer that already has the right size is kept and only overwritten.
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
// The result is a number in the sprite table: with f.first at 100 and the third sprite not
// fitting, i is 2 and the result 102. If all fit, it is one past the entry's last sprite.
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

bool LoadSpriteFiles() {
  ResetSpriteState();
  auto& s = g_sprites;
  const char* indexName = "SPRITE.DAT";
  s.indexFile = OpenGameFile(indexName, IndexFlags());
  if (!s.indexFile.Valid()) {
    ReportInitError(Format("Can't open sprites index file, %s", indexName));
    return false;
  }
  uint64_t indexSize = 0;
  if (!s.indexFile.Size(indexSize)) {
    ReportInitError(Format("Can't read file %s", indexName));
    return false;
  }
  if (indexSize != kSpriteIndexSize) {
    ReportInitError(
        Format("%s has invalid size.\nExpected size: %d, current size :%d",
               indexName, kSpriteIndexSize, static_cast<int>(indexSize)));
    return false;
  }
  // Only the index's size is checked, its contents are not read: sprites are found by walking the
  // data files, and SpriteFilesToSave builds the index anew from the table.
  if (!TryAllocate([&] { s.index.assign(kSpriteIndexSize, 0); })) {
    ReportInitError(Format("Not enough memory to load file %s", indexName));
    return false;
  }
  for (auto& f : s.files) {
    f.handle = OpenGameFile(f.name, SpriteDataFileFlags());
    if (!f.handle.Valid()) {
      ReportInitError(Format("Can't open %s", f.name.c_str()));
      return false;
    }
    uint64_t length = 0;
    if (!f.handle.Size(length)) {
      ReportInitError(Format("Can't read file %s", f.name.c_str()));
      return false;
    }
    // Sizes are kept in 32 bits, so a longer file is refused before the cast below could cut its
    // length.
    if (length > UINT32_MAX ||
        !TryAllocate([&] { f.image.assign(static_cast<size_t>(length), 0); })) {
      ReportInitError(
          Format("Not enough memory to load file %s", f.name.c_str()));
      return false;
    }
    f.size = f.capacity = static_cast<uint32_t>(length);
    if (!f.handle.Read(f.image)) {
      ReportInitError(Format("Can't read file %s", f.name.c_str()));
      return false;
    }
  }
  for (int i = 0; i < kSpriteFileCount; ++i) {
    if (!ParseSpriteFile(i, true)) {
      const auto& f = s.files[i];
      ReportInitError(
          Format("%s is damaged: sprite %u needs more data than the file holds",
                 f.name.c_str(), FirstDamagedSprite(f)));
      return false;
    }
  }
  // Runs once, after every entry has parsed; a second pass would scramble pixels that are already
  // chunky.
  for (auto& r : s.table) PlanarToChunky(&r);
  return true;
}

// Returns the entry's size even when it is unmodified and its image is left alone, because the
// caller adds the sizes up. f.size must already be the size the current sprites need.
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

// The writes refer to the images and index held in g_sprites, so they must be committed before
// that state is reset or rebuilt.
std::vector<PendingWrite> SpriteFilesToSave() {
  auto& s = g_sprites;
  std::vector<PendingWrite> writes;
  if (!AnySpriteFileModified()) return writes;
  // The whole table is planar from here until the loop that converts it back; nothing may draw or
  // edit sprites in between.
  for (auto& r : s.table) ChunkyToPlanar(&r);
  s.index = BuildSpriteIndex(s.table);
  BuildSpriteFileImage(0, 0);
  // Entry 6 is built with the total size of entries 1 to 5 as its base: sizes of 10, 20, 30, 40
  // and 50 give 150. Unmodified entries count as well.
  uint32_t base = 0;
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

// Takes any set of writes, so pitch files can be committed along with the sprites. After a success
// the sprite files stay closed.
bool CommitWithSpriteFilesClosed(std::span<const PendingWrite> writes,
                                 std::string& failedName, std::string* reason) {
  auto& s = g_sprites;
  // Windows refuses to replace a file that is open, even by this process.
  s.indexFile.Close();
  for (auto& f : s.files) f.handle.Close();
  const bool ok = CommitFiles(writes, failedName, reason);
  if (!ok) {
    // The program goes on: hold the files again, as after loading.
    s.indexFile = OpenGameFile("SPRITE.DAT", IndexFlags());
    for (auto& f : s.files)
      f.handle = OpenGameFile(f.name, SpriteDataFileFlags());
  }
  return ok;
}

// Saves sprites alone, without the pitches. A failed commit leaves the modified flags set, so a
// later call builds the writes again.
bool SaveSpriteFiles() {
  const std::vector<PendingWrite> writes = SpriteFilesToSave();
  if (writes.empty()) return true;
  std::string failed, reason;
  if (!CommitWithSpriteFilesClosed(writes, failed, &reason)) {
    ShowMessage(Format("Failed to save %s\n%s", failed.c_str(), reason.c_str()),
                kMessageMs, kCentredMessage);
    return false;
  }
  return true;
}

namespace {
// Width, height and units at two bytes each, then the pixel count at four.
constexpr size_t kSnapshotHeader = 10;

// A sprite's few dozen bytes compared in place: a library call for each
// of a hundred sprites costs more than the comparing.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
  // Eight bytes at a time, then the rest singly: 20 bytes take two words and four single bytes.
  // The memcpy allows for unaligned addresses.
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + k, 8);
    std::memcpy(&y, b + k, 8);
    if (x != y) return false;
  }
  for (; k < n; ++k)
    if (a[k] != b[k]) return false;
  return true;
}

// Cuts the range at the table's end: in a table of 1000, first 990 and count 50 give 1000. Taking
// the minimum before adding keeps a huge count from overflowing, and a first past the end gives an
// empty range.
size_t SnapshotEnd(size_t first, size_t count) {
  const size_t size = Sprites().table.size();
  return first >= size ? first : first + std::min(count, size - first);
}
}  // namespace

// The hot spot is not recorded, so SameSprites does not notice a change to it alone.
void SnapshotSprites(size_t first, size_t count, std::vector<uint8_t>& out) {
  out.clear();
  const auto& table = Sprites().table;
  for (size_t g = first; g < SnapshotEnd(first, count); ++g) {
    const SpriteRecord& r = table[g];
    uint8_t header[kSnapshotHeader];
    std::memcpy(header, &r.width, 2);
    std::memcpy(header + 2, &r.height, 2);
    std::memcpy(header + 4, &r.units, 2);
    const auto size = static_cast<uint32_t>(r.pixels.size());
    std::memcpy(header + 6, &size, 4);
    out.insert(out.end(), header, header + kSnapshotHeader);
    out.insert(out.end(), r.pixels.begin(), r.pixels.end());
  }
}

bool SameSprites(size_t first, size_t count,
                 const std::vector<uint8_t>& snapshot) {
  const auto& table = Sprites().table;
  size_t at = 0;
  for (size_t g = first; g < SnapshotEnd(first, count); ++g) {
    const SpriteRecord& r = table[g];
    const auto size = static_cast<uint32_t>(r.pixels.size());
    // Keeps the reads below inside the snapshot. The pixel counts are compared before the pixels,
    // so SameBytes only runs on equal lengths.
    if (at + kSnapshotHeader + size > snapshot.size()) return false;
    const uint8_t* h = snapshot.data() + at;
    if (std::memcmp(h, &r.width, 2) != 0 ||
        std::memcmp(h + 2, &r.height, 2) != 0 ||
        std::memcmp(h + 4, &r.units, 2) != 0 ||
        std::memcmp(h + 6, &size, 4) != 0 ||
        !SameBytes(h + kSnapshotHeader, r.pixels.data(), size))
      return false;
    at += kSnapshotHeader + size;
  }
  // Bytes left over mean the snapshot covered more than this range, which counts as different.
  return at == snapshot.size();
}

}  // namespace vokra
