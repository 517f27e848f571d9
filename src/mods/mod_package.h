// A mod package: one zip file holding the manifest and the exact new bytes
// of every item the mod changes, with a picture of each before and after.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "formats/mod_manifest.h"
#include "mods/game_items.h"

namespace vokra::mods {

// No package holds more than this; a larger file is refused unread.
inline constexpr size_t kMaxPackageFile = 64u << 20;

struct Package {
  Manifest manifest;
  // The manifest as the package holds it, for the record of an applied
  // mod ("" for a package being made).
  std::string manifestText;
  // The item of each manifest item, in the same order, with its new bytes.
  std::vector<Item> items;
  std::map<std::string, std::vector<uint8_t>> previews;  // entry -> PNG
};

ItemHash HashOf(std::span<const uint8_t> bytes);
// The first 16 hex digits of the hash: enough to tell sprites apart.
std::string ShortHashOf(std::span<const uint8_t> bytes);

// What of a package is read: all of it, or what applying it needs (no
// previews: the entries under previews/ are checked against their CRCs but
// not kept).
enum class PackagePart { kAll, kForApply };

// A package file read whole and checked: the archive, the manifest, every
// item's entry there with the size and hash the manifest gives, no item
// twice. False with the reason.
bool ReadPackage(std::span<const uint8_t> file, Package& package,
                 std::string& reason, PackagePart part = PackagePart::kAll);
std::vector<uint8_t> WritePackage(const Package& package);

// The PNG of an item before and after, side by side (empty: none).
using PreviewMaker = std::function<std::vector<uint8_t>(
    const ItemId& id, std::span<const uint8_t> before,
    std::span<const uint8_t> after)>;

// The package of every item that differs between the two games, with the
// manifest's texts from info (its items filled in). False when nothing
// differs.
bool MakePackage(const GameItems& original, const GameItems& modded,
                 const Manifest& info, const PreviewMaker& preview,
                 Package& package, std::string& error);

// The previews of a package as one picture, in rows; empty when it has
// none.
std::vector<uint8_t> PreviewSheet(const Package& package);

}  // namespace vokra::mods
