// All text in the game's font, whose glyphs are the sprites of CHARSET.DAT:
// the small font is glyph sprites 0..56, the big font the same glyphs 57
// numbers higher.
#pragma once

#include <cstdint>
#include <string>

namespace vokra {

inline constexpr int TEXT_LEFT = 0x01;
inline constexpr int TEXT_RIGHT = 0x02;
inline constexpr int TEXT_HCENTRE = 0x04;
inline constexpr int TEXT_TOP = 0x08;
inline constexpr int TEXT_BOTTOM = 0x10;
inline constexpr int TEXT_VCENTRE = 0x20;
inline constexpr int TEXT_BACKGROUND = 0x40;

inline constexpr uint8_t GLYPH_INDENT = 250;
inline constexpr uint8_t GLYPH_VTAB = 251;
inline constexpr uint8_t GLYPH_TAB = 252;
inline constexpr uint8_t GLYPH_SPACE = 253;
inline constexpr uint8_t GLYPH_NEWLINE = 254;
inline constexpr uint8_t GLYPH_NONE = 255;

// A glyph sprite number, or a layout code 250..255.
uint8_t GlyphForChar(uint8_t ch, bool bigFont);
void MeasureGameText(const char* text, uint32_t& width, uint32_t& height,
                     bool firstLineOnly, bool bigFont);
void DrawGameText(const char* text, int x, int y, uint8_t* frame, int pitch,
                  bool bigFont, int colour, int placement);
void DrawNumber(int value, int x, int y, uint8_t* frame, int pitch,
                bool bigFont);
// DrawGameText for a text drawn the same way frame after frame (the help
// overlay): the pixels it paints are kept from the last call and copied
// again while the text, its place, colour and font and the glyphs' sprites
// are the same. The frame looks exactly as DrawGameText leaves it.
void DrawGameTextAgain(const std::string& text, int x, int y, uint8_t* frame,
                       int pitch, bool bigFont, int colour, int placement);

}  // namespace vokra
