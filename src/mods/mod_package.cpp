/*
 * Turns a mod package between its zip bytes and memory, builds one from two games, and draws its
 * previews as one picture. A manifest describes the items, and throughout the code entry i of
 * manifest.items belongs to package.items[i]: reading and making fill both in step, and writing
 * counts on it. Every item read is checked against the manifest's hash of its bytes. Previews are
 * optional in each step, keyed by their entry name, and an item without one is still a full item.
 */
#include "mods/mod_package.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "base/sha256.h"
#include "formats/image_file.h"
#include "formats/png.h"
#include "formats/zip.h"
#include "mods/preview_label.h"

namespace vokra::mods {

ItemHash HashOf(std::span<const uint8_t> bytes) {
  return {Sha256Hex(Sha256Of(bytes)), bytes.size()};
}

// The first 16 hex digits, 64 bits of the SHA-256. AnotherVersion only tallies how many sprites
// differ by these; what an item must hold to be changed is compared by HashOf.
std::string ShortHashOf(std::span<const uint8_t> bytes) {
  return Sha256Hex(Sha256Of(bytes)).substr(0, 16);
}

// The package is emptied first and filled as the checks pass, so after a false return it may hold
// some of its items and must not be used.
bool ReadPackage(std::span<const uint8_t> file, Package& package,
                 std::string& reason, PackagePart part) {
  package = {};
  // No item's entry lies under previews/ (ItemId::FromEntryName).
  const ZipEntryFilter noPreviews = [](std::string_view name) {
    return !name.starts_with("previews/");
  };
  ZipRead zip = ReadZip(
      file, {}, part == PackagePart::kForApply ? noPreviews : ZipEntryFilter{});
  // What a download cut short or spoilt gives: fetching it again helps.
  if (zip.failure == ZipFailure::kCutShort ||
      zip.failure == ZipFailure::kDamaged) {
    reason = "it is cut short or damaged (download it again)";
    if (zip.failure == ZipFailure::kDamaged) reason += ": " + zip.reason;
    return false;
  }
  // Another kind of file altogether (dropped or named by mistake).
  if (zip.failure == ZipFailure::kNotZip) {
    reason = "it is no mod package (a .vokramod file), but some other file";
    return false;
  }
  if (!zip.ok()) {
    reason = "it is not a package that can be read: " + zip.reason;
    return false;
  }
  // Keys and pointers refer into zip.entries, which must stay as it is while this map is in use.
  std::map<std::string_view, std::vector<uint8_t>*> entries;
  for (ZipEntry& e : zip.entries) entries[e.name] = &e.data;
  const auto manifest = entries.find(kManifestName);
  if (manifest == entries.end()) {
    reason = std::string("it is not a mod package: it has no ") + kManifestName;
    return false;
  }
  package.manifestText.assign(manifest->second->begin(),
                              manifest->second->end());
  if (!ManifestFromJson(package.manifestText, package.manifest, reason)) {
    reason = "its manifest cannot be read: " + reason;
    return false;
  }
  std::set<std::string> seen;
  for (const ManifestItem& m : package.manifest.items) {
    Item item;
    // The item is named twice, by its entry and by kind, file and place. Both must agree, as
    // applying goes by the id while SamePackage compares the manifest's fields.
    if (!ItemId::FromEntryName(m.entry, item.id) ||
        item.id.KindName() != m.kind || item.id.file != m.file ||
        item.id.place != m.place) {
      reason = "its manifest names an item it cannot hold: " + m.entry;
      return false;
    }
    // The bytes are moved out of the zip entry below, so a second item of the same entry would
    // find them gone.
    if (!seen.insert(item.id.Key()).second) {
      reason = "its manifest names " + item.id.Words() + " twice";
      return false;
    }
    const auto data = entries.find(m.entry);
    if (data == entries.end()) {
      reason = "it has no bytes for " + item.id.Words();
      return false;
    }
    if (HashOf(*data->second) != m.after) {
      reason = "the bytes of " + item.id.Words() +
               " are not what its manifest says: the package is damaged";
      return false;
    }
    // Each entry is one item's (the names are told apart above).
    item.bytes = std::move(*data->second);
    package.items.push_back(std::move(item));
    // A preview the zip lacks, or that kForApply left out, is no error. It is copied, not moved,
    // so that two items naming the same preview both get it.
    if (!m.preview.empty()) {
      const auto png = entries.find(m.preview);
      if (png != entries.end()) package.previews[m.preview] = *png->second;
    }
  }
  return true;
}

// The manifest is written anew from package.manifest; manifestText is not used. The entries are
// views, so the manifest string and the package must outlive WriteZip.
std::vector<uint8_t> WritePackage(const Package& package) {
  std::vector<ZipEntryView> entries;
  const std::string manifest = ManifestToJson(package.manifest);
  entries.push_back(
      {kManifestName,
       {reinterpret_cast<const uint8_t*>(manifest.data()), manifest.size()}});
  for (size_t i = 0; i < package.items.size(); ++i) {
    const ManifestItem& m = package.manifest.items[i];
    entries.push_back({m.entry, package.items[i].bytes});
    const auto png = package.previews.find(m.preview);
    if (!m.preview.empty() && png != package.previews.end())
      entries.push_back({m.preview, png->second});
  }
  return WriteZip(entries);
}

// Takes the name and the like from info, but not its items or sprite hashes, which are worked out
// here. manifestText stays empty.
bool MakePackage(const GameItems& original, const GameItems& modded,
                 const Manifest& info, const PreviewMaker& preview,
                 Package& package, std::string& error) {
  package = {};
  package.manifest = info;
  package.manifest.items.clear();
  package.manifest.baseSprites.clear();
  for (const Item& after : modded.items()) {
    const Item* before = original.Find(after.id);
    // Only items both games have: the caller names what the original
    // lacks.
    if (before == nullptr || before->bytes == after.bytes) continue;
    ManifestItem m;
    m.kind = after.id.KindName();
    m.file = after.id.file;
    m.place = after.id.place;
    m.before = HashOf(before->bytes);
    m.after = HashOf(after.bytes);
    m.entry = after.id.EntryName();
    if (preview) {
      std::vector<uint8_t> png = preview(after.id, before->bytes, after.bytes);
      if (!png.empty()) {
        m.preview = "previews/" + m.entry + ".png";
        package.previews[m.preview] = std::move(png);
      }
    }
    // Done once a file, at its first changed sprite, with the hashes of all its sprites in the
    // original. AnotherVersion reads the hash at index place and expects one for each sprite, so
    // original.items() must give a file's sprites in order of place.
    if (after.id.kind == ItemKind::kSprite &&
        !package.manifest.baseSprites.count(after.id.file)) {
      std::vector<std::string>& hashes =
          package.manifest.baseSprites[after.id.file];
      for (const Item& i : original.items())
        if (i.id.kind == ItemKind::kSprite && i.id.file == after.id.file)
          hashes.push_back(ShortHashOf(i.bytes));
    }
    package.manifest.items.push_back(std::move(m));
    package.items.push_back(after);
  }
  if (package.items.empty()) {
    error = "the two games hold the same sprites, pictures and pitches";
    return false;
  }
  return true;
}

namespace {

// Where the after half of an item's preview starts: after the band of
// white columns (the gap the preview leaves between before and after)
// nearest the middle; the middle when there is none.
int AfterStart(const DecodedBmp& image) {
  // Counting starts past the left margin, so that margin is not taken for the gap. In an image 200
  // wide with columns 92 to 99 white and 100 not, the run reaches 8 at x = 99 and the after half
  // starts at 100.
  constexpr int kMargin = 8;
  const Rgb white{255, 255, 255};
  std::vector<bool> blank(static_cast<size_t>(image.width), true);
  for (int x = 0; x < image.width; ++x)
    for (int y = 0; y < image.height && blank[x]; ++y)
      blank[x] =
          image.ColourAt(static_cast<size_t>(y) * image.width + x) == white;
  int best = image.width / 2, bestDistance = image.width, run = 0;
  for (int x = kMargin; x + 1 < image.width - kMargin; ++x) {
    run = blank[x] ? run + 1 : 0;
    // The end of a band as wide as the gap.
    if (run >= kMargin && !blank[x + 1]) {
      const int distance = std::abs(x + 1 - image.width / 2);
      if (distance < bestDistance) best = x + 1, bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

std::vector<uint8_t> PreviewSheet(const Package& package) {
  // Each preview on white under its label (what the item is, then "before"
  // over its left half and "after" over its right), left to right, a new
  // row when one would pass the width.
  constexpr int kWidth = 1400, kGap = 8;
  // Two rows of labels, half a gap between them and a whole gap above the image.
  constexpr int kLabelBand = 2 * kLabelHeight + 3 * kGap / 2;
  struct Placed {
    DecodedBmp image;
    std::string name;
    int afterX, shift;
    int x, y;
  };
  std::vector<Placed> placed;
  int x = kGap, y = kGap, rowHeight = 0, width = 0;
  for (const ManifestItem& m : package.manifest.items) {
    const auto png = package.previews.find(m.preview);
    if (m.preview.empty() || png == package.previews.end()) continue;
    DecodedBmp image = DecodeImage(png->second);
    if (!image.ok()) continue;
    ItemId id;
    const std::string name =
        ItemId::FromEntryName(m.entry, id) ? id.Words() : m.entry;
    const int afterX = AfterStart(image);
    // The after half moves right where "before" is wider than its half.
    const int shift = std::max(0, kGap + LabelWidth("before") + kGap - afterX);
    const int cellWidth =
        std::max({image.width + shift, LabelWidth(name) + kGap,
                  afterX + shift + LabelWidth("after") + kGap});
    // Without x > kGap, a cell wider than the sheet would leave an empty row above itself.
    if (x > kGap && x + cellWidth > kWidth) {
      x = kGap;
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    placed.push_back({std::move(image), name, afterX, shift, x, y});
    // The image has been moved into placed, so its height must be read from there.
    const DecodedBmp& i = placed.back().image;
    width = std::max(width, x + cellWidth + kGap);
    rowHeight = std::max(rowHeight, kLabelBand + i.height);
    x += cellWidth + kGap;
  }
  if (placed.empty()) return {};
  // The last row is still open after the loop, so its height is added here.
  const int height = y + rowHeight + kGap;
  std::vector<Rgb> sheet(static_cast<size_t>(width) * height,
                         Rgb{255, 255, 255});
  for (const Placed& p : placed) {
    // The preview's own white margin is kGap: the labels line up with the
    // pictures inside it.
    DrawLabel(p.name, p.x + kGap, p.y, sheet, width);
    DrawLabel("before", p.x + kGap, p.y + kLabelHeight + kGap / 2, sheet,
              width);
    DrawLabel("after", p.x + p.afterX + p.shift, p.y + kLabelHeight + kGap / 2,
              sheet, width);
    // Columns from afterX on move right by shift, and those skipped stay white. cellWidth counted
    // the shift, so the image keeps within its cell.
    const int top = p.y + kLabelBand;
    for (int r = 0; r < p.image.height; ++r)
      for (int c = 0; c < p.image.width; ++c)
        sheet[static_cast<size_t>(top + r) * width + p.x + c +
              (c >= p.afterX ? p.shift : 0)] =
            p.image.ColourAt(static_cast<size_t>(r) * p.image.width + c);
  }
  return EncodeRgbPng(width, height, sheet);
}

}  // namespace vokra::mods
