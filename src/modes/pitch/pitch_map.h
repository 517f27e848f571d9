// A pitch as a Tiled map: the layout as one tile layer of 42 x 53 tiles,
// the patterns as one tileset image of 16 columns; and such a map, edited
// in Tiled, made into the pitch it shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/bmp_decode.h"
#include "formats/pitch_format.h"
#include "formats/tiled_map.h"

namespace vokra {

inline constexpr int kTilesetColumns = 16;

// The map's properties: the pitch it is (1..6) and the pitch type its
// tileset's colours are.
inline constexpr char kPitchProperty[] = "pitch";
inline constexpr char kPitchTypeProperty[] = "pitchType";
// And how many of the tileset's tiles were the pitch's patterns when it was
// exported: Tiled counts the tiles to the end of the image's last row, and
// a pitch given patterns by an import of the map has more than the map.
inline constexpr char kPatternsProperty[] = "patterns";

struct PitchMapFiles {
  std::string json;          // the .tmj
  std::vector<uint8_t> png;  // the tileset image
  int patterns = 0;
};
// The map of a pitch and its tileset image, named tilesetName in the map,
// in the colours of pitchType. A tile whose entry names no whole pattern of
// the block is left empty.
PitchMapFiles ExportPitchMap(const PitchSet& pitch, int pitchIndex,
                             int pitchType, const std::string& tilesetName);

// The pitch type a map's tileset was written in: its property, or normal.
// -1 when the property names no type.
int PitchTypeOfMap(const TiledMap& map);
// The pitch index (0..5) a map was exported from, -1 when it names none.
int PitchIndexOfMap(const TiledMap& map);

struct PitchMapChanges {
  int placed = 0;    // layout entries that name another pattern
  int added = 0;     // patterns appended
  int replaced = 0;  // patterns whose pixels were drawn anew
  // Empty tiles (Tiled's eraser) where the pitch shows a pattern, which
  // keep it: the first of them, as x + 42 * y, or -1.
  int emptyKept = 0, firstEmpty = -1;
  bool any() const { return placed || added || replaced; }
};
// The pitch the map shows, made from `before` by the rules of the pitch
// bitmap import: the layer places patterns, the tileset's tiles replace
// them, tiles past them (or flipped) become new patterns unless one has
// their pixels already. tileset is the map's one tileset (an external one
// read already) and image its picture, in the colours of any pitch type
// or, by colour, of type pitchType. False with the reason, after changing
// nothing.
bool ApplyPitchMap(const PitchSet& before, const TiledMap& map,
                   const TiledTileset& tileset, const DecodedBmp& image,
                   int pitchType, PitchSet& after, PitchMapChanges& changes,
                   std::string& error);

}  // namespace vokra
