// The bitmap reader on files built here byte by byte: every depth,
// compression, header size and row order gives the same image, and damaged
// files are refused with a reason; then the mapping of their colours to an
// export's table.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/bmp_colours.h"
#include "formats/bmp_decode.h"

namespace vokra {
namespace {

// Colours every depth keeps exactly, 5-bit channels included.
const std::vector<Rgb> kColours = {{0xFF, 0x00, 0x00},
                                   {0x00, 0xFF, 0x00},
                                   {0x00, 0x00, 0xFF},
                                   {0xFF, 0xFF, 0xFF}};

// Seven pixels leave raw rows ragged at most depths: 1-bit rows take 1 byte plus 3 of padding,
// 8-bit rows 7 plus 1, 16-bit rows 14 plus 2 and 24-bit rows 21 plus 3. Changing the width changes
// which paddings the layouts exercise, and the RLE and size cases below spell out 7 x 3 by hand.
constexpr int kW = 7, kH = 3;

// Top-down indices into kColours; the middle of row 1 is 0, for the RLE
// delta to skip.
const std::vector<uint8_t> kFour = {1, 2, 3, 1, 1, 1, 2,  //
                                    3, 1, 0, 0, 0, 2, 2,  //
                                    2, 2, 2, 2, 3, 3, 1};
// The image for the 1-bit layout, which cannot hold the indices 2 and 3 of kFour.
const std::vector<uint8_t> kTwo = {1, 0, 0, 1, 1, 0, 1,  //
                                   0, 0, 0, 1, 0, 1, 1,  //
                                   1, 1, 1, 1, 0, 0, 0};

// How RleRow encodes a row. With kNone, Build writes plain rows even if the header names an RLE
// compression, which WithRle relies on.
enum class Rle { kNone, kRuns, kLiterals, kDelta };

// One way of writing the same image. The defaults give an uncompressed, bottom-up 8-bit file with
// a 40-byte header and a full table, so a case names only what differs.
struct Layout {
  const char* what;
  int bits = 8;
  uint32_t compression = kBiRgb;
  uint32_t headerSize = 40;
  bool topDown = false;
  uint32_t clrUsed = 0;                // 0: the whole table of the depth
  std::array<uint32_t, 3> masks = {};  // for bit fields
  Rle rle = Rle::kNone;
};

// Writes the low `bytes` bytes of v, lowest first, so 0x4D42 in two bytes becomes 'B', 'M'. A
// write past the end grows the buffer with zeros, which is how the masks after a 40-byte header
// get their room.
void Put(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
  if (b.size() < at + bytes) b.resize(at + bytes, 0);
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> 8 * i);
}

// Keeps the top bits of each channel and moves them to where its mask lies: 0xFF under the mask
// 0xF800 becomes 31 << 11. A mask must be one unbroken group of 1 to 8 bits, since a zero mask has
// no lowest bit to count to and a wider one would make the shift negative.
uint32_t Pack(const Rgb& c, const std::array<uint32_t, 3>& masks) {
  uint32_t v = 0;
  const uint8_t channel[3] = {c.r, c.g, c.b};
  for (int i = 0; i < 3; ++i) {
    const uint32_t m = masks[i];
    const int shift = __builtin_ctz(m);
    const int bits = __builtin_popcount(m);
    v |= (static_cast<uint32_t>(channel[i]) >> (8 - bits)) << shift;
  }
  return v;
}

// One row of indices as RLE codes (no end-of-line).
std::vector<uint8_t> RleRow(const uint8_t* row, bool four, Rle rle) {
  std::vector<uint8_t> out;
  int x = 0;
  while (x < kW) {
    // Zeros are skipped rather than written: the middle of row 1 becomes 0, 2, 3, 0, meaning three
    // pixels right and no rows down. The image only comes back right if the decoder leaves skipped
    // pixels at 0.
    if (rle == Rle::kDelta && row[x] == 0) {
      int n = 0;
      while (x + n < kW && row[x + n] == 0) ++n;
      out.insert(out.end(), {0, 2, static_cast<uint8_t>(n), 0});
      x += n;
      continue;
    }
    // A literal count below 3 cannot be written, as 0, 1 and 2 after the zero byte mean end of
    // line, end of bitmap and delta. Starting at x = 0, the whole row goes out as one literal of
    // 7.
    if (rle == Rle::kLiterals && kW - x >= 3) {
      const int n = kW - x;
      out.insert(out.end(), {0, static_cast<uint8_t>(n)});
      const size_t start = out.size();
      for (int i = 0; i < n; ++i) {
        if (!four) {
          out.push_back(row[x + i]);
        } else if (i % 2 == 0) {
          // The left pixel of a pair goes in the high nibble; the next one is merged into the low
          // nibble of the same byte.
          out.push_back(static_cast<uint8_t>(row[x + i] << 4));
        } else {
          out.back() |= row[x + i];
        }
      }
      // Literals are padded to an even number of bytes: seven 8-bit indices get one zero, while
      // seven 4-bit indices already fill 4 bytes.
      if ((out.size() - start) & 1) out.push_back(0);
      x += n;
      continue;
    }
    int n = 1;
    while (x + n < kW && row[x + n] == row[x] &&
           (rle != Rle::kDelta || row[x + n] != 0))
      ++n;
    out.push_back(static_cast<uint8_t>(n));
    // An RLE4 run alternates between the two nibbles of its byte, so a run of one index carries it
    // twice.
    out.push_back(four ? static_cast<uint8_t>(row[x] << 4 | row[x]) : row[x]);
    x += n;
  }
  return out;
}

// Lays the file out in order: headers, masks, colour table, gap, pixels. The pixel offset and the
// file size are filled in only once the buffer has grown to the point they describe.
std::vector<uint8_t> Build(const Layout& l, const std::vector<uint8_t>& image) {
  std::vector<uint8_t> b(14 + l.headerSize, 0);
  Put(b, 0, 0x4D42, 2);
  Put(b, 14, l.headerSize, 4);
  Put(b, 18, kW, 4);
  // A negative height marks rows stored top to bottom.
  Put(b, 22, static_cast<uint32_t>(l.topDown ? -kH : kH), 4);
  Put(b, 26, 1, 2);
  Put(b, 28, static_cast<uint32_t>(l.bits), 2);
  Put(b, 30, l.compression, 4);
  Put(b, 46, l.clrUsed, 4);
  // Offset 54 is 14 + 40: just after a 40-byte header, but inside a longer one. The same writes
  // therefore serve both forms, and only the short header makes the buffer grow.
  if (l.compression == kBiBitfields) {
    for (int i = 0; i < 3; ++i) Put(b, 54 + 4 * i, l.masks[i], 4);
    if (l.headerSize == 40) b.resize(66);
  }
  if (l.bits <= 8) {
    const size_t count = l.clrUsed ? l.clrUsed : size_t{1} << l.bits;
    for (size_t i = 0; i < count; ++i) {
      // Entries beyond the four colours get a filler that is not in kColours, so a wrongly read
      // index shows up as a wrong colour.
      const Rgb c = i < kColours.size() ? kColours[i] : Rgb{9, 9, 9};
      b.insert(b.end(), {c.b, c.g, c.r, 0});
    }
  }
  b.insert(b.end(), 6, 0xEE);  // a gap: pixels start where bfOffBits says
  Put(b, 10, static_cast<uint32_t>(b.size()), 4);
  for (int r = 0; r < kH; ++r) {
    // Without topDown the bottom row is stored first, so r = 0 writes image row 2.
    const int y = l.topDown ? r : kH - 1 - r;
    const uint8_t* row = &image[static_cast<size_t>(y) * kW];
    if (l.rle != Rle::kNone) {
      const auto codes = RleRow(row, l.bits == 4, l.rle);
      b.insert(b.end(), codes.begin(), codes.end());
      // 0, 0 ends a row and 0, 1 ends the bitmap; the last row carries only the latter.
      b.insert(b.end(), {0, static_cast<uint8_t>(r == kH - 1 ? 1 : 0)});
      continue;
    }
    std::vector<uint8_t> line;
    for (int x = 0; x < kW; ++x) {
      const Rgb c = kColours[row[x]];
      switch (l.bits) {
        case 1:
        case 4: {
          const int bit = x * l.bits;
          if (bit % 8 == 0) line.push_back(0);
          // The leftmost pixel takes the highest bits: at 4 bits, x = 0 is shifted by 4 and x = 1
          // by 0; at 1 bit, x = 0 is shifted by 7.
          line.back() |= static_cast<uint8_t>(row[x] << (8 - l.bits - bit % 8));
          break;
        }
        case 8:
          line.push_back(row[x]);
          break;
        case 16:
        case 32: {
          // Plain 16- and 32-bit files carry no masks, so the pixels are packed with the format's
          // fixed ones: 5-5-5, and 8-8-8 with the top byte unused.
          const auto masks =
              l.compression == kBiBitfields ? l.masks
              : l.bits == 16 ? std::array<uint32_t, 3>{0x7C00, 0x3E0, 0x1F}
                             : std::array<uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
          const uint32_t v = Pack(c, masks);
          for (int i = 0; i < l.bits / 8; ++i)
            line.push_back(static_cast<uint8_t>(v >> 8 * i));
          break;
        }
        case 24:
          line.insert(line.end(), {c.b, c.g, c.r});
          break;
      }
    }
    while (line.size() % 4) line.push_back(0);
    b.insert(b.end(), line.begin(), line.end());
  }
  Put(b, 2, static_cast<uint32_t>(b.size()), 4);
  return b;
}

TEST(BmpDecode, EveryLayoutGivesTheSameImage) {
  const std::array<uint32_t, 3> k565 = {0xF800, 0x7E0, 0x1F};
  // Here the lowest byte of the pixel is the unused one, unlike in a plain 32-bit file, so a
  // reader that ignores the masks gets other colours.
  const std::array<uint32_t, 3> kRgba = {0xFF000000, 0xFF0000, 0xFF00};
  const Layout layouts[] = {
      {.what = "1-bit", .bits = 1},
      {.what = "4-bit", .bits = 4},
      {.what = "4-bit, 4 colours", .bits = 4, .clrUsed = 4},
      {.what = "8-bit"},
      {.what = "8-bit, 52-byte header", .headerSize = 52},
      {.what = "8-bit, 56-byte header", .headerSize = 56},
      {.what = "8-bit, 108-byte header", .headerSize = 108},
      {.what = "8-bit, 124-byte header", .headerSize = 124},
      {.what = "8-bit top-down", .topDown = true},
      {.what = "8-bit, 4 colours", .clrUsed = 4},
      {.what = "RLE8 runs", .compression = kBiRle8, .rle = Rle::kRuns},
      {.what = "RLE8 literals", .compression = kBiRle8, .rle = Rle::kLiterals},
      {.what = "RLE8 deltas", .compression = kBiRle8, .rle = Rle::kDelta},
      {.what = "RLE4 runs",
       .bits = 4,
       .compression = kBiRle4,
       .rle = Rle::kRuns},
      {.what = "RLE4 literals",
       .bits = 4,
       .compression = kBiRle4,
       .rle = Rle::kLiterals},
      {.what = "RLE4 deltas",
       .bits = 4,
       .compression = kBiRle4,
       .rle = Rle::kDelta},
      {.what = "16-bit 555", .bits = 16},
      {.what = "16-bit 565 fields after a 40-byte header",
       .bits = 16,
       .compression = kBiBitfields,
       .masks = k565},
      {.what = "16-bit 565 fields in a 108-byte header",
       .bits = 16,
       .compression = kBiBitfields,
       .headerSize = 108,
       .masks = k565},
      {.what = "24-bit", .bits = 24},
      {.what = "24-bit top-down", .bits = 24, .topDown = true},
      {.what = "32-bit", .bits = 32},
      {.what = "32-bit fields, 124-byte header",
       .bits = 32,
       .compression = kBiBitfields,
       .headerSize = 124,
       .masks = kRgba},
  };
  for (const Layout& l : layouts) {
    const std::vector<uint8_t>& image = l.bits == 1 ? kTwo : kFour;
    const DecodedBmp bmp = DecodeBmp(Build(l, image));
    ASSERT_TRUE(bmp.ok()) << l.what << ": " << bmp.reason;
    EXPECT_EQ(bmp.width, kW) << l.what;
    EXPECT_EQ(bmp.height, kH) << l.what;
    // Files of up to 8 bits must come back as indices and deeper ones as colours. The colour check
    // below works for both.
    EXPECT_EQ(bmp.indexed(), l.bits <= 8) << l.what;
    if (bmp.indexed()) {
      EXPECT_EQ(bmp.indices, image) << l.what;
    }
    for (size_t i = 0; i < image.size(); ++i)
      ASSERT_EQ(bmp.ColourAt(i), kColours[image[i]]) << l.what << " at " << i;
  }
}

// The file declares two colours but its pixels use indices up to 3. Such a file is accepted, and
// its table is not padded out.
TEST(BmpDecode, IndicesPastAShortTableAreBlack) {
  Layout l{.what = "2 colours", .clrUsed = 2};
  const DecodedBmp bmp = DecodeBmp(Build(l, kFour));
  ASSERT_TRUE(bmp.ok()) << bmp.reason;
  EXPECT_EQ(bmp.colours.size(), 2u);
  EXPECT_EQ(bmp.ColourAt(1), (Rgb{0, 0, 0}));  // index 2
  EXPECT_EQ(bmp.ColourAt(0), kColours[1]);
}

TEST(BmpDecode, SixteenBitChannelsWidenTheirTopBits) {
  // 0x24 keeps 00100 in five bits, widened to 00100 001.
  Layout l{.what = "555", .bits = 16};
  // The image starts out red throughout; only its first stored pixel is overwritten below.
  std::vector<uint8_t> b = Build(l, std::vector<uint8_t>(kW * kH, 0));
  // Two bytes of the offset are enough, since the pixels start at 14 + 40 + 6 = 60.
  const uint32_t off = b[10] | b[11] << 8;
  b[off] = 0x04;  // blue 00100
  b[off + 1] = 0x00;
  const DecodedBmp bmp = DecodeBmp(b);
  ASSERT_TRUE(bmp.ok());
  EXPECT_EQ(bmp.channelBits[0], 5);
  // The first stored pixel is the left one of the bottom row, index 14. Five bits widen by
  // repeating their top three below: 00100 gives 00100001, or 0x21.
  EXPECT_EQ(bmp.ColourAt((kH - 1) * kW), (Rgb{0, 0, 0x21}));
}

// Works on its own copy, so one good file serves many cases and calls can be nested to change
// several fields.
std::vector<uint8_t> Patched(std::vector<uint8_t> b, size_t at, uint32_t v,
                             int bytes) {
  Put(b, at, v, bytes);
  return b;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> b, size_t size) {
  b.resize(size);
  return b;
}

// RLE8 codes of a 7 x 3 image after an 8-bit header and table.
std::vector<uint8_t> WithRle(std::vector<uint8_t> codes) {
  // Build leaves plain rows here because rle stays kNone. They are cut off at the pixel offset and
  // replaced by the codes, so the file ends exactly where the codes do.
  std::vector<uint8_t> b = Build({.what = "", .compression = kBiRle8}, kFour);
  const uint32_t off = b[10] | b[11] << 8;
  b.resize(off);
  b.insert(b.end(), codes.begin(), codes.end());
  return b;
}

TEST(BmpDecode, DamagedFilesAreRefusedWithAReason) {
  // This file is 54 bytes of headers, 1024 of table, 6 of gap and 24 of rows. The cuts below
  // follow from that: at 54 + 1000 the table lacks its last 24 bytes, and one byte off the end
  // shortens the last row.
  const auto good = Build({.what = ""}, kFour);
  const auto fields = Build({.what = "",
                             .bits = 16,
                             .compression = kBiBitfields,
                             .masks = {0xF800, 0x7E0, 0x1F}},
                            kFour);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    BmpFault fault;
    const char* reason;
  };
  // Nearly all cases break one thing in a file that otherwise decodes, so the reason must come
  // from that field. For the masks, red is at 54 and green at 58: 0xFC00 overlaps red's 0xF800,
  // and 0xA800 is 10101 in its top bits, not one unbroken group.
  const Case cases[] = {
      {"empty", {}, BmpFault::kNotBitmap, "not a bitmap file"},
      {"not BM", Patched(good, 0, 0x4D43, 2), BmpFault::kNotBitmap,
       "not a bitmap file"},
      {"12-byte header", Patched(good, 14, 12, 4), BmpFault::kNotBitmap,
       "unknown bitmap header of 12 bytes"},
      {"headers cut short", Cut(good, 40), BmpFault::kNotBitmap,
       "the bitmap headers are cut short"},
      {"two planes", Patched(good, 26, 2, 2), BmpFault::kNotBitmap,
       "not a bitmap file: planes not 1"},
      {"2 bits", Patched(good, 28, 2, 2), BmpFault::kUnsupported,
       "2 bits per pixel: save with 8"},
      {"JPEG", Patched(good, 30, 4, 4), BmpFault::kUnsupported,
       "compression 4: save uncompressed"},
      {"RLE4 at 8 bits", Patched(good, 30, 2, 4), BmpFault::kUnsupported,
       "compression 2 at 8 bits: save uncompressed"},
      {"bit fields at 8 bits", Patched(good, 30, 3, 4), BmpFault::kUnsupported,
       "compression 3 at 8 bits: save uncompressed"},
      {"width 0", Patched(good, 18, 0, 4), BmpFault::kSize,
       "no pixels in the bitmap"},
      {"negative width", Patched(good, 18, static_cast<uint32_t>(-7), 4),
       BmpFault::kSize, "no pixels in the bitmap"},
      {"height 0", Patched(good, 22, 0, 4), BmpFault::kSize,
       "no pixels in the bitmap"},
      {"lowest height", Patched(good, 22, 0x80000000u, 4), BmpFault::kSize,
       "7x2147483648: at most 16384x16384"},
      {"16385 wide", Patched(good, 18, 16385, 4), BmpFault::kSize,
       "16385x3: at most 16384x16384"},
      {"masks overlap", Patched(fields, 58, 0xFC00, 4), BmpFault::kUnsupported,
       "bad colour masks"},
      {"mask with a hole", Patched(fields, 54, 0xA800, 4),
       BmpFault::kUnsupported, "bad colour masks"},
      {"16-bit mask past 16 bits", Patched(fields, 54, 0x1F0000, 4),
       BmpFault::kUnsupported, "bad colour masks"},
      {"masks cut short", Cut(fields, 60), BmpFault::kNotBitmap,
       "the colour masks are cut short"},
      {"pixels inside the headers", Patched(good, 10, 53, 4),
       BmpFault::kNotBitmap, "the pixel offset points into the headers"},
      {"colour table cut short", Cut(good, 54 + 1000), BmpFault::kColourTable,
       "the colour table is cut short"},
      {"rows cut short", Cut(good, good.size() - 1), BmpFault::kPixels,
       "the pixel rows are cut short"},
      {"pixels far past the end", Patched(good, 10, 0xFFFFFFF0u, 4),
       BmpFault::kPixels, "the pixel rows are cut short"},
      // 16384 x 16384 at 32 bits would be 1 GiB: refused before any of it
      // is allocated.
      {"huge and short",
       Patched(Patched(Patched(good, 18, 16384, 4), 22, 16384, 4), 28, 32, 2),
       BmpFault::kPixels, "the pixel rows are cut short"},
      {"RLE without its end", WithRle({3, 1, 0, 0}), BmpFault::kPixels,
       "the compressed pixels are cut short"},
      {"RLE literal cut short", WithRle({0, 5, 1, 2}), BmpFault::kPixels,
       "the compressed pixels are cut short"},
      {"RLE delta cut short", WithRle({0, 2, 1}), BmpFault::kPixels,
       "the compressed pixels are cut short"},
  };
  for (const Case& c : cases) {
    const DecodedBmp bmp = DecodeBmp(c.file);
    EXPECT_FALSE(bmp.ok()) << c.what;
    EXPECT_EQ(bmp.fault, c.fault) << c.what;
    EXPECT_EQ(bmp.reason, c.reason) << c.what;
    // A refused file must leave no half-decoded pixels behind.
    EXPECT_TRUE(bmp.indices.empty() && bmp.pixels.empty()) << c.what;
  }
}

TEST(BmpDecode, RleThatRunsPastTheImageDropsThosePixels) {
  // A run far past the row, a delta out of the image, a literal there, and
  // the end: only the first row's 7 pixels are written.
  const DecodedBmp bmp =
      DecodeBmp(WithRle({255, 2, 0, 2, 255, 255, 0, 3, 1, 1, 1, 0, 0, 1}));
  ASSERT_TRUE(bmp.ok()) << bmp.reason;
  // Pixels the codes never reach are expected to be 0.
  std::vector<uint8_t> want(kW * kH, 0);
  std::fill(want.end() - kW, want.end(), 2);  // the file's first row: bottom
  EXPECT_EQ(bmp.indices, want);
}

TEST(BmpDecode, HeaderInfoNamesTheSizeEvenWhenTheFormatIsRefused) {
  const auto good = Build({.what = ""}, kFour);
  // Two fields are changed: a depth of 2 bits, which is refused, and a height of -400, which must
  // still be reported as 400 rows, top-down.
  const BmpInfo info = ReadBmpInfo(
      Patched(Patched(good, 28, 2, 2), 22, static_cast<uint32_t>(-400), 4));
  EXPECT_EQ(info.fault, BmpFault::kUnsupported);
  EXPECT_EQ(info.width, kW);
  EXPECT_EQ(info.height, 400);
  EXPECT_TRUE(info.topDown);
}

// --- colour mapping -------------------------------------------------------

DecodedBmp Indexed(std::vector<Rgb> colours, std::vector<uint8_t> indices) {
  // A decoded bitmap made without a file: a single row, so that each index given is one pixel.
  DecodedBmp b;
  b.fault = BmpFault::kNone;
  b.bitCount = 8;
  b.width = static_cast<int>(indices.size());
  b.height = 1;
  b.colours = std::move(colours);
  b.indices = std::move(indices);
  return b;
}

// The same for a bitmap without a table. A caller that passes 16 bits sets channelBits itself.
DecodedBmp Direct(std::vector<Rgb> pixels, int bits = 24) {
  DecodedBmp b;
  b.fault = BmpFault::kNone;
  b.bitCount = bits;
  b.width = static_cast<int>(pixels.size());
  b.height = 1;
  b.pixels = std::move(pixels);
  return b;
}

constexpr Rgb A{0x10, 0x20, 0x30}, B{0x40, 0x50, 0x60}, C{0x70, 0x80, 0x90},
    D{0x24, 0x48, 0x6C};

TEST(BmpColours, TheExportsOwnTableKeepsEveryIndex) {
  const std::vector<Rgb> table = {A, B, C, A};  // 0 and 3 share a colour
  // Index 5 lies past the file's table and is kept too.
  const auto m =
      MapToExportColours(Indexed({A, B, C, A}, {3, 0, 2, 5}), table, {});
  ASSERT_TRUE(m.ok);
  EXPECT_EQ(m.indices, (std::vector<uint8_t>{3, 0, 2, 5}));
}

TEST(BmpColours, OtherTablesAreMappedByColour) {
  // A sits at both 0 and 3, so colour alone does not settle its index; B, C and D each have one.
  const std::vector<Rgb> table = {A, B, C, A, D};
  struct Case {
    const char* what;
    DecodedBmp bmp;
    std::vector<uint8_t> current;
    std::vector<uint8_t> want;
  };
  // In "own index first", pixel 0 keeps 3, as both tables hold A there. Pixel 1 takes the item's
  // 3, which is A. For pixel 2 the item holds 7, past the table, so the lowest match 0 is used.
  // Pixel 3 is D, found only at 4.
  const Case cases[] = {
      {"reordered", Indexed({C, A, B}, {0, 1, 2}), {}, {2, 0, 1}},
      // File index 3 is A as the table's 3 is; index 1 is A too but the
      // table's 1 is B: the pixel takes what the item holds there, else 0.
      {"own index first",
       Indexed({D, A, C, A}, {3, 1, 1, 0}),
       {9, 3, 7, 0},
       {3, 3, 0, 4}},
      {"24-bit, current first",
       Direct({A, A, B, D}),
       {3, 0, 3, 4},
       {3, 0, 1, 4}},
      {"24-bit, no current: lowest", Direct({A, C}), {}, {0, 2}},
      {"current of another size is not used", Direct({A}), {3, 3}, {0}},
  };
  for (const Case& c : cases) {
    const auto m = MapToExportColours(c.bmp, table, c.current);
    ASSERT_TRUE(m.ok) << c.what;
    EXPECT_EQ(m.indices, c.want) << c.what;
  }
}

TEST(BmpColours, SixteenBitColoursMatchInTheFilesPrecision) {
  // D is 24 48 6C: in 5 bits 4, 9, 13 cut (or 4, 9, 13 rounded); widened
  // they read 21 4A 6B, which is no exact table colour.
  const std::vector<Rgb> table = {A, D};
  // This is D after a trip through five bits a channel: 0x24 is cut to 4 and widened to 0x21.
  DecodedBmp bmp = Direct({{0x21, 0x4A, 0x6B}}, 16);
  bmp.channelBits[0] = bmp.channelBits[1] = bmp.channelBits[2] = 5;
  auto m = MapToExportColours(bmp, table, {});
  ASSERT_TRUE(m.ok);
  EXPECT_EQ(m.indices, (std::vector<uint8_t>{1}));
  // At 8 bits the same colour is nowhere in the table.
  bmp.channelBits[0] = bmp.channelBits[1] = bmp.channelBits[2] = 8;
  // Only the stated precision has changed, so it alone decides between a match and a refusal. The
  // missing colour is reported as the file has it.
  m = MapToExportColours(bmp, table, {});
  EXPECT_FALSE(m.ok);
  EXPECT_EQ(m.missing, (Rgb{0x21, 0x4A, 0x6B}));
}

TEST(BmpColours, RefusesMissingColoursAndGuessesAtTheGuardedIndex) {
  const std::vector<Rgb> table = {A, B, A};  // 2 stands for "transparent"
  auto m = MapToExportColours(Direct({A, C}), table, {});
  EXPECT_FALSE(m.ok);
  EXPECT_FALSE(m.ambiguous);
  EXPECT_EQ(m.missing, C);
  // The last argument guards index 2. A matches both 0 and 2, and with nothing held there to
  // choose by, the mapping is refused as ambiguous instead of taking the lowest match. B has a
  // single match and is no obstacle.
  m = MapToExportColours(Direct({B, A}), table, {}, 2);
  EXPECT_FALSE(m.ok);
  EXPECT_TRUE(m.ambiguous);
  // What the item holds there settles it.
  const std::vector<uint8_t> current = {1, 2};
  // The item already holds 2 at the second pixel and 2 is A, so the choice is settled, even for
  // the guarded index.
  m = MapToExportColours(Direct({B, A}), table, current, 2);
  ASSERT_TRUE(m.ok);
  EXPECT_EQ(m.indices, (std::vector<uint8_t>{1, 2}));
}

// Widths whose rows of three bytes a pixel need each amount of padding.
TEST(RgbBmp, ColoursComeBackAtEveryRowPadding) {
  // Rows of 3, 6, 9, 12 and 15 bytes need 1, 2, 3, 0 and 1 bytes of padding.
  for (int width : {1, 2, 3, 4, 5}) {
    const int height = 3;
    std::vector<Rgb> pixels;
    for (int i = 0; i < width * height; ++i)
      pixels.push_back({static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i),
                        static_cast<uint8_t>(255 - i)});
    // Written and read back in one step. Green counts the pixels, so rows in the wrong order or
    // shifted by their padding do not compare equal.
    const DecodedBmp back = DecodeBmp(EncodeRgbBmp(width, height, pixels));
    ASSERT_TRUE(back.ok()) << back.reason;
    EXPECT_EQ(back.width, width);
    EXPECT_EQ(back.height, height);
    EXPECT_FALSE(back.indexed());
    EXPECT_EQ(back.pixels, pixels) << "width " << width;
  }
}

}  // namespace
}  // namespace vokra
