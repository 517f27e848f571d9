// The record of the mods applied to a game, kept in the game directory
// (vokra-mods/): the list in the order applied, and for each mod its
// manifest and the bytes it replaced, so that taking it out again needs
// nothing but the game directory.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/commit_files.h"
#include "formats/mod_manifest.h"
#include "mods/game_directory.h"
#include "mods/game_items.h"
#include "mods/mod_package.h"

namespace vokra::mods {

// The record lives where the commit may write besides the game directory.
inline constexpr const char* kRecordDirectory = kCommitSubdirectories[0];
inline constexpr const char* kAppliedListName = "vokra-mods/applied.json";
static_assert(std::string_view(kAppliedListName)
                  .starts_with(std::string_view(kRecordDirectory)));

struct AppliedMod {
  AppliedEntry entry;
  Manifest manifest;
  std::string manifestText;    // as read, kept as it is in the record
  std::vector<ItemId> ids;     // the manifest's items
  std::vector<Item> replaced;  // what each held before, in the same order
  // The record file as the directory lists it, "DIR/NAME" ("" for a mod
  // not applied yet).
  std::string recordFile;
};

class ModRecord {
 public:
  // Reads the record of the game in dir (none: no mod applied); false with
  // the reason when it is damaged.
  bool Read(const GameDirectory& dir, std::string& error);

  const std::vector<AppliedMod>& mods() const { return mods_; }
  // The applied mod of that name (any case), or -1.
  int IndexOf(const std::string& name) const;
  // The last applied mod that changed the item, or -1; with item, the
  // place of the item in that mod.
  int TopOf(const ItemId& id, size_t* item = nullptr) const;

  // The files that keep the record with mod added (its record file named
  // entry.record).
  std::vector<GameItems::FileWrite> WithAdded(const AppliedMod& mod) const;
  // The record with the mod at index removed: the files to write, and
  // those to remove (its record file, and the list once no mod is left).
  void WithRemoved(size_t index, std::vector<GameItems::FileWrite>& writes,
                   std::vector<std::string>& removals) const;
  // The record as it would be with the mod at index taken out: what an
  // upgrade plans the new version against.
  ModRecord Without(size_t index) const;
  // A record file name for a mod of that name, not taken by another.
  std::string FreeRecordName(const std::string& name) const;

 private:
  std::vector<AppliedMod> mods_;
  // The list as the directory lists it, "DIR/NAME".
  std::string listFile_ = kAppliedListName;
  // Each item's key: the last mod that changed it and its place there.
  std::unordered_map<std::string, std::pair<int, size_t>> top_;
};

}  // namespace vokra::mods
