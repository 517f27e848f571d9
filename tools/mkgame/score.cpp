/*
 * Draws the scoreboard, ball, marker and icon sprites in code and returns them as one ordered
 * list. Each helper paints palette values on a small canvas, usually adds an outline or shadow,
 * and turns it into a sprite with a hot spot. Text goes through the font layout twice, once to
 * measure and once to paint. The builder at the end fixes the order, and a sprite's place in the
 * list is its position in SCORE.DAT, so the ball constants in the header hold only while nothing
 * is inserted or removed before them.
 */
#include "mkgame/score.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include "mkgame/canvas.h"
#include "mkgame/figures.h"
#include "mkgame/font.h"

namespace vokra::mkgame {
namespace {

// Runs the layout with a callback that paints nothing, just to get the width. The canvas comes
// back blank; callers run the same layout again with a painting callback, and must pass the same
// size and scale or the text won't fit.
SpriteCanvas TextCanvas(std::string_view text, bool big, int scale) {
  const int w = LayoutFontText(text, big, scale, [](int, int) {});
  return SpriteCanvas(w, (big ? 7 : 5) * scale);
}

// Scoreboard digits: the big font's shapes doubled, white over light grey
// with a black outline, so they read on any background.
SpriteRecord BigDigit(std::string_view ch) {
  // The doubled shape is 14 rows high, so rows 0..6 get value 2 and rows 7..13 get value 1. It is
  // then copied one pixel in from the edge of a larger canvas, which leaves room for the outline
  // on all four sides.
  SpriteCanvas shape = TextCanvas(ch, true, 2);
  LayoutFontText(ch, true, 2, [&](int x, int y) {
    shape.Set(x, y, y < shape.Height() / 2 ? 2 : 1);
  });
  SpriteCanvas c(shape.Width() + 2, shape.Height() + 2);
  c.Blit(shape, 1, 1);
  c.Outline(3);
  return MakeSprite(c, c.Width() / 2, c.Height() / 2);
}

// Seven segments: a, b, c, d, e, f, g as bits 0..6.
constexpr std::array<uint8_t, 10> kSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                               0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Unlit segments are drawn too, in value 8, so a digit keeps its full shape on the dark field.
// Passing 0 gives a digit with nothing lit.
SpriteRecord LedDigit(int segments) {
  SpriteCanvas c(8, 12);
  c.FillRect(0, 0, 8, 12, 3);
  auto seg = [&](int bit, int x, int y, int w, int h) {
    c.FillRect(x, y, w, h, (segments >> bit) & 1 ? 15 : 8);
  };
  seg(0, 2, 1, 4, 1);
  seg(1, 6, 2, 1, 3);
  seg(2, 6, 6, 1, 4);
  seg(3, 2, 10, 4, 1);
  seg(4, 1, 6, 1, 4);
  seg(5, 1, 2, 1, 3);
  seg(6, 2, 5, 4, 1);
  return MakeSprite(c, 4, 6);
}

SpriteRecord LedColon() {
  SpriteCanvas c(4, 12);
  c.FillRect(0, 0, 4, 12, 3);
  c.FillRect(1, 3, 2, 2, 15);
  c.FillRect(1, 7, 2, 2, 15);
  return MakeSprite(c, 2, 6);
}

// The glyph stays in the top left corner and the two spare columns and rows take the shadow. The
// hot spot is that corner, so these glyphs are placed by their left edge, unlike the centred big
// digits.
SpriteRecord MediumGlyph(std::string_view ch) {
  SpriteCanvas shape = TextCanvas(ch, false, 2);
  LayoutFontText(ch, false, 2, [&](int x, int y) { shape.Set(x, y, 2); });
  SpriteCanvas c(shape.Width() + 2, shape.Height() + 2);
  c.Blit(shape, 0, 0);
  c.DropShadow(8);
  return MakeSprite(c, 0, 0);
}

// The caps only add vertical edge lines. A piece without them has just the horizontal lines, so it
// can be repeated between a left and a right end without a visible joint.
SpriteRecord Panel(int w, int h, bool leftCap, bool rightCap) {
  SpriteCanvas c(w, h);
  c.FillRect(0, 0, w, h, 3);
  c.HLine(0, w - 1, 0, 1);
  c.HLine(0, w - 1, h - 1, 8);
  c.HLine(0, w - 1, 1, 9);
  if (leftCap) {
    c.VLine(0, 0, h - 1, 1);
    c.VLine(1, 1, h - 2, 9);
  }
  if (rightCap) {
    c.VLine(w - 1, 0, h - 1, 8);
  }
  return MakeSprite(c, 0, 0);
}

// The score panel: two team colour bars either side of a dark field.
SpriteRecord ScorePanel() {
  SpriteCanvas c(96, 20);
  c.FillRect(0, 0, 96, 20, 3);
  c.FillRect(2, 2, 10, 16, 10);
  c.FillRect(84, 2, 10, 16, 11);
  c.HLine(0, 95, 0, 1);
  c.HLine(0, 95, 19, 8);
  c.VLine(0, 0, 19, 1);
  c.VLine(95, 0, 19, 8);
  // The dash between the two scores: columns 46..49 and rows 9..10, the middle of the 96 by 20
  // panel.
  c.FillRect(46, 9, 4, 2, 1);
  return MakeSprite(c, 48, 10);
}

// Shades a sphere pixel by pixel. Each pixel centre is mapped to -1..1 across the ball; with size
// 6, x = 0 gives dx = -0.83. Points outside the unit circle stay unpainted.
SpriteRecord Ball(int size, int frame) {
  SpriteCanvas c(size + 2, size + 2);
  const double r = size / 2.0;
  // A frame is an eighth of a turn, so frames 0..7 make one full roll and frame 8 would equal
  // frame 0.
  const double spin = frame * std::numbers::pi / 4;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double dx = (x + 0.5 - r) / r, dy = (y + 0.5 - r) / r;
      if (dx * dx + dy * dy > 1.0) continue;
      // Height of the visible half of the sphere above this pixel. The max keeps rounding at the
      // rim from handing sqrt a negative number.
      const double dz = std::sqrt(std::max(0.0, 1 - dx * dx - dy * dy));
      // Panels: dark patches on a sphere that turns about the x axis.
      const double yy = dy * std::cos(spin) - dz * std::sin(spin);
      const double zz = dy * std::sin(spin) + dz * std::cos(spin);
      // The patches are tested in the turned coordinates, so they travel with the ball. In frame 0
      // the first one covers the centre; in frame 4 zz is -dz, so it is on the far side and
      // hidden.
      const bool patch = (std::abs(dx) < 0.3 && std::abs(yy) < 0.3 && zz > 0) ||
                         (std::abs(zz) < 0.28 && std::abs(dx) > 0.55);
      // Light uses the unturned coordinates: the bright side stays at the upper left while the
      // patches roll past it.
      const double light = -0.5 * dx - 0.5 * dy + 0.7 * dz;
      uint8_t v = light > 0.35 ? 2 : 1;
      if (patch) v = 3;
      c.Set(x, y, v);
    }
  }
  c.Outline(8);
  return MakeSprite(c, (size + 1) / 2, (size + 1) / 2);
}

SpriteRecord BallShadow(int size) {
  SpriteCanvas c(size + 1, size / 2 + 2);
  // The vertical radius is held to at least 1, because size / 4 is 0 for sizes below 4.
  c.FillEllipse(size / 2, (size / 2 + 1) / 2, size / 2, std::max(1, size / 4),
                8);
  return MakeSprite(c, size / 2, (size / 2 + 1) / 2);
}

// bob shifts the arrow down inside the canvas while the hot spot stays at (4, 8), so alternating 0
// and 1 makes it bob over a fixed point.
SpriteRecord Marker(uint8_t colour, int bob) {
  SpriteCanvas c(9, 9);
  c.Stamp(0, bob,
          std::array<std::string_view, 5>{"333333333", ".3xxxxx3.", "..3xxx3..",
                                          "...3x3...", "....3...."});
  // These fill the x cells of the stamp, row by row: columns 2..6, 3..5, then 4. They must come
  // after the stamp and move with bob as it does.
  c.HLine(2, 6, bob + 1, colour);
  c.HLine(3, 5, bob + 2, colour);
  c.Set(4, bob + 3, colour);
  return MakeSprite(c, 4, 8);
}

SpriteRecord Badge(ShirtPattern pattern) {
  SpriteCanvas c(14, 16);
  for (int y = 0; y < 15; ++y) {
    // A shield: straight sides, then tapering to a point.
    const int inset = y < 9 ? 0 : (y - 8);
    // Row 8 is still 13 pixels wide. Row 9 loses one pixel on each side, and by row 14 the inset
    // is 6, which leaves the single pixel x = 6.
    for (int x = inset; x < 13 - inset; ++x) {
      uint8_t v = 10;
      switch (pattern) {
        case ShirtPattern::kVerticalStripes:
          // Integer division makes the bands: x / 2 gives stripes two pixels wide, so columns 0..1
          // are 10 and 2..3 are 11. The hoops and chequers do the same with 3.
          v = (x / 2) % 2 ? 11 : 10;
          break;
        case ShirtPattern::kHoops:
          v = (y / 3) % 2 ? 11 : 10;
          break;
        case ShirtPattern::kHalves:
          v = x < 6 ? 10 : 11;
          break;
        case ShirtPattern::kSash:
          v = std::abs(x - y) < 2 ? 11 : 10;
          break;
        case ShirtPattern::kPinstripes:
          v = x % 4 == 1 ? 11 : 10;
          break;
        case ShirtPattern::kChequers:
          v = ((x / 3) + (y / 3)) % 2 ? 11 : 10;
          break;
        case ShirtPattern::kYoke:
          v = y < 5 ? 11 : 10;
          break;
        case ShirtPattern::kCentreStripe:
          v = (x >= 5 && x <= 7) ? 11 : 10;
          break;
        case ShirtPattern::kPlain:
          break;
      }
      c.Set(x, y, v);
    }
  }
  // The shield fills 13 by 15 pixels, so copying it to (1, 1) of a 15 by 17 canvas leaves exactly
  // one pixel all round for the outline.
  SpriteCanvas framed(15, 17);
  framed.Blit(c, 1, 1);
  framed.Outline(3);
  return MakeSprite(framed, 7, 8);
}

SpriteRecord Banner(std::string_view text, uint8_t fill) {
  SpriteCanvas letters = TextCanvas(text, true, 1);
  LayoutFontText(text, true, 1, [&](int x, int y) { letters.Set(x, y, 2); });
  const int w = letters.Width() + 12;
  SpriteCanvas c(w, 15);
  c.FillRect(0, 0, w, 15, fill);
  c.HLine(0, w - 1, 0, 2);
  c.HLine(0, w - 1, 14, 3);
  c.VLine(0, 0, 14, 2);
  c.VLine(w - 1, 0, 14, 3);
  // The letters get their shadow on a canvas of their own. On the plate, which is filled edge to
  // edge, the shadow couldn't follow the letter shapes.
  SpriteCanvas shadowed(letters.Width() + 1, letters.Height() + 1);
  shadowed.Blit(letters, 0, 0);
  shadowed.DropShadow(3);
  c.Blit(shadowed, 6, 4);
  return MakeSprite(c, w / 2, 7);
}

SpriteRecord Card(uint8_t colour) {
  SpriteCanvas c(8, 11);
  c.FillRect(1, 0, 6, 10, colour);
  c.VLine(0, 0, 9, 3);
  c.VLine(7, 0, 9, 3);
  c.HLine(1, 6, 10, 3);
  c.Set(2, 1, 2);
  c.Set(2, 2, 2);
  return MakeSprite(c, 4, 10);
}

// The first row sets the width, so rows must hold at least one string and no row should be longer
// than the first. The extra column and row are for the shadow.
SpriteRecord Icon(std::initializer_list<std::string_view> rows) {
  SpriteCanvas c(static_cast<int>(rows.begin()->size()) + 1,
                 static_cast<int>(rows.size()) + 1);
  c.Stamp(0, 0, std::span<const std::string_view>(rows.begin(), rows.size()));
  c.DropShadow(8);
  return MakeSprite(c, c.Width() / 2, c.Height() / 2);
}

SpriteRecord RadarPitch() {
  SpriteCanvas c(44, 60);
  c.FillRect(0, 0, 44, 60, 14);
  for (int y = 0; y < 60; y += 8) c.FillRect(0, y, 44, 4, 14);
  c.HLine(2, 41, 2, 2);
  c.HLine(2, 41, 57, 2);
  c.VLine(2, 2, 57, 2);
  c.VLine(41, 2, 57, 2);
  c.HLine(2, 41, 29, 2);
  // The centre circle is a disc of radius 5 with a radius 4 disc of grass on top. This also clears
  // the halfway line inside the circle.
  c.FillEllipse(21, 29, 5, 5, 2);
  c.FillEllipse(21, 29, 4, 4, 14);
  c.HLine(13, 30, 10, 2);
  c.VLine(13, 2, 10, 2);
  c.VLine(30, 2, 10, 2);
  c.HLine(13, 30, 49, 2);
  c.VLine(13, 49, 57, 2);
  c.VLine(30, 49, 57, 2);
  c.Outline(3);
  SpriteCanvas framed(46, 62);
  framed.Blit(c, 1, 1);
  framed.Outline(1);
  return MakeSprite(framed, 0, 0);
}

SpriteRecord Dot(uint8_t colour, int size) {
  SpriteCanvas c(size + 1, size + 1);
  c.FillRect(0, 0, size, size, colour);
  c.DropShadow(3);
  return MakeSprite(c, size / 2, size / 2);
}

// digit must be 0..9: it indexes the table unchecked. Dots sit two pixels apart starting at 1, so
// the last lands on (9, 13) and a one-pixel border remains in the 11 by 15 canvas.
SpriteRecord MatrixDigit(int digit) {
  // 5 x 7 dot matrix from the big font's shape, scaled down by sampling.
  static constexpr std::array<std::array<std::string_view, 7>, 10> kDots = {{
      {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},
      {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
      {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
      {"####.", "....#", "....#", ".###.", "....#", "....#", "####."},
      {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
      {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
      {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."},
      {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},
      {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
      {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."},
  }};
  SpriteCanvas c(11, 15);
  c.FillRect(0, 0, 11, 15, 3);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 5; ++x) {
      const bool on = kDots[static_cast<size_t>(digit)][static_cast<size_t>(y)]
                           [static_cast<size_t>(x)] == '#';
      c.Set(1 + x * 2, 1 + y * 2, on ? 10 : 8);
    }
  }
  return MakeSprite(c, 5, 7);
}

// Cells count up from the bottom: cell 0 is at row 22 and cell 7 at row 1. Level 5 lights four
// cells in 14 and one in 15, and the other three stay 8.
SpriteRecord PowerBar(int level) {
  SpriteCanvas c(8, 26);
  c.FillRect(0, 0, 8, 26, 3);
  c.VLine(0, 0, 25, 1);
  c.HLine(0, 7, 0, 1);
  for (int i = 0; i < 8; ++i) {
    // Green at the bottom, yellow, then red at the top.
    const uint8_t lit = i < 4 ? 14 : (i < 6 ? 15 : 10);
    c.FillRect(2, 22 - i * 3, 4, 2, i < level ? lit : 8);
  }
  return MakeSprite(c, 4, 25);
}

}  // namespace

std::vector<SpriteRecord> BuildScoreSprites() {
  std::vector<SpriteRecord> out;
  out.reserve(kScoreSpriteCount);
  const char* digits = "0123456789";
  // The length 1 matters: it cuts a single character out of the digit string, where a plain
  // pointer would take the rest of the string too.
  for (int d = 0; d < 10; ++d) out.push_back(BigDigit({digits + d, 1}));
  out.push_back(BigDigit(":"));
  out.push_back(BigDigit("-"));
  for (int d = 0; d < 10; ++d) out.push_back(LedDigit(kSegments[d]));
  out.push_back(LedColon());
  // A clock digit with all segments dark, for an empty place.
  out.push_back(LedDigit(0));
  for (int d = 0; d < 10; ++d) out.push_back(MediumGlyph({digits + d, 1}));
  out.push_back(MediumGlyph("-"));
  out.push_back(Panel(8, 18, true, false));
  out.push_back(Panel(16, 18, false, false));
  out.push_back(Panel(8, 18, false, true));
  out.push_back(ScorePanel());
  out.push_back(Panel(40, 16, true, true));
  // 40..55: the ball.
  for (int f = 0; f < 8; ++f) out.push_back(Ball(6, f));
  // Sizes 7..10, shown at frames 0, 2, 4 and 6, so the ball also turns a quarter between one size
  // and the next.
  for (int s = 0; s < 4; ++s) out.push_back(Ball(7 + s, s * 2));
  for (int s = 0; s < 4; ++s) out.push_back(BallShadow(5 + s));
  // 56..63: markers over the controlled players, two bobbing frames each.
  for (uint8_t colour : {10, 11, 15, 2}) {
    out.push_back(Marker(colour, 0));
    out.push_back(Marker(colour, 1));
  }
  for (ShirtPattern p : {ShirtPattern::kPlain, ShirtPattern::kVerticalStripes,
                         ShirtPattern::kHoops, ShirtPattern::kHalves,
                         ShirtPattern::kSash, ShirtPattern::kPinstripes,
                         ShirtPattern::kChequers, ShirtPattern::kYoke}) {
    out.push_back(Badge(p));
  }
  out.push_back(Banner("GOAL", 10));
  out.push_back(Banner("HALF TIME", 11));
  out.push_back(Banner("FULL TIME", 11));
  out.push_back(Banner("REPLAY", 12));
  out.push_back(Card(15));
  out.push_back(Card(10));
  out.push_back(Icon({"..33...", ".3223..", "322223.", "3222233", ".3223.3",
                      "..33..."}));  // whistle
  out.push_back(Icon({"3aaa", "3aa.", "3a..", "3...", "3...", "3...",
                      "3..."}));  // corner flag
  out.push_back(RadarPitch());
  out.push_back(Dot(10, 2));
  out.push_back(Dot(11, 2));
  out.push_back(Dot(2, 2));
  out.push_back(Dot(15, 2));
  {
    SpriteCanvas frame(10, 8);
    frame.HLine(0, 9, 0, 2);
    frame.HLine(0, 9, 7, 2);
    frame.VLine(0, 0, 7, 2);
    frame.VLine(9, 0, 7, 2);
    out.push_back(MakeSprite(frame, 5, 4));
  }
  out.push_back(Icon({"2222222", "2.2.2.2", "22.2.22", "2.2.2.2"}));  // goal
  out.push_back(Icon({"..333..", ".32223.", "3222323", "3223223", "3222223",
                      ".32223.", "..333.."}));  // stopwatch
  // Sprites 88..97, in digit order.
  for (int d = 0; d < 10; ++d) out.push_back(MatrixDigit(d));
  {
    SpriteCanvas board(28, 18);
    board.FillRect(0, 0, 28, 16, 3);
    board.HLine(0, 27, 0, 1);
    board.VLine(0, 0, 15, 1);
    board.VLine(27, 0, 15, 1);
    board.HLine(0, 27, 15, 1);
    // Two short posts below the board in rows 16..17. The hot spot is at their foot, so the board
    // stands on the point where it is placed.
    board.VLine(13, 16, 17, 1);
    board.VLine(14, 16, 17, 1);
    out.push_back(MakeSprite(board, 14, 17));
  }
  // Sprites 99..106; level 0 has no sprite.
  for (int level = 1; level <= 8; ++level) out.push_back(PowerBar(level));
  out.push_back(Icon({"f.f.f", ".fff.", "fffff", ".fff.", "f.f.f"}));  // sun
  out.push_back(Icon({"..222..", ".22222.", "2222222", ".11111."}));   // cloud
  out.push_back(
      Icon({"..111..", ".11111.", "1111111", ".d.d.d.", "d.d.d.."}));  // rain
  out.push_back(Icon({"2.2.2", ".222.", "22.22", ".222.", "2.2.2"}));  // snow
  out.push_back(Icon({"..e.....", ".eee..a.", "eeeee.a.", "..e..aaa",
                      "..e...a."}));  // substitution
  out.push_back(Icon({"22a22", "22a22", "aaaaa", "22a22", "22a22"}));  // injury
  out.push_back(Icon({"fffffff", "ff333ff", "f3ffff.", "ff333ff",
                      "fffffff"}));  // captain's armband
  return out;
}

}  // namespace vokra::mkgame
