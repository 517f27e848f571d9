// A decoded bitmap's pixels as indices of the colour table an item was
// exported with, found by colour, so that an editor that reorders, shrinks
// or drops the palette still gives back the exported indices.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/bmp.h"
#include "formats/bmp_decode.h"

namespace vokra {

struct ColourMapping {
  bool ok = false;
  std::vector<uint8_t> indices;  // top-down, one per pixel
  Rgb missing;                   // on failure, a colour the table lacks
  bool ambiguous = false;        // on failure: a guess was refused instead
};

std::vector<Rgb> ColoursOf(std::span<const RgbQuad> table);

// True when the file is indexed and the table has, at every index its
// pixels use, the file's own colour for it (an index past the file's own
// table has no colour to disagree): its indices mean what they meant when
// exported with that table.
bool KeepsIndices(const DecodedBmp& bmp, std::span<const Rgb> table);

// When the file is indexed and each pixel's colour is the table's colour of
// the same index, the indices are taken as they are; an index past the
// file's own colour table has no colour to disagree and is kept too.
// Otherwise each pixel becomes an index whose colour it has: its own index
// when that one has it (for a colour the transparent index noGuess shares,
// only when the file keeps noGuess's colour at noGuess), else the index the
// item holds at that pixel now (current, the item's indices when it has the
// bitmap's size, or empty), else the lowest such index. Colours of 16-bit files
// match the table's in the file's precision, rounded or cut. Fails when a
// colour is nowhere in the table, and (ambiguous) when the lowest index would
// be a guess between noGuess and another index of the same colour. With noGuess
// given (the transparent index), a pixel the file makes fully transparent is
// noGuess, and indices are kept only where such pixels are noGuess already.
ColourMapping MapToExportColours(const DecodedBmp& bmp,
                                 std::span<const Rgb> table,
                                 std::span<const uint8_t> current,
                                 int noGuess = -1);

}  // namespace vokra
