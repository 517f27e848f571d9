/*
 * Checks the drawing primitives that write straight into 8-bit frames, the two palette tables and
 * the integer formatter, by comparing results with values worked out independently in the test.
 * The drawing tests start from known contents, either the 0xEE that an untouched GuardedFrame
 * holds or a computed pattern, call one primitive, then compare pixel by pixel, so a write in the
 * wrong place shows up as well as a missing one. The row distance is passed to the drawing calls
 * separately from the 320 visible columns. Tests share no mutable state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "base/copy_block.h"
#include "core/frame.h"
#include "guarded_frame.h"

namespace vokra {
namespace {

using testing::GuardedFrame;

// The colour is written as 0xRRGGBB, while the palette stores three separate bytes per index.
struct PaletteEntry {
  int index;
  uint32_t rgb;
};

void ExpectEntries(const GamePalette& palette,
                   const std::vector<PaletteEntry>& entries) {
  // Red comes first in the palette: entry 13 with 0x9090FC expects bytes 39, 40 and 41 to be 0x90,
  // 0x90 and 0xFC.
  for (const PaletteEntry& e : entries) {
    SCOPED_TRACE("entry " + std::to_string(e.index));
    EXPECT_EQ(palette[3 * e.index], (e.rgb >> 16) & 0xFF);
    EXPECT_EQ(palette[3 * e.index + 1], (e.rgb >> 8) & 0xFF);
    EXPECT_EQ(palette[3 * e.index + 2], e.rgb & 0xFF);
  }
}

// One or two entries from every row of each table, to catch a slipped row
// or a swapped component.
TEST(Palettes, StandardPaletteMatchesTheTable) {
  ExpectEntries(StandardPalette, {{0, 0x000024},
                                  {13, 0x9090FC},
                                  {23, 0xE4CCA8},
                                  {39, 0x000038},
                                  {59, 0x0000DC},
                                  {75, 0x9C4800},
                                  {87, 0xD48400},
                                  {99, 0x383434},
                                  {114, 0x9C8484},
                                  {135, 0xFC1414},
                                  {155, 0xFC6464},
                                  {167, 0x8C0C68},
                                  {183, 0x8C58D4},
                                  {199, 0x1044F4},
                                  {215, 0x3CB4E0},
                                  {231, 0x207000},
                                  {247, 0xACD400},
                                  {255, 0xFCFC00}});
}

TEST(Palettes, BasePitchPaletteMatchesTheTable) {
  ExpectEntries(BasePitchPalette, {{0, 0x705000},
                                   {27, 0x787CFC},
                                   {43, 0x0000CC},
                                   {63, 0xFC6400},
                                   {75, 0x2C2CC4},
                                   {87, 0xD09C9C},
                                   {107, 0xB89C78},
                                   {112, 0x0098FC},
                                   {127, 0xFC4C4C},
                                   {139, 0x0000C0},
                                   {151, 0x5C8C00},
                                   {175, 0x908C00},
                                   {183, 0x646464},
                                   {203, 0x1C1C88},
                                   {215, 0x946C6C},
                                   {235, 0x7C6850},
                                   {254, 0xB4B4B4},
                                   {255, 0xC03838}});
}

// The tables hold 6-bit values times four: any other byte is a typo.
TEST(Palettes, EveryComponentIsASixBitValueTimesFour) {
  for (const GamePalette* palette : {&StandardPalette, &BasePitchPalette}) {
    for (size_t i = 0; i < palette->size(); ++i) {
      // A 6-bit value ends at 63, so the largest valid byte is 63 * 4 = 252, or 0xFC.
      EXPECT_EQ((*palette)[i] % 4, 0) << "byte " << i;
    }
  }
}

// Both ends of the span are drawn: 10 to 10 colours exactly one pixel, and 0 to 319 fills the last
// row without spilling into the row above or the guard.
TEST(FillSpan, FillsInclusiveRangeOfOneRow) {
  GuardedFrame f;
  FillSpan(f.data(), f.pitch(), 10, 10, 5, 7);
  FillSpan(f.data(), f.pitch(), 0, 319, 199, 9);
  EXPECT_EQ(f.At(10, 5), 7);
  EXPECT_EQ(f.At(9, 5), 0xEE);
  EXPECT_EQ(f.At(11, 5), 0xEE);
  EXPECT_EQ(f.At(10, 4), 0xEE);
  EXPECT_EQ(f.At(10, 6), 0xEE);
  for (int x = 0; x < 320; ++x) ASSERT_EQ(f.At(x, 199), 9) << x;
  EXPECT_EQ(f.At(0, 198), 0xEE);
  EXPECT_TRUE(f.GuardIntact());
}

TEST(FillColumn, FillsInclusiveRowsAndNothingWhenReversed) {
  GuardedFrame f;
  FillColumn(f.data(), f.pitch(), 7, 3, 6, 4);
  for (int y = 0; y < 200; ++y) {
    EXPECT_EQ(f.At(7, y), (y >= 3 && y <= 6) ? 4 : 0xEE) << y;
  }
  EXPECT_EQ(f.At(6, 4), 0xEE);
  EXPECT_EQ(f.At(8, 4), 0xEE);

  // Reversed bounds must draw nothing, including 1 to 0, where the end is just one less than the
  // start. The full-height column at 319 shares the frame, so the last column and last row are
  // covered too.
  GuardedFrame g;
  FillColumn(g.data(), g.pitch(), 7, 6, 3, 4);
  FillColumn(g.data(), g.pitch(), 7, 1, 0, 4);
  FillColumn(g.data(), g.pitch(), 319, 0, 199, 2);
  for (int y = 0; y < 200; ++y) {
    EXPECT_EQ(g.At(7, y), 0xEE) << y;
    EXPECT_EQ(g.At(319, y), 2) << y;
  }
  EXPECT_TRUE(g.GuardIntact());
}

// Neighbours differ by 7 across and 13 down, modulo 256, so a source position wrong by one column
// or one row gives a different value.
uint8_t Pattern(int x, int y) { return static_cast<uint8_t>(x * 7 + y * 13); }

void FillPattern(GuardedFrame& f) {
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) f.At(x, y) = Pattern(x, y);
}

// One magnification with the source window it must show; the window bounds are written out, so the
// test does not derive them with the arithmetic it is checking.
struct MagnifyCase {
  int factor;
  // The source window, inclusive, as the examples give it.
  int left, right, top, bottom;
};

// GoogleTest finds this by argument-dependent lookup and uses it when it prints the parameter,
// instead of dumping the struct's bytes.
void PrintTo(const MagnifyCase& c, std::ostream* os) {
  *os << "factor " << c.factor;
}

class MagnifyFrameTest : public ::testing::TestWithParam<MagnifyCase> {};

// Every result pixel comes from the window, except the strips of the last
// 320 mod n columns and 200 mod n rows, which repeat the column just right
// of the window and the row just below it.
TEST_P(MagnifyFrameTest, EnlargesTheCentreWindow) {
  const MagnifyCase c = GetParam();
  const int n = c.factor;
  const int rx = 320 % n;
  const int ry = 200 % n;
  // Guards the case table itself: for factor 7 the window is 45 columns by 28 rows, and 45 * 7 + 5
  // = 320, 28 * 7 + 4 = 200.
  ASSERT_EQ((c.right - c.left + 1) * n + rx, 320);
  ASSERT_EQ((c.bottom - c.top + 1) * n + ry, 200);

  GuardedFrame f;
  FillPattern(f);
  // The frame is both source and destination, so the expected values below are recomputed from
  // Pattern; the original pixels are gone after this call.
  MagnifyFrame(f.data(), n, f.pitch());
  EXPECT_TRUE(f.GuardIntact());

  int mismatches = 0;
  for (int y = 0; y < 200; ++y) {
    const int sy = y < 200 - ry ? c.top + y / n : c.bottom + 1;
    for (int x = 0; x < 320; ++x) {
      // With factor 7, x = 314 still maps to 137 + 44 = 181, the window's right edge, while x =
      // 315 to 319 all take column 182.
      const int sx = x < 320 - rx ? c.left + x / n : c.right + 1;
      // Each mismatch is counted but only the first five are reported, which keeps a wholly wrong
      // frame from flooding the log; the total is checked at the end.
      if (f.At(x, y) != Pattern(sx, sy) && ++mismatches <= 5) {
        ADD_FAILURE() << "result (" << x << "," << y << ") should be source ("
                      << sx << "," << sy << ")";
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Factors, MagnifyFrameTest,
                         ::testing::Values(MagnifyCase{2, 80, 239, 50, 149},
                                           MagnifyCase{3, 106, 211, 66, 131},
                                           MagnifyCase{7, 137, 181, 85, 112},
                                           MagnifyCase{10, 144, 175, 90, 109}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, giving x2, x3, x7 and x10.
                           return "x" + std::to_string(info.param.factor);
                         });

TEST(MagnifyFrame, FactorsOutsideTwoToTenLeaveTheFrameAlone) {
  // 1 and 11 are the values just outside the accepted range; 0 and -3 would be unusable as
  // divisors or sizes.
  for (int factor : {-3, 0, 1, 11, 100}) {
    GuardedFrame f;
    FillPattern(f);
    MagnifyFrame(f.data(), factor, f.pitch());
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        ASSERT_EQ(f.At(x, y), Pattern(x, y)) << "factor " << factor;
  }
}

// Both a frame of rows 320 apart (one block) and the full screen's rows
// 352 apart: the bytes between rows stay as they were.
TEST(CopyRows, CopiesAndFillsRowsContiguousOrApart) {
  std::vector<uint8_t> image(320 * 200);
  // The i / 320 term keeps rows distinct. Without it each row would start 320 * 31 = 192 (mod 256)
  // after the last, and the picture would repeat every four rows.
  for (size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<uint8_t>(i * 31 + i / 320);
  for (int pitch : {320, 352}) {
    SCOPED_TRACE("pitch " + std::to_string(pitch));
    // The eight spare bytes after the last row let the check below see a copy that runs past the
    // end.
    std::vector<uint8_t> frame(static_cast<size_t>(pitch) * 200 + 8, 0xEE);
    CopyRows(frame.data(), pitch, image.data(), 320, 320, 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < pitch; ++x)
        ASSERT_EQ(frame[static_cast<size_t>(y) * pitch + x],
                  x < 320 ? image[static_cast<size_t>(y) * 320 + x] : 0xEE)
            << x << "," << y;
    EXPECT_EQ(frame[static_cast<size_t>(pitch) * 200], 0xEE);

    // A 16x16 block from a source of its own width, into the middle.
    std::vector<uint8_t> tile(256);
    // All 256 values differ, so a tile byte read from the wrong row or column cannot match by
    // chance.
    for (size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<uint8_t>(i);
    // Wipes the image copied above, so the background around the tile has one known value; the gap
    // between rows must survive this fill as well.
    FillRows(frame.data(), pitch, 320, 200, 5);
    CopyRows(frame.data() + 10 * pitch + 20, pitch, tile.data(), 16, 16, 16);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const bool inTile = x >= 20 && x < 36 && y >= 10 && y < 26;
        ASSERT_EQ(frame[static_cast<size_t>(y) * pitch + x],
                  inTile ? tile[static_cast<size_t>(y - 10) * 16 + x - 20] : 5)
            << x << "," << y;
      }
    for (int y = 0; y < 200; ++y)
      for (int x = 320; x < pitch; ++x)
        ASSERT_EQ(frame[static_cast<size_t>(y) * pitch + x], 0xEE);
  }
}

// Shading reads the source at the same place; where the source ends, even
// partway along a row, the pixels are the offset alone.
TEST(ShadeBox, AddsTheOffsetToTheSourceAndZeroPastItsEnd) {
  std::vector<uint8_t> source(320 * 200);
  // 251 does not divide the row length, so consecutive rows are shifted against each other and
  // reading from the wrong row is noticed.
  for (size_t i = 0; i < source.size(); ++i)
    source[i] = static_cast<uint8_t>(i % 251);
  const struct {
    size_t sourceSize;
    int x0, y0, x1, y1;
  } cases[] = {{source.size(), 2, 2, 317, 13},    // the whole source
               {10 * 320 + 100, 50, 8, 200, 12},  // ends inside row 10
               {0, -5, -5, 400, 300},             // none; clipped to the frame
               {320 * 200, 300, 190, 330, 210}};
  for (const auto& c : cases) {
    SCOPED_TRACE("source of " + std::to_string(c.sourceSize));
    GuardedFrame f;
    ShadeBox(f.data(), f.pitch(), c.x0, c.y0, c.x1, c.y1,
             std::span<const uint8_t>(source.data(), c.sourceSize), 7);
    // The last two boxes reach beyond the frame, so clipping has to hold on every side.
    EXPECT_TRUE(f.GuardIntact());
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const bool inBox = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
        const size_t at = static_cast<size_t>(y) * 320 + x;
        // The sum wraps as a byte: source[752], at (112,2), is 250 and becomes 257 - 256 = 1. In
        // the second case the source holds 3300 bytes, so (99,10) is the last pixel with a source
        // value and (100,10) is plain 7.
        const int expected =
            !inBox ? 0xEE
                   : static_cast<uint8_t>((at < c.sourceSize ? source[at] : 0) +
                                          7);
        ASSERT_EQ(f.At(x, y), expected) << x << "," << y;
      }
  }
}

// INT_MIN is the hard case, because its magnitude 2147483648 does not fit in an int and plain
// negation would overflow.
TEST(IntToText, WritesDecimalWithLeadingMinus) {
  const struct {
    int value;
    const char* text;
  } cases[] = {{0, "0"},
               {7, "7"},
               {-45, "-45"},
               {10, "10"},
               {-100, "-100"},
               {1234567890, "1234567890"},
               {2147483647, "2147483647"},
               {-2147483647, "-2147483647"},
               {INT_MIN, "-2147483648"}};
  for (const auto& c : cases) {
    // Exactly enough for the longest result: the 11 characters of "-2147483648" and the
    // terminator.
    char buffer[12];
    // Filling with 'x' makes a missing terminator visible, as the comparison would then read on
    // into the filler.
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    EXPECT_EQ(IntToText(c.value, buffer), buffer);
    EXPECT_STREQ(buffer, c.text);
  }
}

}  // namespace
}  // namespace vokra
