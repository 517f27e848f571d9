/*
 * Arranges sprite cells on a sheet, writes the JSON that describes them and reads such JSON back.
 * Reading goes from the parser to ReadCells, which picks one of two shapes; each shape's reader
 * checks fields one at a time and then hands the whole list to CheckCells, which compares the
 * cells with the sheet and with each other. The helpers report failure by returning false or null
 * with the reason in error, so the first fault ends the reading. SpriteSheetJson writes only the
 * frames/meta shape, while both shapes can be read.
 */
#include "formats/sprite_sheet.h"

#include <algorithm>
#include <cmath>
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
  // A number written with a fraction, such as 5.0, is stored as floating point and refused here.
  // On failure value keeps what it had.
  const auto it = object.find(name);
  if (it == object.end() || !it->is_number_integer()) {
    error = where + ": \"" + name + "\" is missing or not a whole number";
    return false;
  }
  // One past what a signed 64-bit number holds is no less out of range.
  if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(INT64_MAX)) {
    // Without this test 18446744073709551615 would turn into -1 in the signed conversion below and
    // pass wherever -1 is allowed, as it is for centreX.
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
  // The limits are ints, so a value between them fits the cast.
  value = static_cast<int>(v);
  return true;
}

// Text that says which frame or cell: "frame 6" or "cell 6".
std::string Numbered(const char* noun, size_t i) {
  return Format("%s %d", noun, static_cast<int>(i + 1));
}

// A JSON object member that is an object; false (with the reason) when
// missing or not one.
const Json* ObjectField(const Json& object, const char* name,
                        const std::string& where, std::string& error) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_object()) {
    error = where + ": \"" + name + "\" is missing or not an object";
    return nullptr;
  }
  // The pointer leads into the parsed document and holds only as long as that document lives
  // unchanged.
  return &*it;
}

// What both shapes say of a cell, once read: each sprite once and of its
// own data file, one team file, inside the sheet, no two sharing pixels.
bool CheckCells(const char* noun, int sheetWidth, int sheetHeight,
                const std::vector<SheetCell>& cells, bool& team2,
                std::string& error) {
  // Expects fields that IntField has already limited: sprite must be a valid sprite number for the
  // file lookup, and x and y lie within the sheet. The first pass looks at each cell alone and
  // against the sprites and team file seen so far; the second looks for overlaps.
  std::set<int> seen;
  team2 = false;
  const SheetCell* teamCell = nullptr;
  for (size_t i = 0; i < cells.size(); ++i) {
    const SheetCell& c = cells[i];
    const std::string at = Numbered(noun, i) + Format(" (sprite %d)", c.sprite);
    if (!seen.insert(c.sprite).second) {
      error = at + ": the sprite has another " + noun + " already";
      return false;
    }
    // A cell of 0x0 is accepted, for a sprite without pixels; 0x5 or 5x0 is not.
    if ((c.width == 0) != (c.height == 0)) {
      error = at + ": a sprite with pixels has both a width and a height";
      return false;
    }
    // Ending exactly at the edge is allowed: on a sheet 100 wide, a cell 10 wide fits at x 90 but
    // not at 91.
    if (c.x + c.width > sheetWidth || c.y + c.height > sheetHeight) {
      error = at + Format(": %dx%d at %d,%d reaches past the %dx%d sheet",
                          c.width, c.height, c.x, c.y, sheetWidth, sheetHeight);
      return false;
    }
    const int entry = SpriteFileEntryOf(c.sprite);
    // The team entry has two possible files, so the cell's own name decides which one is expected.
    // Any name other than team2.dat, in whatever case, is measured against TEAM3.DAT, and the
    // message then names that file.
    const std::string expected =
        entry == kTeamFileEntry
            ? (AsciiLower(c.file) == "team2.dat" ? "TEAM2.DAT" : "TEAM3.DAT")
            : kSpriteFileLayout[static_cast<size_t>(entry)].name;
    if (AsciiLower(c.file) != AsciiLower(expected)) {
      error = at + ": the sprite is in " + expected + ", not " + c.file;
      return false;
    }
    if (entry == kTeamFileEntry) {
      // Comparing with the latest team cell is enough, since the earlier ones were found to agree
      // with it. When the sheet has no team sprites, team2 stays false, just as it does for
      // TEAM3.DAT.
      if (teamCell && AsciiLower(teamCell->file) != AsciiLower(c.file)) {
        error = at + ": one sheet holds sprites of one team file";
        return false;
      }
      teamCell = &c;
      team2 = AsciiLower(c.file) == "team2.dat";
    }
  }
  // Cells with pixels may not share any.
  std::vector<size_t> order;
  // Cells without pixels are left out, so they may lie anywhere on the sheet, even inside another
  // cell.
  for (size_t i = 0; i < cells.size(); ++i)
    if (cells[i].width > 0) order.push_back(i);
  // Sorting by top edge is what lets the inner loop below stop early. Indices are sorted rather
  // than cells, which keep the order of the JSON.
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return cells[a].y < cells[b].y; });
  for (size_t i = 0; i < order.size(); ++i) {
    const SheetCell& a = cells[order[i]];
    for (size_t j = i + 1; j < order.size(); ++j) {
      const SheetCell& b = cells[order[j]];
      // A cell at y 10 with height 20 covers rows 10 to 29, so one starting at row 30 cannot touch
      // it, and neither can those after it, which start no higher.
      if (b.y >= a.y + a.height) break;
      // The rows are known to meet here, so only the columns are left to test. Neighbours that
      // merely touch pass: a cell at x 0 with width 16 ends before one at x 16.
      if (b.x < a.x + a.width && a.x < b.x + b.width) {
        // The lower sprite number is named first, whichever cell came first in the sort.
        error =
            Format("the %ss of sprites %d and %d overlap", noun,
                   std::min(a.sprite, b.sprite), std::max(a.sprite, b.sprite));
        return false;
      }
    }
  }
  return true;
}

bool SheetSizeMatches(int width, int height, int sheetWidth, int sheetHeight,
                      std::string& error) {
  // Cell positions are pixels of the sheet the JSON was written for, so an image of another size,
  // scaled for instance, would have its sprites cut from the wrong places.
  if (width == sheetWidth && height == sheetHeight) return true;
  error = Format("the sheet is %dx%d, its JSON says %dx%d", sheetWidth,
                 sheetHeight, width, height);
  return false;
}

// A data file's name as the JSON gives it; false (with the reason) when
// missing.
bool FileField(const Json& object, const std::string& where, std::string& file,
               std::string& error) {
  const auto it = object.find("file");
  // A name that is not a string counts as missing too. Whether it is the right file for the sprite
  // is left to CheckCells.
  if (it == object.end() || !it->is_string()) {
    error = where + ": \"file\" is missing";
    return false;
  }
  file = it->get<std::string>();
  return true;
}

// The shape of earlier releases: "format", "version" 1, the sheet's
// "width" and "height", "background", "count" and a list of "cells".
bool ReadCellsShape(const Json& doc, int sheetWidth, int sheetHeight,
                    const SheetLimits& limits, std::vector<SheetCell>& cells,
                    uint8_t& background, bool& team2, std::string& error) {
  int version = 0, width = 0, height = 0, bg = 0, count = 0;
  // The version is read before the other fields, and in a range wider than what is supported, so
  // that a file of another version is told so instead of failing on some field.
  if (!IntField(doc, "version", 1, 1000, version, "the JSON", error))
    return false;
  if (version != kSheetCellsFormatVersion) {
    error = Format("the JSON is of version %d; this vokra reads %d and %d",
                   version, kSheetCellsFormatVersion, kSheetFormatVersion);
    return false;
  }
  if (!IntField(doc, "width", 1, kBmpMaxSide, width, "the JSON", error) ||
      !IntField(doc, "height", 1, kBmpMaxSide, height, "the JSON", error) ||
      !IntField(doc, "background", 0, 255, bg, "the JSON", error) ||
      !IntField(doc, "count", 0, kSpriteCount, count, "the JSON", error) ||
      !SheetSizeMatches(width, height, sheetWidth, sheetHeight, error))
    return false;
  background = static_cast<uint8_t>(bg);
  const auto list = doc.find("cells");
  if (list == doc.end() || !list->is_array()) {
    error = "the JSON has no list of \"cells\"";
    return false;
  }
  // The count repeats the length of the list, so a list that lost or gained cells without its
  // count being changed is refused.
  if (static_cast<int>(list->size()) != count) {
    error = Format("the JSON lists %d cells but its count says %d",
                   static_cast<int>(list->size()), count);
    return false;
  }
  for (size_t i = 0; i < list->size(); ++i) {
    const Json& item = (*list)[i];
    const std::string where = Numbered("cell", i);
    if (!item.is_object()) {
      error = where + " is not an object";
      return false;
    }
    SheetCell c;
    // The position may equal the sheet's width or height, which suits only a cell without pixels;
    // CheckCells refuses any other there. The chain stops at the first bad field, so the sprite
    // number is already read when FileField's message quotes it.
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
                  error) ||
        !FileField(item, where + Format(" (sprite %d)", c.sprite), c.file,
                   error))
      return false;
    cells.push_back(std::move(c));
  }
  return CheckCells("cell", sheetWidth, sheetHeight, cells, team2, error);
}

// A frame's "rotated" or "trimmed": absent or false is what we can take.
bool FlagIsOff(const Json& frame, const char* name, const std::string& where,
               std::string& error) {
  // Only a real false passes: 0 or the text "false" is refused like true.
  const auto it = frame.find(name);
  if (it == frame.end() || (it->is_boolean() && !it->get<bool>())) return true;
  error = where + " is " + name +
          ": its pixels are no longer the sprite's cell (pack without "
          "rotation and trimming)";
  return false;
}

// The frames/meta shape: the standard "frame" rectangle places each cell,
// our own "vokra" fields say which sprite it is and its hot spot.
bool ReadFramesShape(const Json& meta, const Json& list, int sheetWidth,
                     int sheetHeight, const SheetLimits& limits,
                     std::vector<SheetCell>& cells, uint8_t& background,
                     bool& team2, std::string& error) {
  // Indexing a const object needs the key to exist; ReadCells has made sure that it does and that
  // it holds an object.
  const Json& ours = meta["vokra"];
  const std::string where = "meta.vokra";
  int version = 0, bg = 0, width = 0, height = 0;
  if (!IntField(ours, "version", 1, 1000, version, where, error)) return false;
  if (version != kSheetFormatVersion) {
    error = Format("the JSON is of version %d; this vokra reads %d and %d",
                   version, kSheetCellsFormatVersion, kSheetFormatVersion);
    return false;
  }
  const Json* size = ObjectField(meta, "size", "meta", error);
  // The null test must come first, as the later terms of the chain read through size.
  if (!size ||
      !IntField(*size, "w", 1, kBmpMaxSide, width, "meta.size", error) ||
      !IntField(*size, "h", 1, kBmpMaxSide, height, "meta.size", error) ||
      !SheetSizeMatches(width, height, sheetWidth, sheetHeight, error) ||
      !IntField(ours, "background", 0, 255, bg, where, error))
    return false;
  background = static_cast<uint8_t>(bg);
  // There is no count field in this shape. A longer list could not be valid anyway, since each
  // sprite may appear only once.
  if (list.size() > static_cast<size_t>(kSpriteCount)) {
    error = Format("the JSON lists %d frames; a game has %d sprites",
                   static_cast<int>(list.size()), kSpriteCount);
    return false;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& item = list[i];
    std::string at = Numbered("frame", i);
    if (!item.is_object()) {
      error = at + " is not an object";
      return false;
    }
    // The file name only makes messages easier to follow; it is optional, and the sprite is
    // identified by its "vokra" object alone.
    const auto name = item.find("filename");
    if (name != item.end() && name->is_string())
      at += " (" + name->get<std::string>() + ")";
    SheetCell c;
    const Json* rect = ObjectField(item, "frame", at, error);
    if (!rect || !FlagIsOff(item, "rotated", at, error) ||
        !FlagIsOff(item, "trimmed", at, error))
      return false;
    const Json* mine = ObjectField(item, "vokra", at, error);
    if (!mine) {
      // Adds to the reason ObjectField has just set, to tell what the absent object is for.
      error += " (the sprite it is)";
      return false;
    }
    // Position and size come from the standard rectangle, so cells may be moved about the sheet;
    // sprite number, hot spot and file come from the "vokra" object.
    if (!IntField(*mine, "sprite", 0, kSpriteCount - 1, c.sprite, at, error) ||
        !IntField(*rect, "x", 0, sheetWidth, c.x, at, error) ||
        !IntField(*rect, "y", 0, sheetHeight, c.y, at, error) ||
        !IntField(*rect, "w", 0, limits.maxCellWidth, c.width, at, error) ||
        !IntField(*rect, "h", 0, limits.maxCellHeight, c.height, at, error) ||
        !IntField(*mine, "centreX", INT16_MIN, INT16_MAX, c.centreX, at,
                  error) ||
        !IntField(*mine, "centreY", INT16_MIN, INT16_MAX, c.centreY, at,
                  error) ||
        !FileField(*mine, at, c.file, error))
      return false;
    cells.push_back(std::move(c));
  }
  return CheckCells("frame", sheetWidth, sheetHeight, cells, team2, error);
}

// The shape is told by where the format name stands: at the top level it means the list of cells,
// inside meta.vokra the list of frames. The top level is tried first.
bool ReadCells(const Json& doc, int sheetWidth, int sheetHeight,
               const SheetLimits& limits, std::vector<SheetCell>& cells,
               uint8_t& background, bool& team2, std::string& error) {
  auto named = [](const Json& object, const char* field) {
    const auto it = object.find(field);
    return it != object.end() && it->is_string() &&
           it->get<std::string>() == kSheetFormatName;
  };
  // The document may be any JSON value, an array or a number included, so it must be known to be
  // an object before its members are looked up.
  if (doc.is_object() && named(doc, "format"))
    return ReadCellsShape(doc, sheetWidth, sheetHeight, limits, cells,
                          background, team2, error);
  // Members by pointer: iterators of different objects do not compare.
  auto member = [](const Json* object, const char* field) -> const Json* {
    // Null is passed on as null, so the lookups below can be chained without a test after each.
    if (!object || !object->is_object()) return nullptr;
    const auto it = object->find(field);
    return it == object->end() ? nullptr : &*it;
  };
  const Json* meta = member(&doc, "meta");
  const Json* ours = member(meta, "vokra");
  const Json* frames = member(&doc, "frames");
  // One message serves every way of failing here: no meta, no vokra object inside it, or another
  // format name.
  if (!ours || !ours->is_object() || !named(*ours, "format")) {
    error = std::string(
                "not a sprite sheet's JSON of vokra (no \"meta\": "
                "{\"vokra\": {\"format\": \"") +
            kSheetFormatName + "\"}})";
    return false;
  }
  if (!frames || !frames->is_array()) {
    error = "the JSON has no list of \"frames\"";
    return false;
  }
  return ReadFramesShape(*meta, *frames, sheetWidth, sheetHeight, limits, cells,
                         background, team2, error);
}

}  // namespace

// Fills rows from left to right in the order given, starting a new row when a cell no longer fits;
// each row is as high as its tallest cell. The cells' x and y are overwritten, while their sizes
// must be set beforehand.
void LayOutSheet(std::vector<SheetCell>& cells, int& sheetWidth,
                 int& sheetHeight) {
  int widest = 1;
  double area = 0;
  for (const SheetCell& c : cells) {
    widest = std::max(widest, c.width);
    area += double(c.width + kSheetGutter) * double(c.height + kSheetGutter);
  }
  // The row width aims at a sheet somewhat wider than a square of the same area, but never less
  // than the widest cell with a gutter on both sides. If the gutter were 1, four 15x15 cells would
  // give an area of 4 * 16 * 16 = 1024 and a width of 38 + 1 = 39: two cells fit in a row, the
  // third would need 49 and wraps to y 17, and the sheet becomes 33x33.
  const int width =
      std::max(widest + 2 * kSheetGutter,
               static_cast<int>(std::sqrt(area) * 1.2) + kSheetGutter);
  int x = kSheetGutter, y = kSheetGutter, rowHeight = 0, right = 1;
  for (SheetCell& c : cells) {
    // The first cell of a row is never wrapped, which would only leave an empty row behind.
    if (x > kSheetGutter && x + c.width + kSheetGutter > width) {
      x = kSheetGutter;
      y += rowHeight + kSheetGutter;
      rowHeight = 0;
    }
    c.x = x;
    c.y = y;
    x += c.width + kSheetGutter;
    // x already includes the gutter after the cell, so the sheet ends one gutter past its longest
    // row and not at the width aimed for.
    right = std::max(right, x);
    rowHeight = std::max(rowHeight, c.height);
  }
  sheetWidth = right;
  sheetHeight = y + rowHeight + kSheetGutter;
}

// Four digits are enough for every sprite number, so names sort in number order: 7 gives
// "sprite-0007".
std::string SheetFrameName(int sprite) { return Format("sprite-%04d", sprite); }

// The JSON type keeps members in the order they are added, so that order here is the order in the
// text.
std::string SpriteSheetJson(const SpriteSheet& sheet) {
  Json frames = Json::array();
  for (const SheetCell& c : sheet.cells) {
    // Engines anchor a sprite at its pivot, a fraction of its size: the hot
    // spot, which may lie outside the sprite. A sprite of no pixels has none.
    const double px = c.width > 0 ? double(c.centreX) / c.width : 0.0;
    // With height 20, a centreY of 25 gives 1.25, a point below the sprite.
    const double py = c.height > 0 ? double(c.centreY) / c.height : 0.0;
    // Of these members ReadFramesShape uses the name, the rectangle, the two flags and "vokra";
    // the others are for other programs. The hot spot is kept in whole pixels under "vokra"
    // because the fractions are 0 for an empty sprite and would lose it.
    frames.push_back(
        {{"filename", SheetFrameName(c.sprite)},
         {"frame", {{"x", c.x}, {"y", c.y}, {"w", c.width}, {"h", c.height}}},
         {"rotated", false},
         {"trimmed", false},
         {"spriteSourceSize",
          {{"x", 0}, {"y", 0}, {"w", c.width}, {"h", c.height}}},
         {"sourceSize", {{"w", c.width}, {"h", c.height}}},
         {"pivot", {{"x", px}, {"y", py}}},
         // The same point under the name PixiJS reads.
         {"anchor", {{"x", px}, {"y", py}}},
         {"vokra",
          {{"sprite", c.sprite},
           {"file", c.file},
           {"centreX", c.centreX},
           {"centreY", c.centreY}}}});
  }
  Json palette = Json::array();
  // A colour is stored blue first, so the bytes 10 20 30 in hexadecimal are written as "#302010".
  for (const RgbQuad& q : sheet.palette)
    palette.push_back(Format("#%02x%02x%02x", q[2], q[1], q[0]));
  Json ours = {{"format", kSheetFormatName},
               {"version", kSheetFormatVersion},
               {"background", sheet.background}};
  // A negative key means there is none, and the member is then left out.
  if (sheet.backgroundKey >= 0) ours["backgroundKey"] = sheet.backgroundKey;
  ours["transparentIndex"] = sheet.transparentIndex;
  ours["palette"] = std::move(palette);
  Json doc;
  doc["frames"] = std::move(frames);
  // "I8": an image of 8-bit palette indices, as packers name it.
  doc["meta"] = {
      {"app", "vokra"},
      {"version", sheet.appVersion},
      {"image",
       IsUtf8(sheet.image) ? sheet.image : PercentEncodeNonUtf8(sheet.image)},
      {"format", "I8"},
      {"size", {{"w", sheet.width}, {"h", sheet.height}}},
      {"scale", "1"},
      {"vokra", std::move(ours)}};
  // By default dump throws on a string that is not UTF-8, which is why the image name is
  // percent-encoded above when it needs it.
  return doc.dump(1) + "\n";
}

bool ReadSpriteSheetJson(std::span<const uint8_t> json, const std::string& name,
                         int sheetWidth, int sheetHeight,
                         const SheetLimits& limits,
                         std::vector<SheetCell>& cells, uint8_t& background,
                         bool& team2, std::string& error) {
  // Cells of an earlier call are dropped first. After a failure the list may hold those read
  // before the fault, so the outputs count only when true is returned.
  cells.clear();
  // With exceptions off, a syntax error comes back as a discarded value, tested next.
  const Json doc = Json::parse(json.begin(), json.end(), nullptr,
                               /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    error = name + " is not valid JSON";
    return false;
  }
  if (ReadCells(doc, sheetWidth, sheetHeight, limits, cells, background, team2,
                error))
    return true;
  // The inner functions do not know the file, so its name is put in front of their reason here.
  error = name + ": " + error;
  return false;
}

}  // namespace vokra
