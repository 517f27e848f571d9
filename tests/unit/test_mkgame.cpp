/*
 * Writes a demo game directory with mkgame::WriteDemoGame and checks its bytes against what the
 * readers of each format need. The DemoGame tests share one directory, written before the first of
 * them, and reach it through File, Sprites, Table and Names. Sprite files pass through
 * ParseSprites, which leaves packed pixels for Pixel to read; recordings are split into frames by
 * WalkClip. Tests that fill the global sprite state reset it before they end. The two tests
 * outside the fixture write a directory of their own and start the program on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/win_codes.h"
#include "core/frame.h"
#include "core/game_text.h"
#include "core/sprite_table.h"
#include "formats/bitplanes.h"
#include "game_fixture.h"
#include "mkgame/mkgame.h"

namespace vokra {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;

// Reads little-endian whatever the host's order is. Each byte is widened to unsigned before its
// shift, because a byte of 0x80 or more shifted by 24 wouldn't fit a signed int. The span doesn't
// check the index, so callers must make sure that four bytes are there.
uint32_t U32(std::span<const uint8_t> d, size_t at) {
  return static_cast<uint32_t>(d[at]) | static_cast<uint32_t>(d[at + 1]) << 8 |
         static_cast<uint32_t>(d[at + 2]) << 16 |
         static_cast<uint32_t>(d[at + 3]) << 24;
}
uint16_t U16(std::span<const uint8_t> d, size_t at) {
  return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
}

// Packed pixel (x, y) of a record.
uint8_t Pixel(const SpriteRecord& r, int x, int y) {
  // A row takes units * 8 bytes at two pixels a byte, padding included, with the even pixel in the
  // high half. With one unit, pixel (5, 2) is the low half of byte 2 * 8 + 2 = 18. The record must
  // already be converted from planes.
  const uint8_t b = r.pixels[static_cast<size_t>(y * r.units * 8 + x / 2)];
  return x % 2 == 0 ? b >> 4 : b & 0x0F;
}

// The sprites of one data file, parsed with the sprite file format and
// converted to packed pixels; fails the test if the file holds anything
// but exactly `count` well-formed sprites.
std::vector<SpriteRecord> ParseSprites(const std::vector<uint8_t>& file,
                                       uint32_t count,
                                       std::vector<uint32_t>* positions) {
  std::vector<SpriteRecord> out;
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The length is checked before the subspan is taken, since a subspan past the end is
    // undefined. An early return hands back fewer sprites than asked for, so callers that index
    // the result check its size first.
    if (at + kSpriteHeaderSize > file.size()) {
      ADD_FAILURE() << "file ends before sprite " << i;
      return out;
    }
    SpriteRecord r;
    ReadSpriteHeader(std::span(file).subspan(at, kSpriteHeaderSize), r);
    if (positions) positions->push_back(U32(file, at));
    // A unit is 16 pixels at 4 bits each, so 8 bytes a row. A sprite 5 wide and 6 high has one
    // unit and takes 6 * 8 = 48 bytes.
    const size_t size = static_cast<size_t>(r.height) * r.units * 8;
    at += kSpriteHeaderSize;
    if (at + size > file.size()) {
      ADD_FAILURE() << "sprite " << i << " runs past the end";
      return out;
    }
    // The largest sprite these tests accept, 320 x 200, has 20 units and takes 200 * 20 * 8 =
    // 32000 bytes, which still fits a signed 16-bit size.
    r.dataSize = static_cast<int16_t>(size);
    r.pixels.assign(file.begin() + static_cast<ptrdiff_t>(at),
                    file.begin() + static_cast<ptrdiff_t>(at + size));
    at += size;
    PlanarToChunky(&r);
    out.push_back(std::move(r));
  }
  EXPECT_EQ(at, file.size()) << "bytes after the last sprite";
  return out;
}

// One demo directory for the whole suite.
class DemoGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch();
    // The clock count keeps parallel or repeated runs out of each other's directory. Should the
    // name exist already, it is emptied first, so that old files can't satisfy a check.
    dir_ = new fs::path(fs::temp_directory_path() /
                        ("vokra-mkgame-" + std::to_string(stamp.count())));
    fs::remove_all(*dir_);
    fs::create_directories(*dir_);
    std::string error;
    ASSERT_TRUE(mkgame::WriteDemoGame(dir_->string(), error)) << error;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    // With an error_code, a file that can't be deleted is reported in ec and doesn't throw out of
    // the teardown.
    fs::remove_all(*dir_, ec);
    delete dir_;
    dir_ = nullptr;
  }

  static std::vector<uint8_t> File(const std::string& name) {
    EXPECT_TRUE(fs::exists(*dir_ / name)) << name;
    return ReadFile(*dir_ / name);
  }
  static std::vector<SpriteRecord> Sprites(const std::string& name,
                                           uint32_t count) {
    return ParseSprites(File(name), count, nullptr);
  }
  // The 1334 sprites as the editor loads them (TEAM3.DAT as the team file).
  static std::vector<SpriteRecord> Table() {
    std::vector<SpriteRecord> table;
    // Files are appended in layout order, so a position in the result is the sprite's number in
    // the whole game; tests below index it with numbers such as 341.
    for (const SpriteFileLayout& f : kSpriteFileLayout) {
      std::vector<SpriteRecord> part = Sprites(f.name, f.count);
      table.insert(table.end(), part.begin(), part.end());
    }
    return table;
  }
  static std::vector<std::string> Names(const std::string& extension) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(*dir_)) {
      if (e.path().extension() == extension) {
        names.push_back(e.path().filename().string());
      }
    }
    // A directory iterator gives its entries in no set order; sorting makes the order of checks
    // and failures the same on every run.
    std::sort(names.begin(), names.end());
    return names;
  }

  static inline fs::path* dir_ = nullptr;
};

TEST_F(DemoGame, EverySpriteFileHoldsExactlyItsSpritesAndEachIsADrawing) {
  struct Case {
    std::string name;
    uint32_t count;
  };
  std::vector<Case> cases;
  for (const SpriteFileLayout& f : kSpriteFileLayout) {
    cases.push_back({f.name, f.count});
  }
  // These team files are added by hand, each with the size of one team's range: sprites 341 to 643
  // are 303.
  cases.push_back({"TEAM2.DAT", 303});
  for (int d = 4; d <= 9; ++d) {
    cases.push_back({"team" + std::to_string(d) + ".dat", 303});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SpriteRecord> sprites = Sprites(c.name, c.count);
    ASSERT_EQ(sprites.size(), c.count);
    for (size_t i = 0; i < sprites.size(); ++i) {
      SCOPED_TRACE("sprite " + std::to_string(i));
      const SpriteRecord& r = sprites[i];
      ASSERT_GE(r.width, 1);
      ASSERT_LE(r.width, 320);
      ASSERT_GE(r.height, 1);
      ASSERT_LE(r.height, 200);
      // Widths round up to whole units: 16 pixels make one unit, 17 make (17 + 15) / 16 = 2.
      EXPECT_EQ(r.units, (r.width + 15) / 16);
      EXPECT_EQ(r.quarterHeight, r.height / 4);
      // The ordinal counts within the file and starts again at 0 in each one; it isn't the
      // game-wide sprite number.
      EXPECT_EQ(r.ordinal, static_cast<int16_t>(i));
      int set = 0;
      bool padClean = true;
      for (int y = 0; y < r.height; ++y) {
        // The loop runs over the padded row. A sprite 5 pixels wide has columns 5 to 15 as
        // padding, and a value other than 0 there fails the test.
        for (int x = 0; x < r.units * 16; ++x) {
          const uint8_t v = Pixel(r, x, y);
          if (x < r.width) {
            set += v != 0;
          } else if (v != 0) {
            padClean = false;
          }
        }
      }
      EXPECT_GT(set, 0) << "an empty sprite";
      EXPECT_TRUE(padClean) << "pixels beyond the width";
    }
  }
}

TEST_F(DemoGame, CoreLoadsTheSpriteFilesAndTheIndexPointsAtEverySprite) {
  // The editor's own parser accepts every entry.
  SpriteState& state = vokra::Sprites();
  for (int e = 0; e < kSpriteFileCount; ++e) {
    SpriteFileEntry& entry = state.files[static_cast<size_t>(e)];
    entry.name = kSpriteFileLayout[static_cast<size_t>(e)].name;
    entry.count = kSpriteFileLayout[static_cast<size_t>(e)].count;
    entry.first = kSpriteFileLayout[static_cast<size_t>(e)].first;
    entry.image = File(entry.name);
    EXPECT_TRUE(ParseSpriteFile(e, true)) << entry.name;
  }
  // The entries above are in global state that other tests in this process use too, so they are
  // cleared here.
  ResetSpriteState();

  const std::vector<uint8_t> index = File("SPRITE.DAT");
  ASSERT_EQ(index.size(), static_cast<size_t>(kSpriteIndexSize));
  // Sprites 227.. live in one run across the six files, BENCH.DAT's
  // header positions run on from the files before it.
  std::vector<uint8_t> run;
  std::vector<uint32_t> benchPositions;
  for (int e = 1; e < kSpriteFileCount; ++e) {
    const std::vector<uint8_t> f =
        File(kSpriteFileLayout[static_cast<size_t>(e)].name);
    // This check comes before the append below, while run holds just the files ahead of this one.
    // A stored position points at the pixels, past the header, hence the added header size.
    if (e == 6) {
      ParseSprites(f, 155, &benchPositions);
      ASSERT_FALSE(benchPositions.empty());
      EXPECT_EQ(benchPositions[0], run.size() + kSpriteHeaderSize);
    }
    run.insert(run.end(), f.begin(), f.end());
  }
  const std::vector<uint8_t> charset = File("CHARSET.DAT");
  const std::vector<SpriteRecord> table = Table();
  ASSERT_EQ(table.size(), static_cast<size_t>(kSpriteCount));
  for (int n = 0; n < kSpriteCount; ++n) {
    // Offsets below sprite 227 count from the start of CHARSET.DAT; from 227 on they start again
    // at 0 in the joined run.
    const std::vector<uint8_t>& image = n < 227 ? charset : run;
    const uint32_t at = U32(index, 4 * static_cast<size_t>(n));
    ASSERT_LE(at + kSpriteHeaderSize, image.size()) << "sprite " << n;
    SpriteRecord header;
    ReadSpriteHeader(std::span(image).subspan(at, kSpriteHeaderSize), header);
    EXPECT_EQ(header.width, table[static_cast<size_t>(n)].width) << n;
    EXPECT_EQ(header.height, table[static_cast<size_t>(n)].height) << n;
  }
  // One more word follows the last sprite's entry, and it must be 0.
  EXPECT_EQ(U32(index, 4 * kSpriteCount), 0u);
}

TEST_F(DemoGame, FontHasFixedGlyphSizesDistinctShapesAndAShadow) {
  const std::vector<SpriteRecord> font = Sprites("CHARSET.DAT", 227);
  ASSERT_EQ(font.size(), 227u);
  const std::string chars =
      "'(),./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ*-?:+%;\f";
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big" : "small");
    std::set<std::vector<uint8_t>> shapes;
    for (char ch : chars) {
      const uint8_t g = GlyphForChar(static_cast<uint8_t>(ch), big);
      // The small font takes glyphs 0 to 56 and the big one 57 to 113, so an index of 114 or more
      // belongs to neither.
      ASSERT_LT(g, 114) << ch;
      const SpriteRecord& r = font[g];
      const bool letterOrDigit =
          (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z');
      if (letterOrDigit) {
        EXPECT_EQ(r.width, big ? 7 : 5) << ch;
      }
      // Every glyph has the line height, so mixed text keeps its lines.
      EXPECT_EQ(r.height, big ? 8 : 6) << ch;
      int white = 0, shadow = 0, other = 0;
      for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
          const uint8_t v = Pixel(r, x, y);
          white += v == 2;
          shadow += v == 8;
          other += v != 0 && v != 2 && v != 8;
        }
      }
      EXPECT_GT(white, 0) << ch;
      EXPECT_GT(shadow, 0) << ch;
      EXPECT_EQ(other, 0) << ch;
      // The shadow is the glyph moved down and right: the last column and
      // row hold shadow only.
      for (int y = 0; y < r.height; ++y) {
        EXPECT_NE(Pixel(r, r.width - 1, y), 2) << ch;
      }
      for (int x = 0; x < r.width; ++x) {
        EXPECT_NE(Pixel(r, x, r.height - 1), 2) << ch;
      }
      // The insert reports false for a shape already in the set. The set is made anew for each
      // font, so glyphs are compared only within one size.
      EXPECT_TRUE(shapes.insert(r.pixels).second)
          << "same shape as another: " << ch;
    }
  }
  // Glyphs with no character still draw something.
  for (int g : {0, 5, 46, 53, 54, 55, 56}) {
    EXPECT_EQ(font[g].height, 6) << g;
    EXPECT_EQ(font[g + 57].height, 8) << g;
  }
}

TEST_F(DemoGame, GameTextMeasuresWithTheDemoFont) {
  SpriteState& state = vokra::Sprites();
  const std::vector<SpriteRecord> font = Sprites("CHARSET.DAT", 227);
  // The font goes straight into the table that MeasureGameText measures from, without loading
  // files through the sprite state.
  std::copy(font.begin(), font.end(), state.table.begin());
  uint32_t w = 0, h = 0;
  MeasureGameText("AB", w, h, false, false);
  // Two letters of 5 pixels, each followed by a gap of one, make 12; in the big font 2 * (7 + 1) =
  // 16.
  EXPECT_EQ(w, 12u);
  EXPECT_EQ(h, 6u);
  MeasureGameText("AB", w, h, false, true);
  EXPECT_EQ(w, 16u);
  EXPECT_EQ(h, 8u);
  ResetSpriteState();
}

TEST_F(DemoGame, PatternNumberDigitsMatchTheLineDrawnZero) {
  const std::vector<SpriteRecord> font = Sprites("CHARSET.DAT", 227);
  std::set<std::vector<uint8_t>> shapes;
  for (int d = 1; d <= 9; ++d) {
    // The digit's character code plus 113 gives the sprite: '1' is 49, so figures 1 to 9 are
    // sprites 162 to 170.
    const SpriteRecord& r = font[static_cast<size_t>(113 + '0' + d)];
    SCOPED_TRACE(d);
    // A 3 x 5 figure in white with its black shadow, as wide as the zero
    // (which advances 5: 4 pixels and a gap).
    EXPECT_EQ(r.width, 4);
    EXPECT_EQ(r.height, 6);
    int white = 0;
    for (int y = 0; y < r.height; ++y) {
      for (int x = 0; x < r.width; ++x) {
        const uint8_t v = Pixel(r, x, y);
        EXPECT_TRUE(v == 0 || v == 2 || v == 3) << int{v};
        // White is counted only in the 3 x 5 figure, leaving out the last column and row that the
        // shadow adds.
        white += v == 2 && x < 3 && y < 5;
      }
    }
    EXPECT_GT(white, 2);
    EXPECT_TRUE(shapes.insert(r.pixels).second);
  }
}

TEST_F(DemoGame, TestModeFiguresFaceEveryWayAndRun) {
  const std::vector<SpriteRecord> table = Table();
  // {standing, running...} of directions 0..7, as TEST MODE animates them.
  const int frames[8][3] = {{341, 343, 342}, {363, 364, 362}, {347, 349, 348},
                            {357, 358, 356}, {344, 346, 345}, {354, 355, 353},
                            {350, 352, 351}, {360, 361, 359}};
  std::set<std::vector<uint8_t>> standing;
  for (int d = 0; d < 8; ++d) {
    SCOPED_TRACE("direction " + std::to_string(d));
    std::set<std::vector<uint8_t>> poses;
    for (int n : frames[d]) {
      const SpriteRecord& r = table[static_cast<size_t>(n)];
      // A small figure standing on its hot spot.
      EXPECT_LE(r.width, 16) << n;
      EXPECT_GE(r.height, 14) << n;
      EXPECT_LE(r.height, 24) << n;
      EXPECT_GE(r.centreX, 0);
      EXPECT_LT(r.centreX, r.width);
      // The hot spot must lie in the lowest four rows, at the feet: for a height of 20, centreY
      // may be 16 to 19.
      EXPECT_GE(r.centreY, r.height - 4);
      EXPECT_LT(r.centreY, r.height);
      poses.insert(r.pixels);
    }
    EXPECT_EQ(poses.size(), 3u) << "standing and both strides differ";
    standing.insert(table[static_cast<size_t>(frames[d][0])].pixels);
  }
  EXPECT_EQ(standing.size(), 8u);
}

TEST_F(DemoGame, TeamFilesUseTheKitPlaceholdersAndDifferFromEachOther) {
  std::vector<std::string> names = {"TEAM1.DAT", "TEAM2.DAT", "TEAM3.DAT"};
  for (int d = 4; d <= 9; ++d)
    names.push_back("team" + std::to_string(d) + ".dat");
  std::set<std::vector<uint8_t>> kits;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::vector<SpriteRecord> team = Sprites(name, 303);
    ASSERT_EQ(team.size(), 303u);
    std::array<int, 16> count{};
    for (const SpriteRecord& r : team) {
      for (int y = 0; y < r.height; ++y) {
        // A packed pixel is four bits, so its value can't go past the 16 counters.
        for (int x = 0; x < r.width; ++x) ++count[Pixel(r, x, y)];
      }
    }
    // Shirt A and B, shorts, socks, skin; never 7, which playback drops.
    for (int v : {10, 11, 14, 15, 4, 5, 6, 3}) EXPECT_GT(count[v], 0) << v;
    EXPECT_EQ(count[7], 0);
    // Subtracting the first team's start, 341, turns sprite 344 into record 3 of the file. The
    // same standing figure is taken from each file, so a difference comes from how the kit is
    // drawn and not from the pose.
    kits.insert(team[344 - 341].pixels);
  }
  EXPECT_EQ(kits.size(), names.size()) << "two team files look the same";

  // Goalkeepers keep their own colours: playback would turn shirt and
  // shorts values into the outfield kit.
  const std::vector<SpriteRecord> keepers = Sprites("GOAL1.DAT", 116);
  for (const SpriteRecord& r : keepers) {
    for (int y = 0; y < r.height; ++y) {
      for (int x = 0; x < r.width; ++x) {
        const uint8_t v = Pixel(r, x, y);
        ASSERT_TRUE(v != 10 && v != 11 && v != 14 && v != 15 && v != 7)
            << "keeper pixel " << int{v};
      }
    }
  }
}

TEST_F(DemoGame, TwoRunsWriteTheSameBytes) {
  const fs::path other = *dir_ / "again";
  fs::create_directories(other);
  std::string error;
  ASSERT_TRUE(mkgame::WriteDemoGame(other.string(), error)) << error;
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(*dir_)) {
    // The second run's directory lies inside the first and shows up in this loop, so anything but
    // a regular file is skipped.
    if (!e.is_regular_file()) continue;
    ++files;
    const fs::path twin = other / e.path().filename();
    ASSERT_TRUE(fs::exists(twin)) << twin;
    EXPECT_TRUE(ReadFile(e.path()) == ReadFile(twin)) << e.path().filename();
  }
  size_t twins = 0;
  for (const auto& e : fs::directory_iterator(other))
    twins += e.is_regular_file();
  // The loop above looks only for files of the first run; comparing the counts catches a file that
  // just the second run wrote.
  EXPECT_EQ(files, twins);
  fs::remove_all(other);
}

TEST_F(DemoGame, PicturesAreValidAndNotBlank) {
  const std::vector<std::string> pictures = Names(".256");
  EXPECT_GE(pictures.size(), 5u);
  for (const char* required : {"stad.256", "vokratitle.256", "fill.256"}) {
    EXPECT_TRUE(std::count(pictures.begin(), pictures.end(), required))
        << required;
  }
  for (const std::string& name : pictures) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> p = File(name);
    // A picture is 320 * 200 = 64000 pixel bytes, then 256 colours of three bytes each, 768 in
    // all. The components are 6-bit VGA levels, so none may go above 63.
    ASSERT_EQ(p.size(), 64768u);
    EXPECT_TRUE(std::all_of(p.begin() + 64000, p.end(),
                            [](uint8_t c) { return c <= 63; }));
    std::set<uint8_t> used(p.begin(), p.begin() + 64000);
    EXPECT_GE(used.size(), 8u);
    // Each palette has a white for PICTURE MODE's name label.
    bool white = false;
    for (size_t i = 64000; i < p.size(); i += 3) {
      white |= p[i] >= 60 && p[i + 1] >= 60 && p[i + 2] >= 60;
    }
    EXPECT_TRUE(white);
  }
  // The menus add a shade offset to fill pixels: they must stay in 0..31.
  const std::vector<uint8_t> fill = File("fill.256");
  EXPECT_TRUE(std::all_of(fill.begin(), fill.begin() + 64000,
                          [](uint8_t v) { return v <= 31; }));
  // REPLAY MODE shows the title with the standard palette; PICTURE MODE
  // with its own, which must be the same colours.
  const std::vector<uint8_t> title = File("vokratitle.256");
  for (size_t i = 0; i < 768; ++i) {
    // The standard palette has 8-bit components and the file 6-bit ones: 255 / 4 gives 63.
    ASSERT_EQ(title[64000 + i], StandardPalette[i] / 4) << i;
  }
}

TEST_F(DemoGame, PitchLayoutsPointInsideTheirBlocks) {
  std::set<std::vector<uint8_t>> layouts;
  for (int p = 1; p <= 6; ++p) {
    SCOPED_TRACE(p);
    const std::vector<uint8_t> layout =
        File("pitch" + std::to_string(p) + ".dat");
    const std::vector<uint8_t> block =
        File("pitch" + std::to_string(p) + ".blk");
    ASSERT_GE(layout.size(), 2310u * 4);
    EXPECT_EQ(layout.size() % 4, 0u);
    ASSERT_EQ(block.size() % 256, 0u);
    const size_t patterns = block.size() / 256;
    EXPECT_LT(patterns, 296u);
    std::vector<bool> used(patterns, false);
    std::set<uint8_t> colours;
    for (size_t e = 0; e < layout.size() / 4; ++e) {
      // Each layout entry is a byte offset into the block file, where a pattern takes 256 bytes:
      // offset 512 is pattern 2. The remainder is checked first, since the division would hide an
      // offset into the middle of a pattern.
      const uint32_t offset = U32(layout, 4 * e);
      ASSERT_EQ(offset % 256, 0u) << "entry " << e;
      ASSERT_LT(offset / 256, patterns) << "entry " << e;
      used[offset / 256] = true;
      // Colours are gathered without the first 42 entries and without those from 2268 = 2310 - 42
      // on, so the grass and line colours must appear between them.
      if (e >= 42 && e < 2268) {
        colours.insert(block.begin() + offset, block.begin() + offset + 256);
      }
    }
    EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](bool u) { return u; }))
        << "a pattern no tile shows";
    // Grass in the weather-dependent stripes and the lines.
    for (uint8_t c : {0, 7, 78}) EXPECT_TRUE(colours.count(c)) << int{c};
    layouts.insert(layout);
  }
  EXPECT_EQ(layouts.size(), 6u);
}

// Walks one clip by the stream rules; returns the frames read.
struct Frame {
  int cameraX, cameraY, first, second;
  std::vector<int> sprites;
};

// A word with its top bit set starts a frame: three header words, then one word for each sprite,
// with the top bit clear. The word 0xFFFFFFFF ends the clip, and closed becomes true only when it
// is reached; running out of words leaves it false.
std::vector<Frame> WalkClip(std::span<const uint32_t> words, bool& closed) {
  std::vector<Frame> frames;
  closed = false;
  size_t k = 0;
  while (k < words.size() && !(words[k] & 0x80000000u)) ++k;
  while (k < words.size()) {
    const uint32_t w = words[k];
    // The end mark has its top bit set too, so it must be tested before the word is taken for a
    // frame start.
    if (w == 0xFFFFFFFFu) {
      closed = true;
      break;
    }
    if (!(w & 0x80000000u) || k + 2 >= words.size()) {
      ADD_FAILURE() << "not a frame start at word " << k;
      break;
    }
    Frame f;
    f.cameraX = static_cast<int>(w & 0xFFFF);
    // The camera's y is stored with 16 added, below the marker bit: a high half of 0x8010 gives
    // 0x10 - 16 = 0.
    f.cameraY = static_cast<int>((w >> 16) & 0x7FFF) - 16;
    f.first = static_cast<int>(words[k + 1] & 0xFFFF);
    // The cast to 16 signed bits lets the second value be negative, unlike the first.
    f.second = static_cast<int16_t>(words[k + 1] >> 16);
    k += 3;
    while (k < words.size() && !(words[k] & 0x80000000u)) {
      // The sprite number sits in bits 20 to 30: the word 0x15500000 holds 0x155, sprite 341.
      f.sprites.push_back(static_cast<int>((words[k] >> 20) & 0x7FF));
      ++k;
    }
    frames.push_back(std::move(f));
  }
  return frames;
}

TEST_F(DemoGame, RecordingsPassTheHeaderChecksAndEveryClipIsWellFormed) {
  const std::vector<std::string> highlights = Names(".hil");
  const std::vector<std::string> replays = Names(".rpl");
  EXPECT_GE(highlights.size(), 2u);
  EXPECT_GE(replays.size(), 2u);
  size_t mostClips = 0;
  std::vector<std::string> all = highlights;
  all.insert(all.end(), replays.begin(), replays.end());
  for (const std::string& name : all) {
    SCOPED_TRACE(name);
    const bool highlight = name.ends_with(".hil");
    const std::vector<uint8_t> f = File(name);
    ASSERT_GE(f.size(), 3626u);
    EXPECT_EQ(U32(f, 0), 8u);
    EXPECT_EQ(U32(f, 4), 193626u);
    const size_t dataSize = f.size() - 3626;
    ASSERT_EQ(dataSize % 4, 0u);
    EXPECT_LE(f[3622], 6);
    EXPECT_LE(f[3623], 5);
    for (size_t block : {8u, 1712u}) {
      const int kind = f[block];
      if (kind > 3) {
        EXPECT_TRUE(
            fs::exists(*dir_ / ("team" + std::to_string(kind) + ".dat")))
            << "kit kind " << kind;
      }
      // Kit colours are sprite values; 0 would make the kit vanish.
      for (size_t at : {2u, 4u, 6u, 8u}) {
        EXPECT_GT(f[block + at], 0);
        EXPECT_LT(f[block + at], 16);
      }
    }
    std::vector<uint32_t> words(dataSize / 4);
    for (size_t i = 0; i < words.size(); ++i) words[i] = U32(f, 3626 + 4 * i);
    std::vector<std::span<const uint32_t>> clips;
    if (highlight) {
      // In a highlight file every clip fills a slot of 19000 bytes, or 4750 words, whatever it
      // uses of it, and the header's count must match the slots. A replay is taken as one clip
      // over all its data.
      ASSERT_EQ(dataSize % 19000, 0u);
      ASSERT_EQ(U16(f, 3616), dataSize / 19000);
      for (size_t c = 0; c < dataSize / 19000; ++c) {
        clips.push_back(
            std::span<const uint32_t>(words).subspan(c * 4750, 4750));
      }
      mostClips = std::max(mostClips, clips.size());
    } else {
      clips.push_back(words);
    }
    // Scores and teams are collected over all clips of a file, so the score may change from one
    // clip to another.
    std::set<std::pair<int, int>> scores;
    bool firstTeam = false, secondTeam = false;
    for (const auto& clip : clips) {
      bool closed = false;
      const std::vector<Frame> frames = WalkClip(clip, closed);
      EXPECT_TRUE(closed) << "a clip without its end mark";
      EXPECT_GE(frames.size(), 100u);
      int withBall = 0;
      for (const Frame& fr : frames) {
        EXPECT_GE(fr.cameraX, 0);
        EXPECT_LE(fr.cameraX, 352);
        EXPECT_GE(fr.cameraY, 0);
        EXPECT_LE(fr.cameraY, 648);
        scores.insert({fr.first, fr.second});
        bool ball = false;
        for (int n : fr.sprites) {
          ASSERT_LT(n, kSpriteCount);
          firstTeam |= n >= 341 && n <= 643;
          secondTeam |= n >= 644 && n <= 946;
          ball |= n >= 227 && n <= 340;
        }
        withBall += ball;
      }
      // In whole numbers this asks for the ball in more than 90 % of the frames: of 100 frames, 91
      // pass and 90 don't.
      EXPECT_GT(withBall * 10, static_cast<int>(frames.size()) * 9)
          << "the ball is missing from many frames";
    }
    EXPECT_TRUE(firstTeam && secondTeam);
    EXPECT_GE(scores.size(), 2u) << "the score never changes";
  }
  EXPECT_GE(mostClips, 3u);
}

TEST(DemoGameProgram, EditorStartsInTheDemoDirectory) {
  // The directory is declared before the program, so it is destroyed after it, and the demo files
  // must be written before Start.
  testing::GameDir dir;
  std::string error;
  ASSERT_TRUE(mkgame::WriteDemoGame(dir.path().string(), error)) << error;
  testing::Program program;
  EXPECT_TRUE(program.Start());
  for (const std::string& line : program.lines) {
    EXPECT_EQ(line.find("messagebox"), std::string::npos) << line;
  }
}

// REPLAY MODE draws its menus over the title picture: in SELECT VIEW and in
// both lists, every pixel a menu covers is sky (or a star, or the faint
// pitch lines), none of the picture's lettering. The first 14 rows hold
// the menu's title bar, which covers the picture's whole width.
TEST(DemoGameProgram, TheTitleLeavesTheMenusBoxesClear) {
  testing::GameDir dir;
  std::string error;
  ASSERT_TRUE(mkgame::WriteDemoGame(dir.path().string(), error)) << error;
  const std::vector<uint8_t> title = ReadFile(dir.path() / "vokratitle.256");
  ASSERT_GE(title.size(), 64000u);
  const auto background = [](uint8_t v) {
    return (v >= 32 && v < 64) || v == 1 || v == 2;
  };
  testing::Program program;
  ASSERT_TRUE(program.Start());
  program.Key(win::VK_F9);
  const auto check = [&](const char* menu) {
    const auto& screen = program.Screen();
    int covered = 0, lettering = 0;
    for (int y = 14; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const size_t i = static_cast<size_t>(y) * 320 + x;
        // A pixel counts as covered when it differs from the title picture. The menu's outline
        // needn't be known, so the check works for any menu on the screen.
        if (screen[i] == title[i]) continue;
        ++covered;
        lettering += !background(title[i]);
      }
    // Without this, a screen with no menu would have no covered pixels and pass the lettering
    // check for nothing.
    EXPECT_GT(covered, 1000) << menu << ": no menu drawn";
    EXPECT_EQ(lettering, 0) << menu << ": lettering under the menu";
  };
  check("SELECT VIEW");
  program.Key(win::VK_RETURN);
  check("VIEW HIGHLIGHTS");
  // The plain auto makes a copy. A reference would follow the screen, and the comparison with the
  // replays' list below would compare it with itself.
  const auto highlights = program.Screen();
  program.Key(win::VK_BACK);
  program.Key(win::VK_DOWN);
  program.Key(win::VK_RETURN);
  ASSERT_TRUE(program.running());
  ASSERT_NE(program.Screen(), highlights) << "the replays' list is shown";
  check("VIEW REPLAYS");
}

}  // namespace
}  // namespace vokra
