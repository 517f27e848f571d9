// The JSON beside a sprite sheet: the frames/meta kind of file that sprite
// packers write and engines load, with our own fields beside the standard
// ones (each cell's sprite, data file and hot spot, the palette).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/bmp.h"

namespace vokra {

inline constexpr int kSheetFormatVersion = 1;
inline constexpr const char kSheetFormatName[] = "vokra-sprite-sheet";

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
  int width = 0, height = 0;
  uint8_t background = 0;
  int transparentIndex = 0;
  std::vector<RgbQuad> palette;
  std::vector<SheetCell> cells;
};

// The largest cell a sprite can take.
struct SheetLimits {
  int maxCellWidth = 0, maxCellHeight = 0;
};

// The JSON text of a sheet, ending in a new line.
std::string SpriteSheetJson(const SpriteSheet& sheet);

// The cells and background of a sheet's JSON, checked against the sheet's
// size (each cell inside it, none overlapping another) and the sprites
// (each once, of its own data file, one team file in a sheet); team2 tells
// whether the team file's cells are TEAM2.DAT's. False with the reason,
// which starts with the JSON's name; never throws, whatever the bytes.
bool ReadSpriteSheetJson(std::span<const uint8_t> json, const std::string& name,
                         int sheetWidth, int sheetHeight,
                         const SheetLimits& limits,
                         std::vector<SheetCell>& cells, uint8_t& background,
                         bool& team2, std::string& error);

}  // namespace vokra
