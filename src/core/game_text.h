// All text in the game's font, whose glyphs are the sprites of CHARSET.DAT:
// the small font is glyph sprites 0..56, the big font the same glyphs 57
// numbers higher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/paint_stamp.h"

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
// Texts drawn the same way frame after frame (the help overlay, a menu's
// labels): what each slot's text paints is kept from its last call and
// painted again while the text, its place, colour and font and the glyphs'
// sprites are the same. The frame looks exactly as DrawGameText leaves it.
class TextStamps {
 public:
  // Once before a frame's texts: forgets every slot when a glyph sprite
  // they use has changed since they were drawn.
  void Begin();
  // DrawGameText, through the slot's kept pixels where it can.
  void Draw(size_t slot, const std::string& text, int x, int y, uint8_t* frame,
            int pitch, bool bigFont, int colour, int placement);

 private:
  struct Slot {
    std::string text;
    int x = 0, y = 0, colour = 0, placement = 0;
    bool bigFont = false;
    bool valid = false;
    PaintStamp paint;
  };
  // Keeps a copy of the glyph sprites text uses, where it has none yet.
  void KeepGlyphs(const std::string& text, bool bigFont);
  std::vector<Slot> slots_;
  // The glyph sprites the slots were drawn with, by glyph number; only
  // those a text uses are compared.
  std::vector<std::vector<uint8_t>> glyphs_;
  std::vector<size_t> used_;
};

// One text through a TextStamps of its own, checked every call.
void DrawGameTextAgain(const std::string& text, int x, int y, uint8_t* frame,
                       int pitch, bool bigFont, int colour, int placement);

}  // namespace vokra
