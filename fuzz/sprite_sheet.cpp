// The JSON beside a sprite sheet as vokra sheet import reads it, on any
// bytes after a sheet size: a refusal has a reason that starts with the
// JSON's name, and never an exception; what is read is cells inside the
// sheet, each sprite once, and comes back the same through the writer and
// the reader again. The seeds are sheets of the writer (the frames/meta
// shape), one of a team file and one whose image name is not UTF-8, and one
// of the cells shape that earlier releases wrote.
#include "formats/sprite_sheet.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/sprite_record.h"
#include "fuzz_game.h"

using namespace vokra;

namespace {

using Bytes = std::vector<uint8_t>;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "sprite sheet harness: %s\n", what);
  std::abort();
}

constexpr SheetLimits kLimits{320, 200};
constexpr char kName[] = "kit.json";

// A sheet's size as two 16-bit values, then its JSON.
Bytes Seed(int width, int height, const std::string& json) {
  Bytes out = {static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
               static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8)};
  out.insert(out.end(), json.begin(), json.end());
  return out;
}

Bytes Seed(const SpriteSheet& sheet) {
  return Seed(sheet.width, sheet.height, SpriteSheetJson(sheet));
}

// A sheet as earlier releases wrote it.
constexpr char kCellsShape[] = R"({
 "format": "vokra-sprite-sheet",
 "version": 1,
 "image": "old.png",
 "width": 32,
 "height": 41,
 "background": 114,
 "transparentIndex": 16,
 "palette": ["#000024", "#9c8484"],
 "count": 3,
 "cells": [
  {"sprite": 341, "file": "TEAM1.DAT", "x": 2, "y": 2, "width": 8,
   "height": 17, "centreX": 4, "centreY": 15},
  {"sprite": 645, "file": "TEAM2.DAT", "x": 12, "y": 2, "width": 8,
   "height": 18, "centreX": 4, "centreY": 16},
  {"sprite": 0, "file": "CHARSET.DAT", "x": 12, "y": 22, "width": 0,
   "height": 0, "centreX": 0, "centreY": 0}
 ]
}
)";

std::vector<Bytes> Seeds() {
  SpriteSheet kit;
  kit.image = "kit.png";
  kit.appVersion = "1.0";
  kit.backgroundKey = 3;
  kit.width = 64;
  kit.height = 40;
  kit.background = 3;
  kit.transparentIndex = 16;
  kit.palette.assign(17, RgbQuad{0, 0, 252, 0});
  for (int i = 0; i < 4; ++i)
    kit.cells.push_back(
        {341 + i, "TEAM1.DAT", 2 + 14 * i, 2, 12, 20, 6, 19 - i});
  kit.cells.push_back({0, "CHARSET.DAT", 2, 24, 0, 0, 0, 0});
  SpriteSheet team = kit;
  team.image = "\xFFteam.png";  // a name the system gave as bytes
  for (SheetCell& c : team.cells)
    if (c.file == "TEAM1.DAT") {
      c.sprite += 303;
      c.file = "TEAM2.DAT";
    }
  return {Seed(kit), Seed(team), Seed(32, 41, kCellsShape)};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* out = std::getenv("VOKRA_FUZZ_SEEDS"))
    fuzz::WriteSeedsAndExit(out, Seeds());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  const int width = static_cast<int>(fuzz::TakeValue(bytes, 2));
  const int height = static_cast<int>(fuzz::TakeValue(bytes, 2));
  std::vector<SheetCell> cells;
  uint8_t background = 0;
  bool team2 = false;
  std::string error;
  if (!ReadSpriteSheetJson(bytes, kName, width, height, kLimits, cells,
                           background, team2, error)) {
    if (!error.starts_with(kName)) Fail("a refusal without the JSON's name");
    return 0;
  }
  if (static_cast<int>(cells.size()) > kSpriteCount) Fail("too many cells");
  std::vector<bool> seen(kSpriteCount);
  for (const SheetCell& c : cells) {
    if (c.sprite < 0 || c.sprite >= kSpriteCount || seen[c.sprite])
      Fail("a sprite out of range or twice");
    seen[c.sprite] = true;
    if (c.x < 0 || c.y < 0 || c.width < 0 || c.height < 0 ||
        c.width > kLimits.maxCellWidth || c.height > kLimits.maxCellHeight ||
        c.x + c.width > width || c.y + c.height > height)
      Fail("a cell outside the sheet or the limits");
  }
  // The writer's JSON of what was read is read as the same.
  SpriteSheet again;
  again.image = "back.png";
  again.width = width;
  again.height = height;
  again.background = background;
  again.cells = cells;
  const std::string json = SpriteSheetJson(again);
  std::vector<SheetCell> back;
  uint8_t backBackground = 0;
  bool backTeam2 = false;
  if (!ReadSpriteSheetJson(
          std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()),
          kName, width, height, kLimits, back, backBackground, backTeam2,
          error))
    Fail("the writer's JSON of a sheet read is refused");
  if (back != cells || backBackground != background || backTeam2 != team2)
    Fail("the cells changed through the writer");
  return 0;
}
