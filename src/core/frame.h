// The 320x200 frame of palette indices and the drawing primitives every mode
// uses. Every drawing routine takes the frame pointer and its row pitch and
// never assumes a pitch of 320.
#pragma once

#include <cstdint>
#include <span>

#include "formats/palettes.h"

namespace vokra {

// Pixels x1..x2 inclusive of row y := colour. Requires x1 <= x2.
void FillSpan(uint8_t* frame, int pitch, int x1, int x2, int y, uint8_t colour);
// Pixels of column x from row y1 to row y2 inclusive := colour; nothing when
// y1 > y2 (compared unsigned).
void FillColumn(uint8_t* frame, int pitch, int x, uint32_t y1, uint32_t y2,
                uint8_t colour);
// A box of frame pixels, both corners inclusive.
struct FrameBox {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool Empty() const { return left > right || top > bottom; }
};
// The part of the box from (left, top) to (right, bottom) inclusive that
// lies on the 320x200 frame; empty when none does. 64-bit, so that
// positions near the int limits cannot overflow.
FrameBox ClipToFrame(int64_t left, int64_t top, int64_t right, int64_t bottom);
// Row y from x0 to x1, column x from y0 to y1, and a filled box, each cut
// at the frame's edges.
void ClippedSpan(uint8_t* frame, int pitch, int x0, int x1, int y,
                 uint8_t colour);
void ClippedColumn(uint8_t* frame, int pitch, int x, int y0, int y1,
                   uint8_t colour);
void FillClippedBox(uint8_t* frame, int pitch, int64_t left, int64_t top,
                    int64_t right, int64_t bottom, uint8_t colour);
// rings nested outlines, from the box x0, y0 .. x1, y1 inwards, clipped.
void DrawRectOutline(uint8_t* frame, int pitch, int x0, int y0, int x1, int y1,
                     int rings, uint8_t colour);
// Shading: each pixel of the box, clipped, becomes the pixel at the same
// place of a 320-wide source image plus offset (a source that ends early
// gives 0 there).
void ShadeBox(uint8_t* frame, int pitch, int x0, int y0, int x1, int y1,
              std::span<const uint8_t> source, uint8_t offset);
// Enlarges the centre of the frame in place by an integer factor 2..10; any
// other factor leaves the frame alone.
void MagnifyFrame(uint8_t* frame, int factor, int pitch);
// Decimal text of value with a leading '-' when negative; buffer holds at
// least 12 bytes. Returns buffer.
char* IntToText(int value, char* buffer);

}  // namespace vokra
