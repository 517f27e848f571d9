// Conversion of a sprite's pixel data between the planar layout of the files
// and the packed 4-bit layout the editor draws with, in place.
#pragma once

#include "formats/sprite_record.h"

namespace vokra {

// Both use the record's pixels, height and units; a null record, or one with
// height or units of 0, is left alone. Only the first height * units * 8
// bytes are touched.
void PlanarToChunky(SpriteRecord* record);
void ChunkyToPlanar(SpriteRecord* record);

}  // namespace vokra
