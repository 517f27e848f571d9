#include "formats/sprite_sheet.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "base/strings.h"
#include "formats/bmp_decode.h"
#include "formats/sprite_format.h"
#include "formats/sprite_record.h"

namespace vokra {

namespace {

using Json = nlohmann::ordered_json;

// A whole number of a JSON object; false (with the reason) when missing or
// not one.
bool IntField(const Json& object, const char* name, int low, int high,
              int& value, const std::string& where, std::string& error) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_number_integer()) {
    error = where + ": \"" + name + "\" is missing or not a whole number";
    return false;
  }
  // One past what a signed 64-bit number holds is no less out of range.
  if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(INT64_MAX)) {
    error = where + Format(": \"%s\" is %llu, not within %d..%d", name,
                           static_cast<unsigned long long>(it->get<uint64_t>()),
                           low, high);
    return false;
  }
  const int64_t v = it->get<int64_t>();
  if (v < low || v > high) {
    error = where + Format(": \"%s\" is %lld, not within %d..%d", name,
                           static_cast<long long>(v), low, high);
    return false;
  }
  value = static_cast<int>(v);
  return true;
}

bool ReadCells(const Json& doc, int sheetWidth, int sheetHeight,
               const SheetLimits& limits, std::vector<SheetCell>& cells,
               uint8_t& background, bool& team2, std::string& error) {
  const auto format = doc.is_object() ? doc.find("format") : doc.end();
  if (!doc.is_object() || format == doc.end() || !format->is_string() ||
      format->get<std::string>() != kSheetFormatName) {
    error = std::string("not a sprite sheet's JSON (no \"format\": \"") +
            kSheetFormatName + "\")";
    return false;
  }
  int version = 0, width = 0, height = 0, bg = 0, count = 0;
  if (!IntField(doc, "version", 1, 1000, version, "the JSON", error))
    return false;
  if (version != kSheetFormatVersion) {
    error = Format("the JSON is of version %d; this vokra reads %d", version,
                   kSheetFormatVersion);
    return false;
  }
  if (!IntField(doc, "width", 1, kBmpMaxSide, width, "the JSON", error) ||
      !IntField(doc, "height", 1, kBmpMaxSide, height, "the JSON", error) ||
      !IntField(doc, "background", 0, 255, bg, "the JSON", error) ||
      !IntField(doc, "count", 0, kSpriteCount, count, "the JSON", error))
    return false;
  if (width != sheetWidth || height != sheetHeight) {
    error = Format("the sheet is %dx%d, its JSON says %dx%d", sheetWidth,
                   sheetHeight, width, height);
    return false;
  }
  background = static_cast<uint8_t>(bg);
  const auto list = doc.find("cells");
  if (list == doc.end() || !list->is_array()) {
    error = "the JSON has no list of \"cells\"";
    return false;
  }
  if (static_cast<int>(list->size()) != count) {
    error = Format("the JSON lists %d cells but its count says %d",
                   static_cast<int>(list->size()), count);
    return false;
  }
  std::set<int> seen;
  team2 = false;
  for (size_t i = 0; i < list->size(); ++i) {
    const Json& item = (*list)[i];
    const std::string where = Format("cell %d", static_cast<int>(i + 1));
    if (!item.is_object()) {
      error = where + " is not an object";
      return false;
    }
    SheetCell c;
    if (!IntField(item, "sprite", 0, kSpriteCount - 1, c.sprite, where,
                  error) ||
        !IntField(item, "x", 0, sheetWidth, c.x, where, error) ||
        !IntField(item, "y", 0, sheetHeight, c.y, where, error) ||
        !IntField(item, "width", 0, limits.maxCellWidth, c.width, where,
                  error) ||
        !IntField(item, "height", 0, limits.maxCellHeight, c.height, where,
                  error) ||
        !IntField(item, "centreX", INT16_MIN, INT16_MAX, c.centreX, where,
                  error) ||
        !IntField(item, "centreY", INT16_MIN, INT16_MAX, c.centreY, where,
                  error))
      return false;
    const std::string at =
        Format("cell %d (sprite %d)", static_cast<int>(i + 1), c.sprite);
    if (!seen.insert(c.sprite).second) {
      error = at + ": the sprite has another cell already";
      return false;
    }
    if ((c.width == 0) != (c.height == 0)) {
      error = at + ": a sprite with pixels has both a width and a height";
      return false;
    }
    if (c.x + c.width > sheetWidth || c.y + c.height > sheetHeight) {
      error = at + Format(": %dx%d at %d,%d reaches past the %dx%d sheet",
                          c.width, c.height, c.x, c.y, sheetWidth, sheetHeight);
      return false;
    }
    const auto file = item.find("file");
    if (file == item.end() || !file->is_string()) {
      error = at + ": \"file\" is missing";
      return false;
    }
    c.file = file->get<std::string>();
    const int entry = SpriteFileEntryOf(c.sprite);
    const std::string expected =
        entry == kTeamFileEntry
            ? (AsciiLower(c.file) == "team2.dat" ? "TEAM2.DAT" : "TEAM3.DAT")
            : kSpriteFileLayout[static_cast<size_t>(entry)].name;
    if (AsciiLower(c.file) != AsciiLower(expected)) {
      error = at + ": the sprite is in " + expected + ", not " + c.file;
      return false;
    }
    if (entry == kTeamFileEntry) {
      const bool isTeam2 = AsciiLower(c.file) == "team2.dat";
      if (!cells.empty() &&
          std::any_of(cells.begin(), cells.end(), [&](const SheetCell& other) {
            return SpriteFileEntryOf(other.sprite) == kTeamFileEntry &&
                   AsciiLower(other.file) != AsciiLower(c.file);
          })) {
        error = at + ": one sheet holds sprites of one team file";
        return false;
      }
      team2 = isTeam2;
    }
    cells.push_back(c);
  }
  // Cells with pixels may not share any.
  std::vector<size_t> order;
  for (size_t i = 0; i < cells.size(); ++i)
    if (cells[i].width > 0) order.push_back(i);
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return cells[a].y < cells[b].y; });
  for (size_t i = 0; i < order.size(); ++i) {
    const SheetCell& a = cells[order[i]];
    for (size_t j = i + 1; j < order.size(); ++j) {
      const SheetCell& b = cells[order[j]];
      if (b.y >= a.y + a.height) break;
      if (b.x < a.x + a.width && a.x < b.x + b.width) {
        error =
            Format("the cells of sprites %d and %d overlap",
                   std::min(a.sprite, b.sprite), std::max(a.sprite, b.sprite));
        return false;
      }
    }
  }
  return true;
}

}  // namespace

std::string SpriteSheetJson(const SpriteSheet& sheet) {
  Json doc;
  doc["format"] = kSheetFormatName;
  doc["version"] = kSheetFormatVersion;
  doc["image"] =
      IsUtf8(sheet.image) ? sheet.image : PercentEncodeNonUtf8(sheet.image);
  doc["width"] = sheet.width;
  doc["height"] = sheet.height;
  doc["background"] = sheet.background;
  doc["transparentIndex"] = sheet.transparentIndex;
  Json palette = Json::array();
  for (const RgbQuad& q : sheet.palette)
    palette.push_back(Format("#%02x%02x%02x", q[2], q[1], q[0]));
  doc["palette"] = std::move(palette);
  doc["count"] = sheet.cells.size();
  Json list = Json::array();
  for (const SheetCell& c : sheet.cells)
    list.push_back({{"sprite", c.sprite},
                    {"file", c.file},
                    {"x", c.x},
                    {"y", c.y},
                    {"width", c.width},
                    {"height", c.height},
                    {"centreX", c.centreX},
                    {"centreY", c.centreY}});
  doc["cells"] = std::move(list);
  return doc.dump(1) + "\n";
}

bool ReadSpriteSheetJson(std::span<const uint8_t> json, const std::string& name,
                         int sheetWidth, int sheetHeight,
                         const SheetLimits& limits,
                         std::vector<SheetCell>& cells, uint8_t& background,
                         bool& team2, std::string& error) {
  cells.clear();
  const Json doc = Json::parse(json.begin(), json.end(), nullptr,
                               /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    error = name + " is not valid JSON";
    return false;
  }
  if (ReadCells(doc, sheetWidth, sheetHeight, limits, cells, background, team2,
                error))
    return true;
  error = name + ": " + error;
  return false;
}

}  // namespace vokra
