/*
 * Checks how game text is mapped to glyphs, measured, placed, coloured and given a background. The
 * fixture fills the shared sprite table with glyphs that carry their own number in their pixels,
 * the code under test draws them into a guarded frame, and the frame is scanned back into a list
 * of glyphs and positions to compare with the expected one. Reading back works only when the text
 * is drawn with colour -1, which leaves the glyph pixels as they are; tests of colour and
 * background look at single pixels or count them. Tests may edit the sprite table, because it is
 * reset after each one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/game_text.h"
#include "core/sprite_draw.h"
#include "core/sprite_table.h"
#include "guarded_frame.h"

namespace vokra {
namespace {

using testing::GuardedFrame;

// Sprite pixels are four bits wide, so a value above 15 cannot come from a glyph and marks a pixel
// that nothing has drawn on.
constexpr uint8_t kBack = 0xEE;
constexpr uint8_t kMarker = 15;

// Solid glyphs, 5x6 in the small font and 7x8 in the big one, that name
// themselves: the top-left pixel is a marker and the two pixels right of it
// hold the glyph number in base 14, so a drawn frame can be read back as a
// list of glyphs and their positions.
SpriteRecord SelfNamingGlyph(int glyph, int width, int height) {
  // Each row takes 8 bytes, two pixels to a byte with the left one in the high half. A glyph 5
  // wide uses two and a half of them, and the rest stay 0, which draws as transparent.
  SpriteRecord r;
  r.width = static_cast<int16_t>(width);
  r.height = static_cast<int16_t>(height);
  r.units = 1;
  r.dataSize = static_cast<int16_t>(8 * height);
  r.pixels.assign(r.dataSize, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t v = 1;
      if (y == 0 && x == 0) v = kMarker;
      // Base 14 plus one keeps both digits within 1 to 14, clear of the transparent 0 and the
      // marker 15. Glyph 18, the small A, is stored as 2 and 5 and read back as (2 - 1) * 14 + (5
      // - 1) = 18.
      if (y == 0 && x == 1) v = static_cast<uint8_t>(1 + glyph / 14);
      if (y == 0 && x == 2) v = static_cast<uint8_t>(1 + glyph % 14);
      uint8_t& b = r.pixels[y * 8 + x / 2];
      // The two pixels of a byte are merged with OR, which relies on the buffer having been zeroed
      // above.
      b |= static_cast<uint8_t>(x % 2 == 0 ? v << 4 : v);
    }
  }
  return r;
}

struct Placed {
  int x, y;
  int glyph;
  // EXPECT_EQ on two vectors of Placed needs this comparison.
  bool operator==(const Placed&) const = default;
};

void PrintTo(const Placed& p, std::ostream* os) {
  *os << "glyph " << p.glyph << " at (" << p.x << "," << p.y << ")";
}

// The glyphs whose top-left corner is visible, in reading order.
std::vector<Placed> ReadGlyphs(GuardedFrame& f) {
  // Rows are scanned from the top and each from the left, so an expected list must be sorted by y
  // first and x second, whatever order the glyphs were drawn in.
  std::vector<Placed> found;
  for (int y = 0; y < 200; ++y) {
    // Both digits must lie on the screen as well, so a glyph whose corner is in column 318 or 319
    // is not reported.
    for (int x = 0; x + 2 < 320; ++x) {
      if (f.At(x, y) != kMarker) continue;
      found.push_back({x, y, (f.At(x + 1, y) - 1) * 14 + (f.At(x + 2, y) - 1)});
    }
  }
  return found;
}

// An expected glyph, given by its character so that the tables stay readable; Glyphs turns it into
// a number for the chosen font.
struct Expect {
  char ch;
  int x, y;
};

std::vector<Placed> Glyphs(const std::vector<Expect>& list, bool big) {
  std::vector<Placed> out;
  for (const Expect& e : list) {
    // The expected numbers come from GlyphForChar itself, so these lists check placement; the
    // mapping has its own test, against a table written out by hand.
    out.push_back({e.x, e.y, GlyphForChar(static_cast<uint8_t>(e.ch), big)});
  }
  return out;
}

class GameText : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& table = Sprites().table;
    // The small font takes entries 0 to 56 and the big one 57 to 113, in the same order, so a
    // character's two glyphs are 57 apart.
    for (int g = 0; g < 57; ++g) {
      table[g] = SelfNamingGlyph(g, 5, 6);
      table[g + 57] = SelfNamingGlyph(g + 57, 7, 8);
    }
  }
  void TearDown() override { ResetSpriteState(); }

  // Changes a small-font glyph only, and keeps its number and width. It is static so that lambdas
  // without a capture can call it.
  static void SetGlyphHeight(char ch, int height) {
    const uint8_t g = GlyphForChar(static_cast<uint8_t>(ch), false);
    Sprites().table[g] = SelfNamingGlyph(g, 5, height);
  }
};

TEST(GlyphForChar, MapsEveryCodeAsTheFontTableSays) {
  std::map<int, int> table = {{'\t', GLYPH_TAB},
                              {'\n', GLYPH_NEWLINE},
                              {'\v', GLYPH_VTAB},
                              {'\f', 44},
                              {'\r', GLYPH_INDENT},
                              {' ', GLYPH_SPACE},
                              {'\'', 1},
                              {'(', 2},
                              {')', 3},
                              {',', 4},
                              {'.', 6},
                              {'/', 7},
                              {'*', 45},
                              {'-', 47},
                              {'?', 48},
                              {':', 49},
                              {'+', 50},
                              {'%', 51},
                              {';', 52}};
  // Digits take glyphs 8 to 17 and letters 18 to 43, with both cases of a letter sharing one
  // glyph.
  for (int c = '0'; c <= '9'; ++c) table[c] = 8 + c - '0';
  for (int c = 'A'; c <= 'Z'; ++c) {
    table[c] = 18 + c - 'A';
    table[c - 'A' + 'a'] = 18 + c - 'A';
  }
  // All 256 codes are tried, so a code that is not in the table, such as '!', must give GLYPH_NONE
  // in both fonts.
  for (int c = 0; c < 256; ++c) {
    const auto it = table.find(c);
    const int small = it == table.end() ? GLYPH_NONE : it->second;
    // Glyphs move up 57 in the big font; layout codes do not.
    const int big = small <= 90 ? small + 57 : small;
    EXPECT_EQ(GlyphForChar(static_cast<uint8_t>(c), false), small) << c;
    EXPECT_EQ(GlyphForChar(static_cast<uint8_t>(c), true), big) << c;
  }
}

struct MeasureCase {
  const char* text;
  bool big;
  bool firstLineOnly;
  uint32_t width, height;
};

TEST_F(GameText, MeasuresWidthAndHeight) {
  // A glyph advances by its width plus one, 6 or 8 pixels, and a space by 4 or 6. A tab is
  // measured as a full 32 or 64, so "A\tB" is 6 + 32 + 6 = 44 wide, although drawing stops at the
  // next tab column. A vertical tab adds 14 or 20 to the height, while drawing moves down 12 or
  // 16. A new line adds the line height plus 1 or 2. With firstLineOnly the width is that of the
  // first line, but the height still covers all lines.
  const MeasureCase cases[] = {
      {"", false, false, 0, 6},
      {"", true, false, 0, 8},
      {"AB", false, false, 12, 6},
      {"AB", true, false, 16, 8},
      {"ab%", false, false, 18, 6},
      {"!@A#", false, false, 6, 6},
      {"\f", false, false, 6, 6},
      {"A B", false, false, 16, 6},
      {"A B", true, false, 22, 8},
      {"A\tB", false, false, 44, 6},
      {"A\tB", true, false, 80, 8},
      {"A\vB", false, false, 12, 20},
      {"A\vB", true, false, 16, 28},
      {"\n", false, false, 0, 13},
      {"AB\nCDEF", false, false, 24, 13},
      {"AB\nCDEF", false, true, 12, 13},
      {"AB\nCDEF", true, false, 32, 18},
      {"AB\n\nCD", false, false, 12, 20},
      {"ABCD\nE", false, false, 24, 13},
      // The indent is measured into the lines after it: E is drawn at 12.
      {"AB\rCD\nEEE", false, false, 30, 13},
      // Measuring adds up the indents of all lines above a line, although
      // drawing indents only the next one.
      {"A\rB\nC\rD\nEEEE", false, false, 36, 20},
      {"A\rB\nC\rD\nEEEE", false, true, 12, 20},
  };
  for (const MeasureCase& c : cases) {
    // No case expects 99, so a call that leaves a result unset fails.
    uint32_t w = 99, h = 99;
    MeasureGameText(c.text, w, h, c.firstLineOnly, c.big);
    EXPECT_EQ(w, c.width) << '"' << c.text << "\" big " << c.big;
    EXPECT_EQ(h, c.height) << '"' << c.text << "\" big " << c.big;
  }
}

TEST_F(GameText, LineHeightIsTheTallestGlyph) {
  SetGlyphHeight('Q', 9);
  uint32_t w = 0, h = 0;
  // Q stands in the middle, so the height of the last glyph would give 6 instead of 9. With a
  // second line the height is 9 + 1 + 6 = 16.
  MeasureGameText("AQA", w, h, false, false);
  EXPECT_EQ(h, 9u);
  MeasureGameText("AQ\nA", w, h, false, false);
  EXPECT_EQ(h, 16u);
}

struct LayoutCase {
  // Becomes part of the test's name, so GoogleTest needs it to be unique and free of spaces.
  const char* name;
  const char* text;
  int x, y;
  bool big;
  // Bits: 0x01 left, 0x02 right, 0x04 centred, 0x08 top, 0x10 bottom, 0x20 centred vertically,
  // 0x40 background. An axis without a bit uses x or y as given.
  int placement;
  std::vector<Expect> glyphs;
};

// GoogleTest finds this overload by the argument's namespace and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class GameTextLayout : public GameText,
                       public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(GameTextLayout, PlacesEveryGlyph) {
  const LayoutCase& c = GetParam();
  GuardedFrame f(kBack);
  // Colour -1 keeps the pixel values of the glyphs, without which the markers and digits could not
  // be read back.
  DrawGameText(c.text, c.x, c.y, f.data(), f.pitch(), c.big, -1, c.placement);
  EXPECT_EQ(ReadGlyphs(f), Glyphs(c.glyphs, c.big));
  EXPECT_TRUE(f.GuardIntact());
}

// A placed axis ignores the given x or y. "AB" is 12 by 6, so right is 320 - 12 = 308, centred is
// (320 - 12) / 2 = 154 and (200 - 6) / 2 = 97, and bottom is 200 - 6 = 194. Two conflicting bits
// on one axis, such as left and right, draw nothing. Tab stops lie every 32 columns in the small
// font and every 64 in the big one: from x 40, A ends at 46 and B goes to 64. An indent set after
// "AB" at x 3 puts the next line at 3 + 12 = 15.
INSTANTIATE_TEST_SUITE_P(
    Texts, GameTextLayout,
    ::testing::Values(
        LayoutCase{
            "AtPosition", "AB", 3, 4, false, 0, {{'A', 3, 4}, {'B', 9, 4}}},
        LayoutCase{
            "BigAtPosition", "AB", 3, 4, true, 0, {{'A', 3, 4}, {'B', 11, 4}}},
        LayoutCase{"LowerCaseAndSigns",
                   "ab%",
                   3,
                   4,
                   false,
                   0,
                   {{'A', 3, 4}, {'B', 9, 4}, {'%', 15, 4}}},
        LayoutCase{"NoGlyphTakesNoRoom",
                   "!A@B",
                   3,
                   4,
                   false,
                   0,
                   {{'A', 3, 4}, {'B', 9, 4}}},
        LayoutCase{"FormFeedIsAGlyph",
                   "\fA",
                   3,
                   4,
                   false,
                   0,
                   {{'\f', 3, 4}, {'A', 9, 4}}},
        LayoutCase{"Space", "A B", 3, 4, true, 0, {{'A', 3, 4}, {'B', 17, 4}}},
        LayoutCase{"RightTop",
                   "AB",
                   50,
                   50,
                   false,
                   0x0A,
                   {{'A', 308, 0}, {'B', 314, 0}}},
        LayoutCase{"Centred",
                   "AB",
                   50,
                   50,
                   false,
                   0x24,
                   {{'A', 154, 97}, {'B', 160, 97}}},
        LayoutCase{"LeftBottom",
                   "AB",
                   50,
                   50,
                   false,
                   0x11,
                   {{'A', 0, 194}, {'B', 6, 194}}},
        LayoutCase{"LeftAndRight", "AB", 3, 4, false, 0x03, {}},
        LayoutCase{"TopAndBottom", "AB", 3, 4, false, 0x18, {}},
        LayoutCase{"CentreAndLeft", "AB", 3, 4, false, 0x05, {}},
        LayoutCase{"VCentreAndTop", "AB", 3, 4, false, 0x28, {}},
        LayoutCase{
            "TabSmall", "A\tB", 3, 4, false, 0, {{'A', 3, 4}, {'B', 32, 4}}},
        LayoutCase{
            "TabBig", "A\tB", 3, 4, true, 0, {{'A', 3, 4}, {'B', 64, 4}}},
        // Stops are frame columns, whatever x the text started at.
        LayoutCase{"TabStopsAreAbsolute",
                   "A\tB\tC",
                   40,
                   4,
                   false,
                   0,
                   {{'A', 40, 4}, {'B', 64, 4}, {'C', 96, 4}}},
        LayoutCase{"VerticalTabSmall",
                   "A\vB",
                   3,
                   4,
                   false,
                   0,
                   {{'A', 3, 4}, {'B', 9, 16}}},
        LayoutCase{"VerticalTabBig",
                   "A\vB",
                   3,
                   4,
                   true,
                   0,
                   {{'A', 3, 4}, {'B', 11, 20}}},
        LayoutCase{"IndentHoldsForOneLine",
                   "AB\rCD\nE\nF",
                   3,
                   4,
                   false,
                   0,
                   {{'A', 3, 4},
                    {'B', 9, 4},
                    {'C', 15, 4},
                    {'D', 21, 4},
                    {'E', 15, 11},
                    {'F', 3, 18}}},
        LayoutCase{"BigNewLine",
                   "AB\nC",
                   3,
                   4,
                   true,
                   0,
                   {{'A', 3, 4}, {'B', 11, 4}, {'C', 3, 14}}},
        LayoutCase{"EachLineCentred",
                   "AB\nCDEF",
                   3,
                   4,
                   false,
                   0x04,
                   {{'A', 154, 4},
                    {'B', 160, 4},
                    {'C', 148, 11},
                    {'D', 154, 11},
                    {'E', 160, 11},
                    {'F', 166, 11}}},
        // Each line is centred by its own width, not by the rest's widest.
        LayoutCase{"ThreeLinesCentred",
                   "AB\nCD\nEFGHIJ",
                   3,
                   4,
                   false,
                   0x04,
                   {{'A', 154, 4},
                    {'B', 160, 4},
                    {'C', 154, 11},
                    {'D', 160, 11},
                    {'E', 142, 18},
                    {'F', 148, 18},
                    {'G', 154, 18},
                    {'H', 160, 18},
                    {'I', 166, 18},
                    {'J', 172, 18}}},
        LayoutCase{"EmptyLine",
                   "AB\n\nCD",
                   3,
                   4,
                   false,
                   0,
                   {{'A', 3, 4}, {'B', 9, 4}, {'C', 3, 18}, {'D', 9, 18}}},
        LayoutCase{
            "EmptyLineCentred",
            "AB\n\nCD",
            3,
            4,
            false,
            0x04,
            {{'A', 154, 4}, {'B', 160, 4}, {'C', 154, 18}, {'D', 160, 18}}},
        LayoutCase{"LeadingNewLine", "\nA", 3, 4, false, 0, {{'A', 3, 11}}},
        // A block of lines is placed by its widest line and left-aligned.
        LayoutCase{
            "RightBlock",
            "A\nBCD",
            0,
            0,
            false,
            0x0A,
            {{'A', 302, 0}, {'B', 302, 7}, {'C', 308, 7}, {'D', 314, 7}}},
        LayoutCase{"NumberPrompt",
                   "12:",
                   0,
                   0,
                   true,
                   0x24,
                   {{'1', 148, 96}, {'2', 156, 96}, {':', 164, 96}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameText, WideCentredTextStartsAtZeroAndIsCut) {
  const std::string text(60, 'A');  // 360 pixels
  GuardedFrame f(kBack);
  DrawGameText(text.c_str(), 77, 4, f.data(), f.pitch(), false, -1, 0x04);
  std::vector<Expect> expected;
  // The same limit as in ReadGlyphs: 53 glyphs, the last at 312.
  for (int i = 0; i * 6 + 2 < 320; ++i) expected.push_back({'A', i * 6, 4});
  EXPECT_EQ(ReadGlyphs(f), Glyphs(expected, false));
  // The 54th glyph starts at 318 and shows its first two columns only.
  EXPECT_EQ(f.At(318, 4), kMarker);
  EXPECT_TRUE(f.GuardIntact());
}

// Width and height are clamped to the screen before placing, so an
// oversized text is right- or bottom-aligned at the screen's edge.
TEST_F(GameText, OversizedTextIsPlacedAsIfScreenSized) {
  std::string tall;
  for (int i = 0; i < 30; ++i) tall += "A\n";  // 30 * 7 + 6 high
  GuardedFrame f(kBack);
  DrawGameText(tall.c_str(), 5, 99, f.data(), f.pitch(), false, -1, 0x12);
  std::vector<Placed> glyphs = ReadGlyphs(f);
  ASSERT_FALSE(glyphs.empty());
  // 216 rows are clamped to 200, so the bottom-aligned text starts at 200 - 200 = 0 rather than
  // above the screen. The column is 320 - 6 = 314, and 18 is the glyph of A.
  EXPECT_EQ(glyphs.front(), (Placed{314, 0, 18}));

  const std::string wide(60, 'A');
  GuardedFrame g(kBack);
  DrawGameText(wide.c_str(), 5, 99, g.data(), g.pitch(), false, -1, 0x0A);
  glyphs = ReadGlyphs(g);
  ASSERT_FALSE(glyphs.empty());
  // 360 columns are clamped to 320, so right-aligned text starts at column 0 and loses its end,
  // not its beginning.
  EXPECT_EQ(glyphs.front(), (Placed{0, 0, 18}));
  EXPECT_TRUE(f.GuardIntact());
  EXPECT_TRUE(g.GuardIntact());
}

TEST_F(GameText, LineHeightFollowsTheLastGlyphDrawn) {
  SetGlyphHeight('Q', 9);
  GuardedFrame f(kBack);
  // Unlike measuring, drawing takes the line height from the last glyph of the line: Q gives 9 + 1
  // = 10 for the next line, while A after Q gives 6 + 1 = 7.
  DrawGameText("AQ\nB", 0, 0, f.data(), f.pitch(), false, -1, 0);
  DrawGameText("QA\nB", 100, 0, f.data(), f.pitch(), false, -1, 0);
  // In reading order the B at row 7 comes before the one at row 10. It overlaps the last two rows
  // of the Q above it, but is drawn later, so its marker shows.
  EXPECT_EQ(ReadGlyphs(f), Glyphs({{'A', 0, 0},
                                   {'Q', 6, 0},
                                   {'Q', 100, 0},
                                   {'A', 106, 0},
                                   {'B', 100, 7},
                                   {'B', 0, 10}},
                                  false));
}

// Counts the pixels of a rectangle that hold the given value.
int CountIn(GuardedFrame& f, int x0, int y0, int x1, int y1, uint8_t v) {
  // The last column and row are included, so the whole screen is 0, 0, 319, 199.
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += f.At(x, y) == v;
  return n;
}

TEST_F(GameText, BackgroundFillsTheTextBoxWithIndexThree) {
  GuardedFrame f(kBack);
  // 0x48 is background plus top, so the given y of 4 is ignored and the box starts at row 0.
  DrawGameText("AB", 3, 4, f.data(), f.pitch(), false, -1, 0x48);
  EXPECT_EQ(ReadGlyphs(f), Glyphs({{'A', 3, 0}, {'B', 9, 0}}, false));
  // Box columns 3..14, rows 0..5: the glyphs cover all but the gaps after
  // each glyph, columns 8 and 14.
  EXPECT_EQ(CountIn(f, 8, 0, 8, 5, 3), 6);
  EXPECT_EQ(CountIn(f, 14, 0, 14, 5, 3), 6);
  // Counting colour 3 works because no glyph here contains it: A holds the digits 2 and 5, B holds
  // 2 and 6.
  EXPECT_EQ(CountIn(f, 0, 0, 319, 199, 3), 12);
  // The box is 12 by 6, so exactly 72 pixels lose the back colour.
  EXPECT_EQ(CountIn(f, 0, 0, 319, 199, kBack), 320 * 200 - 72);
}

TEST_F(GameText, CentredBackgroundHasTheFirstLineWidthAndAllLines) {
  GuardedFrame f(kBack);
  DrawGameText("AB\nCDEF", 0, 4, f.data(), f.pitch(), false, -1, 0x44);
  // The box: x 154..165 (first line), y 4..16 (both lines).
  EXPECT_EQ(CountIn(f, 154, 10, 165, 10, 3), 12);  // the gap between lines
  EXPECT_EQ(CountIn(f, 165, 4, 165, 9, 3), 6);     // the gap after B
  // Row 10 is free of glyphs, so the pixels on both sides of the box show its true edges; in the
  // rows below, CDEF would cover them.
  EXPECT_EQ(f.At(153, 10), kBack);
  EXPECT_EQ(f.At(166, 10), kBack);
  EXPECT_EQ(f.At(154, 3), kBack);
  EXPECT_EQ(f.At(154, 17), kBack);
  // CDEF is drawn wider than the box, 148..171, over the background; what
  // is left of the box is the line gap and the gaps after each glyph in it.
  EXPECT_EQ(ReadGlyphs(f).size(), 6u);
  // The line gap gives 12. Columns 159 and 165 are gaps in both lines, 6 rows each: after A and B
  // in the first, after D and E in the second. The gap after C, at 153, lies outside the box.
  EXPECT_EQ(CountIn(f, 0, 0, 319, 199, 3), 12 + 2 * 6 + 2 * 6);
}

TEST_F(GameText, BackgroundIsClippedToTheScreen) {
  // The first position runs over the right and bottom edges, the second over the left and top.
  for (auto [x, y] : {std::pair{315, 197}, std::pair{-7, -3}}) {
    GuardedFrame f(kBack);
    DrawGameText("AB", x, y, f.data(), f.pitch(), false, -1, 0x40);
    EXPECT_TRUE(f.GuardIntact()) << x << "," << y;
  }
  GuardedFrame g(kBack);
  DrawGameText("AB  ", 310, 197, g.data(), g.pitch(), false, -1, 0x40);
  // B starts at 316 and covers the other four columns, so only the three visible rows of the gap
  // are left in colour 3.
  EXPECT_EQ(CountIn(g, 315, 197, 319, 199, 3), 3);  // column 315 is a gap
  EXPECT_EQ(g.At(310, 196), kBack);
  EXPECT_TRUE(g.GuardIntact());
}

TEST_F(GameText, SingleColourKeepsShadowAndTransparency) {
  // A reference into the shared table, so the edits below change the glyph that is drawn.
  SpriteRecord& a = Sprites().table[GlyphForChar('A', false)];
  a.pixels[3 * 8 + 1] = 0x18;  // (2,3) = 1, (3,3) = 8
  a.pixels[5 * 8 + 2] = 0x01;  // (4,5) = 0; (5,5) is past the width
  GuardedFrame f(kBack);
  DrawGameText("A", 10, 20, f.data(), f.pitch(), false, 200, 0);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 5; ++x) {
      // The marker and digit pixels turn into the single colour too; only the values 0 and 8 are
      // treated differently.
      uint8_t expected = 200;
      if (x == 3 && y == 3) expected = 8;
      if (x == 4 && y == 5) expected = kBack;
      EXPECT_EQ(f.At(10 + x, 20 + y), expected) << x << "," << y;
    }
  }
  // Of the 30 pixels of the glyph one is transparent, which leaves 29 drawn.
  EXPECT_EQ(CountIn(f, 0, 0, 319, 199, kBack), 320 * 200 - 29);
}

TEST_F(GameText, DrawNumberUsesTheDecimalText) {
  GuardedFrame f(kBack);
  DrawNumber(-12, 3, 4, f.data(), f.pitch(), false);
  DrawNumber(0, 3, 50, f.data(), f.pitch(), false);
  DrawNumber(907, 3, 100, f.data(), f.pitch(), true);
  // The sign is glyph 47 and a digit d is 8 + d, plus 57 in the big font: 907 gives 17, 8 and 15
  // before that shift.
  EXPECT_EQ(ReadGlyphs(f), (std::vector<Placed>{{3, 4, 47},
                                                {9, 4, 9},
                                                {15, 4, 10},
                                                {3, 50, 8},
                                                {3, 100, 17 + 57},
                                                {11, 100, 8 + 57},
                                                {19, 100, 15 + 57}}));
  EXPECT_TRUE(f.GuardIntact());
}

}  // namespace
}  // namespace vokra

namespace vokra {
namespace {

// A frame with something under the text, so that pixels the text leaves
// alone show whether they were left alone.
GuardedFrame Patterned() {
  GuardedFrame f;
  // Values differ from one pixel to the next, so text shifted by a column or a wrongly filled box
  // would show. The cast keeps the low eight bits, as x ^ y can exceed 255.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) f.At(x, y) = static_cast<uint8_t>(x ^ y);
  return f;
}

// DrawGameTextAgain must give the same pixels as DrawGameText for the same arguments, whatever was
// drawn before. Nearly every step changes one thing since the step before it, so a result wrongly
// reused from there would show as a difference.
TEST_F(GameText, DrawingAgainLeavesTheFrameAsDrawingDoes) {
  struct Step {
    const char* what;
    std::string text;
    int x, y, colour, placement;
    bool big;
    void (*change)();  // done to the glyphs before the step, if anything
  };
  // The order matters: changes to glyphs stay in the table, so the steps after "a taller glyph"
  // still draw an A of 9 rows.
  const Step steps[] = {
      {"first", "HELP\tKEYS\n\rA - ABOUT", 16, 16, 7, TEXT_VCENTRE, false,
       nullptr},
      {"the same again", "HELP\tKEYS\n\rA - ABOUT", 16, 16, 7, TEXT_VCENTRE,
       false, nullptr},
      {"another colour", "HELP\tKEYS\n\rA - ABOUT", 16, 16, -1, TEXT_VCENTRE,
       false, nullptr},
      {"on a background", "HELP\tKEYS\n\rA - ABOUT", 16, 16, -1,
       TEXT_VCENTRE | TEXT_BACKGROUND, false, nullptr},
      {"a taller glyph", "HELP\tKEYS\n\rA - ABOUT", 16, 16, -1,
       TEXT_VCENTRE | TEXT_BACKGROUND, false, [] { SetGlyphHeight('A', 9); }},
      {"a glyph of other pixels", "HELP\tKEYS\n\rA - ABOUT", 16, 16, -1,
       TEXT_VCENTRE | TEXT_BACKGROUND, false,
       [] {
         // Only the pixel contents change here; size, text and arguments stay as they were in the
         // step before.
         auto& g = Sprites().table[GlyphForChar('H', false)];
         g.pixels[8] = 0x30;  // row 1: pixel 0 colour 3, pixel 1 clear
       }},
      {"another place", "HELP\tKEYS\n\rA - ABOUT", 40, 3, -1, 0, false,
       nullptr},
      {"another text", "KEYS", 40, 3, -1, 0, false, nullptr},
      {"the big font", "KEYS", 40, 3, -1, 0, true, nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Runs before both calls, so that they draw from the same glyphs.
    if (step.change) step.change();
    // Both frames are made afresh for each step, so nothing drawn earlier can hide a pixel that
    // was missed.
    GuardedFrame drawn = Patterned(), again = Patterned();
    DrawGameText(step.text.c_str(), step.x, step.y, drawn.data(), drawn.pitch(),
                 step.big, step.colour, step.placement);
    DrawGameTextAgain(step.text, step.x, step.y, again.data(), again.pitch(),
                      step.big, step.colour, step.placement);
    // Counting first gives one failure per step instead of one for each of up to 64000 pixels.
    int differing = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        differing += drawn.At(x, y) != again.At(x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(again.GuardIntact());
  }
}

}  // namespace
}  // namespace vokra
