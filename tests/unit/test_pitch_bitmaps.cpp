// Whole pitches to bitmaps and back: the pattern building of an import, the
// files an export writes, and what an import changes (or refuses to).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>

#include "core/messages.h"
#include "core/pitch_data.h"
#include "core/shell.h"
#include "formats/bmp.h"
#include "game_fixture.h"
#include "modes/pitch/pitch_bitmaps.h"

namespace vokra {
namespace {

using testing::GameDir;
using testing::Program;
using testing::ReadFile;
using testing::WriteFile;

using Tile = std::array<uint8_t, 256>;
using TileOf = std::function<Tile(int k, int c)>;

constexpr int kTiles = kImageTileRows * kLayoutColumns;  // 2226

Tile Filled(uint8_t v) {
  Tile t;
  t.fill(v);
  return t;
}

// A tile of its own for every index; none is all zero.
Tile Numbered(int n) {
  Tile t = Filled(1);
  t[0] = static_cast<uint8_t>(n & 0xFF);
  t[1] = static_cast<uint8_t>(n >> 8);
  return t;
}

// The top-down 672 x 848 image whose tile (k, c) is tileOf(k, c).
std::vector<uint8_t> PitchImageOf(const TileOf& tileOf) {
  std::vector<uint8_t> image(kPitchImageWidth * kPitchImageHeight);
  for (int k = 0; k < kImageTileRows; ++k)
    for (int c = 0; c < kLayoutColumns; ++c) {
      const Tile t = tileOf(k, c);
      for (int row = 0; row < 16; ++row)
        std::memcpy(&image[static_cast<size_t>(k * 16 + row) * 672 + c * 16],
                    &t[static_cast<size_t>(row) * 16], 16);
    }
  return image;
}

Tile PatternIn(const std::vector<uint8_t>& block, int n) {
  Tile t;
  std::memcpy(t.data(), &block[static_cast<size_t>(n) * 256], 256);
  return t;
}

// The names watching takes as a pitch's bitmap: Insert's, in any case, and
// not the names F2 writes.
TEST(PitchBitmapName, WatchingKnowsThePitchOfAName) {
  const std::pair<const char*, int> cases[] = {
      {"pitch1.bmp", 0},         {"PITCH6.PNG", 5},   {"Pitch3.Bmp", 2},
      {"pitch0.bmp", -1},        {"pitch7.bmp", -1},  {"pitch1-frozen.bmp", -1},
      {"pitch1-normal.png", -1}, {"pitch10.bmp", -1}, {"pitch1.gif", -1},
      {"pitch1.dat", -1},        {"pt1-0.bmp", -1},
  };
  for (const auto& [name, pitch] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(PitchOfBitmapName(name), pitch);
  }
}

TEST(PitchPatternBuilding, OneColourGivesOnePatternOnEveryPitch) {
  const auto image = PitchImageOf([](int, int) { return Filled(0); });
  for (int pitch : {0, 4, 5}) {
    const PitchPatterns p = BuildPitchPatterns(image, pitch);
    EXPECT_EQ(p.count, 1) << pitch;
    ASSERT_EQ(p.block.size(), 256u) << pitch;
    EXPECT_EQ(PatternIn(p.block, 0), Filled(0)) << pitch;
    for (uint16_t n : p.tileMap) ASSERT_EQ(n, 0) << pitch;
  }
  // A colour other than 0: pitches 1 to 5 keep the reserved zero pattern
  // and store the tile twice; pitch 6 stores it once.
  const auto green = PitchImageOf([](int, int) { return Filled(78); });
  const PitchPatterns first = BuildPitchPatterns(green, 0);
  EXPECT_EQ(first.count, 3);
  EXPECT_EQ(PatternIn(first.block, 0), Filled(0));
  EXPECT_EQ(PatternIn(first.block, 1), Filled(78));
  EXPECT_EQ(PatternIn(first.block, 2), Filled(78));
  for (uint16_t n : first.tileMap) ASSERT_EQ(n, 1);
  const PitchPatterns sixth = BuildPitchPatterns(green, 5);
  EXPECT_EQ(sixth.count, 1);
  EXPECT_EQ(PatternIn(sixth.block, 0), Filled(78));
}

TEST(PitchPatternBuilding, AllTilesDifferentDoubleTheFirstTwelve) {
  const auto image =
      PitchImageOf([](int k, int c) { return Numbered(k * 42 + c); });

  const PitchPatterns first = BuildPitchPatterns(image, 0);
  EXPECT_EQ(first.count, 2239);
  ASSERT_EQ(first.block.size(), 2239u * 256);
  ASSERT_EQ(first.tileMap.size(), static_cast<size_t>(kTiles));
  for (int t = 0; t < kTiles; ++t) {
    // Tiles 0..11 name the first of their pair, 1, 3, ... 23; from tile
    // 12 on every tile is stored once, from pattern 25.
    const int expected = t < 12 ? 2 * t + 1 : t + 13;
    ASSERT_EQ(first.tileMap[static_cast<size_t>(t)], expected) << t;
    ASSERT_EQ(PatternIn(first.block, expected), Numbered(t)) << t;
    if (t < 12) {
      ASSERT_EQ(PatternIn(first.block, expected + 1), Numbered(t));
    }
  }

  const PitchPatterns sixth = BuildPitchPatterns(image, 5);
  EXPECT_EQ(sixth.count, 2226);
  for (int t = 0; t < kTiles; ++t) {
    ASSERT_EQ(sixth.tileMap[static_cast<size_t>(t)], t);
    ASSERT_EQ(PatternIn(sixth.block, t), Numbered(t)) << t;
  }
}

TEST(PitchPatternBuilding, PatternsAreNumberedByFirstOccurrence) {
  const Tile a = Numbered(7), b = Numbered(9);
  // A in the top-left corner, B wherever (k + c) is odd.
  const auto image =
      PitchImageOf([&](int k, int c) { return (k + c) % 2 ? b : a; });
  const PitchPatterns p = BuildPitchPatterns(image, 0);
  EXPECT_EQ(p.count, 5);
  EXPECT_EQ(PatternIn(p.block, 0), Filled(0));
  EXPECT_EQ(PatternIn(p.block, 1), a);
  EXPECT_EQ(PatternIn(p.block, 2), a);
  EXPECT_EQ(PatternIn(p.block, 3), b);
  EXPECT_EQ(PatternIn(p.block, 4), b);
  for (int k = 0; k < kImageTileRows; ++k)
    for (int c = 0; c < kLayoutColumns; ++c)
      ASSERT_EQ(p.tileMap[static_cast<size_t>(k * 42 + c)], (k + c) % 2 ? 3 : 1)
          << k << "," << c;

  // On pitch 6 nothing is reserved or doubled, and the zero tile is an
  // ordinary one; on pitch 1 it is pattern 0 and takes no pair.
  const auto withZeros = PitchImageOf([&](int k, int c) {
    return k == 0 && c == 0 ? b : (c == 5 ? Filled(0) : a);
  });
  const PitchPatterns sixth = BuildPitchPatterns(withZeros, 5);
  EXPECT_EQ(sixth.count, 3);
  EXPECT_EQ(sixth.tileMap[0], 0);  // B
  EXPECT_EQ(sixth.tileMap[1], 1);  // A
  EXPECT_EQ(sixth.tileMap[5], 2);  // zeros
  const PitchPatterns first = BuildPitchPatterns(withZeros, 0);
  EXPECT_EQ(first.count, 5);
  EXPECT_EQ(first.tileMap[0], 1);
  EXPECT_EQ(first.tileMap[1], 3);
  EXPECT_EQ(first.tileMap[5], 0);
}

TEST(PitchPatternBuilding, EqualChecksumsDoNotMakeTilesEqual) {
  // Same bytes in another order, and bytes whose signed sums agree.
  Tile a = Filled(5), b = Filled(5), c = Filled(5);
  a[0] = 6;
  b[255] = 6;
  c[0] = 0xFF;  // -1
  c[1] = 7;     // 5 + 2: the same sum as a
  const Tile tiles[] = {a, b, c};
  const auto image =
      PitchImageOf([&](int k, int col) { return tiles[(k * 42 + col) % 3]; });
  const PitchPatterns p = BuildPitchPatterns(image, 5);
  EXPECT_EQ(p.count, 3);
  EXPECT_EQ(p.tileMap[0], 0);
  EXPECT_EQ(p.tileMap[1], 1);
  EXPECT_EQ(p.tileMap[2], 2);
  EXPECT_EQ(p.tileMap[3], 0);
}

TEST(PitchBitmapNames, CarryThePitchNumberAndType) {
  EXPECT_EQ(PitchExportName(0, 4), "pitch1-normal.bmp");
  EXPECT_EQ(PitchExportName(5, 0), "pitch6-frozen.bmp");
  EXPECT_EQ(PitchImportName(0), "pitch1.bmp");
  EXPECT_EQ(PitchImportName(5), "pitch6.bmp");
}

class PitchBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.WriteSprites();
    ASSERT_TRUE(program.Start());
  }
  // An import bitmap as the export writes it.
  static std::vector<uint8_t> Bitmap(const std::vector<uint8_t>& topDown) {
    return EncodeBmp(672, 848, topDown, 672,
                     PaletteToBmpColours(PitchPalette(), 256));
  }
  GameDir dir;
  Program program;
};

TEST_F(PitchBitmapTest, ExportWritesTheImageInTheCurrentTypesColours) {
  ApplyPitchType(2);
  ASSERT_EQ(ExportPitchBitmap(1, 2), 1);
  EXPECT_EQ(Messages().text, "Saved pitch2-wet.bmp OK");
  const auto bmp = ReadFile("pitch2-wet.bmp");
  ASSERT_EQ(bmp.size(), 570934u);
  // Colour table entry 78 carries the applied type's colour.
  const GamePalette& palette = PitchPalette();
  EXPECT_EQ(bmp[54 + 4 * 78 + 0], palette[3 * 78 + 2]);
  EXPECT_EQ(bmp[54 + 4 * 78 + 1], palette[3 * 78 + 1]);
  EXPECT_EQ(bmp[54 + 4 * 78 + 2], palette[3 * 78 + 0]);
  EXPECT_EQ(palette[3 * 78 + 0], (92 & 0xFE) * 2);
  // The first file row is the image's bottom row.
  const auto image = PitchImage(1);
  EXPECT_EQ(0, std::memcmp(&bmp[1078], &image[847 * 672], 672));
  EXPECT_EQ(0, std::memcmp(&bmp[1078 + 847 * 672], &image[0], 672));
}

TEST_F(PitchBitmapTest, ExportFailsWhenTheFileCannotBeCreated) {
  std::filesystem::create_directory("pitch1-frozen.bmp");
  ShowMessage("", 0, 0);
  EXPECT_EQ(ExportPitchBitmap(0, 0), 0);
  EXPECT_EQ(Messages().text, "");
}

TEST_F(PitchBitmapTest, ExportedBitmapImportsAsTheSameImage) {
  for (int pitch : {0, 5}) {
    const auto before = PitchImage(pitch);
    ASSERT_EQ(ExportPitchBitmap(pitch, 0), 1);
    std::filesystem::rename(PitchExportName(pitch, 0), PitchImportName(pitch));
    ImportPitchBitmap(pitch);
    EXPECT_EQ(Messages().text,
              "Pitch replaced with " + PitchImportName(pitch) + " OK.");
    EXPECT_EQ(PitchImage(pitch), before) << pitch;
    const PitchSet& p = Pitches().pitches[pitch];
    const PitchPatterns expected = BuildPitchPatterns(before, pitch);
    EXPECT_EQ(p.patternCount, expected.count);
    EXPECT_EQ(p.block, expected.block);
    EXPECT_TRUE(p.modified);
  }
  EXPECT_TRUE(Pitches().layoutsModified);
  EXPECT_TRUE(Shell().appFlags & AF_UNSAVED);
  EXPECT_FALSE(Pitches().pitches[1].modified);
}

TEST_F(PitchBitmapTest, EntriesOutsideTheImageKeepPatternsThatStillExist) {
  PitchSet& p = Pitches().pitches[0];
  p.layout[3] = 40 * 256;    // row 0, gone after the import
  p.layout[4] = 2 * 256;     // row 0, still there
  p.layout[4] += 17;         // an offset inside pattern 2 stays as it is
  p.layout[2300] = 4 * 256;  // past the image: pattern 4 is gone too
  p.layout[2301] = 1 * 256;
  const Tile a = Numbered(7), b = Numbered(9);
  WriteFile("pitch1.bmp",
            Bitmap(PitchImageOf([&](int k, int) { return k % 2 ? b : a; })));
  ImportPitchBitmap(0);
  ASSERT_EQ(p.patternCount, 5);
  EXPECT_EQ(p.layout[3], 4u * 256);
  EXPECT_EQ(p.layout[4], 2u * 256 + 17);
  EXPECT_EQ(p.layout[2300], 4u * 256);
  EXPECT_EQ(p.layout[2301], 1u * 256);
  EXPECT_EQ(p.layout.size(), 2310u);
  EXPECT_EQ(p.entryCount, 2310);
  EXPECT_EQ(p.layout[42], 1u * 256);
  EXPECT_EQ(p.layout[84], 3u * 256);
  EXPECT_EQ(p.layout[2267], 1u * 256);  // row 53 shows A
}

TEST_F(PitchBitmapTest, ManyPatternsAreKeptWithAWarningForFourSeconds) {
  const auto image =
      PitchImageOf([](int k, int c) { return Numbered(k * 42 + c); });
  WriteFile("pitch1.bmp", Bitmap(image));
  ImportPitchBitmap(0);
  EXPECT_EQ(Messages().text,
            "To many unique patterns: 2239\nVOKRA can handle only 296");
  EXPECT_EQ(Pitches().pitches[0].patternCount, 2239);
  EXPECT_EQ(PitchImage(0), image);
  program.Wait(3990);
  EXPECT_TRUE(Messages().visible);
  program.Wait(20);
  EXPECT_FALSE(Messages().visible);
}

TEST_F(PitchBitmapTest, LargerInfoHeadersAreFoundThroughTheOffset) {
  const auto image =
      PitchImageOf([](int k, int c) { return Numbered((k * 42 + c) % 50); });
  auto bmp = Bitmap(image);
  // A 124-byte info header: 84 more bytes before the colour table.
  bmp.insert(bmp.begin() + 54, 84, 0xAB);
  bmp[14] = 124;
  const uint32_t offBits = 54 + 84 + 1024;
  for (int i = 0; i < 4; ++i)
    bmp[10 + i] = static_cast<uint8_t>(offBits >> (8 * i));
  WriteFile("pitch6.bmp", bmp);
  ImportPitchBitmap(5);
  EXPECT_EQ(Messages().text, "Pitch replaced with pitch6.bmp OK.");
  EXPECT_EQ(PitchImage(5), image);
  EXPECT_EQ(Pitches().pitches[5].patternCount, 50);
}

TEST_F(PitchBitmapTest, RefusedBitmapsChangeNothing) {
  const auto good = Bitmap(PitchImageOf([](int, int) { return Filled(9); }));
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* reason;
  };
  const Case cases[] = {
      {"type", [](auto& b) { b[0] = 'X'; }, "not a bitmap file"},
      {"width", [&](auto& b) { put32(b, 18, 671); },
       "a pitch bitmap is 672x848"},
      {"height", [&](auto& b) { put32(b, 22, 847); },
       "a pitch bitmap is 672x848"},
      {"top-down but short",
       [&](auto& b) { put32(b, 22, static_cast<uint32_t>(-847)); },
       "a pitch bitmap is 672x848"},
      {"depth", [](auto& b) { b[28] = 2; }, "2 bits per pixel: save with 8"},
      {"compression", [&](auto& b) { put32(b, 30, 5); },
       "compression 5: save uncompressed"},
      {"run-length without its end", [&](auto& b) { put32(b, 30, 1); },
       "the compressed pixels are cut short"},
      {"no offset", [&](auto& b) { put32(b, 10, 0); },
       "the pixel offset points into the headers"},
      {"short rows", [](auto& b) { b.resize(b.size() - 1); },
       "the pixel rows are cut short"},
      {"offset past rows", [&](auto& b) { put32(b, 10, 1079); },
       "the pixel rows are cut short"},
      {"short header", [](auto& b) { b.resize(50); },
       "the bitmap headers are cut short"},
      // Colour 9 made 1, 2, 3: pitch colours are all multiples of 4.
      {"a colour not in the palette",
       [&](auto& b) { put32(b, 54 + 4 * 9, 0x010203); },
       "colours not in the pitch palette:\nkeep the exported palette\nor save "
       "it as 24-bit colour"},
  };
  const PitchSet before = Pitches().pitches[2];
  for (const Case& c : cases) {
    auto bmp = good;
    c.spoil(bmp);
    WriteFile("pitch3.bmp", bmp);
    ShowMessage("", 0, 0);
    ImportPitchBitmap(2);
    EXPECT_EQ(Messages().text,
              std::string("Error inserting pitch from pitch3.bmp\n") + c.reason)
        << c.what;
    const PitchSet& after = Pitches().pitches[2];
    EXPECT_EQ(after.layout, before.layout) << c.what;
    EXPECT_EQ(after.block, before.block) << c.what;
    EXPECT_EQ(after.patternCount, before.patternCount) << c.what;
    EXPECT_FALSE(after.modified) << c.what;
  }
  std::filesystem::remove("pitch3.bmp");
  ImportPitchBitmap(2);
  EXPECT_EQ(Messages().text,
            "pitch3.bmp not found.\nF2 writes pitch3-TYPE.bmp:\nrename it "
            "pitch3.bmp");
  // With the export there, the hint names it.
  WriteFile("pitch3-wet.bmp", good);
  ImportPitchBitmap(2);
  EXPECT_EQ(Messages().text,
            "pitch3.bmp not found.\nrename pitch3-wet.bmp to pitch3.bmp");
  EXPECT_FALSE(Pitches().layoutsModified);
  EXPECT_FALSE(Shell().appFlags & AF_UNSAVED);
  // The good bitmap is accepted, so the refusals above were its spoiling.
  WriteFile("pitch3.bmp", good);
  ImportPitchBitmap(2);
  EXPECT_EQ(Messages().text, "Pitch replaced with pitch3.bmp OK.");
}

// A type recolours a few entries of the table; the pixels' indices mean the
// same in every type, so an export in one is read back in any other, also
// with pixels in the entries the types recolour (0, 7, 9, 78..81, 106, 107).
TEST_F(PitchBitmapTest, AnExportInOneTypeImportsInEveryOther) {
  auto image = PitchImageOf([](int k, int c) {
    Tile t = Filled(static_cast<uint8_t>((k + c) % 2 ? 7 : 9));
    t[17] = 78;
    t[18] = 107;
    return t;
  });
  for (int exported = 0; exported < kPitchTypeCount; ++exported) {
    for (int shown = 0; shown < kPitchTypeCount; ++shown) {
      if (shown == exported) continue;
      ApplyPitchType(exported);
      image[static_cast<size_t>(shown) * 672 + exported] = 80;  // one edit
      WriteFile("pitch2.bmp", Bitmap(image));
      ApplyPitchType(shown);
      ImportPitchBitmap(1);
      ASSERT_EQ(Messages().text, "Pitch replaced with pitch2.bmp OK.")
          << exported << " shown in " << shown;
      EXPECT_EQ(PitchImage(1), image) << exported << " shown in " << shown;
    }
  }
  // A table of another type's colours at an entry the pixels use, with a
  // colour of no type, is read by colour against the type shown.
  ApplyPitchType(4);
  auto colours = PaletteToBmpColours(PitchTypePalette(4), 256);
  colours[7] = PaletteToBmpColours(PitchTypePalette(1), 256)[7];
  colours[78] = PaletteToBmpColours(PitchTypePalette(4), 256)[3];
  WriteFile("pitch2.bmp", EncodeBmp(672, 848, image, 672, colours));
  ImportPitchBitmap(1);
  EXPECT_EQ(Messages().text,
            "Error inserting pitch from pitch2.bmp\ncolours not in the pitch "
            "palette:\nkeep the exported palette\nor save it as 24-bit colour");
  colours[7] = PaletteToBmpColours(PitchTypePalette(4), 256)[7];
  WriteFile("pitch2.bmp", EncodeBmp(672, 848, image, 672, colours));
  ImportPitchBitmap(1);
  EXPECT_EQ(Messages().text, "Pitch replaced with pitch2.bmp OK.");
  auto mapped = image;
  for (uint8_t& v : mapped)
    if (v == 78) v = 3;
  EXPECT_EQ(PitchImage(1), mapped);
}

TEST_F(PitchBitmapTest, AShortLayoutGrowsToHoldTheWholeImage) {
  PitchSet& p = Pitches().pitches[3];
  p.layout.resize(100);
  p.entryCount = 100;
  const auto image = PitchImageOf([](int k, int) { return Numbered(k); });
  WriteFile("pitch4.bmp", Bitmap(image));
  ImportPitchBitmap(3);
  EXPECT_EQ(p.entryCount, 2268);
  EXPECT_EQ(p.layout.size(), 2268u);
  EXPECT_EQ(PitchImage(3), image);
}

}  // namespace
}  // namespace vokra
