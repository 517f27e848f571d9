// What a mod changes, item by item, as the editor edits them: a sprite (by
// its data file and its place in that file), a picture (by its name) or a
// pitch (its layout and its patterns together). Each item has bytes of its
// own, compared and hashed without regard to where its file puts it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/sprite_record.h"
#include "mods/game_directory.h"

namespace vokra::mods {

enum class ItemKind { kSprite, kPicture, kPitch };

struct ItemId {
  ItemKind kind = ItemKind::kSprite;
  // A sprite's data file ("TEAM1.DAT", as the game names it), a picture's
  // name (its file name without ".256"); empty for a pitch.
  std::string file;
  // A sprite's place in its file, from 0; a pitch's number, 1 to 6.
  int place = 0;

  // One text per item, the same whatever the letter case of its file.
  std::string Key() const;
  // How a player reads it: "sprite 342 (TEAM1.DAT)", "picture stad",
  // "pitch 2".
  std::string Words() const;
  // Where a package keeps its bytes: "sprites/TEAM1.DAT/001",
  // "pictures/stad.256", "pitches/pitch2".
  std::string EntryName() const;
  // The item a package entry of that name holds; false for any other name.
  static bool FromEntryName(const std::string& entry, ItemId& id);
  // "sprite", "picture", "pitch".
  const char* KindName() const;
};

// The sprite data files a game has (TEAM2.DAT, the other team file, as
// well as TEAM3.DAT; GOAL1.DAT once, although the editor shows its sprites
// twice), with their sprite counts and the number the editor shows the
// first one with.
struct SpriteDataFile {
  const char* name;
  int count;
  int first;
};
// The data file a name refers to (any case), or nullptr.
const SpriteDataFile* FindSpriteDataFile(const std::string& name);

struct Item {
  ItemId id;
  std::vector<uint8_t> bytes;
};

// A sprite data file as read: its bytes and its sprites' records (without
// their pixels, which are in the items).
struct SpriteFileImage {
  std::string listedName;
  std::vector<uint8_t> bytes;
  std::vector<SpriteRecord> records;
};

// Every item of a game directory, and what rebuilding its files needs.
class GameItems {
 public:
  // Reads the sprite data files, the ".256" pictures and the six pitches;
  // false with the reason when one is missing or damaged. With only, just
  // those items, from the files that hold them (and when one of them is a
  // sprite, every sprite file: SPRITE.DAT is rebuilt from them all).
  bool Read(const GameDirectory& dir, std::string& error,
            std::span<const ItemId> only);
  bool Read(const GameDirectory& dir, std::string& error);

  const std::vector<Item>& items() const { return items_; }
  // The item of that id, or nullptr when the game has none.
  const Item* Find(const ItemId& id) const;

  // The files that change when the items get these bytes, each whole as a
  // save of the editor writes it (SPRITE.DAT rebuilt with any sprite
  // file), less those whose bytes stay as they are: names as the directory
  // lists them. False with the reason for bytes that are
  // not such an item, or an item the game does not have.
  struct FileWrite {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  bool Rebuild(std::span<const Item> changes, std::vector<FileWrite>& writes,
               std::string& error) const;

  // The file an item lives in, as listed (a pitch: its layout file).
  std::string FileOf(const ItemId& id) const;

 private:
  bool ReadFiles(const GameDirectory& dir, std::string& error,
                 const std::span<const ItemId>* only);
  bool ReadSpriteFiles(const GameDirectory& dir, std::string& error,
                       const std::function<bool(const char* file)>& withItems);
  void Add(ItemKind kind, const std::string& file, int place,
           std::vector<uint8_t> bytes);

  std::vector<Item> items_;
  std::unordered_map<std::string, size_t> byKey_;
  std::map<std::string, SpriteFileImage> spriteFiles_;  // by the game's name
  std::map<int, std::pair<std::string, std::string>> pitchFiles_;
  std::map<std::string, std::string> pictureFiles_;  // key -> listed name
  std::string indexName_;
  std::vector<uint8_t> indexBytes_;
};

// A sprite item's record (planar pixels); false unless its header's size is
// the size of the pixels that follow it and its width fits its lines.
bool SpriteOfItem(std::span<const uint8_t> bytes, SpriteRecord& record);
// A pitch item's layout file and pattern block file; false when its bytes
// are not one.
bool SplitPitchItem(std::span<const uint8_t> bytes,
                    std::span<const uint8_t>& layout,
                    std::span<const uint8_t>& block);

// "303 sprites in TEAM1.DAT, picture vokratitle, pitch 2": items counted
// by kind and file, in the order first met.
std::string ItemsSummary(std::span<const ItemId> ids);

}  // namespace vokra::mods
