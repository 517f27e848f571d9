// Putting a sprite's packed pixels into an 8-bit image with clipping to the
// 320x200 screen box.
#pragma once

#include <cstdint>

#include "formats/sprite_record.h"

namespace vokra {

// colour < 0: the sprite's own indices; colour >= 0: every non-zero pixel
// becomes colour, except pixel value 8, which stays 8. Value 0 is
// transparent. A null record draws nothing.
void DrawSprite(int x, int y, uint8_t* frame, const SpriteRecord* record,
                int pitch, int colour);
void GetSpriteSize(const SpriteRecord* record, int& width, int& height);
// Draws SpriteTable[n] with its hot spot on (x, y); n above 1333 (taken as
// unsigned) draws nothing.
void DrawSpriteByNumber(int x, int y, int n, uint8_t* frame, int pitch);

}  // namespace vokra
