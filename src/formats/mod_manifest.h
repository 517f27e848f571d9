// The manifest of a mod package (vokramod.json) and the list of the mods
// applied to a game (vokra-mods/applied.json): JSON, read with every field
// checked, so that a damaged or hostile file is refused with a reason
// rather than half taken.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vokra {

inline constexpr const char* kManifestName = "vokramod.json";
inline constexpr const char* kManifestFormat = "vokramod";
inline constexpr int kManifestVersion = 1;

// An item's bytes as a hash and a length.
struct ItemHash {
  std::string sha256;  // 64 lowercase hex digits
  uint64_t size = 0;
  friend bool operator==(const ItemHash&, const ItemHash&) = default;
};

struct ManifestItem {
  std::string kind;   // "sprite", "picture" or "pitch"
  std::string file;   // a sprite's data file, a picture's name; "" for a pitch
  int place = 0;      // a sprite's place in its file; a pitch's number
  ItemHash before;    // as it was in the game the mod was made from
  ItemHash after;     // as the mod makes it
  std::string entry;  // the package entry holding the new bytes
  std::string preview;  // the entry of its before-and-after picture, or ""
};

struct Manifest {
  std::string name, version, author, description;
  std::string madeBy;  // the program and version that made it
  std::vector<ManifestItem> items;
  // For each sprite data file the mod changes, a short hash of each of its
  // sprites as the game it was made from had them: which tells an edited
  // game from another version of the game.
  std::map<std::string, std::vector<std::string>> baseSprites;
  // The applied mods, by name, whose output it was made from: it applies
  // only where they are (a manifest without the field: none known).
  std::vector<std::string> madeOn;
};

std::string ManifestToJson(const Manifest& manifest);
// False with the reason for anything but a manifest of this format whose
// fields all have their kinds (unknown fields are ignored, so that later
// versions can add some).
bool ManifestFromJson(std::string_view text, Manifest& manifest,
                      std::string& reason);

// One applied mod, in the order applied.
struct AppliedEntry {
  std::string name, version;
  std::string record;             // its record's file name in vokra-mods/
  std::string applied;            // when, as local time "YYYY-MM-DD HH:MM"
  std::vector<std::string> over;  // the mods it was put on top of
  // The mods whose output it was made from, which must stay while it is
  // applied (a record without the field: none).
  std::vector<std::string> on;
};

std::string AppliedListToJson(const std::vector<AppliedEntry>& mods);
bool AppliedListFromJson(std::string_view text, std::vector<AppliedEntry>& mods,
                         std::string& reason);

}  // namespace vokra
