// A 4-bit drawing surface for one sprite, and its conversion into a sprite
// record in the planar layout of the sprite files.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "formats/sprite_record.h"

namespace vokra::mkgame {

class SpriteCanvas {
 public:
  SpriteCanvas(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // 0 (transparent) outside the canvas.
  uint8_t At(int x, int y) const;
  // Writes outside the canvas are dropped.
  void Set(int x, int y, uint8_t value);
  void FillRect(int x, int y, int w, int h, uint8_t value);
  void HLine(int x1, int x2, int y, uint8_t value);
  void VLine(int x, int y1, int y2, uint8_t value);
  void Line(int x1, int y1, int x2, int y2, uint8_t value);
  void FillEllipse(int cx, int cy, int rx, int ry, uint8_t value);
  // Rows of characters: '.' or ' ' leaves a pixel alone, '0'..'9' and
  // 'a'..'f' set that value.
  void Stamp(int x, int y, std::span<const std::string_view> rows);
  // Every empty pixel next to a pixel that is set and not `except` (4-way
  // neighbours) becomes colour.
  void Outline(uint8_t colour, uint8_t except = 0);
  // Puts a copy of every set pixel one step down-right in colour, under the
  // pixels already there (a drop shadow).
  void DropShadow(uint8_t colour);
  bool Empty() const;
  // The smallest box holding every set pixel; a 1x1 box at 0,0 when empty.
  struct Box {
    int x, y, w, h;
  };
  Box Bounds() const;
  SpriteCanvas Crop(const Box& box) const;
  void Blit(const SpriteCanvas& source, int x, int y);
  void MirrorX();

 private:
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
};

// A sprite record with the canvas' pixels in the planar file layout.
SpriteRecord MakeSprite(const SpriteCanvas& canvas, int centreX, int centreY);

// Crops the canvas to its drawing and keeps the hot spot on the same pixel.
SpriteRecord MakeCroppedSprite(const SpriteCanvas& canvas, int hotX, int hotY);

}  // namespace vokra::mkgame
