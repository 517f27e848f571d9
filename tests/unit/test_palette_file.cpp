/*
 * Checks the palette encoder byte for byte and the lookup from file extension to palette kind. The
 * encoder takes a kind, a title, colours and a transparent index, and answers with a success flag,
 * the file's bytes and a reason for refusal. The successful cases compare those bytes, or chosen
 * ones of them, with values written out by hand. The refused cases run against all four kinds and
 * expect a reason and no bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/palette_file.h"

namespace vokra {
namespace {

// Three colours whose components differ, so that a swapped channel, a
// lost entry or a wrong order shows in every format.
const std::vector<NamedColour> kThree = {{{0, 0, 36}, "0 first"},
                                         {{255, 128, 7}, "1 second"},
                                         {{16, 200, 171}, "2 third"}};

std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(PaletteFile, WritesEachKindAsItsProgramsReadIt) {
  // In the hex case, colour 16, 200, 171 becomes 10c8ab. Its transparent index 1 is valid but
  // leaves no trace in the text, so the encoder must accept it rather than fail.
  const struct {
    PaletteFileKind kind;
    int transparent;
    std::string expected;
  } cases[] = {
      {PaletteFileKind::kGpl, kNoTransparentIndex,
       "GIMP Palette\nName: demo\nColumns: 16\n"
       "  0   0  36\t0 first\n255 128   7\t1 second\n 16 200 171\t2 third\n"},
      {PaletteFileKind::kPal, kNoTransparentIndex,
       "JASC-PAL\r\n0100\r\n3\r\n0 0 36\r\n255 128 7\r\n16 200 171\r\n"},
      {PaletteFileKind::kHex, 1, "000024\nff8007\n10c8ab\n"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_TRUE(
        EncodePaletteFile(c.kind, "demo", kThree, c.transparent, bytes, reason))
        << reason;
    EXPECT_EQ(Text(bytes), c.expected);
  }
}

TEST(PaletteFile, ActHas256SlotsThenCountAndTransparentBigEndian) {
  for (const int transparent : {kNoTransparentIndex, 2}) {
    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_TRUE(EncodePaletteFile(PaletteFileKind::kAct, "demo", kThree,
                                  transparent, bytes, reason));
    // 256 slots of three bytes make 768. Three colours fill the first nine bytes, and the slots
    // after them must stay zero.
    std::vector<uint8_t> expected(768, 0);
    const uint8_t rgb[] = {0, 0, 36, 255, 128, 7, 16, 200, 171};
    std::copy(std::begin(rgb), std::end(rgb), expected.begin());
    // Count and index take two bytes each, high byte first: 3 is 0, 3. With no transparent colour
    // the index is FF FF.
    expected.insert(expected.end(), {0, 3});
    if (transparent < 0)
      expected.insert(expected.end(), {0xFF, 0xFF});
    else
      expected.insert(expected.end(), {0, 2});
    EXPECT_EQ(bytes, expected) << transparent;
  }
  // A full table: the count 256 needs the high byte.
  std::vector<NamedColour> full(256);
  std::vector<uint8_t> bytes;
  std::string reason;
  ASSERT_TRUE(
      EncodePaletteFile(PaletteFileKind::kAct, "", full, 255, bytes, reason));
  // 768 + 2 + 2 bytes. The assertion stops the test here, so a shorter result is not indexed past
  // its end.
  ASSERT_EQ(bytes.size(), 772u);
  EXPECT_EQ(bytes[768], 1);
  EXPECT_EQ(bytes[769], 0);
  EXPECT_EQ(bytes[771], 255);
}

TEST(PaletteFile, RefusesWhatNoProgramCouldRead) {
  const std::vector<NamedColour> tooMany(257);
  const std::vector<NamedColour> badName = {{{1, 2, 3}, "two\nlines"}};
  const struct {
    const char* what;
    std::vector<NamedColour> colours;
    std::string title;
    // With three colours the valid indices are 0 to 2, so 3 is the first one refused. -2 shows
    // that a negative number other than kNoTransparentIndex does not pass as "none".
    int transparent;
  } cases[] = {
      {"no colours", {}, "t", kNoTransparentIndex},
      {"257 colours", tooMany, "t", kNoTransparentIndex},
      {"a name of two lines", badName, "t", kNoTransparentIndex},
      {"a title with a tab", kThree, "a\tb", kNoTransparentIndex},
      {"a transparent index past the colours", kThree, "t", 3},
      {"a negative transparent index", kThree, "t", -2},
  };
  for (const auto& c : cases) {
    for (const auto kind : {PaletteFileKind::kGpl, PaletteFileKind::kPal,
                            PaletteFileKind::kAct, PaletteFileKind::kHex}) {
      // Starts non-empty, so the check below proves that a refusal clears old output.
      std::vector<uint8_t> bytes = {1};
      std::string reason;
      EXPECT_FALSE(EncodePaletteFile(kind, c.title, c.colours, c.transparent,
                                     bytes, reason))
          << c.what;
      EXPECT_FALSE(reason.empty()) << c.what;
      EXPECT_TRUE(bytes.empty()) << c.what;
    }
  }
}

TEST(PaletteFile, KindIsToldByTheExtensionInAnyCase) {
  EXPECT_EQ(PaletteFileKindOf(".gpl"), PaletteFileKind::kGpl);
  EXPECT_EQ(PaletteFileKindOf(".PAL"), PaletteFileKind::kPal);
  EXPECT_EQ(PaletteFileKindOf(".Act"), PaletteFileKind::kAct);
  EXPECT_EQ(PaletteFileKindOf(".hex"), PaletteFileKind::kHex);
  // The dot is required, and the whole extension must match, not just its beginning.
  for (const char* other : {"", ".png", ".gp", "gpl", ".gpl.bak"})
    EXPECT_FALSE(PaletteFileKindOf(other).has_value()) << other;
}

}  // namespace
}  // namespace vokra
