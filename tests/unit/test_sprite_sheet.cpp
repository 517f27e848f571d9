// Sprite sheets: the layout keeps every cell apart and inside the sheet,
// the frames/meta JSON comes back as written, the JSON of earlier releases
// is still read, and JSON that does not fit is refused with its reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/sprite_sheet.h"

namespace vokra {
namespace {

constexpr SheetLimits kLimits{320, 200};

struct Read {
  bool ok = false;
  std::vector<SheetCell> cells;
  uint8_t background = 0;
  bool team2 = false;
  std::string error;
};

Read ReadJson(const std::string& text, int width, int height) {
  Read r;
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  r.ok = ReadSpriteSheetJson(bytes, "kit.json", width, height, kLimits, r.cells,
                             r.background, r.team2, r.error);
  return r;
}

SpriteSheet TeamSheet() {
  SpriteSheet sheet;
  sheet.image = "kit.png";
  sheet.appVersion = "1.0";
  sheet.background = 114;
  sheet.backgroundKey = 3;
  sheet.transparentIndex = 16;
  sheet.palette.assign(17, RgbQuad{0, 0, 252, 0});
  sheet.cells = {{341, "TEAM1.DAT", 0, 0, 8, 17, 4, 15},
                 {645, "TEAM2.DAT", 0, 0, 12, 20, -3, 40},
                 {0, "CHARSET.DAT", 0, 0, 0, 0, 0, 0},
                 {1179, "BENCH.DAT", 0, 0, 30, 9, 15, 8}};
  LayOutSheet(sheet.cells, sheet.width, sheet.height);
  return sheet;
}

TEST(SpriteSheetLayout, CellsKeepAGutterAndStayInside) {
  std::vector<SheetCell> cells;
  for (int i = 0; i < 40; ++i)
    cells.push_back({i, "CHARSET.DAT", 0, 0, 1 + (i * 7) % 23,
                     (i % 5) ? 1 + (i * 3) % 17 : 0, 0, 0});
  cells[3].width = 0;
  cells[3].height = 0;
  cells.push_back({40, "CHARSET.DAT", 0, 0, 320, 200, 0, 0});
  int width = 0, height = 0;
  LayOutSheet(cells, width, height);
  EXPECT_GE(width, 320 + 2 * kSheetGutter);
  for (size_t i = 0; i < cells.size(); ++i) {
    const SheetCell& a = cells[i];
    EXPECT_GE(a.x, kSheetGutter);
    EXPECT_GE(a.y, kSheetGutter);
    EXPECT_LE(a.x + a.width + kSheetGutter, width) << a.sprite;
    EXPECT_LE(a.y + a.height + kSheetGutter, height) << a.sprite;
    for (size_t j = i + 1; j < cells.size(); ++j) {
      const SheetCell& b = cells[j];
      const bool apart = a.x + a.width + kSheetGutter <= b.x ||
                         b.x + b.width + kSheetGutter <= a.x ||
                         a.y + a.height + kSheetGutter <= b.y ||
                         b.y + b.height + kSheetGutter <= a.y;
      EXPECT_TRUE(apart) << a.sprite << " and " << b.sprite;
    }
  }
}

TEST(SpriteSheetJson, ComesBackAsWritten) {
  const SpriteSheet sheet = TeamSheet();
  const Read r = ReadJson(SpriteSheetJson(sheet), sheet.width, sheet.height);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.cells, sheet.cells);
  EXPECT_EQ(r.background, 114);
  EXPECT_TRUE(r.team2);
}

// What vokra sheet export wrote before the frames/meta shape, byte for byte.
constexpr char kEarlierRelease[] = R"({
 "format": "vokra-sprite-sheet",
 "version": 1,
 "image": "legacy-kit.png",
 "width": 32,
 "height": 41,
 "background": 114,
 "transparentIndex": 16,
 "palette": [
  "#000024",
  "#9c8484"
 ],
 "count": 2,
 "cells": [
  {
   "sprite": 341,
   "file": "TEAM1.DAT",
   "x": 2,
   "y": 2,
   "width": 8,
   "height": 17,
   "centreX": 4,
   "centreY": 15
  },
  {
   "sprite": 0,
   "file": "CHARSET.DAT",
   "x": 12,
   "y": 22,
   "width": 5,
   "height": 6,
   "centreX": 0,
   "centreY": 0
  }
 ]
}
)";

TEST(SpriteSheetJson, ReadsTheCellsOfEarlierReleases) {
  const Read r = ReadJson(kEarlierRelease, 32, 41);
  ASSERT_TRUE(r.ok) << r.error;
  const std::vector<SheetCell> want = {{341, "TEAM1.DAT", 2, 2, 8, 17, 4, 15},
                                       {0, "CHARSET.DAT", 12, 22, 5, 6, 0, 0}};
  EXPECT_EQ(r.cells, want);
  EXPECT_EQ(r.background, 114);
  EXPECT_FALSE(r.team2);
}

TEST(SpriteSheetJson, RefusesWhatDoesNotFit) {
  const SpriteSheet sheet = TeamSheet();
  const std::string good = SpriteSheetJson(sheet);
  auto replaced = [&](const std::string& from, const std::string& to) {
    const size_t at = good.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    std::string s = good;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  const struct {
    const char* what;
    std::string json;
    const char* reason;
  } cases[] = {
      {"no JSON", "{\"frames\": [", "kit.json is not valid JSON"},
      {"a list, not an object", "[]", "not a sprite sheet's JSON of vokra"},
      {"a sprite of another file", replaced("\"TEAM1.DAT\"", "\"TEAM2.DAT\""),
       "frame 1 (sprite 341): the sprite is in TEAM1.DAT, not TEAM2.DAT"},
      {"a frame that is no object",
       replaced("\"frames\": [", "\"frames\": [7, "),
       "frame 1 is not an object"},
      {"rotated given as a number",
       replaced("\"rotated\": false", "\"rotated\": 0"),
       "frame 1 (sprite-0341) is rotated"},
      {"no size", replaced("\"size\"", "\"sizes\""),
       "meta: \"size\" is missing or not an object"},
      {"no background", replaced("\"background\"", "\"backdrop\""),
       "meta.vokra: \"background\" is missing"},
      {"the cells shape without cells",
       [&] {
         // Of the sheet's own size, so that only the list is missing.
         std::string s = kEarlierRelease;
         s.replace(s.find("\"cells\""), 7, "\"cels\"");
         s.replace(s.find("32"), 2, std::to_string(sheet.width));
         return s.replace(s.find("41"), 2, std::to_string(sheet.height));
       }(),
       "the JSON has no list of \"cells\""},
  };
  for (const auto& c : cases) {
    const Read r = ReadJson(c.json, sheet.width, sheet.height);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_TRUE(r.error.starts_with("kit.json")) << c.what << ": " << r.error;
    EXPECT_NE(r.error.find(c.reason), std::string::npos)
        << c.what << ": " << r.error;
  }
}

}  // namespace
}  // namespace vokra
