/*
 * Turns glyph shapes written as rows of text into the sprites of the character set, and sets text
 * from the same shapes for other drawing code. BuildCharsetSprites fills a fixed list of slots
 * from three shape tables and from small drawing helpers for chips, arrows, balls and markers.
 * Those helpers share one pattern: draw on a canvas with a spare column and row, drop the shadow
 * into the spare space, then make the sprite with its reference point. LayoutFontText skips
 * sprites altogether: it maps characters to glyph numbers and reports the set pixels through a
 * callback, which DrawCanvasText uses to paint a canvas.
 */
#include "mkgame/font.h"

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string_view>

#include "mkgame/canvas.h"

namespace vokra::mkgame {
namespace {

// A glyph shape: rows of '#' (set) and '.' (clear), all of one length.
struct Shape {
  // Small shapes fill only the first five rows and leave the other two as empty views, so code
  // that walks a shape has to be told the row count. An empty first row marks a glyph without a
  // character.
  std::array<std::string_view, 7> rows;
};

// Small glyphs: letters and digits are 4 x 5, signs as narrow as they read.
// Indexed by glyph number 0..56; an empty shape is a glyph with no
// character (drawn as a hollow box).
constexpr std::array<Shape, 57> kSmall = {{
    {},                                          // 0
    {{"#", "#", ".", ".", "."}},                 // 1 '
    {{".#", "#.", "#.", "#.", ".#"}},            // 2 (
    {{"#.", ".#", ".#", ".#", "#."}},            // 3 )
    {{".", ".", ".", "#", "#"}},                 // 4 ,
    {},                                          // 5
    {{".", ".", ".", ".", "#"}},                 // 6 .
    {{"...#", "..#.", "..#.", ".#..", "#..."}},  // 7 /
    {{".##.", "#.##", "#..#", "##.#", ".##."}},  // 8 0
    {{".#..", "##..", ".#..", ".#..", "###."}},  // 9 1
    {{"###.", "...#", ".##.", "#...", "####"}},  // 10 2
    {{"###.", "...#", ".##.", "...#", "###."}},  // 11 3
    {{"#..#", "#..#", "####", "...#", "...#"}},  // 12 4
    {{"####", "#...", "###.", "...#", "###."}},  // 13 5
    {{".##.", "#...", "###.", "#..#", ".##."}},  // 14 6
    {{"####", "...#", "..#.", ".#..", ".#.."}},  // 15 7
    {{".##.", "#..#", ".##.", "#..#", ".##."}},  // 16 8
    {{".##.", "#..#", ".###", "...#", ".##."}},  // 17 9
    {{".##.", "#..#", "####", "#..#", "#..#"}},  // 18 A
    {{"###.", "#..#", "###.", "#..#", "###."}},  // 19 B
    {{".###", "#...", "#...", "#...", ".###"}},  // 20 C
    {{"###.", "#..#", "#..#", "#..#", "###."}},  // 21 D
    {{"####", "#...", "###.", "#...", "####"}},  // 22 E
    {{"####", "#...", "###.", "#...", "#..."}},  // 23 F
    {{".###", "#...", "#.##", "#..#", ".###"}},  // 24 G
    {{"#..#", "#..#", "####", "#..#", "#..#"}},  // 25 H
    {{"###.", ".#..", ".#..", ".#..", "###."}},  // 26 I
    {{"...#", "...#", "...#", "#..#", ".##."}},  // 27 J
    {{"#..#", "#.#.", "##..", "#.#.", "#..#"}},  // 28 K
    {{"#...", "#...", "#...", "#...", "####"}},  // 29 L
    {{"#..#", "####", "####", "#..#", "#..#"}},  // 30 M
    {{"#..#", "##.#", "#.##", "#..#", "#..#"}},  // 31 N
    {{".##.", "#..#", "#..#", "#..#", ".##."}},  // 32 O
    {{"###.", "#..#", "###.", "#...", "#..."}},  // 33 P
    {{".##.", "#..#", "#..#", "#.#.", ".#.#"}},  // 34 Q
    {{"###.", "#..#", "###.", "#.#.", "#..#"}},  // 35 R
    {{".###", "#...", ".##.", "...#", "###."}},  // 36 S
    {{"###.", ".#..", ".#..", ".#..", ".#.."}},  // 37 T
    {{"#..#", "#..#", "#..#", "#..#", ".##."}},  // 38 U
    {{"#..#", "#..#", "#..#", ".#.#", "..#."}},  // 39 V
    {{"#..#", "#..#", "####", "####", "#..#"}},  // 40 W
    {{"#..#", "#..#", ".##.", "#..#", "#..#"}},  // 41 X
    {{"#.#.", "#.#.", ".#..", ".#..", ".#.."}},  // 42 Y
    {{"####", "...#", ".##.", "#...", "####"}},  // 43 Z
    {{"....", "....", "....", "....", "####"}},  // 44 cursor
    {{"....", "#.#.", ".#..", "#.#.", "...."}},  // 45 *
    {},                                          // 46
    {{"...", "...", "###", "...", "..."}},       // 47 -
    {{"###.", "...#", ".##.", "....", ".#.."}},  // 48 ?
    {{".", "#", ".", "#", "."}},                 // 49 :
    {{"...", ".#.", "###", ".#.", "..."}},       // 50 +
    {{"#..#", "...#", "..#.", ".#..", "#..#"}},  // 51 %
    {{".", "#", ".", "#", "#"}},                 // 52 ;
    {},                                          // 53
    {},                                          // 54
    {},                                          // 55
    {},                                          // 56
}};

// Big glyphs: 6 x 7 with strokes two pixels wide where they fit.
constexpr std::array<Shape, 57> kBig = {{
    {},
    {{"##", "##", "#.", "..", "..", "..", ".."}},
    {{".##", "##.", "##.", "##.", "##.", "##.", ".##"}},
    {{"##.", ".##", ".##", ".##", ".##", ".##", "##."}},
    {{"..", "..", "..", "..", "##", "##", "#."}},
    {},
    {{"..", "..", "..", "..", "..", "##", "##"}},
    {{"....##", "...##.", "...##.", "..##..", ".##...", ".##...", "##...."}},
    {{".####.", "##..##", "##.###", "###.##", "##..##", "##..##", ".####."}},
    {{"..##..", ".###..", "..##..", "..##..", "..##..", "..##..", ".####."}},
    {{".####.", "##..##", "....##", "...##.", "..##..", ".##...", "######"}},
    {{".####.", "##..##", "....##", "..###.", "....##", "##..##", ".####."}},
    {{"...##.", "..###.", ".####.", "##.##.", "######", "...##.", "...##."}},
    {{"######", "##....", "#####.", "....##", "....##", "##..##", ".####."}},
    {{".####.", "##....", "##....", "#####.", "##..##", "##..##", ".####."}},
    {{"######", "....##", "...##.", "..##..", "..##..", "..##..", "..##.."}},
    {{".####.", "##..##", "##..##", ".####.", "##..##", "##..##", ".####."}},
    {{".####.", "##..##", "##..##", ".#####", "....##", "...##.", ".###.."}},
    {{".####.", "##..##", "##..##", "######", "##..##", "##..##", "##..##"}},
    {{"#####.", "##..##", "##..##", "#####.", "##..##", "##..##", "#####."}},
    {{".####.", "##..##", "##....", "##....", "##....", "##..##", ".####."}},
    {{"####..", "##.##.", "##..##", "##..##", "##..##", "##.##.", "####.."}},
    {{"######", "##....", "##....", "#####.", "##....", "##....", "######"}},
    {{"######", "##....", "##....", "#####.", "##....", "##....", "##...."}},
    {{".####.", "##..##", "##....", "##.###", "##..##", "##..##", ".#####"}},
    {{"##..##", "##..##", "##..##", "######", "##..##", "##..##", "##..##"}},
    {{".####.", "..##..", "..##..", "..##..", "..##..", "..##..", ".####."}},
    {{"...###", "....##", "....##", "....##", "##..##", "##..##", ".####."}},
    {{"##..##", "##.##.", "####..", "###...", "####..", "##.##.", "##..##"}},
    {{"##....", "##....", "##....", "##....", "##....", "##....", "######"}},
    {{"##..##", "######", "######", "##..##", "##..##", "##..##", "##..##"}},
    {{"##..##", "###.##", "######", "##.###", "##..##", "##..##", "##..##"}},
    {{".####.", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."}},
    {{"#####.", "##..##", "##..##", "#####.", "##....", "##....", "##...."}},
    {{".####.", "##..##", "##..##", "##..##", "##.###", "##.##.", ".##.##"}},
    {{"#####.", "##..##", "##..##", "#####.", "####..", "##.##.", "##..##"}},
    {{".####.", "##..##", "##....", ".####.", "....##", "##..##", ".####."}},
    {{"######", "..##..", "..##..", "..##..", "..##..", "..##..", "..##.."}},
    {{"##..##", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."}},
    {{"##..##", "##..##", "##..##", "##..##", ".#..#.", ".####.", "..##.."}},
    {{"##..##", "##..##", "##..##", "##..##", "######", "######", "##..##"}},
    {{"##..##", "##..##", ".####.", "..##..", ".####.", "##..##", "##..##"}},
    {{"##..##", "##..##", "##..##", ".####.", "..##..", "..##..", "..##.."}},
    {{"######", "....##", "...##.", "..##..", ".##...", "##....", "######"}},
    {{"......", "......", "......", "......", "......", "......", "######"}},
    {{"......", "##..##", ".####.", "######", ".####.", "##..##", "......"}},
    {},
    {{".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {{".####.", "##..##", "....##", "...##.", "..##..", "......", "..##.."}},
    {{"..", "##", "##", "..", "..", "##", "##"}},
    {{"......", "..##..", "..##..", "######", "..##..", "..##..", "......"}},
    {{"##...#", "##..##", "...##.", "..##..", ".##...", "##..##", "#...##"}},
    {{"..", "##", "##", "..", "##", "##", "#."}},
    {},
    {},
    {},
    {},
}};

// The tiny glyphs, 3 x 5, for the characters '!' to '`'.
constexpr std::array<std::array<std::string_view, 5>, 64> kTiny = {{
    {".#.", ".#.", ".#.", "...", ".#."},  // !
    {"#.#", "#.#", "...", "...", "..."},  // "
    {"#.#", "###", "#.#", "###", "#.#"},  // #
    {".##", "##.", ".#.", ".##", "##."},  // $
    {"#.#", "..#", ".#.", "#..", "#.#"},  // %
    {".#.", "#.#", ".#.", "#.#", ".##"},  // &
    {".#.", ".#.", "...", "...", "..."},  // '
    {"..#", ".#.", ".#.", ".#.", "..#"},  // (
    {"#..", ".#.", ".#.", ".#.", "#.."},  // )
    {"...", "#.#", ".#.", "#.#", "..."},  // *
    {"...", ".#.", "###", ".#.", "..."},  // +
    {"...", "...", "...", ".#.", "#.."},  // ,
    {"...", "...", "###", "...", "..."},  // -
    {"...", "...", "...", "...", ".#."},  // .
    {"..#", "..#", ".#.", "#..", "#.."},  // /
    {"###", "#.#", "#.#", "#.#", "###"},  // 0
    {".#.", "##.", ".#.", ".#.", "###"},  // 1
    {"###", "..#", "###", "#..", "###"},  // 2
    {"###", "..#", ".##", "..#", "###"},  // 3
    {"#.#", "#.#", "###", "..#", "..#"},  // 4
    {"###", "#..", "###", "..#", "###"},  // 5
    {"###", "#..", "###", "#.#", "###"},  // 6
    {"###", "..#", "..#", ".#.", ".#."},  // 7
    {"###", "#.#", "###", "#.#", "###"},  // 8
    {"###", "#.#", "###", "..#", "###"},  // 9
    {"...", ".#.", "...", ".#.", "..."},  // :
    {"...", ".#.", "...", ".#.", "#.."},  // ;
    {"..#", ".#.", "#..", ".#.", "..#"},  // <
    {"...", "###", "...", "###", "..."},  // =
    {"#..", ".#.", "..#", ".#.", "#.."},  // >
    {"###", "..#", ".##", "...", ".#."},  // ?
    {"###", "#.#", "#.#", "#..", ".##"},  // @
    {".#.", "#.#", "###", "#.#", "#.#"},  // A
    {"##.", "#.#", "##.", "#.#", "##."},  // B
    {".##", "#..", "#..", "#..", ".##"},  // C
    {"##.", "#.#", "#.#", "#.#", "##."},  // D
    {"###", "#..", "##.", "#..", "###"},  // E
    {"###", "#..", "##.", "#..", "#.."},  // F
    {".##", "#..", "#.#", "#.#", ".##"},  // G
    {"#.#", "#.#", "###", "#.#", "#.#"},  // H
    {"###", ".#.", ".#.", ".#.", "###"},  // I
    {"..#", "..#", "..#", "#.#", ".#."},  // J
    {"#.#", "#.#", "##.", "#.#", "#.#"},  // K
    {"#..", "#..", "#..", "#..", "###"},  // L
    {"#.#", "###", "###", "#.#", "#.#"},  // M
    {"##.", "#.#", "#.#", "#.#", "#.#"},  // N
    {".#.", "#.#", "#.#", "#.#", ".#."},  // O
    {"##.", "#.#", "##.", "#..", "#.."},  // P
    {".#.", "#.#", "#.#", "##.", ".##"},  // Q
    {"##.", "#.#", "##.", "#.#", "#.#"},  // R
    {".##", "#..", ".#.", "..#", "##."},  // S
    {"###", ".#.", ".#.", ".#.", ".#."},  // T
    {"#.#", "#.#", "#.#", "#.#", "###"},  // U
    {"#.#", "#.#", "#.#", "#.#", ".#."},  // V
    {"#.#", "#.#", "###", "###", "#.#"},  // W
    {"#.#", "#.#", ".#.", "#.#", "#.#"},  // X
    {"#.#", "#.#", ".#.", ".#.", ".#."},  // Y
    {"###", "..#", ".#.", "#..", "###"},  // Z
    {"##.", "#..", "#..", "#..", "##."},  // [
    {"#..", "#..", ".#.", "..#", "..#"},  // backslash
    {".##", "..#", "..#", "..#", ".##"},  // ]
    {".#.", "#.#", "...", "...", "..."},  // ^
    {"...", "...", "...", "...", "###"},  // _
    {"#..", ".#.", "...", "...", "..."},  // `
}};

// The glyph number of a character, or -1 when the font has none.
int GlyphNumber(char ch) {
  // Digits take glyphs 8..17 and capitals 18..43, so 'C' is 18 + 2 = 20. Lower case letters have
  // no entry and give -1, which is why LayoutFontText folds case before it calls this. The cursor,
  // glyph 44, has no character here and can be reached by number only.
  if (ch >= '0' && ch <= '9') return 8 + (ch - '0');
  if (ch >= 'A' && ch <= 'Z') return 18 + (ch - 'A');
  switch (ch) {
    case '\'':
      return 1;
    case '(':
      return 2;
    case ')':
      return 3;
    case ',':
      return 4;
    case '.':
      return 6;
    case '/':
      return 7;
    case '*':
      return 45;
    case '-':
      return 47;
    case '?':
      return 48;
    case ':':
      return 49;
    case '+':
      return 50;
    case '%':
      return 51;
    case ';':
      return 52;
    default:
      return -1;
  }
}

// The first row stands for the whole shape, which holds as long as all rows of a shape have one
// length.
template <size_t N>
int ShapeWidth(const std::array<std::string_view, N>& rows) {
  return static_cast<int>(rows[0].size());
}

// Paints only the '#' cells and leaves the others as they are on the canvas, so the shape's
// background keeps whatever was there before.
template <size_t N>
void DrawShape(SpriteCanvas& c, int x, int y,
               const std::array<std::string_view, N>& rows, uint8_t value) {
  for (size_t j = 0; j < N; ++j) {
    for (size_t i = 0; i < rows[j].size(); ++i) {
      if (rows[j][i] == '#') {
        c.Set(x + static_cast<int>(i), y + static_cast<int>(j), value);
      }
    }
  }
}

// White glyph, dark shadow one pixel down and right, in a box one pixel
// larger than the shape each way.
SpriteRecord Glyph(const Shape& shape, int rows, int emptyW, int emptyH) {
  // A shape written as {} has empty views in all rows, so testing the first one is enough. This
  // has to come before the normal path, which would take a width of 0 from it.
  if (shape.rows[0].empty()) {
    // No character: a hollow box, so the glyph is visibly a placeholder.
    SpriteCanvas c(emptyW + 1, rows + 1);
    // The box stands on the bottom row of the glyph, not at its top. With 5 rows and a height of 4
    // it covers rows 1..4; with 7 rows and a height of 5 it covers rows 2..6.
    const int top = rows - emptyH;
    for (int x = 0; x < emptyW; ++x) {
      c.Set(x, top, 2);
      c.Set(x, rows - 1, 2);
    }
    for (int y = top; y < rows; ++y) {
      c.Set(0, y, 2);
      c.Set(emptyW - 1, y, 2);
    }
    // The shadow comes after the outline because it is derived from the pixels already set; the
    // extra column and row of the canvas give it room on the right and at the bottom.
    c.DropShadow(8);
    return MakeSprite(c, 0, 0);
  }
  // Glyphs are proportional: a four-column letter in the small size gives a 5 x 6 sprite, while
  // the one-column full stop gives 2 x 6.
  const int w = static_cast<int>(shape.rows[0].size());
  SpriteCanvas c(w + 1, rows + 1);
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < w; ++i) {
      // The views are indexed without a bounds check, so each of the first rows entries must be at
      // least as long as the first one. A short row in a table would be read past its end.
      if (shape.rows[static_cast<size_t>(j)][static_cast<size_t>(i)] == '#') {
        c.Set(i, j, 2);
      }
    }
  }
  c.DropShadow(8);
  return MakeSprite(c, 0, 0);
}

// Tiny glyphs in white with a black shadow, like the line-drawn zero of the
// pattern numbers.
SpriteRecord TinyGlyph(const std::array<std::string_view, 5>& rows) {
  // Three columns and five rows plus the shadow give a 4 x 6 sprite for each tiny glyph.
  SpriteCanvas c(ShapeWidth(rows) + 1, 6);
  DrawShape(c, 0, 0, rows, 2);
  c.DropShadow(3);
  return MakeSprite(c, 0, 0);
}

SpriteRecord ColourChip(uint8_t value) {
  SpriteCanvas c(7, 7);
  // The frame is value 3, except around the chip of value 3 itself, where it switches to 2 so that
  // the chip still stands out from its frame.
  const uint8_t edge = value == 3 ? 2 : 3;
  c.FillRect(0, 0, 7, 7, edge);
  if (value == 0) {
    // Value 0 is transparent: show a crossed-out hole.
    for (int i = 1; i < 6; ++i) {
      c.Set(i, i, 2);
      c.Set(6 - i, i, 2);
    }
    // Runs after the diagonals and clears only cells that still hold the frame value. The cross
    // was drawn in 2 and the frame here is 3, so the cross survives and the rest of the 5 x 5
    // interior becomes transparent.
    for (int y = 1; y < 6; ++y) {
      for (int x = 1; x < 6; ++x) {
        if (c.At(x, y) == edge) c.Set(x, y, 0);
      }
    }
  } else {
    c.FillRect(1, 1, 5, 5, value);
  }
  // Cell (3, 3) is the middle of the 7 x 7 chip, so chips are placed by their centre.
  return MakeSprite(c, 3, 3);
}

// An arrow pointing toward direction 0..7 (0 up, clockwise).
SpriteRecord Arrow(int direction, int size, uint8_t colour) {
  // An odd side gives the arrow a true centre pixel at (size, size), around which it is turned.
  // Size 3 makes a 7 x 7 arrow on an 8 x 8 canvas, the last row and column being for the shadow.
  const int n = size * 2 + 1;
  SpriteCanvas c(n + 1, n + 1);
  const double a = direction * std::numbers::pi / 4;
  // The unit vector of the direction. Canvas y grows downward, hence the minus sign: direction 0
  // gives (0, -1), which is up, and direction 2 gives (1, 0), which is right.
  const double dx = std::sin(a), dy = -std::cos(a);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const double px = x - size, py = y - size;
      // Splits the offset from the centre into the distance along the arrow and the distance to
      // the side of its axis, so one pair of tests serves all eight directions.
      const double along = px * dx + py * dy;
      const double across = std::abs(px * dy - py * dx);
      // Head: a triangle toward the tip; shaft: a short bar behind it.
      const bool head = along >= -0.5 && across <= (size - along) * 0.9 + 0.2;
      // The limit of 0.7 keeps the shaft one pixel wide in every direction: on a diagonal the
      // neighbouring pixels lie about 0.707 off the axis, just outside it. The lower bound on
      // along stops diagonal shafts from running into the corner of the square.
      const bool shaft = along < -0.5 && along >= -size - 0.4 && across <= 0.7;
      if (head || shaft) c.Set(x, y, colour);
    }
  }
  c.DropShadow(8);
  return MakeSprite(c, size, size);
}

// The frame indexes the patch table directly, so it must be 0..3.
SpriteRecord SmallBall(int frame) {
  SpriteCanvas c(6, 6);
  c.Stamp(0, 0,
          std::array<std::string_view, 5>{".222.", "22222", "22222", "22221",
                                          ".221."});
  // A dark patch that moves round as the ball turns.
  static constexpr int kPatch[4][2] = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
  c.Set(kPatch[frame][0], kPatch[frame][1], 3);
  // A lighter spot sits diagonally opposite the dark one, two steps on in the table. Frame 1 puts
  // the dark patch at (3, 1) and the lighter one at (1, 3), and the remainder wraps frames 2 and 3
  // back to the start.
  c.Set(kPatch[(frame + 2) % 4][0], kPatch[(frame + 2) % 4][1], 1);
  c.DropShadow(8);
  return MakeSprite(c, 2, 2);
}

// Sizes its canvas from the first row and the number of rows, so the list must not be empty and
// its rows should share one length.
SpriteRecord Mark(std::initializer_list<std::string_view> rows,
                  uint8_t shadow) {
  SpriteCanvas c(static_cast<int>(rows.begin()->size()) + 1,
                 static_cast<int>(rows.size()) + 1);
  // The span only refers to the list's own storage, which lasts for the duration of this call.
  c.Stamp(0, 0, std::span<const std::string_view>(rows.begin(), rows.size()));
  c.DropShadow(shadow);
  // The centre is taken from the canvas with the shadow included: a 5 x 5 mark has a 6 x 6 canvas
  // and gets (3, 3), the 3 x 3 bullet gets (2, 2).
  return MakeSprite(c, c.Width() / 2, c.Height() / 2);
}

// Draws one corner and derives the other three from the two low bits of the number: bit 0 mirrors
// left to right, bit 1 turns the picture upside down, and corner 3 gets both. The shadow is
// dropped before the mirroring, so it is mirrored together with the lines.
SpriteRecord CornerBracket(int corner) {
  SpriteCanvas c(6, 6);
  c.HLine(0, 4, 0, 2);
  c.VLine(0, 0, 4, 2);
  c.DropShadow(8);
  if (corner & 1) c.MirrorX();
  if (corner & 2) {
    // The flip needs a second canvas. Writing row y to row 5 - y in place would overwrite rows
    // that have not been read yet.
    SpriteCanvas flipped(6, 6);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 6; ++x) flipped.Set(x, 5 - y, c.At(x, y));
    }
    c = flipped;
  }
  return MakeSprite(c, 0, 0);
}

SpriteRecord PlayerMarker(uint8_t colour) {
  SpriteCanvas c(8, 7);
  c.Stamp(0, 0,
          std::array<std::string_view, 5>{"3333333", "3xxxxx3", ".3xxx3.",
                                          "..3x3..", "...3..."});
  // Stamp leaves the 'x' cells alone; they take the marker's colour.
  c.FillRect(1, 1, 5, 1, colour);
  // These fills must match the 'x' cells of the stamp row by row: five in row 1, three in row 2
  // and one in row 3. A change to the outline needs the same change here.
  c.FillRect(2, 2, 3, 1, colour);
  c.Set(3, 3, colour);
  c.DropShadow(8);
  // The tip of the marker is at (3, 4), so a reference point at (3, 6) leaves the marker hovering
  // just above the spot it is placed on.
  return MakeSprite(c, 3, 6);
}

// The two field colours swap sides from row 4 downward, which gives a quartered shield: 'b' is on
// the left in the upper part and on the right in the lower part.
SpriteRecord Shield() {
  SpriteCanvas c(10, 11);
  c.Stamp(0, 0,
          std::array<std::string_view, 10>{
              "333333333", "3bbbbaaa3", "3bbbbaaa3", "3bbbbaaa3", "3aaaabbb3",
              "3aaaabbb3", ".3aaabb3.", ".3aaabb3.", "..3aab3..", "...333..."});
  c.DropShadow(8);
  return MakeSprite(c, 4, 5);
}

}  // namespace

// Walks the text with a pen position x in output pixels, so every advance is multiplied by scale.
// Nothing is drawn here; the caller decides in plot what a pixel becomes.
int LayoutFontText(std::string_view text, bool big, int scale,
                   const std::function<void(int, int)>& plot) {
  int x = 0;
  for (const char raw : text) {
    const char ch =
        raw >= 'a' && raw <= 'z' ? static_cast<char>(raw - 32) : raw;
    if (ch == ' ') {
      // A space has no shape, so its advance is fixed at 4 or 6 columns, without the two extra
      // columns that follow a glyph.
      x += (big ? 6 : 4) * scale;
      continue;
    }
    const int glyph = GlyphNumber(ch);
    // Characters the font lacks are dropped without moving the pen, so their neighbours close up
    // as if they were not in the text.
    if (glyph < 0) continue;
    const Shape& shape = (big ? kBig : kSmall)[static_cast<size_t>(glyph)];
    const int rows = big ? 7 : 5;
    const int w = static_cast<int>(shape.rows[0].size());
    for (int j = 0; j < rows; ++j) {
      for (int i = 0; i < w; ++i) {
        if (shape.rows[static_cast<size_t>(j)][static_cast<size_t>(i)] != '#') {
          continue;
        }
        // Each shape pixel becomes a square block. At scale 3, column 2 of a glyph covers x + 6 ..
        // x + 8.
        for (int b = 0; b < scale; ++b) {
          for (int a = 0; a < scale; ++a)
            plot(x + i * scale + a, j * scale + b);
        }
      }
    }
    // The glyph, its shadow column and the gap of the game's text layout.
    x += (w + 2) * scale;
  }
  // Takes off the shadow column and the gap added after the last glyph. Small "A1" at scale 1
  // advances 6 + 6 = 12 and returns 10, the width of two four-column glyphs with two columns
  // between them.
  return x - 2 * scale;
}

int DrawCanvasText(SpriteCanvas& canvas, int x, int y, std::string_view text,
                   bool big, int scale, uint8_t colour) {
  // Offsets each plotted pixel by the start position. The callback captures by reference, which
  // works because LayoutFontText calls it only before returning.
  return x + LayoutFontText(text, big, scale, [&](int px, int py) {
           canvas.Set(x + px, y + py, colour);
         });
}

std::vector<SpriteRecord> BuildCharsetSprites() {
  // All slots exist from the start and are assigned by number, so the blocks below do not depend
  // on each other's order. Together they cover 0..226 without gaps, and a new sprite needs a
  // higher kCharsetSpriteCount.
  std::vector<SpriteRecord> out(kCharsetSpriteCount);
  for (int g = 0; g < kBigGlyphOffset; ++g) {
    // One pass fills both sizes, since the two tables share their glyph numbers: 'A' is small
    // sprite 18 and big sprite 18 + 57 = 75. The last two arguments size the hollow box of glyphs
    // without a character.
    out[static_cast<size_t>(g)] =
        Glyph(kSmall[static_cast<size_t>(g)], 5, 4, 4);
    out[static_cast<size_t>(g + kBigGlyphOffset)] =
        Glyph(kBig[static_cast<size_t>(g)], 7, 5, 5);
  }
  // Sprites 114..129: chips of the sixteen sprite values.
  for (int v = 0; v < 16; ++v) {
    out[static_cast<size_t>(114 + v)] = ColourChip(static_cast<uint8_t>(v));
  }
  // 130..137: direction arrows; 138..141: a turning ball.
  for (int d = 0; d < 8; ++d)
    out[static_cast<size_t>(130 + d)] = Arrow(d, 3, 2);
  for (int f = 0; f < 4; ++f) out[static_cast<size_t>(138 + f)] = SmallBall(f);
  out[142] = Mark({"....2", "...22", "2.22.", "222..", ".2..."}, 8);  // tick
  out[143] = Mark({"a...a", ".a.a.", "..a..", ".a.a.", "a...a"}, 8);  // cross
  out[144] = Mark({"..f..", "..f..", "fffff", ".fff.", ".f.f."}, 8);  // star
  out[145] = Mark({".2.", "222", ".2."}, 8);                          // bullet
  // 146..209: the tiny glyphs of '!' .. '`' (the pattern-number digits are
  // among them at 162..170).
  for (int ch = '!'; ch <= '`'; ++ch) {
    // The base is added to the character code itself: '!' is 33 and lands on 146, '`' is 96 and
    // lands on 209. The table starts at '!', so its index is the code less 33, which runs 0..63
    // for its 64 entries.
    out[static_cast<size_t>(kTinyGlyphBase + ch)] =
        TinyGlyph(kTiny[static_cast<size_t>(ch - '!')]);
  }
  // 210..217: small pointers in yellow; 218..221: frame corners.
  for (int d = 0; d < 8; ++d) {
    // The same arrow at size 2, which gives a 6 x 6 canvas in place of the 8 x 8 one of sprites
    // 130..137.
    out[static_cast<size_t>(210 + d)] = Arrow(d, 2, 15);
  }
  for (int k = 0; k < 4; ++k)
    out[static_cast<size_t>(218 + k)] = CornerBracket(k);
  // 222..225: markers over the players of each side, the ball and a keeper.
  out[222] = PlayerMarker(10);
  out[223] = PlayerMarker(11);
  out[224] = PlayerMarker(2);
  out[225] = PlayerMarker(15);
  // This is the last slot, kCharsetSpriteCount - 1.
  out[226] = Shield();
  return out;
}

}  // namespace vokra::mkgame
