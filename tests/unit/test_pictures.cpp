// The ".256" pictures and PICTURE MODE through the whole program: the ring,
// loading and the label colour, brightness, reloads, the error screens, and
// the exchange with bitmaps.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>

#include "base/strings.h"
#include "core/messages.h"
#include "core/pictures.h"
#include "core/shell.h"
#include "formats/bmp.h"
#include "game_fixture.h"
#include "guarded_frame.h"
#include "modes/picture/picture_mode.h"

namespace vokra {
namespace {

using namespace win;
using testing::GameDir;
using testing::Program;
using testing::ReadFile;
using testing::WriteFile;
namespace fs = std::filesystem;

using PixelFn = std::function<uint8_t(int x, int y)>;
using ColourFn = std::function<std::array<uint8_t, 3>(int i)>;

// A ".256" file: pixels, then the palette in 6-bit values.
std::vector<uint8_t> PictureFile(const PixelFn& pixel, const ColourFn& colour) {
  // A picture file is 64000 bytes of pixels followed by 256 entries of 3 bytes, 64768 in all, so
  // the two loops below fill the whole buffer.
  std::vector<uint8_t> bytes(kPictureFileSize);
  // Pixels lie row by row from the top, one byte each: the pixel at x = 5, y = 2 is byte 2 * 320 +
  // 5 = 645.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      bytes[static_cast<size_t>(y * 320 + x)] = pixel(x, y);
  for (int i = 0; i < 256; ++i) {
    const auto c = colour(i);
    // Entry i takes the three bytes from 64000 + 3 * i in the order red, green, blue; entry 255
    // ends at byte 64767, the last of the file. The values are copied as they come, so the
    // callback must keep them within 0..63.
    std::copy(c.begin(), c.end(), bytes.begin() + 64000 + 3 * i);
  }
  return bytes;
}

// Every component 6-bit, none bright enough to be the label: a picture
// with these colours gets a white label entry.
std::vector<uint8_t> PlainPicture(int seed) {
  // The cast wraps the sum at 256, and a row of 320 pixels runs through more than 256 consecutive
  // values, so every palette index is used somewhere in the picture. Different seeds shift the
  // pattern and make pictures that can be told apart.
  return PictureFile(
      [seed](int x, int y) { return static_cast<uint8_t>(x + y + seed); },
      [seed](int i) {
        // No two entries are equal: green is the same only within a group of four neighbouring
        // indices, and within such a group blue differs. The test that counts recoloured pixels
        // relies on this, since there another index must mean another colour.
        return std::array<uint8_t, 3>{static_cast<uint8_t>((i + seed) % 64),
                                      static_cast<uint8_t>(i / 4 % 64),
                                      static_cast<uint8_t>(63 - i % 64)};
      });
}

// Serves for files and for blocks in memory alike, because only the palette is scaled on loading.
// The input must hold at least 64000 bytes.
std::vector<uint8_t> PixelsOf(const std::vector<uint8_t>& file) {
  return {file.begin(), file.begin() + 64000};
}

// The in-memory (8-bit) palette of a picture file.
std::vector<uint8_t> MemoryPaletteOf(const std::vector<uint8_t>& file) {
  // Needs a complete file of at least 64768 bytes; one that was cut short would be read past its
  // end.
  std::vector<uint8_t> out(file.begin() + 64000, file.begin() + 64768);
  // Shifting by two multiplies by 4, so 63 becomes 252 and 7 becomes 28. No value from a file can
  // therefore reach 255 in memory, which sets a label entry turned white apart from loaded
  // colours.
  for (uint8_t& c : out) c = static_cast<uint8_t>(c << 2);
  return out;
}

// Low byte first, as bitmap headers are stored: 0x4D42 is written as 42 4D, the letters "BM". Bits
// above the lowest 16 are dropped.
void Put16(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  d[at] = static_cast<uint8_t>(v);
  d[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Low byte first as well. Signed sizes are cast by the caller and keep their two's complement
// form, so a height of -320 is written as C0 FE FF FF.
void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A bitmap laid out by hand, as a paint program might write it: an info
// header of infoSize bytes, the colour table right after it, then gap
// bytes of junk before the rows at bfOffBits.
struct BitmapLayout {
  // The defaults describe a plain 320x200 bitmap with 8 bits per pixel, which INSERT accepts; a
  // test changes just the field it is about. A negative height marks a bitmap whose rows run from
  // the top.
  uint32_t infoSize = 40;
  uint32_t gap = 0;
  int32_t width = 320, height = 200;
  uint16_t bits = 8;
  uint32_t compression = 0;
  uint32_t clrUsed = 256;
  uint16_t type = 0x4D42;
};

// Builds the bytes from the layout without checking that they make sense, so that impossible
// bitmaps can be made too. An empty topDown leaves the rows as filler, which the cases with
// another depth or size use.
std::vector<uint8_t> BitmapFile(const BitmapLayout& s,
                                const std::vector<uint8_t>& topDown,
                                const std::vector<RgbQuad>& colours) {
  // 14 bytes of file header, the info header, 256 colours of 4 bytes and the gap. With the
  // defaults that is 14 + 40 + 1024 + 0 = 1078.
  const uint32_t offBits = 14 + s.infoSize + 1024 + s.gap;
  const auto w = static_cast<size_t>(std::abs(s.width));
  const auto h = static_cast<size_t>(std::abs(s.height));
  // Bitmap rows are padded to a multiple of 4 bytes. A width of 320 needs no padding: 320 bytes at
  // 8 bits, 960 at 24 and 80 at 2.
  const size_t stride = (w * s.bits / 8 + 3) & ~size_t{3};
  // Whatever is not set below keeps the filler 5A. In the gap it is junk that must be skipped, in
  // a 24-bit bitmap each pixel becomes the colour 5A 5A 5A, and read as run-length data it gives
  // runs of 90 pixels without ever a zero byte, so no end code turns up.
  std::vector<uint8_t> d(offBits + stride * h, 0x5A);
  Put16(d, 0, s.type);
  Put32(d, 2, static_cast<uint32_t>(d.size()));
  Put32(d, 6, 0);
  Put32(d, 10, offBits);
  // The info header is cleared over its full length, so that fields not written below, and the
  // extra part of the longer headers, read as 0 and not as filler.
  std::fill(d.begin() + 14, d.begin() + 14 + s.infoSize, 0);
  Put32(d, 14, s.infoSize);
  Put32(d, 18, static_cast<uint32_t>(s.width));
  Put32(d, 22, static_cast<uint32_t>(s.height));
  Put16(d, 26, 1);
  Put16(d, 28, s.bits);
  Put32(d, 30, s.compression);
  Put32(d, 46, s.clrUsed);
  // The table starts right behind the info header, at byte 54 for a 40-byte header and at 138 for
  // a 124-byte one. With fewer than 256 colours the remaining entries stay filler.
  for (size_t i = 0; i < 256 && i < colours.size(); ++i)
    std::copy(colours[i].begin(), colours[i].end(),
              d.begin() + 14 + s.infoSize + 4 * i);
  // Rows are copied only when the pixels match the size exactly, one byte per pixel. They are
  // stored from the bottom up: file row 0 receives picture row 199, and file row 199 receives
  // picture row 0.
  if (topDown.size() == w * h)
    for (size_t row = 0; row < h; ++row)
      std::copy_n(topDown.begin() + static_cast<ptrdiff_t>((h - 1 - row) * w),
                  w, d.begin() + offBits + row * stride);
  return d;
}

std::vector<uint8_t> BitmapPixels() {
  std::vector<uint8_t> p(64000);
  // The pixel at column x, row y gets (3 * x + y) mod 256; column 100 of row 2 gives 302 - 256 =
  // 46. Neighbouring rows differ by one throughout, so rows read in the wrong order would be
  // noticed.
  for (size_t i = 0; i < p.size(); ++i)
    p[i] = static_cast<uint8_t>((i % 320) * 3 + i / 320);
  return p;
}

// Colour-table values that are not multiples of 4 as well as ones that are.
std::vector<RgbQuad> BitmapColours() {
  std::vector<RgbQuad> c(256);
  // The order is blue, green, red, then a zero byte. Red wraps at 256: entry 100 has 500 - 256 =
  // 244. Entry 1 is 1, 254, 5, whose low bits are lost on the way to 6-bit values.
  for (int i = 0; i < 256; ++i)
    c[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
            static_cast<uint8_t>(i * 5), 0};
  return c;
}

// The ".256" file that a bitmap of these pixels and colours turns into.
std::vector<uint8_t> ExpectedPictureFile(const std::vector<uint8_t>& pixels,
                                         const std::vector<RgbQuad>& colours) {
  std::vector<uint8_t> f(pixels);
  // Bitmap colours start with blue and picture colours with red, so the components are taken in
  // reverse, and the two lowest bits are dropped. The colour 1, 254, 5 (blue, green, red) becomes
  // 1, 63, 0 (red, green, blue).
  for (const RgbQuad& q : colours) {
    f.push_back(static_cast<uint8_t>(q[2] >> 2));
    f.push_back(static_cast<uint8_t>(q[1] >> 2));
    f.push_back(static_cast<uint8_t>(q[0] >> 2));
  }
  return f;
}

class PictureTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, ahead of the program's start. Tests then add their own
  // pictures to the directory before they call StartInPictureMode, so that the new names are in
  // the ring.
  void SetUp() override { dir.WriteSprites(); }

  // A failed ASSERT here leaves only this helper; the calling test still runs on and will report
  // further errors of its own.
  void StartInPictureMode() {
    ASSERT_TRUE(program.Start());
    program.Key(VK_F6);
    program.Wait(700);  // the mode's name is gone
    program.lines.clear();
  }
  // Steps forward until the named picture is shown.
  void Show(const std::string& name) {
    // Looks at the current picture before each step, so a picture that is already shown costs no
    // key press. After as many presses as there are pictures the ring is back where it began, and
    // the search ends.
    for (size_t i = 0; i < Pictures().list.size(); ++i) {
      if (CurrentPicture()->name == name) return;
      program.Key(VK_SPACE);
    }
    // FAIL returns from Show alone. The test goes on with whatever picture is current, so later
    // messages may be about the wrong one.
    FAIL() << name << " is not in the ring";
  }
  Picture& Named(const std::string& name) {
    // The comparison minds the case, and a reference is returned, so the caller sees the picture's
    // state change as the program runs.
    for (Picture& p : Pictures().list)
      if (p.name == name) return p;
    // A reference cannot stand for "none", so a wrong name throws, which GoogleTest reports as a
    // failure of the test.
    throw std::runtime_error("no picture " + name);
  }
  // Returns a copy, which lets a test keep the pixels and palette from before a key press and
  // compare them with the picture afterwards.
  std::vector<uint8_t> Block(const Picture& p) { return p.block; }
  std::vector<uint8_t> ShownPalette() {
    // Copies the 768 bytes shown at this moment; a test has to call it again after each key that
    // may change the palette.
    const auto& p = program.platform().ScreenPalette();
    return {p.begin(), p.end()};
  }

  // Declared before the program, so it is destroyed after it and the directory still exists while
  // the program is torn down.
  GameDir dir;
  Program program;
};

// --- the label colour ------------------------------------------------------

TEST(LabelColour, BrightestEntryOrElseTheLeastUsedIndexTurnedWhite) {
  // Each case starts from the same block and changes it with setUp. If turnedWhite is set, the
  // chosen entry must have become 255, 255, 255; otherwise the block must stay exactly as it was.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> setUp;
    int16_t expected;
    bool turnedWhite;
  };
  auto entry = [](std::vector<uint8_t>& b, int i, uint8_t r, uint8_t g,
                  uint8_t bl) {
    // Sets 8-bit values directly in the block as it would be in memory, so there is no shift by
    // two here.
    b[64000 + 3 * i] = r, b[64001 + 3 * i] = g, b[64002 + 3 * i] = bl;
  };
  const Case cases[] = {
      {"equally bright entries: the highest index",
       [&](auto& b) {
         entry(b, 10, 252, 252, 252);
         entry(b, 200, 252, 252, 252);
         entry(b, 201, 252, 252, 248);
       },
       200, false},
      {"brightness exactly 381 is enough",
       [&](auto& b) {
         entry(b, 7, 220, 220, 220);  // IntSqrt(145200) = 381
         entry(b, 8, 219, 219, 219);  // 379
       },
       7, false},
      {"379 is not: the lowest of the unused indices",
       [&](auto& b) {
         // 219 in all three components gives the square root of 143883, which is 379 and thus too
         // dark. No entry qualifies, and the choice falls to how often an index is used.
         for (int i = 0; i < 256; ++i) entry(b, i, 219, 219, 219);
         // Both 3 and 9 lose their 250 pixels to index 4, which leaves two unused indices; the
         // lower one must win.
         for (size_t i = 0; i < 64000; ++i)
           if (b[i] == 3 || b[i] == 9) b[i] = 4;
       },
       3, true},
      {"all components at most 200: the least used, lowest among equals",
       [&](auto& b) {
         for (int i = 0; i < 256; ++i) entry(b, i, 200, 200, 200);
         // The counters spare the first pixel of each value: the test sees 0 there and leaves it,
         // while every later one moves to the next index. So 40 and 90 are used once each and the
         // others at least 250 times.
         int kept40 = 0, kept90 = 0;
         for (size_t i = 0; i < 64000; ++i) {
           if (b[i] == 40 && kept40++) b[i] = 41;
           if (b[i] == 90 && kept90++) b[i] = 91;
         }
       },
       40, true},
  };
  for (const Case& c : cases) {
    // The palette starts out black, and the pixel values count through 0..255 again and again. As
    // 64000 / 256 = 250, each index is used exactly 250 times before setUp changes anything.
    std::vector<uint8_t> block(kPictureFileSize, 0);
    for (size_t i = 0; i < 64000; ++i) block[i] = static_cast<uint8_t>(i);
    c.setUp(block);
    const std::vector<uint8_t> before = block;
    EXPECT_EQ(ChooseLabelColour(block), c.expected) << c.what;
    const size_t at = 64000 + 3 * static_cast<size_t>(c.expected);
    if (c.turnedWhite) {
      EXPECT_EQ(block[at], 255) << c.what;
      EXPECT_EQ(block[at + 1], 255) << c.what;
      EXPECT_EQ(block[at + 2], 255) << c.what;
      // The white entry has been checked, so its old colour is put back. The comparison of the
      // whole block below then covers every other byte, pixels included.
      block[at] = before[at], block[at + 1] = before[at + 1],
      block[at + 2] = before[at + 2];
    }
    EXPECT_EQ(block, before) << c.what << ": nothing else changes";
  }
}

// --- the ring ------------------------------------------------------------

TEST(PictureRing, SortedByNameIgnoringCaseWithEqualNamesInListingOrder) {
  const std::vector<std::string> names = {"b.256",    "STAD.256", "a.256",
                                          "Fill.256", "B.256",    "c.256"};
  // The ring holds positions in names, not the names themselves. Here the head is 2 (a.256) and
  // next leads on to 0, 4, 5, 3, 1 and back to 2; b.256 comes before B.256 because it is listed
  // earlier.
  const PictureRing ring = SortedRing(names);
  std::vector<std::string> walked;
  // Takes exactly as many steps as there are names, so a ring that is linked wrongly cannot make
  // the loop run forever.
  size_t i = ring.head;
  for (size_t n = 0; n < names.size(); ++n, i = ring.next[i])
    walked.push_back(names[i]);
  EXPECT_EQ(i, ring.head) << "the ring closes";
  EXPECT_EQ(walked,
            (std::vector<std::string>{"a.256", "b.256", "B.256", "c.256",
                                      "Fill.256", "STAD.256"}));
  // Stepping forward and then back must lead to the same place from every position, which ties the
  // two link lists together.
  for (size_t k = 0; k < names.size(); ++k)
    EXPECT_EQ(ring.previous[ring.next[k]], k);
}

TEST_F(PictureTest, RingOfMixedCaseNamesWrapsBothWaysAndReadsAhead) {
  // Written anew under the other case: a rename that changes only the case
  // is not taken by every file system.
  const auto stad = ReadFile(dir.path() / "stad.256");
  fs::remove(dir.path() / "stad.256");
  WriteFile(dir.path() / "STAD.256", stad);
  WriteFile(dir.path() / "Zebra.256", PlainPicture(5));
  WriteFile(dir.path() / "alpha.256", PlainPicture(6));
  StartInPictureMode();
  std::vector<std::string> order = {CurrentPicture()->name};
  // There are five pictures, so the fifth step has to arrive at the first one again. By plain byte
  // order the capital S and Z would have sorted before the small letters.
  for (int i = 0; i < 5; ++i) {
    program.Key(VK_RIGHT);
    order.push_back(CurrentPicture()->name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"alpha.256", "fill.256",
                                             "STAD.256", "vokratitle.256",
                                             "Zebra.256", "alpha.256"}));
  program.Key(VK_BACK);  // from alpha back to the last
  EXPECT_EQ(CurrentPicture()->name, "Zebra.256");
  program.Key(VK_LEFT);
  EXPECT_EQ(CurrentPicture()->name, "vokratitle.256");
  program.Key(VK_SPACE);
  EXPECT_EQ(CurrentPicture()->name, "Zebra.256");
  // Both pictures are found by name wherever they stand in the ring; neither is the current
  // picture at this point.
  ASSERT_NE(TitlePicture(), nullptr);
  EXPECT_EQ(TitlePicture()->name, "vokratitle.256");
  EXPECT_EQ(FillPicture()->name, "fill.256");
}

TEST_F(PictureTest, TheDrawReadsTheNextPictureAhead) {
  WriteFile(dir.path() / "m1.256", PlainPicture(1));
  WriteFile(dir.path() / "m2.256", PlainPicture(2));
  WriteFile(dir.path() / "m3.256", PlainPicture(3));
  StartInPictureMode();
  // fill.256 is shown; m1 follows, m2 after it.
  ASSERT_EQ(CurrentPicture()->name, "fill.256");
  // m1.256 has not been shown yet, so it can only have been loaded ahead. m2.256 shows that the
  // reading stops after one picture.
  EXPECT_TRUE(Named("m1.256").Loaded());
  EXPECT_FALSE(Named("m2.256").Loaded());
  // Showing m1.256 makes m2.256 the next one, and the read-ahead moves on by one picture as well.
  program.Key(VK_SPACE);
  EXPECT_TRUE(Named("m2.256").Loaded());
  EXPECT_FALSE(Named("m3.256").Loaded());
}

// --- brightness ------------------------------------------------------------

TEST_F(PictureTest, BrightnessStopsAt30AndMinus15AndLeavesTheLabelAlone) {
  // Red components from 0 to 252; entry 255 the only bright one, so it is
  // the label colour.
  const uint8_t reds6[] = {0, 7, 8, 48, 49, 63};
  // In memory the reds are 0, 28, 32, 192, 196 and 252. They lie on either side of both limits: at
  // +60, 192 just fits and 196 does not; at -30, 32 stays above 0 and 28 does not.
  const auto file =
      PictureFile([](int, int) { return uint8_t{0}; },
                  [&](int i) {
                    if (i == 255) return std::array<uint8_t, 3>{63, 63, 63};
                    return std::array<uint8_t, 3>{reds6[i % 6], 0, 0};
                  });
  WriteFile(dir.path() / "a.256", file);
  StartInPictureMode();
  ASSERT_EQ(CurrentPicture()->name, "a.256");
  ASSERT_EQ(CurrentPicture()->textColour, 255);
  const auto palette = MemoryPaletteOf(file);

  // The 31st press must have no effect. A step of brightness is worth 2 in an 8-bit component, so
  // 30 steps add 60.
  for (int press = 1; press <= 31; ++press) program.Key(VK_ADD);
  EXPECT_EQ(Pictures().gamma, 30);
  EXPECT_EQ(Messages().text, "GAMMA: 30");
  EXPECT_EQ(Messages().placement, 0x0A);
  auto shown = ShownPalette();
  // Stops at entry 254, because 255 is the label and is checked separately below.
  for (int i = 0; i < 255; ++i) {
    EXPECT_EQ(shown[3 * i], std::min(255, palette[3 * i] + 60)) << i;
    EXPECT_EQ(shown[3 * i + 1], 60) << i;
  }
  // Entry 6 + 4 = 10 has the red at 10 % 6 = 4, which is 49 in the file and 196 in memory; 196 +
  // 60 = 256 would wrap to 0 if it were not cut.
  EXPECT_EQ(shown[3 * 6 + 3 * 4], 255) << "196 + 60 is cut to 255";
  EXPECT_EQ(shown[3 * 6 + 3 * 3], 252) << "192 + 60";
  EXPECT_EQ((std::vector<uint8_t>(shown.end() - 3, shown.end())),
            (std::vector<uint8_t>{252, 252, 252}))
      << "the label entry";

  // From 30 down to -15 takes 45 presses; the 46th must change nothing.
  for (int press = 1; press <= 46; ++press) program.Key(VK_SUBTRACT);
  EXPECT_EQ(Pictures().gamma, -15);
  EXPECT_EQ(Messages().text, "GAMMA: -15");
  shown = ShownPalette();
  for (int i = 0; i < 255; ++i) {
    EXPECT_EQ(shown[3 * i], std::max(0, palette[3 * i] - 30)) << i;
    EXPECT_EQ(shown[3 * i + 2], 0) << i;
  }
  EXPECT_EQ(shown[3 * 1], 0) << "28 - 30 is cut to 0";
  EXPECT_EQ(shown[3 * 2], 2) << "32 - 30";
  EXPECT_EQ((std::vector<uint8_t>(shown.end() - 3, shown.end())),
            (std::vector<uint8_t>{252, 252, 252}));

  // The setting is kept for the next picture.
  program.Key(VK_SPACE);
  // Palette() gives the picture's colours without the brightness, so the shown values can be
  // worked out from it: the setting of -15 takes 30 from each component.
  const auto next = CurrentPicture()->Palette();
  shown = ShownPalette();
  const auto label = static_cast<size_t>(CurrentPicture()->textColour);
  // Byte k belongs to entry k / 3, so bytes 3 to 5 are entry 1. The label's three bytes are left
  // out, as brightness does not apply to them.
  for (size_t k = 0; k < 768; ++k)
    if (k / 3 != label) {
      ASSERT_EQ(shown[k], std::max(0, next[k] - 30)) << k;
    }
}

TEST_F(PictureTest, MessagesAndHelpUseTheLabelColour) {
  WriteFile(dir.path() / "a.256",
            PictureFile([](int, int) { return uint8_t{0}; },
                        [](int i) {
                          return std::array<uint8_t, 3>{
                              static_cast<uint8_t>(i == 77 ? 63 : 10), 0, 0};
                        }));
  // Entry 77 is the brightest, but red alone gives only 252, below the 381 needed. Index 0 fills
  // the picture, and 1 is the lowest of the indices that no pixel uses.
  StartInPictureMode();
  // No entry is bright enough: the least-used index, 1, turns white.
  ASSERT_EQ(CurrentPicture()->textColour, 1);
  // The first key puts up the brightness message and the second the help, so both texts are on the
  // screen when its colours are collected. With a picture of zeros, any other value must come from
  // text.
  program.Key(VK_ADD);
  program.Key(VK_F1);
  std::set<uint8_t> colours(program.Screen().begin(), program.Screen().end());
  EXPECT_EQ(colours, (std::set<uint8_t>{0, 1, 8}))
      << "label, message and help all in colour 1 (the shadow stays 8)";
  // Entry 1 is at bytes 3 to 5. The value 255 shows that the entry was turned white, since a
  // colour from the file could be 252 at most.
  const auto shown = ShownPalette();
  EXPECT_EQ((std::vector<uint8_t>(shown.begin() + 3, shown.begin() + 6)),
            (std::vector<uint8_t>{255, 255, 255}));
}

// --- load errors and reloads ---------------------------------------------

TEST_F(PictureTest, A64767BytePictureShowsItsErrorAndIsTriedAgain) {
  auto file = PlainPicture(9);
  // One byte short of 64768, the smallest shortage there can be; the last palette entry lacks its
  // blue.
  file.pop_back();
  WriteFile(dir.path() / "broken.256", file);
  StartInPictureMode();
  Show("broken.256");
  const Picture& p = *CurrentPicture();
  EXPECT_EQ(p.ErrorCode(), PE_SIZE);
  EXPECT_FALSE(p.Loaded());
  EXPECT_EQ(ShownPalette(), std::vector<uint8_t>(StandardPalette.begin(),
                                                 StandardPalette.end()));
  // Black but for the error text in the middle and the name at the top
  // left, both in the font's own colours (the fixture's glyphs use 1..15).
  const auto& screen = program.Screen();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint8_t v = screen[static_cast<size_t>(y * 320 + x)];
      const bool label = y < 12 && x < 140;
      const bool middle = y > 85 && y < 115;
      if (!label && !middle) {
        ASSERT_EQ(v, 0) << x << "," << y;
      }
      // Checked for the whole screen, so the text areas that are allowed to be other than 0 are
      // still held to the font's own colours.
      ASSERT_LE(v, 15);
    }
  // The missing message matters as much as the missing file: F2 must not report a save that did
  // not happen.
  program.Key(VK_F2);  // no export of a failed picture
  EXPECT_FALSE(fs::exists(dir.path() / "broken.bmp"));
  EXPECT_FALSE(Messages().visible);

  file.push_back(0);  // mended on disk: the next visit loads it
  WriteFile(dir.path() / "broken.256", file);
  program.Key(VK_SPACE);
  program.Key(VK_BACK);
  EXPECT_TRUE(CurrentPicture()->Loaded());
  EXPECT_EQ(CurrentPicture()->ErrorCode(), 0);
}

TEST_F(PictureTest, AFailedReloadKeepsARequiredPictureDrawable) {
  WriteFile(dir.path() / "extra.256", PlainPicture(4));
  // The cases cover both ways a reload can fail, for required and for other pictures: a removed
  // file must give PE_OPEN and a shortened one PE_SIZE.
  struct Case {
    const char* name;
    bool required;
    bool remove;  // else cut short
  };
  const Case cases[] = {{"vokratitle.256", true, true},
                        {"fill.256", true, false},
                        {"extra.256", false, true},
                        {"extra.256", false, false}};
  StartInPictureMode();
  for (const Case& c : cases) {
    const fs::path path = dir.path() / c.name;
    // Kept for two purposes: it is what a required picture must still show after the failed
    // reload, and it is written back at the end of the case.
    const auto original = ReadFile(path);
    Show(c.name);
    // Starts each case from a fresh, successful load, so that the failure below is known to come
    // from the damaged file.
    program.Key(VK_F3);
    ASSERT_TRUE(CurrentPicture()->Loaded()) << c.name;
    if (c.remove) {
      fs::remove(path);
    } else {
      auto cut = original;
      cut.resize(1000);
      WriteFile(path, cut);
    }
    program.Key(VK_F3);
    const Picture& p = *CurrentPicture();
    EXPECT_EQ(p.ErrorCode(), c.remove ? PE_OPEN : PE_SIZE) << c.name;
    EXPECT_EQ(ShownPalette(), std::vector<uint8_t>(StandardPalette.begin(),
                                                   StandardPalette.end()))
        << c.name << ": the error screen";
    // A required picture reports the error and shows the error screen, but its pixels and palette
    // from the last good load must survive.
    if (c.required) {
      const auto pixels = p.Pixels();
      EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), original.begin()))
          << c.name;
      const auto palette = p.Palette();
      EXPECT_EQ(std::vector<uint8_t>(palette.begin(), palette.end()),
                MemoryPaletteOf(original))
          << c.name;
    } else {
      // Compares addresses, not colours: without a block of its own the picture hands out the
      // standard palette itself.
      EXPECT_EQ(p.Palette().data(), StandardPalette.data()) << c.name;
    }
    // The file has to be whole again before the next case reads it as its original; extra.256 is
    // used twice.
    WriteFile(path, original);
    program.Key(VK_F3);
    EXPECT_TRUE(CurrentPicture()->Loaded()) << c.name;
  }
  ASSERT_NE(TitlePicture(), nullptr);
  EXPECT_TRUE(std::equal(TitlePicture()->Pixels().begin(),
                         TitlePicture()->Pixels().end(),
                         ReadFile(dir.path() / "vokratitle.256").begin()));
}

TEST_F(PictureTest, ReleaseAtTheEndKeepsOnlyTheRequiredPictures) {
  WriteFile(dir.path() / "extra.256", PlainPicture(4));
  StartInPictureMode();
  Show("extra.256");
  ASSERT_TRUE(Named("extra.256").Loaded());
  // Escape ends the program, but the list of pictures can still be examined afterwards.
  program.Key(VK_ESCAPE);
  ASSERT_FALSE(program.running());
  EXPECT_FALSE(Named("extra.256").Loaded());
  // Being marked as not loaded is not enough; the block must have been emptied as well.
  EXPECT_TRUE(Named("extra.256").block.empty());
  for (const char* name : kRequiredPictureNames) {
    EXPECT_TRUE(Named(name).Loaded()) << name;
    EXPECT_EQ(Named(name).block.size(), kPictureFileSize) << name;
  }
}

TEST_F(PictureTest, DrawsTheSameIntoAFullScreenPitch) {
  auto broken = PlainPicture(3);
  broken.resize(100);
  WriteFile(dir.path() / "broken.256", broken);
  StartInPictureMode();
  for (const char* name : {"fill.256", "broken.256"}) {
    Show(name);
    // The filler is not black, so a background that was not drawn would not pass for one that was.
    // The picture drawn at a pitch of 320 is the model for the wide frame.
    std::vector<uint8_t> plain(64000, 0xEE);
    ASSERT_EQ(program.DrawInFullScreen(kPictureModeIndex, plain.data(), 320),
              plain.data());
    testing::GuardedFrame wide;
    ASSERT_EQ(
        program.DrawInFullScreen(kPictureModeIndex, wide.data(), wide.pitch()),
        wide.data());
    // Drawing must stay within the 320x200 pixels; anything written beside them would damage the
    // guard bytes.
    EXPECT_TRUE(wide.GuardIntact()) << name;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        ASSERT_EQ(wide.At(x, y), plain[static_cast<size_t>(y) * 320 + x])
            << name << " " << x << "," << y;
  }
  // Leaving full screen rebuilds the window's palette at the kept
  // brightness.
  Show("fill.256");
  program.Key(VK_ADD);
  program.Key(VK_ADD);
  // Goes to full screen and back, with the flag checked after each step, so the palette read below
  // is the one set up on return to the window.
  program.ToggleFullScreen();
  ASSERT_TRUE(Shell().appFlags & AF_FULLSCREEN);
  program.ToggleFullScreen();
  ASSERT_FALSE(Shell().appFlags & AF_FULLSCREEN);
  const auto palette = CurrentPicture()->Palette();
  const auto shown = ShownPalette();
  for (size_t k = 0; k < 768; ++k)
    if (k / 3 != static_cast<size_t>(CurrentPicture()->textColour)) {
      // Two presses at 2 per step add 4. If the brightness were lost on the way back, or applied
      // twice, the values would differ.
      ASSERT_EQ(shown[k], std::min(255, palette[k] + 4)) << k;
    }
}

// --- bitmaps -----------------------------------------------------------------

TEST_F(PictureTest, SaveWritesTheUnbrightenedPictureAndInsertGivesItBack) {
  WriteFile(dir.path() / "plain.256", PlainPicture(2));
  StartInPictureMode();
  for (const char* name : {"stad.256", "plain.256"}) {
    Show(name);
    const fs::path path = dir.path() / name;
    const auto file = ReadFile(path);
    // Taken before the brightness key, so the bitmap is compared with the picture's own colours.
    const auto block = Block(*CurrentPicture());
    program.Key(VK_ADD);
    program.Key(VK_F2);
    const std::string bitmap = PictureBitmapName(name);
    EXPECT_EQ(Messages().text, "Saved " + bitmap + " OK");
    EXPECT_EQ(Messages().placement, 0x24);
    const auto bmp = ReadFile(dir.path() / bitmap);
    // 54 bytes of headers, 1024 of colours and 64000 of pixels. The colour table therefore starts
    // at 54 and the rows at 1078.
    ASSERT_EQ(bmp.size(), 65078u) << name;
    // The colour table is the picture's own palette (blue, green, red, 0),
    // with a white label entry if it got one, and no brightening.
    for (size_t i = 0; i < 256; ++i) {
      ASSERT_EQ(bmp[54 + 4 * i], block[64000 + 3 * i + 2]) << i;
      ASSERT_EQ(bmp[54 + 4 * i + 1], block[64000 + 3 * i + 1]) << i;
      ASSERT_EQ(bmp[54 + 4 * i + 2], block[64000 + 3 * i]) << i;
      ASSERT_EQ(bmp[54 + 4 * i + 3], 0) << i;
    }
    EXPECT_TRUE(std::equal(bmp.begin() + 1078, bmp.begin() + 1078 + 320,
                           block.begin() + 199 * 320))
        << "the bottom row first";

    program.Key(VK_INSERT);
    // Refusals are shown at placement 0x64, so no such message may be visible after INSERT.
    EXPECT_FALSE(Messages().visible && Messages().placement == 0x64);
    const Picture& p = *CurrentPicture();
    EXPECT_TRUE(p.Loaded());
    const auto after = ReadFile(path);
    EXPECT_EQ(PixelsOf(after), PixelsOf(file)) << name;
    // The way out and back loses nothing for loaded colours: they are multiples of 4, and 252 in
    // the bitmap is 63 again in the file.
    if (std::string(name) == "stad.256") {
      EXPECT_EQ(after, file) << "nothing changed on disk";
      EXPECT_EQ(p.block, block) << "nor in memory";
    } else {
      // The white label entry went into the bitmap, and from there into the
      // file; every other entry is unchanged.
      const auto label = static_cast<size_t>(p.textColour);
      for (size_t k = 0; k < 768; ++k)
        EXPECT_EQ(after[64000 + k], k / 3 == label ? 63 : file[64000 + k]) << k;
    }
  }
}

TEST_F(PictureTest, InsertFindsTheColoursAndRowsAfterLargerInfoHeaders) {
  StartInPictureMode();
  Show("stad.256");
  const auto pixels = BitmapPixels();
  const auto colours = BitmapColours();
  const auto expected = ExpectedPictureFile(pixels, colours);
  struct Case {
    uint32_t infoSize, gap;
  };
  // The rows start at 1078, 1146, 1162, 1182 and 1094 in turn. A colour table looked for at a
  // fixed 54 fails with the long headers, and rows expected right after the table fail with the
  // gaps.
  for (const Case c :
       {Case{40, 0}, Case{108, 0}, Case{124, 0}, Case{124, 20}, Case{40, 16}}) {
    // Puts another picture in place, on disk and with F3 in memory, so that each round must really
    // bring in the bitmap and cannot pass on the result of the one before.
    WriteFile(dir.path() / "stad.256", PlainPicture(7));
    program.Key(VK_F3);
    BitmapLayout shape;
    shape.infoSize = c.infoSize;
    shape.gap = c.gap;
    WriteFile(dir.path() / "stad.bmp", BitmapFile(shape, pixels, colours));
    program.Key(VK_INSERT);
    program.Key('Y');  // the new palette recolours it
    EXPECT_EQ(Messages().text, "") << c.infoSize << "/" << c.gap;
    EXPECT_EQ(ReadFile(dir.path() / "stad.256"), expected)
        << c.infoSize << "/" << c.gap;
    const Picture& p = *CurrentPicture();
    EXPECT_TRUE(p.Loaded());
    EXPECT_EQ(PixelsOf(p.block), pixels);
    EXPECT_EQ(std::vector<uint8_t>(p.block.begin() + 64000, p.block.end()),
              MemoryPaletteOf(expected));
  }
}

TEST_F(PictureTest, InsertRefusesBadBitmapsAndChangesNothing) {
  StartInPictureMode();
  Show("stad.256");
  const auto file = ReadFile(dir.path() / "stad.256");
  const auto block = Block(*CurrentPicture());
  const auto pixels = BitmapPixels();
  const auto colours = BitmapColours();
  // Takes the default layout, lets the case change it and returns it, so each entry in the table
  // shows only what is wrong with its bitmap.
  auto layout = [](auto change) {
    BitmapLayout s;
    change(s);
    return s;
  };
  auto good = BitmapFile({}, pixels, colours);
  struct Case {
    const char* what;
    std::vector<uint8_t> bitmap;  // empty: no file
    std::string message;
  };
  const std::string format = "stad.bmp has invalid bitmap format.\n";
  // The cut sizes each hit one check: 50 bytes end within the 54 of headers, 54 + 1000 leave the
  // table 24 bytes short, and a good file less one byte lacks its last pixel. 200 x 320 has the
  // same 64000 pixels as a proper picture, so the count of pixels alone would not reveal it.
  const Case cases[] = {
      {"missing", {}, "stad.bmp not found."},
      // Its filler colour 5A 5A 5A is not in the picture's palette.
      {"24-bit in other colours",
       BitmapFile(layout([](BitmapLayout& s) { s.bits = 24; }), {}, colours),
       format +
           "colours not in the picture palette:\nsave it with its palette"},
      {"2-bit",
       BitmapFile(layout([](BitmapLayout& s) { s.bits = 2; }), {}, colours),
       format + "2 bits per pixel: save with 8"},
      {"JPEG compressed",
       BitmapFile(layout([](BitmapLayout& s) { s.compression = 4; }), pixels,
                  colours),
       format + "compression 4: save uncompressed"},
      {"not BM",
       BitmapFile(layout([](BitmapLayout& s) { s.type = 0x4142; }), pixels,
                  colours),
       format + "not a bitmap file"},
      {"headers cut short",
       std::vector<uint8_t>(good.begin(), good.begin() + 50),
       format + "the bitmap headers are cut short"},
      {"colour table cut short",
       std::vector<uint8_t>(good.begin(), good.begin() + 54 + 1000),
       "Error loading color table from stad.bmp.\n"
       "the colour table is cut short"},
      {"640 x 480",
       BitmapFile(
           layout([](BitmapLayout& s) { s.width = 640, s.height = 480; }), {},
           colours),
       "stad.bmp has invalid dimensions.\na picture bitmap is 320x200"},
      {"200 x 320 top-down",
       BitmapFile(
           layout([](BitmapLayout& s) { s.width = 200, s.height = -320; }), {},
           colours),
       "stad.bmp has invalid dimensions.\na picture bitmap is 320x200"},
      {"rows cut short", std::vector<uint8_t>(good.begin(), good.end() - 1),
       "Error reading bitmap data from stad.bmp.\n"
       "the pixel rows are cut short"},
      {"run-length without its end",
       BitmapFile(layout([](BitmapLayout& s) { s.compression = 1; }), {},
                  colours),
       "Error reading bitmap data from stad.bmp.\n"
       "the compressed pixels are cut short"},
  };
  for (const Case& c : cases) {
    // Removes the bitmap of the previous case, so that a case without one really finds no file.
    fs::remove(dir.path() / "stad.bmp");
    if (!c.bitmap.empty()) WriteFile(dir.path() / "stad.bmp", c.bitmap);
    program.Key(VK_INSERT);
    EXPECT_EQ(Messages().text, c.message) << c.what;
    EXPECT_EQ(Messages().placement, 0x64) << c.what;
    // A refusal must leave both copies alone, the one in memory and the one on disk; no reload
    // happens in between that could hide a difference.
    EXPECT_EQ(CurrentPicture()->block, block) << c.what;
    EXPECT_EQ(ReadFile(dir.path() / "stad.256"), file) << c.what;
  }
}

// A paint program that saved its own palette over the picture's (one that
// snaps every colour to a fixed cube, say) would recolour pixels nobody
// edited, and the file is written at once: that is asked first, with the
// count of pixels whose colour changes. A palette changed only where no
// pixel uses it (a program that writes its own greys into the last two
// entries), or an edit of pixels alone, is taken without a question.
TEST_F(PictureTest, InsertAsksFirstWhenThePaletteRecoloursUsedPixels) {
  WriteFile(dir.path() / "extra.256", PlainPicture(3));
  StartInPictureMode();
  Show("extra.256");
  const auto original = ReadFile(dir.path() / "extra.256");
  const auto before = CurrentPicture()->block;
  // The colour table F2 writes now.
  auto exportedColours = [&] {
    // F2 overwrites extra.bmp, so a test writes its own bitmap only after calling this.
    program.Key(VK_F2);
    const auto exported = ReadFile(dir.path() / "extra.bmp");
    std::vector<RgbQuad> table(256);
    for (size_t i = 0; i < 256; ++i)
      std::copy_n(exported.begin() + 54 + 4 * static_cast<ptrdiff_t>(i), 4,
                  table[i].begin());
    return table;
  };
  const auto colours = exportedColours();
  const std::vector<uint8_t> pixels = PixelsOf(original);
  // Two used entries moved by less than the file's 6-bit step are no
  // change; three entries changed for real; pixels edited to other entries.
  auto cube = colours;
  // Flipping the lowest one or two bits leaves the value shifted by two as it was, so entries 10
  // and 11 stay the same colour in the file. Flipping 0x80 moves the green of entry 22 by 128, a
  // real change.
  cube[10][0] ^= 1;
  cube[11][2] ^= 3;
  cube[20] = {0, 0, 0, 0};
  cube[21] = {0xFC, 0xFC, 0xFC, 0};
  cube[22][1] ^= 0x80;
  auto edited = pixels;
  // Pixel 5 was 8 and now shows entry 21, which is itself changed; pixel 6 was 9 and now shows
  // entry 10, whose colour is still its own. Both count as changed.
  edited[5] = 21;
  edited[6] = 10;
  // Every colour of the picture is a colour of its own: a pixel changes
  // when it shows a changed entry or another entry than before.
  int changed = 0;
  // The two conditions are joined by "or", so a pixel that was both edited and recoloured, like
  // pixel 5, is counted once.
  for (size_t i = 0; i < edited.size(); ++i)
    changed += (edited[i] >= 20 && edited[i] <= 22) || edited[i] != pixels[i];
  const auto recoloured = BitmapFile({}, edited, cube);
  WriteFile(dir.path() / "extra.bmp", recoloured);
  program.Key(VK_INSERT);
  EXPECT_EQ(Messages().text,
            Format("extra.bmp changes the colours\nof %d pixels. Replace? "
                   "(y/n)",
                   changed));
  // After the refusal the question is gone, and file and memory are as before. The bitmap stays on
  // disk, which lets the same INSERT be tried again below.
  program.Key('N');
  EXPECT_EQ(Messages().text, "");
  EXPECT_EQ(ReadFile(dir.path() / "extra.256"), original);
  EXPECT_EQ(CurrentPicture()->block, before);
  program.Key(VK_INSERT);
  program.Key(VK_ESCAPE);
  EXPECT_EQ(ReadFile(dir.path() / "extra.256"), original) << "Esc is no";
  program.Key(VK_INSERT);
  program.Key('Y');
  EXPECT_EQ(ReadFile(dir.path() / "extra.256"),
            ExpectedPictureFile(edited, cube));

  // Back to the original; then only unused entries and pixels change.
  WriteFile(dir.path() / "extra.256", original);
  // Loads the restored file, because INSERT compares with the picture in memory, which still has
  // the colours accepted above.
  program.Key(VK_F3);
  auto greys = exportedColours();
  std::vector<uint8_t> unused = pixels;
  // Pixels of 254 and 255 move to entry 1, so the new greys have no pixel that shows them. What
  // remains are edited pixels, which need no question.
  for (uint8_t& v : unused)
    if (v >= 254) v = 1;
  greys[254] = {0x40, 0x40, 0x40, 0};
  greys[255] = {0x80, 0x80, 0x80, 0};
  unused[0] = 200;
  WriteFile(dir.path() / "extra.bmp", BitmapFile({}, unused, greys));
  program.Key(VK_INSERT);
  // No question is waiting for a key: the file checked next has been written without a "Y".
  EXPECT_EQ(Messages().keyCapture, nullptr) << Messages().text;
  EXPECT_EQ(ReadFile(dir.path() / "extra.256"),
            ExpectedPictureFile(unused, greys));
}

TEST_F(PictureTest, InsertIntoAMissingFileCreatesNothingAndReloads) {
  WriteFile(dir.path() / "extra.256", PlainPicture(4));
  StartInPictureMode();
  const auto bitmap = BitmapFile({}, BitmapPixels(), BitmapColours());
  for (const char* name : {"extra.256", "stad.256"}) {
    Show(name);
    const auto block = Block(*CurrentPicture());
    WriteFile(dir.path() / PictureBitmapName(name), bitmap);
    // The picture is still in memory when its file disappears, so INSERT gets as far as the
    // question and fails only on opening the file.
    fs::remove(dir.path() / name);
    program.Key(VK_INSERT);
    program.Key('Y');  // the new palette recolours it
    EXPECT_EQ(Messages().text,
              std::string("Could not open ") + name + " for writing.");
    EXPECT_FALSE(fs::exists(dir.path() / name));
    const Picture& p = *CurrentPicture();
    // Reloaded from the (missing) file, as F3 would.
    EXPECT_EQ(p.ErrorCode(), PE_OPEN) << name;
    if (IsRequiredPictureName(name)) {
      // The new pixels must not stay behind in memory when they could not be written.
      EXPECT_EQ(p.block, block) << "the picture as it was before INSERT";
    }
  }
}

TEST_F(PictureTest, InsertKeepsWhatAnOversizedFileHasPastThePicture) {
  auto file = PlainPicture(4);
  const std::vector<uint8_t> tail = {'T', 'A', 'I', 'L', 0, 1, 2, 3, 4, 5};
  // The file is now 64768 + 10 bytes long, which is a size error, though its first part is a
  // complete picture.
  file.insert(file.end(), tail.begin(), tail.end());
  WriteFile(dir.path() / "long.256", file);
  StartInPictureMode();
  Show("long.256");
  ASSERT_EQ(CurrentPicture()->ErrorCode(), PE_SIZE);
  const auto pixels = BitmapPixels();
  const auto colours = BitmapColours();
  WriteFile(dir.path() / "long.bmp", BitmapFile({}, pixels, colours));
  // No "Y" follows: the file is written straight away even though the picture itself failed to
  // load.
  program.Key(VK_INSERT);
  auto expected = ExpectedPictureFile(pixels, colours);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(ReadFile(dir.path() / "long.256"), expected);
  EXPECT_EQ(CurrentPicture()->ErrorCode(), PE_SIZE) << "still too long";
}

#ifndef _WIN32  // a file-size limit exists on POSIX systems only
// The temporary file cannot be written (the file-size limit stands in for a
// full disk): the old file stays whole and memory goes back to it.
TEST_F(PictureTest, AFailedWriteLeavesTheOldFileWholeAndReloadsIt) {
  const auto original = PlainPicture(4);
  WriteFile(dir.path() / "extra.256", original);
  StartInPictureMode();
  Show("extra.256");
  // Written before the limit is lowered, since the bitmap's 65078 bytes would not fit under it
  // either.
  WriteFile(dir.path() / "extra.bmp",
            BitmapFile({}, BitmapPixels(), BitmapColours()));

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards. 4096 bytes are far less than the 64768 of a picture.
  small.rlim_cur = 4096;
  // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, the write fails with an error that the program can report.
  auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  program.Key(VK_INSERT);
  program.Key('Y');  // the new palette recolours it
  // The limit applies to the whole process, so it is lifted before the checks, ahead of any other
  // file that may be written.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(
      Messages().text,
      "Error writing data to extra.256\nthe file is too large for the system");
  EXPECT_EQ(Messages().placement, 0x64);
  EXPECT_EQ(ReadFile(dir.path() / "extra.256"), original);
  const Picture& p = *CurrentPicture();
  EXPECT_TRUE(p.Loaded());
  EXPECT_EQ(PixelsOf(p.block), PixelsOf(original));
  EXPECT_EQ(std::vector<uint8_t>(p.block.begin() + 64000, p.block.end()),
            MemoryPaletteOf(original));
  // Looks through the whole directory, as the temporary file's full name is not known here, only
  // that it contains ".saving".
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".saving"),
              std::string::npos)
        << "no temporary file is left";
}
#endif

}  // namespace
}  // namespace vokra
