// The PNG reader on files built here with zlib: every colour type and
// depth, interlaced or not, under every row filter, gives the image its
// samples say; transparency marks clear pixels; damaged files are refused
// with the stage that failed. And the writer's files come back as written.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/png.h"
#include "game_fixture.h"
#include "png_fixture.h"

namespace vokra {
namespace {

using namespace png_test;

// Types 0 (grey) and 3 (indexed) fall through to one sample a pixel; 2 is RGB, 4 grey with alpha,
// 6 RGBA. An alpha channel comes last, which Sampled and ExpectImage count on.
int ChannelCount(int type) {
  return type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
}

// An image as the samples of its channels, each in the file's depth.
struct Image {
  // The image is built as a brace list in this order: width, height, type, depth, samples. Moving
  // a field would change what those lists mean.
  int width = 0, height = 0, type = 0, depth = 8;
  // Row by row from the top, the channels of a pixel side by side, with no padding between rows.
  std::vector<uint32_t> samples;

  int channels() const { return ChannelCount(type); }
  // The largest sample of the depth: 1 at depth 1, 15 at depth 4, 65535 at depth 16. As an alpha
  // value it means fully opaque.
  uint32_t max() const { return (1u << depth) - 1; }
  // For RGB 13 wide, at(4, 1, 2) reads sample (1 * 13 + 4) * 3 + 2 = 53. Nothing is range-checked,
  // so x, y and c must lie within the image.
  uint32_t at(int x, int y, int c) const {
    return samples[(static_cast<size_t>(y) * width + x) * channels() + c];
  }
};

// Samples spread over the whole range of the depth (16-bit ones exact 8-bit
// values), alpha either 0 or full.
Image Sampled(int type, int depth, int width, int height) {
  // The values follow from the position alone, so a test can take a sample of the image as its
  // colour key or overwrite one pixel and know the rest.
  Image im{width, height, type, depth, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < im.channels(); ++c) {
        const bool alpha = (type == 4 && c == 1) || (type == 6 && c == 3);
        // The x * y term makes the step between neighbours change from row to row, so a swapped
        // row, column or channel is likely to show up as a wrong value.
        const uint32_t v =
            static_cast<uint32_t>(x * 7 + y * 13 + c * 5 + x * y);
        // Alpha is 0 where (x + 2y) % 3 is 0. Pixel (0, 0) is therefore clear, also in a 1x1
        // image, while (1, 0) is opaque; the refusal cases further down depend on both. At depth
        // 16, multiplying by 257 gives two equal bytes: v = 7 gives 259 % 256 = 3, stored as
        // 0x0303, which the reader accepts as an exact 8-bit value.
        if (alpha)
          im.samples.push_back((x + 2 * y) % 3 == 0 ? 0 : im.max());
        else if (depth == 16)
          im.samples.push_back((v * 37 % 256) * 257);
        else
          im.samples.push_back(v % (im.max() + 1));
      }
  return im;
}

// count pixels of row y, from x0 every dx, packed as the file holds them.
Bytes PackRow(const Image& im, int y, int x0, int dx, int count) {
  // Bits of a whole pixel; the row is rounded up to full bytes. Thirteen pixels of 4 bits are 52
  // bits, so 7 bytes. The row starts as zeros because packed samples are ORed into it.
  const int bits = im.depth * im.channels();
  Bytes row((static_cast<size_t>(count) * bits + 7) / 8, 0);
  for (int k = 0; k < count; ++k)
    for (int c = 0; c < im.channels(); ++c) {
      // With x0 = 4 and dx = 8, k = 0 and 1 take columns 4 and 12: the pixels of one interlace
      // pass end up next to each other.
      const uint32_t v = im.at(x0 + k * dx, y, c);
      const size_t sample = static_cast<size_t>(k) * im.channels() + c;
      // PNG stores 16-bit samples with the high byte first.
      if (im.depth == 16) {
        row[2 * sample] = static_cast<uint8_t>(v >> 8);
        row[2 * sample + 1] = static_cast<uint8_t>(v);
      } else if (im.depth == 8) {
        row[sample] = static_cast<uint8_t>(v);
      } else {
        // Samples below 8 bits fill a byte from its high end. At depth 2, sample 1 starts at bit 2
        // and is shifted left by 8 - 2 - 2 = 4, just below sample 0, which was shifted by 6. A
        // value too large for the depth would spill into its neighbour.
        const size_t bit = sample * im.depth;
        row[bit / 8] |= static_cast<uint8_t>(v << (8 - im.depth - bit % 8));
      }
    }
  return row;
}

// The neighbour nearest to a + b - c, where a is left, b above and c above left. Ties go to a,
// then b, and the order matters because the reader must pick the same one: for a = 1, b = 1, c = 0
// the estimate is 2, a and b are both 1 away, and a wins.
int PaethOf(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The row behind its filter byte, filtered against the row above (empty:
// none).
Bytes Filtered(int filter, const Bytes& row, const Bytes& above, size_t bpp) {
  // The filter number goes first, as each row of a PNG starts with it. It must be 0 to 4, since it
  // also indexes the predictor table below.
  Bytes out{static_cast<uint8_t>(filter)};
  for (size_t i = 0; i < row.size(); ++i) {
    // Neighbours are taken bpp bytes back, the same channel of the pixel to the left. Those
    // outside the image count as 0, so the first pixel and the first row need no other treatment.
    const int a = i >= bpp ? row[i - bpp] : 0;
    const int b = above.empty() ? 0 : above[i];
    const int c = i >= bpp && !above.empty() ? above[i - bpp] : 0;
    // In the order of PNG's filter numbers: none, sub, up, average, Paeth. The sum a + b is formed
    // as int, so the average does not lose its carry.
    const int predictor[5] = {0, a, b, (a + b) / 2, PaethOf(a, b, c)};
    // The difference is kept modulo 256: a byte of 3 with a predictor of 5 is stored as 254, and
    // adding 5 again gives 3.
    out.push_back(static_cast<uint8_t>(row[i] - predictor[filter]));
  }
  return out;
}

// The first column and row of a pass, and the steps from one of its pixels to the next.
struct PassPlan {
  int x0, y0, dx, dy;
};
// Adam7's seven passes. In each 8x8 block they take 1, 1, 2, 4, 8, 16 and 32 pixels, 64 together,
// so each pixel belongs to exactly one pass.
const PassPlan kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
                            {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2},
                            {0, 1, 1, 2}};

// The inflated pixel data; filter -1 takes each of the five in turn.
Bytes Scanlines(const Image& im, bool interlaced, int filter) {
  // An image that is not interlaced is handled as a single pass that starts at (0, 0) and takes
  // each pixel.
  const std::vector<PassPlan> passes =
      interlaced ? std::vector<PassPlan>(kAdam7, kAdam7 + 7)
                 : std::vector<PassPlan>{{0, 0, 1, 1}};
  // How far the filters look back. RGBA at 16 bits gives 8 bytes; one-bit pixels give 0, which is
  // raised to 1.
  const size_t bpp =
      std::max<size_t>(1, static_cast<size_t>(im.depth * im.channels()) / 8);
  Bytes raw;
  // Counts rows across all passes, so with filter -1 a new pass goes on with the next filter and
  // does not start again at 0.
  int n = 0;
  for (const PassPlan& p : passes) {
    // Pixels of this pass in a row, rounded up. With width 13, x0 = 4 and dx = 8 it is (9 + 7) / 8
    // = 2. The test against x0 keeps the numerator from going negative in narrow images.
    const int pw = im.width > p.x0 ? (im.width - p.x0 + p.dx - 1) / p.dx : 0;
    // A pass without columns adds nothing to the data, not even filter bytes. A pass without rows
    // needs no test, as the loop below does not run.
    if (pw == 0) continue;
    // Emptied for each pass: the first row of a pass has no row above it, whatever the previous
    // pass ended with.
    Bytes above;
    for (int y = p.y0; y < im.height; y += p.dy) {
      const Bytes row = PackRow(im, y, p.x0, p.dx, pw);
      const Bytes f = Filtered(filter < 0 ? n++ % 5 : filter, row, above, bpp);
      raw.insert(raw.end(), f.begin(), f.end());
      // The unfiltered row is kept, because the filters predict from the original bytes and not
      // from the filtered ones.
      above = row;
    }
  }
  return raw;
}

// Entry 2 is (6, 253, 202). The first 256 entries all differ, as i * 3 modulo 256 does not repeat
// among them, so a mixed-up entry shows. The products wrap to a byte.
Bytes Palette(size_t count) {
  Bytes p;
  for (size_t i = 0; i < count; ++i)
    p.insert(p.end(),
             {static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i),
              static_cast<uint8_t>(i * 101)});
  return p;
}

// Extra goes between the colour table and the pixels, the place PNG demands for tRNS.
Bytes FileOf(const Image& im, bool interlaced, int filter,
             const Bytes& extra = {}) {
  // The table has an entry for each value the depth can hold, so no sample points past it. For
  // other types this is an empty piece that adds nothing to the file.
  const Bytes plte =
      im.type == 3 ? Chunk("PLTE", Palette(size_t{1} << im.depth)) : Bytes{};
  return Cat(
      {Signature(),
       Ihdr(static_cast<uint32_t>(im.width), static_cast<uint32_t>(im.height),
            im.depth, im.type, interlaced ? 1 : 0),
       plte, extra, Chunk("IDAT", Deflate(Scanlines(im, interlaced, filter))),
       Chunk("IEND", {})});
}

// A sample as 8 bits. Depths 1, 2 and 4 scale exactly because 255 is a multiple of 1, 3 and 15: a
// 4-bit 5 becomes 5 * 255 / 15 = 85. For 16 bits the high byte is enough, as accepted values have
// two equal bytes.
uint8_t Eight(const Image& im, uint32_t v) {
  return static_cast<uint8_t>(im.depth == 16 ? v >> 8 : v * 255 / im.max());
}

// What the reader must make of the samples, checked pixel by pixel.
void ExpectImage(const DecodedBmp& bmp, const Image& im,
                 const std::string& what) {
  // A failing ASSERT leaves this function and not the test that called it, so a loop over many
  // images goes on with the next one.
  ASSERT_TRUE(bmp.ok()) << what << ": " << bmp.reason;
  ASSERT_EQ(bmp.width, im.width) << what;
  ASSERT_EQ(bmp.height, im.height) << what;
  EXPECT_EQ(bmp.indexed(), im.type == 3) << what;
  bool anyClear = false;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      const size_t i = static_cast<size_t>(y) * im.width + x;
      const std::string where =
          what + " at " + std::to_string(x) + "," + std::to_string(y);
      bool clear = false;
      // Indices must come back as stored, not scaled up to 8 bits. Skipping the rest leaves
      // anyClear false, so an indexed image passed here must have no clear pixels.
      if (im.type == 3) {
        ASSERT_EQ(bmp.indices[i], im.at(x, y, 0)) << where;
        continue;
      }
      Rgb want;
      if (im.type == 0 || im.type == 4) {
        const uint8_t g = Eight(im, im.at(x, y, 0));
        want = {g, g, g};
        clear = im.type == 4 && im.at(x, y, 1) == 0;
      } else {
        want = {Eight(im, im.at(x, y, 0)), Eight(im, im.at(x, y, 1)),
                Eight(im, im.at(x, y, 2))};
        clear = im.type == 6 && im.at(x, y, 3) == 0;
      }
      // The colour is compared for clear pixels too: the reader keeps it beside the mark.
      ASSERT_EQ(bmp.pixels[i], want) << where;
      anyClear |= clear;
      if (!bmp.clear.empty()) {
        ASSERT_EQ(bmp.clear[i], clear ? 1 : 0) << where;
      }
    }
  // The list of marks is present exactly when some pixel is clear; an opaque image with an alpha
  // channel has to give an empty one.
  EXPECT_EQ(bmp.clear.empty(), !anyClear) << what;
  if (im.type == 3) {
    const Bytes p = Palette(size_t{1} << im.depth);
    ASSERT_EQ(bmp.colours.size(), p.size() / 3) << what;
    for (size_t i = 0; i < bmp.colours.size(); ++i)
      EXPECT_EQ(bmp.colours[i], (Rgb{p[3 * i], p[3 * i + 1], p[3 * i + 2]}))
          << what << " colour " << i;
  } else {
    // Grey and 16-bit files are also reported as 24-bit colour with 8 bits a channel, since that
    // is what the pixels have become.
    EXPECT_EQ(bmp.bitCount, 24) << what;
    EXPECT_EQ(bmp.channelBits[0], 8) << what;
  }
}

struct Kind {
  int type, depth;
};
// The fifteen pairs of colour type and depth that PNG allows.
const Kind kKinds[] = {{0, 1}, {0, 2},  {0, 4},  {0, 8}, {0, 16},
                       {2, 8}, {2, 16}, {3, 1},  {3, 2}, {3, 4},
                       {3, 8}, {4, 8},  {4, 16}, {6, 8}, {6, 16}};

std::string Name(const Kind& k) {
  return "type " + std::to_string(k.type) + " at " + std::to_string(k.depth);
}

TEST(PngDecode, EveryKindInterlacedOrNotGivesItsSamples) {
  struct Size {
    int w, h;
  };
  // Odd sizes leave passes of Adam7 part-filled; the smallest ones leave
  // some of them empty.
  const Size sizes[] = {{13, 11}, {1, 1}, {3, 2}, {9, 1}};
  for (const Kind& k : kKinds)
    for (const Size& s : sizes)
      for (const bool interlaced : {false, true}) {
        const Image im = Sampled(k.type, k.depth, s.w, s.h);
        const std::string what = Name(k) + " " + std::to_string(s.w) + "x" +
                                 std::to_string(s.h) +
                                 (interlaced ? " interlaced" : "");
        // Filter -1 changes the filter from row to row, so a row is often predicted from one that
        // used another filter.
        const Bytes file = FileOf(im, interlaced, -1);
        ExpectImage(DecodePng(file), im, what);
        // The header reader gets the same file and must agree on the size without decoding the
        // pixels. It reports 8 bits for an indexed image of any depth, even 1.
        const BmpInfo info = ReadPngInfo(file);
        EXPECT_TRUE(info.ok()) << what << ": " << info.reason;
        EXPECT_EQ(info.width, s.w) << what;
        EXPECT_EQ(info.bitCount, k.type == 3 ? 8 : 24) << what;
      }
}

TEST(PngDecode, EachRowFilterIsUndone) {
  // One byte a pixel, three, eight, and packed pixels: the filters look
  // back by a whole pixel, or by a byte below 8 bits.
  const Kind kinds[] = {{3, 1}, {0, 8}, {2, 8}, {6, 16}, {4, 8}};
  for (const Kind& k : kinds)
    for (int filter = 0; filter <= 4; ++filter)
      for (const bool interlaced : {false, true}) {
        // One filter for the whole file tells which one fails, where the mixed files above would
        // not. It also covers a first row with nothing above it, in each pass when interlaced.
        const Image im = Sampled(k.type, k.depth, 13, 11);
        ExpectImage(DecodePng(FileOf(im, interlaced, filter)), im,
                    Name(k) + " filter " + std::to_string(filter) +
                        (interlaced ? " interlaced" : ""));
      }
}

TEST(PngDecode, ChunksAroundThePixelsThatDoNotMatterAreSkipped) {
  const Image im = Sampled(2, 8, 13, 11);
  // Compressed once and then cut up, so the reader has to join the parts before it can inflate
  // them.
  const Bytes raw = Deflate(Scanlines(im, false, -1));
  // The compressed data split into IDATs of 1 byte, an empty one and the
  // rest; chunks of text, gamma and an animation's controls around them.
  const Bytes idats = Cat({Chunk("IDAT", Bytes(raw.begin(), raw.begin() + 1)),
                           Chunk("IDAT", {}),
                           Chunk("IDAT", Bytes(raw.begin() + 1, raw.end()))});
  const Bytes file =
      Cat({Signature(), Ihdr(13, 11, 8, 2), Chunk("gAMA", {0, 0, 0xB1, 0x8F}),
           Chunk("PLTE", Palette(3)), Chunk("acTL", Bytes(8, 0)), idats,
           Chunk("tEXt", {'a', 0, 'b'}), Chunk("fdAT", Bytes(9, 1)),
           Chunk("IEND", {})});
  ExpectImage(DecodePng(file), im, "with other chunks");
  EXPECT_TRUE(DecodePng(file).colours.empty())
      << "a colour table of a true-colour image is only a suggestion";
}

TEST(PngDecode, TransparencyMarksClearPixelsAndRefusesPartlyClearOnes) {
  const auto grey4 = Sampled(0, 4, 13, 11);
  const auto grey16 = Sampled(0, 16, 13, 11);
  const auto rgb8 = Sampled(2, 8, 13, 11);
  const auto rgb16 = Sampled(2, 16, 13, 11);
  // A tRNS key takes two bytes a sample, high byte first, whatever the depth of the image: the
  // 4-bit key 5 is written as 0, 5.
  auto key = [](std::initializer_list<uint32_t> samples) {
    Bytes d;
    for (uint32_t s : samples) AppendBe(d, s, 2);
    return Chunk("tRNS", d);
  };
  struct Case {
    const char* what;
    Image im;
    Bytes trns;
    std::vector<uint32_t> clearSamples;  // the pixel's samples that are clear
  };
  // All but the first key are read from a pixel of the image, so something must match. For the
  // 4-bit one, pixel (0, 9) has 9 * 13 = 117, and 117 % 16 = 5.
  const Case cases[] = {
      {"grey 4-bit key", grey4, key({5}), {5}},
      {"grey 16-bit key",
       grey16,
       key({grey16.at(2, 3, 0)}),
       {grey16.at(2, 3, 0)}},
      {"RGB 8-bit key",
       rgb8,
       key({rgb8.at(4, 1, 0), rgb8.at(4, 1, 1), rgb8.at(4, 1, 2)}),
       {rgb8.at(4, 1, 0), rgb8.at(4, 1, 1), rgb8.at(4, 1, 2)}},
      {"RGB 16-bit key",
       rgb16,
       key({rgb16.at(0, 5, 0), rgb16.at(0, 5, 1), rgb16.at(0, 5, 2)}),
       {rgb16.at(0, 5, 0), rgb16.at(0, 5, 1), rgb16.at(0, 5, 2)}},
  };
  for (const Case& c : cases)
    for (const bool interlaced : {false, true}) {
      const DecodedBmp bmp = DecodePng(FileOf(c.im, interlaced, -1, c.trns));
      ASSERT_TRUE(bmp.ok()) << c.what << ": " << bmp.reason;
      ASSERT_EQ(bmp.clear.size(), size_t{13} * 11) << c.what;
      int cleared = 0;
      for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 13; ++x) {
          // Every channel has to equal the key; a pixel that shares just its red with it stays
          // opaque.
          bool match = true;
          for (int ch = 0; ch < c.im.channels(); ++ch)
            match &= c.im.at(x, y, ch) == c.clearSamples[ch];
          // A colour key names a colour: its pixels say so.
          EXPECT_EQ(bmp.clear[y * 13 + x], match ? kClearByKey : 0)
              << c.what << " at " << x << "," << y;
          cleared += match;
        }
      EXPECT_GT(cleared, 0) << c.what << ": a key no pixel has shows nothing";
    }

  // Indexed: entry 1 clear, entry 2 half clear and unused, 3 past the table.
  Image indexed{5, 2, 3, 8, {0, 1, 3, 1, 0, 3, 3, 0, 1, 1}};
  // One alpha for each colour from entry 0 on. The list may be shorter than the colour table, and
  // index 3, which it does not reach, is opaque.
  const Bytes alpha = Chunk("tRNS", {255, 0, 128});
  const DecodedBmp bmp = DecodePng(FileOf(indexed, false, 0, alpha));
  ASSERT_TRUE(bmp.ok()) << bmp.reason;
  ASSERT_EQ(bmp.clear.size(), 10u);
  for (size_t i = 0; i < 10; ++i)
    EXPECT_EQ(bmp.clear[i], indexed.samples[i] == 1 ? 1 : 0) << i;
  EXPECT_EQ(bmp.indices, Bytes({0, 1, 3, 1, 0, 3, 3, 0, 1, 1}));
  // One pixel now uses the half clear entry. The same table was accepted while no pixel did, so
  // the refusal depends on the pixels and not on the table.
  indexed.samples[7] = 2;
  const DecodedBmp used = DecodePng(FileOf(indexed, true, 0, alpha));
  EXPECT_EQ(used.fault, BmpFault::kUnsupported);
  EXPECT_NE(used.reason.find("partly transparent"), std::string::npos)
      << used.reason;
  EXPECT_TRUE(used.indices.empty() && used.clear.empty());
}

TEST(PngDecode, PartlyClearPixelsAndInexactSixteenBitsAreRefusedInWords) {
  struct Case {
    const char* what;
    Kind kind;
    int x, y, channel;
    uint32_t value;
    const char* reason;  // empty: accepted
  };
  // The alpha 65534 has a high byte of 255 and is refused all the same, so both bytes must count.
  // The colours 0x1234, 0x8081, 0x0100 and 0xFF00 each have two different bytes. Those meant to be
  // refused sit on opaque pixels: at (1, 0), (1 + 0) % 3 is not 0.
  const Case cases[] = {
      {"grey+alpha 8 half clear", {4, 8}, 3, 2, 1, 128, "partly transparent"},
      {"grey+alpha 16 nearly opaque",
       {4, 16},
       3,
       2,
       1,
       65534,
       "partly transparent"},
      {"RGBA 8 alpha 1", {6, 8}, 12, 10, 3, 1, "partly transparent"},
      {"RGBA 16 alpha 257", {6, 16}, 0, 0, 3, 257, "partly transparent"},
      {"grey 16 not 8-bit", {0, 16}, 5, 5, 0, 0x1234, "16-bit colours"},
      {"RGB 16 blue off by one", {2, 16}, 12, 0, 2, 0x8081, "16-bit colours"},
      {"grey+alpha 16 grey off", {4, 16}, 1, 0, 0, 0x0100, "16-bit colours"},
      {"RGBA 16 red off", {6, 16}, 1, 0, 0, 0xFF00, "16-bit colours"},
      // A clear pixel's colour is never seen: any will do.
      {"RGBA 16 clear pixel of any colour", {6, 16}, 0, 0, 0, 0x1234, ""},
  };
  for (const Case& c : cases)
    for (const bool interlaced : {false, true}) {
      Image im = Sampled(c.kind.type, c.kind.depth, 13, 11);
      // Replaces one channel of one pixel; everything else stays acceptable, so a refusal can come
      // from this value alone.
      im.samples[(static_cast<size_t>(c.y) * 13 + c.x) * im.channels() +
                 c.channel] = c.value;
      const DecodedBmp bmp = DecodePng(FileOf(im, interlaced, -1));
      if (!*c.reason) {
        EXPECT_TRUE(bmp.ok()) << c.what << ": " << bmp.reason;
        continue;
      }
      EXPECT_EQ(bmp.fault, BmpFault::kUnsupported) << c.what;
      EXPECT_NE(bmp.reason.find(c.reason), std::string::npos)
          << c.what << ": " << bmp.reason;
      EXPECT_TRUE(bmp.pixels.empty() && bmp.clear.empty()) << c.what;
    }
}

// A small good indexed file in pieces, for damaging one of them.
struct Pieces {
  // With the 8-byte signature the header ends at byte 33: length at 8, name at 12, data at 16,
  // checksum at 29. The cuts and flipped bytes in the damage test count on these places.
  Bytes ihdr = Ihdr(5, 4, 8, 3);
  Bytes before = Chunk("PLTE", Palette(4));
  // Four rows of 6 bytes, a filter byte and five indices, 24 in all. Members are initialised in
  // the order declared, so raw must stay ahead of idat, which is made from it.
  Bytes raw = Scanlines(Image{5, 4, 3, 8, Bytes4x5()}, false, 1);
  // Built once from raw. An edit that changes raw has to rebuild this chunk, or the file keeps the
  // old pixels.
  Bytes idat = Chunk("IDAT", Deflate(raw));
  Bytes after;
  Bytes iend = Chunk("IEND", {});

  // Indices 0 to 3 over and over, within the four colours of the table.
  static std::vector<uint32_t> Bytes4x5() {
    std::vector<uint32_t> s;
    for (int i = 0; i < 20; ++i) s.push_back(static_cast<uint32_t>(i % 4));
    return s;
  }
  Bytes file() const {
    return Cat({Signature(), ihdr, before, idat, after, iend});
  }
};

// Meant for n up to the size of b; a larger n would append zeros. The argument is a copy, so the
// caller's file stays whole for the next case.
Bytes Cut(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

// Changes the lowest bit, so the byte is certain to differ. The index at must lie within b.
Bytes Flipped(Bytes b, size_t at) {
  b[at] ^= 0x01;
  return b;
}

// Each call edits a fresh set of pieces, so no damage carries over into another case.
template <typename Edit>
Bytes With(Edit edit) {
  Pieces p;
  edit(p);
  return p.file();
}

// A zlib stream of `total` zero bytes made of one compressed block of
// zeros repeated: gigabytes in a few megabytes, without compressing them.
Bytes ZeroBomb(uint64_t total) {
  // The total must be a multiple of this 1 MiB; the loop below drops a remainder.
  constexpr size_t kBlock = 1 << 20;
  const Bytes zeros(kBlock, 0);
  z_stream z{};
  // The negative window size asks for bare deflate data without zlib's header and checksum. Both
  // are written by hand, once for the whole stream and not for each copy of the block.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  Bytes block(kBlock);
  z.next_in = const_cast<Bytef*>(zeros.data());
  z.avail_in = kBlock;
  z.next_out = block.data();
  z.avail_out = kBlock;
  deflate(&z, Z_FULL_FLUSH);  // ends byte-aligned, needing nothing before it
  block.resize(kBlock - z.avail_out);
  deflateEnd(&z);
  // The two bytes of a zlib header: deflate with a 32 KiB window, best compression.
  Bytes out = {0x78, 0xDA};
  // The checksum of one block. adler32_combine then joins it to the running sum from the two sums
  // and the block's length, without reading the zeros again.
  const uLong one = adler32(adler32(0, nullptr, 0), zeros.data(), kBlock);
  uLong sum = adler32(0, nullptr, 0);
  for (uint64_t n = 0; n < total / kBlock; ++n) {
    // The block can be repeated because the full flush leaves it on a byte boundary with no
    // references to earlier data. For 4 GiB it is appended 4096 times.
    out.insert(out.end(), block.begin(), block.end());
    sum = adler32_combine(sum, one, kBlock);
  }
  // A stored block marked as final, with length 0 and its complement 0xFFFF. The flushed blocks
  // are not final, so the stream would have no end without it.
  out.insert(out.end(), {0x01, 0x00, 0x00, 0xFF, 0xFF});  // the last block
  AppendBe(out, static_cast<uint32_t>(sum));
  return out;
}

TEST(PngDecode, DamagedFilesAreRefusedAtTheStageThatFails) {
  const Pieces good;
  const Bytes file = good.file();
  // Taken as the first byte of the chunk, its length field: the byte before it is the last of the
  // previous chunk's checksum.
  const size_t idatAt = FindChunk(file, "IDAT");
  const size_t iendAt = FindChunk(file, "IEND");
  // If the undamaged file were refused, the refusals below would prove nothing.
  ASSERT_TRUE(DecodePng(file).ok()) << DecodePng(file).reason;
  struct Case {
    std::string what;
    Bytes file;
    BmpFault fault;
    const char* reason;  // a part of it
    bool inHeader;       // ReadPngInfo refuses it as well
  };
  using F = BmpFault;
  // Byte 11 is the last of IHDR's length, so flipping it turns 13 into 12. The header reader
  // accepts files whose damage starts at the first IDAT or later; such cases have false in the
  // last field.
  std::vector<Case> cases = {
      {"empty", {}, F::kNotBitmap, "not a PNG", true},
      {"not the signature", Flipped(file, 1), F::kNotBitmap, "not a PNG", true},
      {"signature only", Signature(), F::kNotBitmap, "cut short", true},
      {"cut in the signature", Cut(file, 5), F::kNotBitmap, "not a PNG", true},
      {"cut in IHDR", Cut(file, 20), F::kNotBitmap, "cut short", true},
      {"cut after IHDR", Cut(file, 33), F::kNotBitmap, "cut short", true},
      {"cut in PLTE", Cut(file, 40), F::kNotBitmap, "cut short", true},
      {"cut in IDAT", Cut(file, idatAt + 12), F::kPixels, "cut short", false},
      {"cut before IEND", Cut(file, iendAt), F::kNotBitmap, "cut short", false},
      {"cut in IEND", Cut(file, file.size() - 2), F::kNotBitmap, "cut short",
       false},
      {"IHDR checksum", Flipped(file, 29), F::kNotBitmap,
       "bad checksum in chunk IHDR", true},
      {"IHDR's length", Flipped(file, 11), F::kNotBitmap, "", true},
      {"PLTE checksum", Flipped(file, idatAt - 1), F::kNotBitmap,
       "bad checksum in chunk PLTE", true},
      {"IDAT checksum", Flipped(file, iendAt - 1), F::kPixels,
       "bad checksum in chunk IDAT", false},
      {"IEND checksum", Flipped(file, file.size() - 1), F::kNotBitmap,
       "bad checksum in chunk IEND", false},
      {"ancillary chunk's checksum", With([](Pieces& p) {
         // This chunk has its length at 0, its name at 4, two data bytes at 8 and its checksum at
         // 10 to 13, so byte 12 damages the checksum alone.
         p.after = Flipped(Chunk("tEXt", {'a', 0}), 12);
       }),
       F::kNotBitmap, "bad checksum in chunk tEXt", false},
      {"chunk length past 2^31-1", With([](Pieces& p) {
         p.before = Cat({Chunk("tEXt", {'a', 0}), p.before});
         // The text chunk was put in front, so this is the top byte of its length: 2 becomes
         // 0x80000002.
         p.before[0] = 0x80;
       }),
       F::kNotBitmap, "length", true},
      {"chunk name not letters", With([](Pieces& p) {
         p.before = Cat({Chunk("tE1t", {'a', 0}), p.before});
       }),
       F::kNotBitmap, "name", true},
      {"IHDR not first",
       Cat({Signature(), good.before, good.ihdr, good.idat, good.iend}),
       F::kNotBitmap, "image header is missing", true},
      {"IHDR of 12 bytes",
       With([](Pieces& p) { p.ihdr = Chunk("IHDR", Bytes(12, 1)); }),
       F::kNotBitmap, "image header", true},
      {"two IHDR", With([](Pieces& p) {
         p.before = Cat({p.ihdr, p.before});
       }),
       F::kNotBitmap, "two image headers", true},
      {"no IDAT", With([](Pieces& p) { p.idat.clear(); }), F::kPixels,
       "no pixel data", true},
      {"IDAT split by another chunk", With([](Pieces& p) {
         const Bytes z = Deflate(p.raw);
         // The two parts together hold the whole stream; what is wrong is the chunk between them.
         p.idat = Cat({Chunk("IDAT", Bytes(z.begin(), z.begin() + 4)),
                       Chunk("tEXt", {'a', 0}),
                       Chunk("IDAT", Bytes(z.begin() + 4, z.end()))});
       }),
       F::kPixels, "split", false},
      {"a row short", With([](Pieces& p) {
         // Drops one whole row of 6 bytes. The stream is compressed anew and is valid in itself,
         // so what is missing is pixels.
         p.raw.resize(p.raw.size() - 6);
         p.idat = Chunk("IDAT", Deflate(p.raw));
       }),
       F::kPixels, "cut short", false},
      {"a byte short", With([](Pieces& p) {
         p.raw.pop_back();
         p.idat = Chunk("IDAT", Deflate(p.raw));
       }),
       F::kPixels, "cut short", false},
      {"a byte long", With([](Pieces& p) {
         p.raw.push_back(0);
         p.idat = Chunk("IDAT", Deflate(p.raw));
       }),
       F::kPixels, "more pixel data", false},
      {"not zlib data",
       With([](Pieces& p) { p.idat = Chunk("IDAT", Bytes(40, 0x55)); }),
       F::kPixels, "damaged", false},
      {"zlib data damaged inside", With([](Pieces& p) {
         Bytes z = Deflate(p.raw);
         // The pixels before it inflate correctly, so this case fails unless the checksum is
         // compared.
         z[z.size() - 1] ^= 0xFF;  // the Adler-32 at its end
         p.idat = Chunk("IDAT", z);
       }),
       F::kPixels, "damaged", false},
      {"zlib stream without its end", With([](Pieces& p) {
         // Without compression the pixels stand in the stream as they are. Removing the 4 bytes of
         // checksum leaves them complete, and the file must still be refused.
         Bytes z = Deflate(p.raw, 0);  // stored: the data is all there
         z.resize(z.size() - 4);
         p.idat = Chunk("IDAT", z);
       }),
       F::kPixels, "damaged", false},
      {"row filter 5", With([](Pieces& p) {
         // Byte 6 is the filter byte of the second row, as a row takes 6 bytes. PNG's filters end
         // at 4.
         p.raw[6] = 5;
         p.idat = Chunk("IDAT", Deflate(p.raw));
       }),
       F::kPixels, "filter 5", false},
      {"unknown critical chunk before the pixels", With([](Pieces& p) {
         // A capital first letter marks a chunk as critical: a reader that does not know it may
         // not skip it, unlike the text and gamma chunks.
         p.before = Cat({p.before, Chunk("ZZZZ", {})});
       }),
       F::kUnsupported, "chunk ZZZZ", true},
      {"unknown critical chunk after the pixels",
       With([](Pieces& p) { p.after = Chunk("ZzZZ", {1}); }), F::kUnsupported,
       "chunk ZzZZ", false},
      {"PLTE after the pixels", With([](Pieces& p) { p.after = p.before; }),
       F::kNotBitmap, "chunk PLTE after", false},
      {"compression method 1",
       With([](Pieces& p) { p.ihdr = Ihdr(5, 4, 8, 3, 0, 1); }),
       F::kUnsupported, "compression method 1", true},
      {"filter method 1",
       With([](Pieces& p) { p.ihdr = Ihdr(5, 4, 8, 3, 0, 0, 1); }),
       F::kUnsupported, "filter method 1", true},
      {"interlace method 2",
       With([](Pieces& p) { p.ihdr = Ihdr(5, 4, 8, 3, 2); }), F::kUnsupported,
       "interlace method 2", true},
      {"no PLTE", With([](Pieces& p) { p.before.clear(); }), F::kColourTable,
       "no colour table", true},
      {"PLTE of 257 colours",
       With([](Pieces& p) { p.before = Chunk("PLTE", Palette(257)); }),
       F::kColourTable, "colour table of 771 bytes", true},
      {"PLTE of 10 bytes",
       With([](Pieces& p) { p.before = Chunk("PLTE", Bytes(10, 1)); }),
       F::kColourTable, "colour table of 10 bytes", true},
      {"empty PLTE", With([](Pieces& p) { p.before = Chunk("PLTE", {}); }),
       F::kColourTable, "colour table of 0 bytes", true},
      {"two PLTE", With([](Pieces& p) {
         p.before = Cat({p.before, p.before});
       }),
       F::kColourTable, "two colour tables", true},
      {"tRNS longer than PLTE", With([](Pieces& p) {
         // Five alphas for a table of four colours; a shorter list would have been allowed.
         p.before = Cat({p.before, Chunk("tRNS", Bytes(5, 0))});
       }),
       F::kColourTable, "transparency", true},
      {"grey tRNS of 3 bytes", With([](Pieces& p) {
         // Grey needs no colour table, and its key is exactly 2 bytes.
         p.ihdr = Ihdr(5, 4, 8, 0);
         p.before = Chunk("tRNS", Bytes(3, 0));
       }),
       F::kNotBitmap, "transparency", true},
      {"width 0", With([](Pieces& p) { p.ihdr = Ihdr(0, 4, 8, 3); }), F::kSize,
       "no pixels", true},
      {"height 0", With([](Pieces& p) { p.ihdr = Ihdr(5, 0, 8, 3); }), F::kSize,
       "no pixels", true},
      {"20000 wide", With([](Pieces& p) { p.ihdr = Ihdr(20000, 4, 8, 3); }),
       F::kSize, "20000x4: at most 16384x16384", true},
      {"16385 high", With([](Pieces& p) { p.ihdr = Ihdr(5, 16385, 8, 3); }),
       F::kSize, "5x16385", true},
      {"2^31 wide",
       With([](Pieces& p) { p.ihdr = Ihdr(0x80000000u, 4, 8, 3); }), F::kSize,
       "", true},
      // 16384 x 16384 at 64 bits a pixel needs 2 GiB: refused from the size
      // of its compressed data before anything is allocated or inflated.
      {"huge and short", With([](Pieces& p) {
         p.ihdr = Ihdr(16384, 16384, 16, 6);
         p.before.clear();
       }),
       F::kPixels, "cut short", false},
  };
  // Depths that PNG does not allow for the type, and the types 5 and 7, which do not exist.
  const std::pair<int, int> badKinds[] = {{3, 16}, {2, 4}, {6, 1}, {4, 2},
                                          {0, 3},  {5, 8}, {7, 8}, {2, 0}};
  for (const auto& kind : badKinds) {
    const int type = kind.first, depth = kind.second;
    cases.push_back(
        {"type " + std::to_string(type) + " at " + std::to_string(depth),
         With([&](Pieces& p) { p.ihdr = Ihdr(5, 4, depth, type); }),
         F::kUnsupported, "colour type", true});
  }

  for (const Case& c : cases) {
    const DecodedBmp bmp = DecodePng(c.file);
    EXPECT_EQ(bmp.fault, c.fault) << c.what << ": " << bmp.reason;
    EXPECT_FALSE(bmp.reason.empty()) << c.what;
    // An empty reason is found in any text, so those cases check the fault and that some reason is
    // given.
    EXPECT_NE(bmp.reason.find(c.reason), std::string::npos)
        << c.what << ": " << bmp.reason;
    // A refused file gives no part of an image, even when some rows had been decoded.
    EXPECT_TRUE(bmp.indices.empty() && bmp.pixels.empty() && bmp.clear.empty())
        << c.what;
    const BmpInfo info = ReadPngInfo(c.file);
    if (c.inHeader) {
      // Both readers must name the same fault in the same words when the trouble lies before the
      // pixels.
      EXPECT_EQ(info.fault, c.fault) << c.what;
      EXPECT_EQ(info.reason, bmp.reason) << c.what;
    } else {
      EXPECT_TRUE(info.ok()) << c.what << ": " << info.reason;
    }
  }
}

TEST(PngDecode, HeaderInfoNamesTheSizeEvenWhenTheKindIsRefused) {
  // Indexed at 16 bits is not a kind PNG has, yet the size is still reported along with the
  // refusal.
  const Bytes file =
      Cat({Signature(), Ihdr(672, 848, 16, 3), Chunk("IEND", {})});
  const BmpInfo info = ReadPngInfo(file);
  EXPECT_EQ(info.fault, BmpFault::kUnsupported);
  EXPECT_EQ(info.width, 672);
  EXPECT_EQ(info.height, 848);
  // This file ends right after its header. The size is judged first, so the fault is the size and
  // not a file cut short.
  const BmpInfo wide = ReadPngInfo(Cat({Signature(), Ihdr(20000, 9, 8, 2)}));
  EXPECT_EQ(wide.fault, BmpFault::kSize);
  EXPECT_EQ(wide.width, 20000);
  EXPECT_EQ(wide.height, 9);
}

TEST(PngDecode, AZlibBombIsRefusedWithoutInflatingIt) {
  // 4 GiB of zeros in about 4 MB for an image of 20 bytes: refused at its
  // 21st byte. Inflating the whole stream would take seconds.
  const Bytes bomb = ZeroBomb(4ull << 30);
  ASSERT_LT(bomb.size(), 16u << 20);
  // Four rows of a filter byte and four indices make the 20 bytes the image needs.
  const Bytes file =
      Cat({Signature(), Ihdr(4, 4, 8, 3), Chunk("PLTE", Palette(2)),
           Chunk("IDAT", bomb), Chunk("IEND", {})});
  // Started after the stream is built, so the limit of a second covers the decoding alone.
  const auto start = std::chrono::steady_clock::now();
  const DecodedBmp bmp = DecodePng(file);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(bmp.fault, BmpFault::kPixels);
  EXPECT_NE(bmp.reason.find("more pixel data"), std::string::npos)
      << bmp.reason;
  EXPECT_LT(took, std::chrono::seconds(1));

  // The same stream for an image that needs all of it is a good one: the
  // refusal above is for the size, not for the kind of data.
  const Bytes small = ZeroBomb(1 << 20);
  // A row is 1 + 1023 = 1024 bytes, and 1024 rows are exactly the 1 MiB of the stream. Its zeros
  // serve as filter 0 and as index 0.
  const Bytes fits =
      Cat({Signature(), Ihdr(1023, 1024, 8, 3), Chunk("PLTE", Palette(2)),
           Chunk("IDAT", small), Chunk("IEND", {})});
  const DecodedBmp image = DecodePng(fits);
  ASSERT_TRUE(image.ok()) << image.reason;
  EXPECT_EQ(image.indices, Bytes(1023 * 1024, 0));
}

TEST(PngDecode, NoMoreCompressedDataIsTakenThanAnImporterReads) {
  // 65 IDATs of 1 MiB each, for an image that could need them all.
  const Bytes part = Chunk("IDAT", Bytes(1 << 20, 0));
  Bytes file = Cat({Signature(), Ihdr(16384, 16384, 16, 6)});
  for (int i = 0; i < 65; ++i)
    file.insert(file.end(), part.begin(), part.end());
  const Bytes end = Chunk("IEND", {});
  file.insert(file.end(), end.begin(), end.end());
  const DecodedBmp bmp = DecodePng(file);
  EXPECT_EQ(bmp.fault, BmpFault::kPixels);
  // The zeros in these chunks are not a valid zlib stream. Getting this reason and not one about
  // damage shows that the amount is judged before inflating.
  EXPECT_EQ(bmp.reason, "far too much pixel data");
}

// --- the writer -----------------------------------------------------------

std::vector<RgbQuad> Quads(size_t count) {
  // The bytes are blue, green, red and an unused 0. Entry 1 is (1, 7, 254), which must come back
  // from the reader as red 254, green 7, blue 1.
  std::vector<RgbQuad> q;
  for (size_t i = 0; i < count; ++i)
    q.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7),
                 static_cast<uint8_t>(255 - i), 0});
  return q;
}

std::vector<std::string> TypesOf(const Bytes& file) {
  std::vector<std::string> types;
  for (const ChunkView& c : Chunks(file)) types.push_back(c.type);
  return types;
}

TEST(PngEncode, IndicesAndTheTableComeBackAsWritten) {
  struct Case {
    const char* what;
    // The stride is the distance in bytes from one row to the next, at least the width. With 16
    // for a width of 13, three bytes at the end of each row are not part of the image.
    int width, height, stride;
    size_t colours;
    // The index to be clear, or -1 for none. An index the table does not have, such as 2 of 2
    // colours, is ignored and gives no tRNS.
    int transparent;
    std::vector<std::string> chunks;
    // The alphas expected in tRNS. They stop at the clear entry, because later ones are opaque by
    // default: index 3 gives 255, 255, 255, 0. Empty means the file has no such chunk.
    Bytes trns;
  };
  using V = std::vector<std::string>;
  const Case cases[] = {
      {"five colours, rows apart",
       13,
       7,
       16,
       5,
       -1,
       V{"IHDR", "PLTE", "IDAT", "IEND"},
       {}},
      {"index 3 transparent",
       13,
       7,
       13,
       5,
       3,
       V{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"},
       {255, 255, 255, 0}},
      {"index 0 transparent",
       1,
       1,
       1,
       2,
       0,
       V{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"},
       {0}},
      {"a transparent index past the table",
       4,
       4,
       4,
       2,
       2,
       V{"IHDR", "PLTE", "IDAT", "IEND"},
       {}},
      {"all 256 colours", 256, 3, 300, 256, 255,
       V{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"},
       [] {
         Bytes b(256, 255);
         b[255] = 0;
         return b;
       }()},
  };
  for (const Case& c : cases) {
    const std::vector<RgbQuad> table = Quads(c.colours);
    // The gaps between rows keep 0xEE, which is no index of the five-colour table, so a writer
    // that copied them into the image would be noticed.
    Bytes pixels(static_cast<size_t>(c.stride) * c.height, 0xEE);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        pixels[static_cast<size_t>(y) * c.stride + x] =
            static_cast<uint8_t>((x * 3 + y * 5) % c.colours);
    const Bytes file =
        EncodePng(c.width, c.height, pixels, c.stride, table, c.transparent);
    EXPECT_EQ(TypesOf(file), c.chunks) << c.what;
    const auto chunks = Chunks(file);
    ASSERT_FALSE(chunks.empty()) << c.what;
    Bytes ihdr;
    AppendBe(ihdr, static_cast<uint32_t>(c.width));
    AppendBe(ihdr, static_cast<uint32_t>(c.height));
    // Depth 8, type 3 (indexed), then compression, filter and interlace methods of 0.
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
    EXPECT_EQ(chunks[0].data, ihdr)
        << c.what << ": 8-bit indexed, not interlaced";
    if (!c.trns.empty()) {
      // Chunk 2 is tRNS, since it follows IHDR and PLTE whenever it is written.
      EXPECT_EQ(chunks[2].data, c.trns) << c.what;
    }
    EXPECT_EQ(
        EncodePng(c.width, c.height, pixels, c.stride, table, c.transparent),
        file)
        << c.what << ": the same image, the same bytes";

    const DecodedBmp bmp = DecodePng(file);
    ASSERT_TRUE(bmp.ok()) << c.what << ": " << bmp.reason;
    ASSERT_EQ(bmp.width, c.width);
    ASSERT_EQ(bmp.height, c.height);
    ASSERT_TRUE(bmp.indexed());
    ASSERT_EQ(bmp.colours.size(), c.colours) << c.what;
    for (size_t i = 0; i < c.colours; ++i)
      EXPECT_EQ(bmp.colours[i], (Rgb{table[i][2], table[i][1], table[i][0]}))
          << c.what << " colour " << i;
    bool anyClear = false;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const uint8_t index = pixels[static_cast<size_t>(y) * c.stride + x];
        const size_t i = static_cast<size_t>(y) * c.width + x;
        ASSERT_EQ(bmp.indices[i], index) << c.what << " at " << x << "," << y;
        const bool clear = index == c.transparent && !c.trns.empty();
        anyClear |= clear;
        if (!bmp.clear.empty()) {
          ASSERT_EQ(bmp.clear[i], clear ? 1 : 0);
        }
      }
    EXPECT_EQ(bmp.clear.empty(), !anyClear) << c.what;
  }
}

// Colours that wrap around under the row filter (a step down from 255 to 0
// and back) come back exactly, in any size the previews have.
TEST(PngEncode, TruecolourPixelsComeBackAsWritten) {
  for (const auto& [w, h] : {std::pair{1, 1}, {7, 3}, {64, 2}}) {
    std::vector<Rgb> pixels(static_cast<size_t>(w * h));
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = {static_cast<uint8_t>(i % 2 ? 255 : 0),
                   static_cast<uint8_t>(i * 37),
                   static_cast<uint8_t>(255 - i * 11)};
    const Bytes file = EncodeRgbPng(w, h, pixels);
    const DecodedBmp back = DecodePng(file);
    ASSERT_EQ(back.fault, BmpFault::kNone) << back.reason;
    EXPECT_EQ(back.width, w);
    EXPECT_EQ(back.height, h);
    EXPECT_FALSE(back.indexed());
    EXPECT_EQ(back.pixels, pixels);
  }
  EXPECT_TRUE(EncodeRgbPng(4, 4, std::vector<Rgb>(15)).empty())
      << "fewer colours than pixels";
}

TEST(PngEncode, AnEmptyTableIsWrittenAsOneBlackColour) {
  const Bytes pixels(6, 0);
  const Bytes file = EncodePng(3, 2, pixels, 3, {});
  const DecodedBmp bmp = DecodePng(file);
  ASSERT_TRUE(bmp.ok()) << bmp.reason;
  EXPECT_EQ(bmp.colours, std::vector<Rgb>{Rgb{}});
  EXPECT_EQ(bmp.indices, pixels);
}

TEST(PngEncode, TheFileReplacesOneOfItsNameInAnyCase) {
  using vokra::testing::ReadFile;
  vokra::testing::GameDir dir;
  vokra::testing::WriteFile(dir.path() / "SHOT.PNG", Bytes(100, 7));
  const Bytes pixels = {0, 1, 1, 0, 2, 2};
  const std::vector<RgbQuad> table = Quads(3);
  ASSERT_TRUE(WritePngFile("shot.png", 3, 2, pixels, 3, table, 2));
  EXPECT_EQ(ReadFile(dir.path() / "SHOT.PNG"),
            EncodePng(3, 2, pixels, 3, table, 2));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"SHOT.PNG"});
  EXPECT_FALSE(WritePngFile("no such folder/shot.png", 3, 2, pixels, 3, table));
}

}  // namespace
}  // namespace vokra
