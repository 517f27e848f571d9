// Sprites to bitmaps and back, and the team-file switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>

#include "core/export_files.h"
#include "core/messages.h"
#include "core/shell.h"
#include "formats/bmp.h"
#include "formats/bmp_colours.h"
#include "formats/png.h"
#include "game_fixture.h"
#include "modes/sprite/sprite_bitmaps.h"
#include "png_fixture.h"

namespace vokra {
namespace {

using testing::GameDir;
using testing::Program;
using testing::ReadFile;
using testing::WriteFile;

class SpriteBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.WriteSprites();
    ASSERT_TRUE(program.Start());
  }
  GameDir dir;
  Program program;
};

// The colours of an export on background 3, the one shown at the start.
std::vector<RgbQuad> ExportColours() {
  std::vector<RgbQuad> colours = PaletteToBmpColours(StandardPalette, 16);
  colours.push_back(PaletteToBmpColours(StandardPalette, 256)[3]);
  return colours;
}

// An editor-layout 8-bit bitmap of the given top-down indices.
std::vector<uint8_t> Bitmap(int width, int height,
                            const std::vector<uint8_t>& indices) {
  return EncodeBmp(width, height, indices, width, ExportColours());
}

uint8_t PixelOf(const SpriteRecord& r, int x, int y) {
  const uint8_t b = r.pixels[static_cast<size_t>(y * r.units * 8 + x / 2)];
  return (x & 1) ? (b & 0x0F) : (b >> 4);
}

// The names watching takes as a sprite's bitmap: Insert's names, in any
// case; nothing else, and no sprite past the last.
TEST(SpriteBitmapName, WatchingKnowsTheSpriteOfAName) {
  const std::pair<const char*, int> cases[] = {
      {"spr0000.bmp", 0},    {"spr0345.bmp", 345},    {"SPR0345.PNG", 345},
      {"Spr1333.Bmp", 1333}, {"spr1334.bmp", -1},     {"spr345.bmp", -1},
      {"spr03450.bmp", -1},  {"spr03a5.bmp", -1},     {"spr0345.gif", -1},
      {"xspr0345.bmp", -1},  {"spr0345.bmp.bak", -1}, {"pt1-0.bmp", -1},
  };
  for (const auto& [name, sprite] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(SpriteOfBitmapName(name), sprite);
  }
}

TEST_F(SpriteBitmapTest, ExportWritesSeventeenColoursAndPaddedRows) {
  // Sprite 119 of the fixture is 5 x 3.
  const SpriteRecord& r = Sprites().table[119];
  ASSERT_EQ(r.width, 5);
  ASSERT_EQ(r.height, 3);
  ASSERT_EQ(ExportSpriteBitmap(119, 114, &r, false), 1);
  EXPECT_EQ(Messages().text, "Saved spr0119.bmp OK");
  const auto bmp = ReadFile("spr0119.bmp");
  ASSERT_EQ(bmp.size(), 146u);  // 122 + 3 rows of 8
  EXPECT_EQ(bmp[10], 122);      // bfOffBits
  EXPECT_EQ(bmp[46], 17);       // biClrUsed
  // Colour 16 is the background's StandardPalette entry, blue first.
  EXPECT_EQ(bmp[54 + 16 * 4 + 0], StandardPalette[114 * 3 + 2]);
  EXPECT_EQ(bmp[54 + 16 * 4 + 2], StandardPalette[114 * 3 + 0]);
  // The first file row is the sprite's bottom line; filler bytes are 16.
  for (int x = 0; x < 5; ++x)
    EXPECT_EQ(bmp[122 + x], testing::FixturePixel(119, x, 2));
  for (int x = 5; x < 8; ++x) EXPECT_EQ(bmp[122 + x], 16);
}

TEST_F(SpriteBitmapTest, ExportThenImportGivesBackTheSameSprite) {
  for (int n : {118, 123, 130, 341}) {  // odd and even widths
    SpriteRecord before = Sprites().table[n];
    ASSERT_EQ(ExportSpriteBitmap(n, 3, &Sprites().table[n], true), 1);
    ASSERT_EQ(ImportSpriteBitmap(n, false), 1) << n;
    EXPECT_EQ(Messages().text, "Sprite replaced OK");
    const SpriteRecord& after = Sprites().table[n];
    EXPECT_EQ(after.pixels, before.pixels) << n;
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    EXPECT_EQ(after.centreX, before.centreX);
    EXPECT_EQ(after.ordinal, before.ordinal);
    EXPECT_EQ(after.replaced, 1);
  }
  EXPECT_TRUE(Sprites().files[0].modified);
  EXPECT_TRUE(Shell().appFlags & AF_UNSAVED);
}

TEST_F(SpriteBitmapTest, ImportMapsIndicesAndResizesTheSprite) {
  // Sprite 344 is 16 x 1 in the fixture; make it 16 x 10 first.
  std::vector<uint8_t> sixteen(16 * 10, 2);
  WriteFile("spr0344.bmp", Bitmap(16, 10, sixteen));
  ASSERT_EQ(ImportSpriteBitmap(344, true), 1);
  const uint32_t size = Sprites().files[2].size;
  std::vector<uint8_t> seventeen(17 * 10, 5);
  seventeen[0] = 0;    // top-left: transparent
  seventeen[1] = 16;   // transparent too
  seventeen[2] = 17;   // colour 1
  seventeen[3] = 255;  // colour 15
  WriteFile("spr0344.bmp", Bitmap(17, 10, seventeen));
  ASSERT_EQ(ImportSpriteBitmap(344, true), 1);
  const SpriteRecord& r = Sprites().table[344];
  EXPECT_EQ(r.units, 2);
  EXPECT_EQ(r.dataSize, 160);
  EXPECT_EQ(r.quarterHeight, 2);
  EXPECT_EQ(Sprites().files[2].size, size + 80);
  EXPECT_EQ(PixelOf(r, 0, 0), 0);
  EXPECT_EQ(PixelOf(r, 1, 0), 0);
  EXPECT_EQ(PixelOf(r, 2, 0), 1);
  EXPECT_EQ(PixelOf(r, 3, 0), 15);
  EXPECT_EQ(PixelOf(r, 16, 9), 5);
  EXPECT_EQ(PixelOf(r, 17, 9), 0);  // beyond the width: cleared
}

TEST_F(SpriteBitmapTest, RefusedBitmapsLeaveTheSpriteAlone) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  auto patched = [](std::vector<uint8_t> b, size_t at, uint32_t value,
                    int width) {
    for (int i = 0; i < width; ++i)
      b[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return b;
  };
  const auto good = Bitmap(4, 2, std::vector<uint8_t>(8, 3));
  const std::string refused = "Error replacing sprite with spr0005.bmp\n";
  const std::vector<Case> cases = {
      {"321 wide", Bitmap(321, 1, std::vector<uint8_t>(321, 1)),
       "Sprite too big\n321 wide: at most 320"},
      {"201 high", Bitmap(1, 201, std::vector<uint8_t>(201, 1)),
       "Sprite too big\n201 high: at most 200"},
      {"2-bit", patched(good, 28, 2, 2),
       refused + "2 bits per pixel: save with 8"},
      {"RLE without its end", patched(good, 30, 1, 4),
       refused + "the compressed pixels are cut short"},
      {"zero width", patched(good, 18, 0, 4),
       refused + "no pixels in the bitmap"},
      {"not BM", patched(good, 0, 0x4141, 2), refused + "not a bitmap file"},
      {"two planes", patched(good, 26, 2, 2),
       refused + "not a bitmap file: planes not 1"},
      {"short rows", std::vector<uint8_t>(good.begin(), good.end() - 1),
       refused + "the pixel rows are cut short"},
      {"short colours", std::vector<uint8_t>(good.begin(), good.begin() + 100),
       refused + "the colour table is cut short"},
      {"offset 0", patched(good, 10, 0, 4),
       refused + "the pixel offset points into the headers"},
      // Colour 3 made dark red, which no sprite colour is.
      {"a colour not in the palette", patched(good, 54 + 3 * 4, 0x400000, 4),
       refused + "colours not in the sprite palette:\nkeep the exported "
                 "palette\nor save it as 24-bit colour"},
  };
  const SpriteRecord before = Sprites().table[5];
  const uint32_t size = Sprites().files[0].size;
  for (const Case& c : cases) {
    WriteFile("spr0005.bmp", c.bytes);
    EXPECT_EQ(ImportSpriteBitmap(5, false), 0) << c.what;
    EXPECT_EQ(Messages().text, c.message) << c.what;
    EXPECT_EQ(Sprites().table[5].pixels, before.pixels) << c.what;
    EXPECT_EQ(Sprites().table[5].width, before.width) << c.what;
  }
  EXPECT_EQ(Sprites().files[0].size, size);
  EXPECT_FALSE(Sprites().files[0].modified);
  std::filesystem::remove("spr0005.bmp");
  EXPECT_EQ(ImportSpriteBitmap(5, false), 0);
  EXPECT_EQ(Messages().text, "spr0005.bmp not found.");
  // 320 x 200 is the largest sprite there is.
  WriteFile("spr0005.bmp", Bitmap(320, 200, std::vector<uint8_t>(64000, 2)));
  EXPECT_EQ(ImportSpriteBitmap(5, true), 1);
  EXPECT_EQ(Sprites().table[5].units, 20);
}

TEST_F(SpriteBitmapTest, LargerInfoHeadersAreReadFromTheirPixelOffset) {
  // A 124-byte info header: the pixels start after it and its colour table.
  for (uint32_t infoSize : {108u, 124u}) {
    std::vector<uint8_t> b;
    const uint32_t offBits = 14 + infoSize + 17 * 4;
    const std::vector<uint8_t> indices = {1, 2, 3, 16, 4, 5, 6, 7};
    auto put = [&](uint32_t v, int width) {
      for (int i = 0; i < width; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(0x4D42, 2), put(offBits + 8, 4), put(0, 4), put(offBits, 4);
    put(infoSize, 4), put(4, 4), put(2, 4), put(1, 2), put(8, 2), put(0, 4);
    put(8, 4), put(0, 4), put(0, 4), put(17, 4), put(17, 4);
    b.resize(14 + infoSize, 0xCC);  // the rest of the larger header
    for (const RgbQuad& q : ExportColours())
      b.insert(b.end(), q.begin(), q.end());
    // Bottom row first.
    b.insert(b.end(), indices.begin() + 4, indices.end());
    b.insert(b.end(), indices.begin(), indices.begin() + 4);
    WriteFile("spr0006.bmp", b);
    ASSERT_EQ(ImportSpriteBitmap(6, true), 1) << infoSize;
    const SpriteRecord& r = Sprites().table[6];
    EXPECT_EQ(PixelOf(r, 0, 0), 1);
    EXPECT_EQ(PixelOf(r, 3, 0), 0);
    EXPECT_EQ(PixelOf(r, 3, 1), 7);
  }
}

TEST_F(SpriteBitmapTest, InsertAllTakesOnlyWellNamedNumbersBelow1334) {
  const auto bytes = Bitmap(2, 2, {9, 9, 9, 9});
  WriteFile("SPR0007.BMP", bytes);
  WriteFile("sprabcd.bmp", bytes);
  WriteFile("spr1334.bmp", bytes);
  WriteFile("spr0008.bmp.txt", bytes);
  const SpriteRecord sprite8 = Sprites().table[8];
  ImportAllSpriteBitmaps();
  EXPECT_EQ(Sprites().table[7].width, 2);
  EXPECT_EQ(PixelOf(Sprites().table[7], 1, 1), 9);
  EXPECT_EQ(Sprites().table[8].pixels, sprite8.pixels);
}

// A 24-bit bitmap of the given top-down colours (red, green, blue).
std::vector<uint8_t> Bitmap24(int width, int height,
                              const std::vector<std::array<uint8_t, 3>>& rgb) {
  const int stride = (width * 3 + 3) & ~3;
  std::vector<uint8_t> b(54 + static_cast<size_t>(stride) * height, 0);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      b[at + i] = static_cast<uint8_t>(v >> 8 * i);
  };
  put(0, 0x4D42, 2), put(2, static_cast<uint32_t>(b.size()), 4), put(10, 54, 4);
  put(14, 40, 4), put(18, static_cast<uint32_t>(width), 4);
  put(22, static_cast<uint32_t>(height), 4), put(26, 1, 2), put(28, 24, 2);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto& c = rgb[static_cast<size_t>(y) * width + x];
      const size_t at =
          54 + static_cast<size_t>(height - 1 - y) * stride + 3 * x;
      b[at] = c[2], b[at + 1] = c[1], b[at + 2] = c[0];
    }
  return b;
}

std::array<uint8_t, 3> StandardColour(int i) {
  return {StandardPalette[3 * i], StandardPalette[3 * i + 1],
          StandardPalette[3 * i + 2]};
}

std::vector<uint8_t> SpriteValues(const SpriteRecord& r) {
  std::vector<uint8_t> v;
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) v.push_back(PixelOf(r, x, y));
  return v;
}

// A PNG of 8-bit red, green, blue and alpha, built by hand.
std::vector<uint8_t> RgbaPng(int width, int height,
                             const std::vector<uint8_t>& rgba) {
  using namespace png_test;
  Bytes raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), rgba.begin() + y * width * 4,
               rgba.begin() + (y + 1) * width * 4);
  }
  return Cat(
      {Signature(),
       Ihdr(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 8, 6),
       Chunk("IDAT", Deflate(raw)), Chunk("IEND", {})});
}

// PNG beside BMP: an import reads sprNNNN.png where there is no
// sprNNNN.bmp, the .bmp where both are; Shift+Insert takes each sprite once
// by the same rule; a PNG's transparent pixels are the background whatever
// colour they hide; with --png the export is an indexed PNG whose entry 16
// is transparent.
TEST_F(SpriteBitmapTest, PngFilesAreReadBesideBitmapsAndTheBitmapWins) {
  const auto colours = ExportColours();
  WriteFile("spr0007.png",
            EncodePng(2, 2, std::vector<uint8_t>{9, 9, 9, 16}, 2, colours, 16));
  WriteFile("spr0008.png",
            EncodePng(1, 1, std::vector<uint8_t>{4}, 1, colours, 16));
  WriteFile("spr0008.bmp", Bitmap(1, 1, {5}));
  ImportAllSpriteBitmaps();
  EXPECT_EQ(SpriteValues(Sprites().table[7]),
            (std::vector<uint8_t>{9, 9, 9, 0}));
  EXPECT_EQ(SpriteValues(Sprites().table[8]), std::vector<uint8_t>{5});
  // One of colours only with alpha: the clear pixel hides a sprite colour.
  std::vector<uint8_t> rgba = {0xFC, 0, 0, 255, 0xFC, 0, 0, 0};
  WriteFile("spr0009.png", RgbaPng(2, 1, rgba));
  ASSERT_EQ(ImportSpriteBitmap(9, false), 1) << Messages().text;
  EXPECT_EQ(SpriteValues(Sprites().table[9]), (std::vector<uint8_t>{10, 0}));
  EXPECT_EQ(ImportSpriteBitmap(10, false), 0);
  EXPECT_EQ(Messages().text, "spr0010.bmp not found.");

  SetExportImageKind(ImageKind::kPng);
  const bool exported = ExportSpriteBitmap(7, 3, &Sprites().table[7], false);
  SetExportImageKind(ImageKind::kBmp);
  ASSERT_TRUE(exported);
  EXPECT_EQ(Messages().text, "Saved spr0007.png OK");
  const DecodedBmp png = DecodePng(ReadFile("spr0007.png"));
  ASSERT_TRUE(png.ok()) << png.reason;
  EXPECT_EQ(png.colours, ColoursOf(colours));
  EXPECT_EQ(png.indices, (std::vector<uint8_t>{9, 9, 9, 16}));
  EXPECT_EQ(png.clear, (std::vector<uint8_t>{0, 0, 0, 1}));
}

TEST_F(SpriteBitmapTest, ImportFindsTheExportedColoursInAnyLayout) {
  // Colour 3 and the first background are both black.
  const std::vector<uint8_t> indices = {3,  16, 5, 3, 16, 1, 2, 3,
                                        16, 16, 7, 7, 3,  3, 16};
  std::vector<uint8_t> values;
  for (uint8_t i : indices) values.push_back(i == 16 ? 0 : i);
  auto colours = [&](int background, int editAt, int editTo) {
    std::vector<std::array<uint8_t, 3>> rgb;
    for (size_t p = 0; p < indices.size(); ++p) {
      const int i = static_cast<int>(p) == editAt ? editTo : indices[p];
      rgb.push_back(StandardColour(i == 16 ? background : i));
    }
    return rgb;
  };
  auto reordered = [&] {
    // The 17 colours in reverse order, the indices with them.
    std::vector<RgbQuad> table = ExportColours();
    std::reverse(table.begin(), table.end());
    std::vector<uint8_t> moved;
    for (uint8_t i : indices) moved.push_back(static_cast<uint8_t>(16 - i));
    return EncodeBmp(5, 3, moved, 5, table);
  };
  std::vector<uint8_t> edited = values;
  edited[2] = 9;
  struct Case {
    const char* what;
    std::vector<uint8_t> bitmap;
    char backgroundKey;  // pressed before the import
    std::vector<uint8_t> want;
  };
  const Case cases[] = {
      {"reordered table", reordered(), '0', values},
      // The file still starts with the sprite colours: its entry 16 is the
      // background it was exported on.
      {"background changed since the export", Bitmap(5, 3, indices), '3',
       values},
      {"24-bit, background 114, one pixel edited",
       Bitmap24(5, 3, colours(114, 2, 9)), '3', edited},
      // Black is colour 3 or transparent as the sprite has it now.
      {"24-bit on black", Bitmap24(5, 3, colours(3, -1, 0)), '0', values},
  };
  for (const Case& c : cases) {
    // Sprite 119 is 5 x 3; it starts as the bitmap of these indices.
    WriteFile("spr0119.bmp", Bitmap(5, 3, indices));
    program.Key('0');
    ASSERT_EQ(ImportSpriteBitmap(119, true), 1);
    WriteFile("spr0119.bmp", c.bitmap);
    program.Key(static_cast<uint32_t>(c.backgroundKey));
    EXPECT_EQ(ImportSpriteBitmap(119, false), 1) << c.what;
    EXPECT_EQ(Messages().text, "Sprite replaced OK") << c.what;
    EXPECT_EQ(SpriteValues(Sprites().table[119]), c.want) << c.what;
  }
  // In a sprite of another size nothing tells black pixels apart.
  program.Key('0');
  const SpriteRecord before = Sprites().table[5];
  WriteFile("spr0005.bmp", Bitmap24(5, 3, colours(3, -1, 0)));
  EXPECT_EQ(ImportSpriteBitmap(5, false), 0);
  EXPECT_EQ(Messages().text,
            "Error replacing sprite with spr0005.bmp\n"
            "the background is also a sprite colour:\n"
            "export on background key 3");
  EXPECT_EQ(Sprites().table[5].pixels, before.pixels);
}

TEST_F(SpriteBitmapTest, SaveAllExportsEverySpriteAndStopsAtAFailure) {
  program.Key('8');  // background 50
  ExportAllSpriteBitmaps();
  EXPECT_EQ(Messages().text, "");
  const auto last = ReadFile("spr1333.bmp");
  ASSERT_EQ(ExportSpriteBitmap(1333, 50, &Sprites().table[1333], true), 1);
  EXPECT_EQ(ReadFile("spr1333.bmp"), last);

  for (int n : {11, 12}) std::filesystem::remove(SpriteBitmapName(n));
  std::filesystem::remove("spr0010.bmp");
  std::filesystem::create_directory("spr0010.bmp");  // cannot be written
  ExportAllSpriteBitmaps();
  EXPECT_EQ(Messages().text, "Error: not all sprites saved");
  EXPECT_FALSE(std::filesystem::exists("spr0011.bmp"));
}

TEST_F(SpriteBitmapTest, TeamFileSwitchesAndFailsCleanly) {
  auto& team = Sprites().files[kTeamFileEntry];
  program.Key('T', {win::VK_CONTROL});
  EXPECT_EQ(Messages().text, "Can't open TEAM2.DAT");
  EXPECT_EQ(team.name, "TEAM3.DAT");

  // TEAM2.DAT: the team file with other pixels in its first sprite.
  auto team2 = testing::FixtureSpriteFile(kTeamFileEntry);
  team2[24] ^= 0xFF;
  WriteFile("TEAM2.DAT", team2);
  program.Key('T', {win::VK_CONTROL});
  EXPECT_EQ(Messages().text, "Loaded TEAM2.DAT OK");
  EXPECT_EQ(team.name, "TEAM2.DAT");
  EXPECT_NE(Sprites().table[644].pixels, testing::FixtureSprite(644).pixels);

  // A change to the team, then the switch asks first; N keeps everything.
  std::vector<uint8_t> two(4, 1);
  WriteFile("spr0644.bmp", Bitmap(2, 2, two));
  ASSERT_EQ(ImportSpriteBitmap(644, true), 1);
  program.Key('T', {win::VK_CONTROL});
  EXPECT_EQ(Messages().text, "Discard changes? (y/n)");
  program.Key('N');
  EXPECT_EQ(team.name, "TEAM2.DAT");
  EXPECT_TRUE(team.modified);

  // A damaged file is not taken over.
  const auto team3 = ReadFile("TEAM3.DAT");
  WriteFile("TEAM3.DAT",
            std::vector<uint8_t>(team3.begin(), team3.begin() + 50));
  program.Key('T', {win::VK_CONTROL});
  program.Key('Y');
  EXPECT_EQ(Messages().text, "TEAM3.DAT is damaged");
  EXPECT_EQ(team.name, "TEAM2.DAT");
  EXPECT_EQ(Sprites().table[644].width, 2);

  WriteFile("TEAM3.DAT", team3);
  program.Key('T', {win::VK_CONTROL});
  program.Key('Y');
  EXPECT_EQ(team.name, "TEAM3.DAT");
  EXPECT_FALSE(team.modified);
  EXPECT_FALSE(Shell().appFlags & AF_UNSAVED);
  EXPECT_EQ(Sprites().table[644].pixels, testing::FixtureSprite(644).pixels);
}

TEST_F(SpriteBitmapTest, ChangesAfterTheSwitchAreSavedIntoTeam2) {
  WriteFile("TEAM2.DAT", testing::FixtureSpriteFile(kTeamFileEntry));
  const auto team3 = ReadFile("TEAM3.DAT");
  program.Key('T', {win::VK_CONTROL});
  WriteFile("spr0700.bmp", Bitmap(3, 3, std::vector<uint8_t>(9, 4)));
  ASSERT_EQ(ImportSpriteBitmap(700, true), 1);
  ASSERT_EQ(SaveSpriteFiles(), 1);
  EXPECT_EQ(ReadFile("TEAM3.DAT"), team3);
  EXPECT_NE(ReadFile("TEAM2.DAT"), team3);
  EXPECT_EQ(ReadFile("TEAM2.DAT").size(), Sprites().files[3].size);
}

}  // namespace
}  // namespace vokra
