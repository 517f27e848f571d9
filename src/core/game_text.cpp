// Text in the game's font: character to glyph, measuring and drawing with
// placement flags and the layout control characters.
#include "core/game_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/paint_stamp.h"
#include "core/sprite_draw.h"
#include "core/sprite_table.h"

namespace vokra {

namespace {

constexpr uint8_t kBigFontOffset = 57;
constexpr uint8_t kBackgroundColour = 3;

// Small-font glyph numbers or layout codes for character codes 0..90.
constexpr std::array<uint8_t, 91> kGlyphTable = [] {
  std::array<uint8_t, 91> t{};
  // Characters without an entry below, such as '!', stay GLYPH_NONE and take no room, neither
  // measured nor drawn.
  t.fill(GLYPH_NONE);
  t['\t'] = GLYPH_TAB;
  t['\n'] = GLYPH_NEWLINE;
  t['\v'] = GLYPH_VTAB;
  t['\f'] = 44;  // the cursor mark of number prompts
  t['\r'] = GLYPH_INDENT;
  t[' '] = GLYPH_SPACE;
  t['\''] = 1;
  t['('] = 2;
  t[')'] = 3;
  t[','] = 4;
  t['.'] = 6;
  t['/'] = 7;
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<uint8_t>(8 + c - '0');
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<uint8_t>(18 + c - 'A');
  t['*'] = 45;
  t['-'] = 47;
  t['?'] = 48;
  t[':'] = 49;
  t['+'] = 50;
  t['%'] = 51;
  t[';'] = 52;
  return t;
}();

struct FontMetrics {
  uint32_t space;
  uint32_t measuredTab;
  int tabStop;  // a power of two
  uint32_t emptyLineHeight;
  uint32_t lineGap;
  uint32_t measuredVtab;
  int drawnVtab;
};

constexpr FontMetrics kSmallFont{4, 32, 32, 6, 1, 14, 12};
constexpr FontMetrics kBigFont{6, 64, 64, 8, 2, 20, 16};

const FontMetrics& MetricsOf(bool bigFont) {
  return bigFont ? kBigFont : kSmallFont;
}

// Null when the sprite table ends before this glyph.
const SpriteRecord* GlyphSprite(uint8_t glyph) {
  const auto& table = Sprites().table;
  return glyph < table.size() ? &table[glyph] : nullptr;
}

struct Size {
  uint32_t width;
  uint32_t height;
};

Size GlyphSize(uint8_t glyph) {
  int width = 0;
  int height = 0;
  GetSpriteSize(GlyphSprite(glyph), width, height);
  return {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

// Measuring nests line by line: each line's width counts the carriage-return
// indents of every line above it, while drawing indents only the line right
// after one. A text with several indented lines thus measures wider than it
// draws; the placements of the help and message texts expect exactly that.
Size Measure(const uint8_t* text, bool firstLineOnly, bool bigFont) {
  const FontMetrics& m = MetricsOf(bigFont);
  uint32_t maxWidth = 0;
  uint32_t totalHeight = 0;
  uint32_t offset = 0;  // summed indents of the lines above
  bool firstLine = true;
  for (;;) {
    uint32_t w = 0;
    uint32_t h = m.emptyLineHeight;
    uint32_t indent = 0;
    bool more = false;
    // A null text counts as one empty line: width 0, height emptyLineHeight.
    for (; text != nullptr && *text != 0; ++text) {
      const uint8_t code = GlyphForChar(*text, bigFont);
      if (code == GLYPH_TAB) {
        w += m.measuredTab;
      } else if (code == GLYPH_SPACE) {
        w += m.space;
      } else if (code == GLYPH_VTAB) {
        h += m.measuredVtab;
      } else if (code == GLYPH_INDENT) {
        indent = w;
      } else if (code == GLYPH_NEWLINE) {
        ++text;
        more = true;
        break;
      } else if (code != GLYPH_NONE) {
        const Size g = GlyphSize(code);
        // The one-pixel gap follows the last glyph too, so three glyphs 7 wide measure 24.
        w += g.width + 1;
        h = std::max(h, g.height);
      }
    }
    // firstLineOnly limits the width alone; the height still adds up every line.
    if (firstLine || !firstLineOnly) maxWidth = std::max(maxWidth, w + offset);
    totalHeight += h;
    if (!more) break;
    totalHeight += m.lineGap;
    // With an indent of 20 in the first line and none after it, the third line is measured from 20
    // although it is drawn from 0.
    offset += indent;
    firstLine = false;
  }
  return {maxWidth, totalHeight};
}

}  // namespace

uint8_t GlyphForChar(uint8_t ch, bool bigFont) {
  if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
  // Must follow the folding to capitals: 'z' (122) is past the table's end, but 'Z' (90) is its
  // last entry.
  if (ch >= kGlyphTable.size()) return GLYPH_NONE;
  const uint8_t entry = kGlyphTable[ch];
  // Only real glyphs move to the big font: 'A' goes from 18 to 75, while the layout codes from 250
  // up must keep their values for the callers' comparisons.
  return (bigFont && entry <= 90) ? static_cast<uint8_t>(entry + kBigFontOffset)
                                  : entry;
}

void MeasureGameText(const char* text, uint32_t& width, uint32_t& height,
                     bool firstLineOnly, bool bigFont) {
  const Size size =
      Measure(reinterpret_cast<const uint8_t*>(text), firstLineOnly, bigFont);
  width = size.width;
  height = size.height;
}

void DrawGameText(const char* text, int x, int y, uint8_t* frame, int pitch,
                  bool bigFont, int colour, int placement) {
  if (text == nullptr) return;
  const int horizontal = placement & (TEXT_LEFT | TEXT_RIGHT | TEXT_HCENTRE);
  const int vertical = placement & (TEXT_TOP | TEXT_BOTTOM | TEXT_VCENTRE);
  // More than one bit of a group contradicts itself: draw nothing.
  if ((horizontal & (horizontal - 1)) != 0) return;
  // Clearing the lowest set bit leaves something only when two are set: TEXT_TOP with TEXT_VCENTRE
  // is 0x28, and 0x28 & 0x27 is 0x20.
  if ((vertical & (vertical - 1)) != 0) return;

  const auto* chars = reinterpret_cast<const uint8_t*>(text);
  const bool centreLines = (placement & TEXT_HCENTRE) != 0;
  // With centring, only the first line's width is needed here, as each later line is measured
  // again when its newline is reached.
  const Size size = Measure(chars, centreLines, bigFont);
  // Limited to the frame so that right-aligned or centred text wider than 320 starts at column 0
  // rather than at a negative one.
  const int width =
      static_cast<int>(std::min<uint32_t>(size.width, kFrameWidth));
  const int height =
      static_cast<int>(std::min<uint32_t>(size.height, kFrameHeight));

  // A placement flag overrides the x or y passed in; without one of its group the caller's value
  // stands.
  if (placement & TEXT_LEFT) x = 0;
  if (placement & TEXT_RIGHT) x = kFrameWidth - width;
  if (placement & TEXT_HCENTRE) x = (kFrameWidth - width) / 2;
  if (placement & TEXT_TOP) y = 0;
  if (placement & TEXT_BOTTOM) y = kFrameHeight - height;
  if (placement & TEXT_VCENTRE) y = (kFrameHeight - height) / 2;

  if (placement & TEXT_BACKGROUND)
    FillClippedBox(frame, pitch, x, y, int64_t{x} + width - 1,
                   int64_t{y} + height - 1, kBackgroundColour);

  const FontMetrics& m = MetricsOf(bigFont);
  const int lineStart = x;
  int indent = 0;
  // Takes the height of the last glyph drawn and is not reset at a newline, so a blank line moves
  // down as far as the line above it.
  int lineHeight = static_cast<int>(m.emptyLineHeight);
  for (const uint8_t* p = chars; *p != 0; ++p) {
    const uint8_t code = GlyphForChar(*p, bigFont);
    switch (code) {
      case GLYPH_INDENT:
        indent = x - lineStart;
        break;
      case GLYPH_VTAB:
        y += m.drawnVtab;
        break;
      // Moves to the next multiple of tabStop, a whole stop further when already on one: with
      // stops of 32, x = 16 goes to 32 and x = 32 to 64.
      case GLYPH_TAB:
        // Tab stops are absolute frame columns, not relative to the text.
        x = (x + m.tabStop) & ~(m.tabStop - 1);
        break;
      case GLYPH_SPACE:
        x += static_cast<int>(m.space);
        break;
      case GLYPH_NEWLINE:
        y += lineHeight + static_cast<int>(m.lineGap);
        if (centreLines) {
          // p + 1 is the start of the next line; it is centred by its own width and ignores any
          // indent.
          const Size next = Measure(p + 1, true, bigFont);
          x = (kFrameWidth -
               static_cast<int>(std::min<uint32_t>(next.width, kFrameWidth))) /
              2;
        } else {
          x = lineStart + indent;
        }
        // The indent serves one line; a line that should pass it on needs its own GLYPH_INDENT.
        indent = 0;
        break;
      case GLYPH_NONE:
        break;
      default: {
        const SpriteRecord* glyph = GlyphSprite(code);
        DrawSprite(x, y, frame, glyph, pitch, colour);
        int glyphWidth = 0;
        GetSpriteSize(glyph, glyphWidth, lineHeight);
        x += glyphWidth + 1;
        break;
      }
    }
  }
}

void DrawNumber(int value, int x, int y, uint8_t* frame, int pitch,
                bool bigFont) {
  // Just fits the longest value, -2147483648: 11 characters and the terminator.
  char text[12];
  DrawGameText(IntToText(value, text), x, y, frame, pitch, bigFont, -1, 0);
}

// A single changed glyph drops all slots, not just those using it, because used_ doesn't record
// which slot needs which glyph. Clearing used_ makes the next Draw calls take new copies.
void TextStamps::Begin() {
  for (const size_t g : used_) {
    if (SameSprites(g, 1, glyphs_[g])) continue;
    for (Slot& slot : slots_) slot.valid = false;
    used_.clear();
    return;
  }
}

void TextStamps::KeepGlyphs(const std::string& text, bool bigFont) {
  // Room for the glyph numbers of both fonts, 0..113. Layout codes are 250 and up, so the size
  // check below skips them.
  glyphs_.resize(2 * kBigFontOffset);
  for (const char c : text) {
    const uint8_t g = GlyphForChar(static_cast<uint8_t>(c), bigFont);
    if (g >= glyphs_.size() ||
        std::find(used_.begin(), used_.end(), g) != used_.end())
      continue;
    // A glyph already in used_ keeps its first copy. Taking a newer one here could hide a change
    // from Begin, and slots painted with the old sprite would live on.
    SnapshotSprites(g, 1, glyphs_[g]);
    used_.push_back(g);
  }
}

void TextStamps::Draw(size_t slot, const std::string& text, int x, int y,
                      uint8_t* frame, int pitch, bool bigFont, int colour,
                      int placement) {
  // Grow before taking the reference below, since resizing can move the slots.
  if (slot >= slots_.size()) slots_.resize(slot + 1);
  Slot& st = slots_[slot];
  // Frame and pitch are not compared: the text is recorded on an image with a pitch of its own,
  // and Apply is given the frame's pitch each time.
  if (!st.valid || st.text != text || st.x != x || st.y != y ||
      st.bigFont != bigFont || st.colour != colour ||
      st.placement != placement) {
    KeepGlyphs(text, bigFont);
    st.paint.Record(kFrameWidth, kFrameHeight, [&](uint8_t* image, int p) {
      DrawGameText(text.c_str(), x, y, image, p, bigFont, colour, placement);
    });
    st.text = text;
    st.x = x, st.y = y, st.colour = colour, st.placement = placement;
    st.bigFont = bigFont;
    st.valid = true;
  }
  st.paint.Apply(frame, pitch, kFrameWidth, kFrameHeight);
}

void DrawGameTextAgain(const std::string& text, int x, int y, uint8_t* frame,
                       int pitch, bool bigFont, int colour, int placement) {
  // All callers share this one slot, so different texts drawn in turn are recorded anew at every
  // call.
  static TextStamps stamps;
  stamps.Begin();
  stamps.Draw(0, text, x, y, frame, pitch, bigFont, colour, placement);
}

}  // namespace vokra
