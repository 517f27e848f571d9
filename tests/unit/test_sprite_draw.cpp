/*
 * Draws small packed sprites into a 320 by 200 box filled with a background value, then compares
 * the box with pixels written out by hand, so a stray pixel fails a test just as a missing one
 * does. The clipping, colour and malformed-record tests hand a record straight to DrawSprite. The
 * tests by number go through the shared sprite table instead, which their fixture resets
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/sprite_draw.h"
#include "core/sprite_table.h"
#include "guarded_frame.h"

namespace vokra {
namespace {

using testing::GuardedFrame;

// Lies above the 4-bit range of packed pixels, so an untouched pixel cannot pass for a drawn one,
// not even one drawn as 0.
constexpr uint8_t kBack = 0xEE;

// A packed sprite of one 16-pixel unit from rows of pixel values; columns
// past the given width get value 15 so that drawing them shows.
SpriteRecord PackedSprite(const std::vector<std::vector<uint8_t>>& rows) {
  // The first row sets the width, so there must be at least one row and no later row may be
  // shorter.
  SpriteRecord r;
  const auto width = static_cast<int>(rows.at(0).size());
  r.width = static_cast<int16_t>(width);
  r.height = static_cast<int16_t>(rows.size());
  r.units = 1;
  r.dataSize = static_cast<int16_t>(8 * rows.size());
  r.pixels.assign(r.dataSize, 0);
  for (size_t y = 0; y < rows.size(); ++y) {
    for (int x = 0; x < 16; ++x) {
      const uint8_t v = x < width ? rows[y][x] : 15;
      uint8_t& b = r.pixels[y * 8 + x / 2];
      // Even columns fill the high nibble and odd ones the low, each keeping the other half: a row
      // starting {1, 2} gives 0x10 after x = 0 and 0x12 after x = 1.
      b = static_cast<uint8_t>(x % 2 == 0 ? (b & 0x0F) | (v << 4)
                                          : (b & 0xF0) | v);
    }
  }
  return r;
}

struct Pixel {
  int x, y;
  uint8_t v;
};

// Every pixel of the screen box is either listed with its value or still
// the background, and the guard outside the box is untouched.
void ExpectFrame(GuardedFrame& f, const std::vector<Pixel>& expected) {
  // -1 stands for background because 0 is a value that can really be drawn. Listed positions index
  // this array directly, so they must lie inside the box.
  std::vector<int> want(320 * 200, -1);
  for (const Pixel& p : expected) want[p.y * 320 + p.x] = p.v;
  int bad = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int w = want[y * 320 + x];
      const int v = f.At(x, y);
      // The counter grows only on a mismatch; eight are printed at most, but the final check still
      // reports the full number.
      if ((w < 0 ? v != kBack : v != w) && ++bad <= 8) {
        ADD_FAILURE() << "(" << x << "," << y << ") is " << v << ", expected "
                      << (w < 0 ? std::string("background")
                                : std::to_string(w));
      }
    }
  }
  EXPECT_EQ(bad, 0);
  EXPECT_TRUE(f.GuardIntact());
}

// Built on the first call and kept until the program ends, so its address stays valid for the
// tests.
const SpriteRecord& FiveByTwo() {
  static const SpriteRecord sprite =
      PackedSprite({{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}});
  return sprite;
}

struct ClipCase {
  const char* name;
  int x, y;
  std::vector<Pixel> expected;
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class DrawSpriteClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(DrawSpriteClip, CutsAtTheScreenBox) {
  const ClipCase& c = GetParam();
  GuardedFrame f(kBack);
  // Colour -1 draws the sprite's own values, which all differ here and so tell their origin. At
  // (-3, -1) only columns 3 and 4 of the second row remain: 9 and 10.
  DrawSprite(c.x, c.y, f.data(), &FiveByTwo(), f.pitch(), -1);
  ExpectFrame(f, c.expected);
}

// The case names become test names, so they must be unique and alphanumeric. FarAway's coordinates
// fit an int, but its y times the row pitch would overflow one if the offset were worked out
// before clipping.
INSTANTIATE_TEST_SUITE_P(
    FiveByTwo, DrawSpriteClip,
    ::testing::Values(
        ClipCase{"Inside",
                 10,
                 20,
                 {{10, 20, 1},
                  {11, 20, 2},
                  {12, 20, 3},
                  {13, 20, 4},
                  {14, 20, 5},
                  {10, 21, 6},
                  {11, 21, 7},
                  {12, 21, 8},
                  {13, 21, 9},
                  {14, 21, 10}}},
        ClipCase{"OddLeftCut",
                 -1,
                 0,
                 {{0, 0, 2},
                  {1, 0, 3},
                  {2, 0, 4},
                  {3, 0, 5},
                  {0, 1, 7},
                  {1, 1, 8},
                  {2, 1, 9},
                  {3, 1, 10}}},
        ClipCase{"EvenLeftCut",
                 -2,
                 5,
                 {{0, 5, 3},
                  {1, 5, 4},
                  {2, 5, 5},
                  {0, 6, 8},
                  {1, 6, 9},
                  {2, 6, 10}}},
        ClipCase{"TopLeftCorner", -3, -1, {{0, 0, 9}, {1, 0, 10}}},
        ClipCase{"BottomRightCorner",
                 317,
                 198,
                 {{317, 198, 1},
                  {318, 198, 2},
                  {319, 198, 3},
                  {317, 199, 6},
                  {318, 199, 7},
                  {319, 199, 8}}},
        ClipCase{"LastColumnOnly", 319, 0, {{319, 0, 1}, {319, 1, 6}}},
        ClipCase{"GoneLeft", -5, 0, {}}, ClipCase{"FarLeft", -1000, 10, {}},
        ClipCase{"GoneRight", 320, 0, {}}, ClipCase{"GoneUp", 0, -2, {}},
        ClipCase{"GoneDown", 0, 200, {}},
        ClipCase{"FarAway", 2000000000, -2000000000, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Value 8 survives single-colour drawing (the font's shadow) and 0 is
// transparent in both modes; only the low 8 bits of the colour are used.
TEST(DrawSprite, SingleColourKeepsEightAndTransparency) {
  const SpriteRecord sprite = PackedSprite({{1, 8, 0, 3}});
  // Colour 0 is a real colour that turns the 1 and the 3 into 0; the negative ones, -1 and -7,
  // keep the sprite's values.
  const struct {
    int x;
    int colour;
    std::vector<Pixel> expected;
  } cases[] = {
      {0, 5, {{0, 0, 5}, {1, 0, 8}, {3, 0, 5}}},
      {0, 0x105, {{0, 0, 5}, {1, 0, 8}, {3, 0, 5}}},
      {0, 0, {{0, 0, 0}, {1, 0, 8}, {3, 0, 0}}},
      {0, -1, {{0, 0, 1}, {1, 0, 8}, {3, 0, 3}}},
      {0, -7, {{0, 0, 1}, {1, 0, 8}, {3, 0, 3}}},
      // Cut at an odd column: the first visible pixel is a low nibble.
      {-1, 5, {{0, 0, 8}, {2, 0, 5}}},
      {-3, 5, {{0, 0, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("x " + std::to_string(c.x) + " colour " +
                 std::to_string(c.colour));
    GuardedFrame f(kBack);
    DrawSprite(c.x, 0, f.data(), &sprite, f.pitch(), c.colour);
    ExpectFrame(f, c.expected);
  }
}

// Columns 3 to 6 stay visible, starting in the middle of a byte. The padding value 15 from column
// 7 on must not show up as a fifth pixel.
TEST(DrawSprite, OddCutSingleColourSpriteKeepsColourInEveryPixel) {
  const SpriteRecord sprite = PackedSprite({{1, 2, 3, 4, 5, 6, 7}});
  GuardedFrame f(kBack);
  DrawSprite(-3, 0, f.data(), &sprite, f.pitch(), 5);
  ExpectFrame(f, {{0, 0, 5}, {1, 0, 5}, {2, 0, 5}, {3, 0, 5}});
}

TEST(DrawSprite, FullScreenSpriteCoversTheBoxExactly) {
  SpriteRecord sprite;
  sprite.width = 320;
  sprite.height = 200;
  sprite.units = 20;
  sprite.dataSize = static_cast<int16_t>(20 * 8 * 200);
  sprite.pixels.resize(static_cast<size_t>(sprite.dataSize));
  for (size_t i = 0; i < sprite.pixels.size(); ++i) {
    // The factor 0x11 puts one value in both nibbles, from 1 to 15 and never the transparent 0. A
    // line's 160 bytes are no multiple of 15, so a picture shifted by one line fails too.
    sprite.pixels[i] = static_cast<uint8_t>(0x11 * (1 + i % 15));
  }
  GuardedFrame f(kBack);
  DrawSprite(0, 0, f.data(), &sprite, f.pitch(), -1);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(f.At(x, y), 1 + (y * 160 + x / 2) % 15) << x << "," << y;
    }
  }
  EXPECT_TRUE(f.GuardIntact());
}

// A record whose header disagrees with its buffer must not make the drawing
// read past the pixels or past its own lines.
TEST(DrawSprite, MalformedRecordStaysInsideItsPixels) {
  SpriteRecord sprite = PackedSprite({{1, 2, 3}, {4, 5, 6}});
  sprite.height = 50;  // only two lines are there
  sprite.width = 40;   // wider than the one unit per line
  GuardedFrame f(kBack);
  DrawSprite(0, 0, f.data(), &sprite, f.pitch(), -1);
  std::vector<Pixel> expected = {{0, 0, 1}, {1, 0, 2}, {2, 0, 3},
                                 {0, 1, 4}, {1, 1, 5}, {2, 1, 6}};
  // The single unit limits a line to 16 pixels, so the padding shows in columns 3 to 15 although
  // the header claims a width of 40.
  for (int y = 0; y < 2; ++y)
    for (int x = 3; x < 16; ++x) expected.push_back({x, y, 15});
  ExpectFrame(f, expected);

  SpriteRecord noUnits = sprite;
  noUnits.units = 0;
  GuardedFrame g(kBack);
  DrawSprite(0, 0, g.data(), &noUnits, g.pitch(), -1);
  DrawSprite(0, 0, g.data(), nullptr, g.pitch(), -1);
  ExpectFrame(g, {});
}

TEST(GetSpriteSize, ReportsWidthAndHeight) {
  int w = -1, h = -1;
  GetSpriteSize(&FiveByTwo(), w, h);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 2);
}

class DrawSpriteByNumberTest : public ::testing::Test {
 protected:
  // The tests overwrite records in the shared table, which would otherwise carry over into later
  // tests.
  void TearDown() override { ResetSpriteState(); }
};

TEST_F(DrawSpriteByNumberTest, PutsTheHotSpotOnThePosition) {
  SpriteRecord sprite = PackedSprite({{1, 2}, {3, 4}});
  sprite.centreX = 3;
  sprite.centreY = 4;
  Sprites().table[1333] = sprite;
  GuardedFrame f(kBack);
  // The hot spot (3, 4) lands on (10, 10), so the top left pixel goes to (10 - 3, 10 - 4) = (7,
  // 6).
  DrawSpriteByNumber(10, 10, 1333, f.data(), f.pitch());
  ExpectFrame(f, {{7, 6, 1}, {8, 6, 2}, {7, 7, 3}, {8, 7, 4}});
}

TEST_F(DrawSpriteByNumberTest, NumbersPastTheTableDrawNothing) {
  // With a visible sprite in every record, a number that was clamped or wrapped into the table
  // would leave pixels behind.
  for (auto& record : Sprites().table) record = PackedSprite({{1, 2}, {3, 4}});
  GuardedFrame f(kBack);
  for (int n : {1334, -1, -1000, 99999}) {
    DrawSpriteByNumber(10, 10, n, f.data(), f.pitch());
  }
  ExpectFrame(f, {});
}

}  // namespace
}  // namespace vokra
