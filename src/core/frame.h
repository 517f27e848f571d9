// The 320x200 frame of palette indices and the drawing primitives every mode
// uses. Every drawing routine takes the frame pointer and its row pitch and
// never assumes a pitch of 320.
#pragma once

#include <cstdint>

#include "formats/palettes.h"

namespace vokra {

// Pixels x1..x2 inclusive of row y := colour. Requires x1 <= x2.
void FillSpan(uint8_t* frame, int pitch, int x1, int x2, int y, uint8_t colour);
// Pixels of column x from row y1 to row y2 inclusive := colour; nothing when
// y1 > y2 (compared unsigned).
void FillColumn(uint8_t* frame, int pitch, int x, uint32_t y1, uint32_t y2,
                uint8_t colour);
// Enlarges the centre of the frame in place by an integer factor 2..10; any
// other factor leaves the frame alone.
void MagnifyFrame(uint8_t* frame, int factor, int pitch);
// Decimal text of value with a leading '-' when negative; buffer holds at
// least 12 bytes. Returns buffer.
char* IntToText(int value, char* buffer);

}  // namespace vokra
