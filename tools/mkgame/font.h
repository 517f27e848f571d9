// CHARSET.DAT: the game font in two sizes, the pattern-number digits and a
// small set of markers.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "formats/sprite_record.h"
#include "mkgame/canvas.h"

namespace vokra::mkgame {

inline constexpr int kCharsetSpriteCount = 227;
inline constexpr int kSmallGlyphWidth = 5;
inline constexpr int kSmallGlyphHeight = 6;
inline constexpr int kBigGlyphWidth = 7;
inline constexpr int kBigGlyphHeight = 8;
inline constexpr int kBigGlyphOffset = 57;
// The pattern-number digits are the tiny glyphs: sprite 113 + character.
inline constexpr int kTinyGlyphBase = 113;

std::vector<SpriteRecord> BuildCharsetSprites();

// Calls plot(x, y) for every pixel of text set in the font's glyph shapes
// (no shadow), each shape pixel a scale x scale block, from (0, 0). Returns
// the width of the text.
int LayoutFontText(std::string_view text, bool big, int scale,
                   const std::function<void(int, int)>& plot);
// The same into a sprite canvas at (x, y); returns the x after the text.
int DrawCanvasText(SpriteCanvas& canvas, int x, int y, std::string_view text,
                   bool big, int scale, uint8_t colour);

}  // namespace vokra::mkgame
