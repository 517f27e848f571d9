/*
 * Turns a game directory into separately comparable items and turns changed items back into whole
 * files. A read walks the sprite files, pictures and pitches, copies each item's bytes into one
 * list, and keeps beside it the raw files, records and listed names that a rebuild needs.
 * Rebuilding works from that kept state alone, without touching the disk, so a successful read has
 * to come first. It lays changed sprites over the old records, recomputes sizes and SPRITE.DAT,
 * and hands back just the files whose bytes differ. Ids tie the steps together: their keys ignore
 * letter case, and their entry names convert to package paths and back.
 */
#include "mods/game_items.h"

#include <algorithm>
#include <array>

#include "base/little_endian.h"
#include "base/shown_text.h"
#include "base/strings.h"
#include "formats/picture_format.h"
#include "formats/pitch_format.h"
#include "formats/sprite_format.h"

namespace vokra::mods {

namespace {

constexpr const char* kOtherTeamFile = "TEAM2.DAT";

// The editor's table of files with GOAL1.DAT once (its second run is the
// same file's sprites) and the other team file beside the one it loads,
// which takes the same run of numbers.
const std::vector<SpriteDataFile>& DataFiles() {
  // Built on the first call and kept for the life of the program, so pointers into it from
  // FindSpriteDataFile stay valid.
  static const std::vector<SpriteDataFile> files = [] {
    std::vector<SpriteDataFile> out;
    for (int e = 0; e < kSpriteFileCount; ++e) {
      const SpriteFileLayout& f = kSpriteFileLayout[static_cast<size_t>(e)];
      if (e == kTeamFileEntry)
        out.push_back({kOtherTeamFile, static_cast<int>(f.count),
                       static_cast<int>(f.first)});
      // The repeated run directly follows the first in the table, so comparing with the entry
      // before is enough to drop it.
      if (e > 0 && std::string(f.name) == kSpriteFileLayout[e - 1].name)
        continue;
      out.push_back(
          {f.name, static_cast<int>(f.count), static_cast<int>(f.first)});
    }
    return out;
  }();
  return files;
}

// The file of an entry of the editor's table when TEAM2.DAT stands in for
// the team file (it is the one written).
const char* TableFile(int entry, bool team2) {
  // Both team files fill the same entry of the table, so sums and indexes that run over entries
  // count one of them, never both.
  return entry == kTeamFileEntry && team2
             ? kOtherTeamFile
             : kSpriteFileLayout[static_cast<size_t>(entry)].name;
}

// An item is a header followed directly by its pixels. The header is written with a constant 0, so
// a sprite's position in its file does not enter the bytes that are compared.
std::vector<uint8_t> SpriteItemBytes(const SpriteRecord& r,
                                     std::span<const uint8_t> pixels) {
  std::vector<uint8_t> bytes(kSpriteHeaderSize + pixels.size());
  WriteSpriteHeader(r, 0, std::span(bytes).first(kSpriteHeaderSize));
  std::copy(pixels.begin(), pixels.end(), bytes.begin() + kSpriteHeaderSize);
  return bytes;
}

// The layout's length comes first, as four little-endian bytes, because nothing else marks where
// the layout ends and the patterns begin. A layout of 100 bytes and a block of 300 give 404 bytes,
// the first four being 100, 0, 0, 0.
std::vector<uint8_t> PitchItemBytes(std::span<const uint8_t> layout,
                                    std::span<const uint8_t> block) {
  std::vector<uint8_t> bytes(4 + layout.size() + block.size());
  PutLe32(bytes, 0, static_cast<uint32_t>(layout.size()));
  std::copy(layout.begin(), layout.end(), bytes.begin() + 4);
  std::copy(block.begin(), block.end(),
            bytes.begin() + 4 + static_cast<std::ptrdiff_t>(layout.size()));
  return bytes;
}

}  // namespace

// Height 10 and units 2 make 10 * 2 * 8 = 160 bytes of pixels and allow a width up to 32. The
// record's header fields are overwritten before the checks, so after false the record must not be
// used.
bool SpriteOfItem(std::span<const uint8_t> bytes, SpriteRecord& r) {
  if (bytes.size() < kSpriteHeaderSize) return false;
  ReadSpriteHeader(bytes.first(kSpriteHeaderSize), r);
  // The signs are tested separately because two negative factors would give a plausible positive
  // size. The limit 0x7FFF is the most that the 16-bit dataSize can hold.
  const long size = long{r.height} * r.units * 8;
  // As the reader of the files checks it: drawing reads width pixels of
  // lines units * 16 long.
  if (r.height < 0 || r.units < 0 || r.width < 0 || r.width > r.units * 16 ||
      size > 0x7FFF ||
      static_cast<size_t>(size) != bytes.size() - kSpriteHeaderSize)
    return false;
  r.dataSize = static_cast<int16_t>(size);
  r.pixels.assign(bytes.begin() + kSpriteHeaderSize, bytes.end());
  return true;
}

// The two results are views into the bytes passed in and last only as long as those do. With 404
// bytes and a stored length of 100, the layout is bytes 4 to 103 and the block the remaining 300;
// an empty block is accepted.
bool SplitPitchItem(std::span<const uint8_t> bytes,
                    std::span<const uint8_t>& layout,
                    std::span<const uint8_t>& block) {
  if (bytes.size() < 4) return false;
  const uint32_t layoutBytes = GetLe32(bytes, 0);
  // Subtracting on this side cannot wrap, since at least four bytes are known to be there; adding
  // 4 to a huge stored length could.
  if (layoutBytes > bytes.size() - 4) return false;
  layout = bytes.subspan(4, layoutBytes);
  block = bytes.subspan(4 + layoutBytes);
  return true;
}

// Gives "sprite:team1.dat:1" or, with no file, "pitch::2". The kind in front keeps items of
// different kinds apart in one map.
std::string ItemId::Key() const {
  return std::string(KindName()) + ":" + AsciiLower(file) + ":" +
         std::to_string(place);
}

const char* ItemId::KindName() const {
  switch (kind) {
    case ItemKind::kSprite:
      return "sprite";
    case ItemKind::kPicture:
      return "picture";
    case ItemKind::kPitch:
      return "pitch";
  }
  return "";
}

std::string ItemId::Words() const {
  switch (kind) {
    case ItemKind::kSprite: {
      const SpriteDataFile* f = FindSpriteDataFile(file);
      // The place counts from 0 within the file and first moves it to the number the editor shows.
      // A file not in the table counts from 0.
      return "sprite " + std::to_string((f ? f->first : 0) + place) + " (" +
             file + ")";
    }
    case ItemKind::kPicture:
      // A name from a package or a directory: it may hold anything.
      return "picture " + ShownText(file, false);
    case ItemKind::kPitch:
      return "pitch " + std::to_string(place);
  }
  return "";
}

std::string ItemId::EntryName() const {
  switch (kind) {
    case ItemKind::kSprite:
      // Padding to three digits matters: FromEntryName accepts a sprite entry only with exactly
      // three characters after the last slash.
      return Format("sprites/%s/%03d", file.c_str(), place);
    case ItemKind::kPicture:
      return "pictures/" + file + ".256";
    case ItemKind::kPitch:
      return "pitches/pitch" + std::to_string(place);
  }
  return "";
}

// The reverse of EntryName. The id may already be partly filled in when the answer is false, so
// callers should read it only after true.
bool ItemId::FromEntryName(const std::string& entry, ItemId& id) {
  auto number = [](const std::string& text, int low, int high, int& out) {
    // Four digits at most keep the sum below 10000, so it cannot overflow before the range is
    // tested.
    if (text.empty() || text.size() > 4) return false;
    int v = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    out = v;
    return v >= low && v <= high;
  };
  const std::string sprites = "sprites/", pictures = "pictures/",
                    pitches = "pitches/pitch";
  if (entry.compare(0, sprites.size(), sprites) == 0) {
    const size_t slash = entry.find('/', sprites.size());
    if (slash == std::string::npos) return false;
    const SpriteDataFile* f = FindSpriteDataFile(
        entry.substr(sprites.size(), slash - sprites.size()));
    // The 4 is the slash and three digits: in "sprites/TEAM1.DAT/001" the slash is at 17 and the
    // length is 21.
    if (f == nullptr || entry.size() - slash != 4) return false;
    // The id takes the table's spelling of the file, not the entry's, since spriteFiles_ is looked
    // up by that exact spelling.
    id = {ItemKind::kSprite, f->name, 0};
    return number(entry.substr(slash + 1), 0, f->count - 1, id.place);
  }
  if (entry.compare(0, pictures.size(), pictures) == 0) {
    const std::string name = entry.substr(pictures.size());
    // The length test comes first so that the substr for the ending cannot start before the name;
    // it also turns away a bare ".256".
    if (name.size() <= 4 || name.find('/') != std::string::npos ||
        AsciiLower(name.substr(name.size() - 4)) != ".256")
      return false;
    id = {ItemKind::kPicture, name.substr(0, name.size() - 4), 0};
    return true;
  }
  if (entry.compare(0, pitches.size(), pitches) == 0) {
    id = {ItemKind::kPitch, "", 0};
    return number(entry.substr(pitches.size()), 1, 6, id.place);
  }
  return false;
}

const SpriteDataFile* FindSpriteDataFile(const std::string& name) {
  for (const SpriteDataFile& f : DataFiles())
    if (CompareNoCase(f.name, name.c_str()) == 0) return &f;
  return nullptr;
}

bool GameItems::Read(const GameDirectory& dir, std::string& error) {
  return ReadFiles(dir, error, nullptr);
}

// An empty span asks for no items and reads nothing, whereas the overload without it passes a null
// pointer, which means everything.
bool GameItems::Read(const GameDirectory& dir, std::string& error,
                     std::span<const ItemId> only) {
  return ReadFiles(dir, error, &only);
}

bool GameItems::ReadFiles(const GameDirectory& dir, std::string& error,
                          const std::span<const ItemId>* only) {
  // Whether the items of a picture, a pitch or a sprite file are wanted;
  // any sprite at all when file is null.
  auto wanted = [&](ItemKind kind, const char* file, int place) {
    // A sprite's place is ignored on purpose: asking for one sprite brings in all items of its
    // file, and Rebuild needs the old pixels of every one of them.
    return only == nullptr ||
           std::any_of(only->begin(), only->end(), [&](const ItemId& id) {
             return id.kind == kind &&
                    (kind == ItemKind::kPitch
                         ? id.place == place
                         : file == nullptr ||
                               CompareNoCase(id.file.c_str(), file) == 0);
           });
  };
  // Earlier results go first, so a failed read leaves a partial set, not the previous one.
  // Pointers given out by Find end here too.
  items_.clear();
  byKey_.clear();
  spriteFiles_.clear();
  pitchFiles_.clear();
  pictureFiles_.clear();
  // The game's items are some 1400 sprites and a dozen more.
  items_.reserve(1500);
  byKey_.reserve(1500);
  // Rebuilding SPRITE.DAT takes every sprite file's records, but only the
  // files asked for give items.
  if (wanted(ItemKind::kSprite, nullptr, 0) &&
      !ReadSpriteFiles(dir, error, [&](const char* file) {
        return wanted(ItemKind::kSprite, file, 0);
      }))
    return false;
  for (const std::string& name : dir.Matching("*.256")) {
    const std::string picture = name.substr(0, name.size() - 4);
    if (!wanted(ItemKind::kPicture, picture.c_str(), 0)) continue;
    std::vector<uint8_t> bytes;
    if (!dir.Read(name, bytes, error)) return false;
    Add(ItemKind::kPicture, picture, 0, std::move(bytes));
    // Relies on Add having just put the picture at the back. The listed name is kept apart because
    // the key has lost its letter case.
    pictureFiles_[items_.back().id.Key()] = name;
  }
  for (int n = 1; n <= 6; ++n) {
    if (!wanted(ItemKind::kPitch, nullptr, n)) continue;
    // Pitches are numbered from 1 in ids and from 0 in PitchFileName, hence n - 1.
    const std::string layoutName = dir.Find(PitchFileName(n - 1, "dat"));
    const std::string blockName = dir.Find(PitchFileName(n - 1, "blk"));
    if (layoutName.empty() || blockName.empty()) {
      error = "the game has no " +
              PitchFileName(n - 1, layoutName.empty() ? "dat" : "blk");
      return false;
    }
    std::vector<uint8_t> layout, block;
    if (!dir.Read(layoutName, layout, error) ||
        !dir.Read(blockName, block, error))
      return false;
    pitchFiles_[n] = {layoutName, blockName};
    Add(ItemKind::kPitch, "", n, PitchItemBytes(layout, block));
  }
  return true;
}

void GameItems::Add(ItemKind kind, const std::string& file, int place,
                    std::vector<uint8_t> bytes) {
  Item& item = items_.emplace_back();
  item.id.kind = kind;
  item.id.file = file;
  item.id.place = place;
  item.bytes = std::move(bytes);
  // The map holds a position rather than a pointer, so it stays right if items_ outgrows its
  // reserve and moves.
  byKey_.emplace(item.id.Key(), items_.size() - 1);
}

// Sprites lie back to back with no table of offsets used here, so each file is walked from its
// start, one size leading to the next header. Records are kept for every file, items just for
// those that withItems accepts.
bool GameItems::ReadSpriteFiles(
    const GameDirectory& dir, std::string& error,
    const std::function<bool(const char* file)>& withItems) {
  indexName_ = dir.Find("SPRITE.DAT");
  if (indexName_.empty()) {
    error = "the game has no SPRITE.DAT";
    return false;
  }
  if (!dir.Read(indexName_, indexBytes_, error)) return false;
  for (const SpriteDataFile& f : DataFiles()) {
    SpriteFileImage image;
    image.listedName = dir.Find(f.name);
    if (image.listedName.empty()) {
      // The other team file is not needed to play.
      if (std::string(f.name) == kOtherTeamFile) continue;
      error = std::string("the game has no ") + f.name;
      return false;
    }
    if (!dir.Read(image.listedName, image.bytes, error)) return false;
    const bool items = withItems(f.name);
    size_t at = 0;
    for (int k = 0; k < f.count; ++k) {
      // This check must precede the reads below, which take the header and pixels at this offset
      // without testing the bounds again.
      const SpriteExtent e = CheckSprite(image.bytes, at);
      if (!e.ok) {
        error = Format(
            "%s is damaged: its sprite %d needs more data than the "
            "file holds",
            f.name, f.first + k);
        return false;
      }
      SpriteRecord r;
      ReadSpriteHeader(std::span(image.bytes).subspan(at, kSpriteHeaderSize),
                       r);
      // The checked size is stored, so the record, the span of pixels and the step to the next
      // sprite agree on one number.
      r.dataSize = static_cast<int16_t>(e.dataSize);
      const auto pixels =
          std::span(image.bytes)
              .subspan(at + kSpriteHeaderSize, static_cast<size_t>(e.dataSize));
      at += kSpriteHeaderSize + e.dataSize;
      if (items) Add(ItemKind::kSprite, f.name, k, SpriteItemBytes(r, pixels));
      // The pixels are the item's; Rebuild gives them back to the records of
      // the files it writes.
      image.records.push_back(std::move(r));
    }
    // Keyed by the table's name, which item ids carry; the name as the directory spells it stays
    // in listedName for writing.
    spriteFiles_[f.name] = std::move(image);
  }
  return true;
}

const Item* GameItems::Find(const ItemId& id) const {
  const auto it = byKey_.find(id.Key());
  return it == byKey_.end() ? nullptr : &items_[it->second];
}

// For an item that was not read, the answer falls back to the name its id implies.
std::string GameItems::FileOf(const ItemId& id) const {
  switch (id.kind) {
    case ItemKind::kSprite: {
      const auto it = spriteFiles_.find(id.file);
      return it == spriteFiles_.end() ? id.file : it->second.listedName;
    }
    case ItemKind::kPicture: {
      const auto it = pictureFiles_.find(id.Key());
      return it == pictureFiles_.end() ? id.file + ".256" : it->second;
    }
    case ItemKind::kPitch: {
      const auto it = pitchFiles_.find(id.place);
      return it == pitchFiles_.end() ? PitchFileName(id.place - 1, "dat")
                                     : it->second.first;
    }
  }
  return "";
}

// Changes are gathered first and sprite files written after, since several sprites may share a
// file and SPRITE.DAT depends on them all. After false, writes may already hold some files and
// must not be used.
bool GameItems::Rebuild(std::span<const Item> changes,
                        std::vector<FileWrite>& writes,
                        std::string& error) const {
  writes.clear();
  std::map<std::string, std::vector<SpriteRecord>> sprites;  // changed files
  for (const Item& change : changes) {
    if (Find(change.id) == nullptr) {
      error = "the game has no " + change.id.Words();
      return false;
    }
    switch (change.id.kind) {
      case ItemKind::kSprite: {
        auto [it, fresh] = sprites.try_emplace(change.id.file);
        // The first change to a file copies all its records and restores their pixels from the
        // items; later changes to that file go into the same copy. The id needs the table's exact
        // spelling here, although Find ignores case.
        if (fresh) {
          it->second = spriteFiles_.at(change.id.file).records;
          for (size_t k = 0; k < it->second.size(); ++k) {
            const Item* old =
                Find({ItemKind::kSprite, change.id.file, static_cast<int>(k)});
            it->second[k].pixels.assign(old->bytes.begin() + kSpriteHeaderSize,
                                        old->bytes.end());
          }
        }
        if (!SpriteOfItem(change.bytes,
                          it->second[static_cast<size_t>(change.id.place)])) {
          error = change.id.Words() + " is not a sprite";
          return false;
        }
        break;
      }
      case ItemKind::kPicture:
        if (change.bytes.size() != kPictureFileSize) {
          error = change.id.Words() + " is not a picture";
          return false;
        }
        if (change.bytes != Find(change.id)->bytes)
          writes.push_back({pictureFiles_.at(change.id.Key()), change.bytes});
        break;
      case ItemKind::kPitch: {
        std::span<const uint8_t> layout, block;
        if (!SplitPitchItem(change.bytes, layout, block)) {
          error = change.id.Words() + " is not a pitch";
          return false;
        }
        std::span<const uint8_t> oldLayout, oldBlock;
        // The result needs no test, because the old bytes were put together by PitchItemBytes.
        SplitPitchItem(Find(change.id)->bytes, oldLayout, oldBlock);
        const auto& [layoutName, blockName] = pitchFiles_.at(change.id.place);
        // Layout and patterns are compared apart, so an edit to one leaves the other's file out of
        // the writes.
        if (!std::ranges::equal(layout, oldLayout))
          writes.push_back({layoutName, {layout.begin(), layout.end()}});
        if (!std::ranges::equal(block, oldBlock))
          writes.push_back({blockName, {block.begin(), block.end()}});
        break;
      }
    }
  }
  // Stopping here also matters when no sprites were read: the steps below look up files in
  // spriteFiles_, which is then empty.
  if (sprites.empty()) return true;

  // The records and the file sizes after the change, for every file.
  auto recordsOf =
      [&](const std::string& name) -> const std::vector<SpriteRecord>* {
    const auto changed = sprites.find(name);
    if (changed != sprites.end()) return &changed->second;
    const auto file = spriteFiles_.find(name);
    return file == spriteFiles_.end() ? nullptr : &file->second.records;
  };
  auto sizeOf = [&](const std::string& name) -> uint32_t {
    const SpriteFileImage& f = spriteFiles_.at(name);
    // Bytes after the last known sprite stay counted. In a file of 10000 bytes with 9990 of
    // sprites, growing those to 10054 gives 10064.
    return static_cast<uint32_t>(f.bytes.size() - SpritesSize(f.records) +
                                 SpritesSize(*recordsOf(name)));
  };
  // The editor holds one team file at a time: when only TEAM2.DAT changes,
  // it was the one held.
  const bool team2 = sprites.count(kOtherTeamFile) &&
                     !sprites.count(kSpriteFileLayout[kTeamFileEntry].name);
  // Sums the sizes as they will be after the change, so a sprite that grows by 64 bytes in one of
  // these entries moves the base by 64.
  uint32_t benchBase = 0;
  for (int entry = 1; entry <= 5; ++entry)
    benchBase += sizeOf(TableFile(entry, team2));
  for (const auto& [name, records] : sprites) {
    const SpriteFileImage& f = spriteFiles_.at(name);
    const uint32_t size = sizeOf(name);
    // As the editor rebuilds a file: over its old bytes while the length
    // stays, from nothing when it changes.
    std::vector<uint8_t> bytes =
        size == f.bytes.size() ? f.bytes : std::vector<uint8_t>(size, 0);
    WriteSprites(records, name == "BENCH.DAT" ? benchBase : 0, bytes);
    if (bytes != f.bytes) writes.push_back({f.listedName, std::move(bytes)});
  }
  std::vector<int16_t> sizes;
  sizes.reserve(kSpriteCount);
  // Sizes must follow the table's order, entry by entry; the sprites map is sorted by name and
  // could not supply it.
  for (int entry = 0; entry < 7; ++entry)
    for (const SpriteRecord& r : *recordsOf(TableFile(entry, team2)))
      sizes.push_back(r.dataSize);
  // The index is built from sizes alone, so changing pixels without changing a size does not alter
  // it.
  std::vector<uint8_t> index = BuildSpriteIndex(sizes);
  if (index != indexBytes_) writes.push_back({indexName_, std::move(index)});
  return true;
}

// Sprites group by file, while a picture or pitch uses its own key and so stays alone as long as
// the ids are distinct. Two TEAM1.DAT sprites around pitch 2 give "2 sprites in TEAM1.DAT, pitch
// 2".
std::string ItemsSummary(std::span<const ItemId> ids) {
  std::vector<std::pair<std::string, std::vector<ItemId>>> groups;
  for (const ItemId& id : ids) {
    const std::string group = id.kind == ItemKind::kSprite ? id.file : id.Key();
    // A linear search over a vector keeps the groups in the order first met, which a map would
    // lose.
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const auto& g) { return g.first == group; });
    if (it == groups.end()) {
      groups.push_back({group, {}});
      it = groups.end() - 1;
    }
    it->second.push_back(id);
  }
  std::string out;
  for (const auto& [group, members] : groups) {
    if (!out.empty()) out += ", ";
    if (members.size() > 1)
      out += std::to_string(members.size()) + " sprites in " + group;
    else
      out += members[0].Words();
  }
  return out;
}

}  // namespace vokra::mods
