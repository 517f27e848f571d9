// A sprite sheet's layout and the JSON beside it: the frames/meta kind of
// file that sprite packers write and game engines load, with our own fields
// beside the standard ones (each frame's sprite, data file and hot spot in
// pixels; the palette, the transparent entry and the background).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/bmp.h"

namespace vokra {

// meta.vokra.format names our fields; meta.vokra.version 2 is the
// frames/meta shape. Version 1, the sheets of earlier releases, had its
// own shape ("format" and "cells" at the top) and is still read.
inline constexpr const char kSheetFormatName[] = "vokra-sprite-sheet";
inline constexpr int kSheetFormatVersion = 2;
inline constexpr int kSheetCellsFormatVersion = 1;

struct SheetCell {
  int sprite = 0;
  std::string file;
  int x = 0, y = 0, width = 0, height = 0;
  int centreX = 0, centreY = 0;

  bool operator==(const SheetCell&) const = default;
};

struct SpriteSheet {
  // The sheet's image file name as the system gave it: bytes that are not
  // UTF-8 are written %XX (JSON holds only UTF-8 text); the import finds the
  // JSON by the sheet's own name and does not need it.
  std::string image;
  // The writing program's version, meta.version as packers fill it in.
  std::string appVersion;
  int width = 0, height = 0;
  uint8_t background = 0;
  // SPRITE MODE's key of that background, -1 when not known.
  int backgroundKey = -1;
  int transparentIndex = 0;
  std::vector<RgbQuad> palette;
  std::vector<SheetCell> cells;
};

// The largest cell a sprite can take.
struct SheetLimits {
  int maxCellWidth = 0, maxCellHeight = 0;
};

// The gutter kept around every cell, so that an engine's filtering or a
// paint program's fill never takes a neighbour's pixels.
inline constexpr int kSheetGutter = 2;

// Places cells (their sizes given) in rows, left to right in their order,
// about as wide as high and never narrower than the widest; sets each x and
// y and the sheet's size.
void LayOutSheet(std::vector<SheetCell>& cells, int& sheetWidth,
                 int& sheetHeight);

// The frame name an engine finds a sprite by: "sprite-0341".
std::string SheetFrameName(int sprite);

// The JSON text of a sheet in the frames/meta shape, ending in a new line.
std::string SpriteSheetJson(const SpriteSheet& sheet);

// The cells and background of a sheet's JSON, of either shape, checked
// against the sheet's size (each cell inside it, none overlapping another)
// and the sprites (each once, of its own data file, one team file in a
// sheet); team2 tells whether the team file's cells are TEAM2.DAT's. False
// with the reason, which starts with the JSON's name; never throws,
// whatever the bytes.
bool ReadSpriteSheetJson(std::span<const uint8_t> json, const std::string& name,
                         int sheetWidth, int sheetHeight,
                         const SheetLimits& limits,
                         std::vector<SheetCell>& cells, uint8_t& background,
                         bool& team2, std::string& error);

}  // namespace vokra
