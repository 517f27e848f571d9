// The pitch data: pitch types, the cached view, pattern numbers, and the
// save of changed pitches together with the sprites.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/pitch_data.h"
#include "core/shell.h"
#include "game_fixture.h"
#include "guarded_frame.h"
#include "modes/pitch/pitch_mode.h"
#include "pitch_cursor.h"
#include "sprite_insert.h"

namespace vokra {
namespace {

using testing::FixturePatternValue;
using testing::FixtureTilePattern;
using testing::GameDir;
using testing::Program;
using testing::ReadFile;

class PitchDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.WriteSprites();
    ASSERT_TRUE(program.Start());
  }
  std::vector<uint8_t> View(uint32_t x, uint32_t y, int pitch = 0,
                            bool grid = false, bool numbers = false) {
    std::vector<uint8_t> frame(64000, 0xEE);
    RenderPitch(frame.data(), x, y, 320, pitch, grid, numbers);
    return frame;
  }
  // The edit cursor where PITCH MODE's arrows put it in edit mode, at (x, y)
  // of the frame.
  void EditCursorAt(int x, int y) {
    using namespace win;
    if (Shell().currentMode != kPitchModeIndex) {
      program.Key(VK_F7);
      program.Key('E', {VK_CONTROL});
    }
    testing::MoveEditCursorTo(program, x, y);
  }
  // Layout entry 500 of pitch 2 (row 10, column 38) steps from its pattern
  // 2 to 5 by Ctrl+Up in PITCH MODE.
  void SetEntry500OfPitch2ToPattern5() {
    testing::EditTileOf(program, 1, 38, 10);
    ASSERT_EQ(Pitches().pitches[1].layout[500], 2u * 256);
    for (int i = 0; i < 3; ++i) program.Key(win::VK_UP, {win::VK_CONTROL});
    ASSERT_EQ(Pitches().pitches[1].layout[500], 1280u);
  }
  // The cursor's blink phase, reached by waiting for its timer.
  void BlinkPhase(int phase) {
    for (int i = 0; i < 8 && Pitches().cursorPhase != phase; ++i)
      program.Wait(kCursorBlinkMs);
    ASSERT_EQ(Pitches().cursorPhase, phase);
  }
  // A cursor off the frame, where no key can move it: the view drawn
  // without the box.
  static void CursorOffTheFrame() { Pitches().cursorX = 400; }
  GameDir dir;
  Program program;
};

TEST_F(PitchDataTest, PitchTypesRewriteOnlyTheirNineEntries) {
  const GamePalette before = PitchPalette();
  ApplyPitchType(4);
  const GamePalette& after = PitchPalette();
  EXPECT_EQ(after[0], 112);
  EXPECT_EQ(after[1], 144);
  EXPECT_EQ(after[2], 0);
  EXPECT_EQ(after[3 * 107 + 0], 192);
  EXPECT_EQ(after[3 * 107 + 1], 184);
  EXPECT_EQ(after[3 * 107 + 2], 136);
  int changedEntries = 0;
  for (int i = 0; i < 256; ++i) {
    const bool changed = after[3 * i] != before[3 * i] ||
                         after[3 * i + 1] != before[3 * i + 1] ||
                         after[3 * i + 2] != before[3 * i + 2];
    const bool patched =
        std::find(PitchTypePatchIndices.begin(), PitchTypePatchIndices.end(),
                  i) != PitchTypePatchIndices.end();
    if (changed) {
      EXPECT_TRUE(patched) << i;
    }
    changedEntries += changed;
  }
  EXPECT_LE(changedEntries, 9);
  EXPECT_EQ(Shell().currentPalette, &PitchPalette());
  EXPECT_EQ(std::string(PitchTypes[4].name), "normal");
}

// The value the view should show at pitch-image pixel (px, py) of the
// fixture's pitch.
uint8_t FixtureImagePixel(int pitch, int px, int py) {
  const int entry = (py / 16 + 1) * 42 + px / 16;
  const int offset = (py % 16) * 16 + px % 16;
  return offset == 17
             ? 3
             : FixturePatternValue(pitch, FixtureTilePattern(pitch, entry));
}

TEST_F(PitchDataTest, ViewShowsTheImageRowsFromLayoutRowOne) {
  struct Case {
    uint32_t x, y;
  };
  for (const Case c :
       {Case{0, 0}, Case{352, 648}, Case{37, 90}, Case{5, 647}}) {
    const auto frame = View(c.x, c.y, 2);
    for (int fy = 0; fy < 200; fy += 7)
      for (int fx = 0; fx < 320; fx += 5)
        ASSERT_EQ(frame[static_cast<size_t>(fy) * 320 + fx],
                  FixtureImagePixel(2, static_cast<int>(c.x) + fx,
                                    static_cast<int>(c.y) + fy))
            << c.x << "," << c.y << " at " << fx << "," << fy;
  }
}

TEST_F(PitchDataTest, CacheIsRebuiltOnlyWhenTheViewCrossesATile) {
  auto& cache = Pitches().cache;
  View(0, 0);
  const int built = cache.rebuilds;
  View(15, 15);  // same tile
  EXPECT_EQ(cache.rebuilds, built);
  View(16, 15);  // next column
  EXPECT_EQ(cache.rebuilds, built + 1);
  View(16, 15, 1);  // another pitch
  EXPECT_EQ(cache.rebuilds, built + 2);
  View(16, 15, 1, false, true);  // another overlay
  EXPECT_EQ(cache.rebuilds, built + 3);
  View(17, 15, 1, false, true);
  EXPECT_EQ(cache.rebuilds, built + 3);
  InvalidatePitchView();
  View(17, 15, 1, false, true);
  EXPECT_EQ(cache.rebuilds, built + 4);
}

TEST_F(PitchDataTest, GridAndCursorLieOverTheTiles) {
  EditCursorAt(32, 16);
  BlinkPhase(3);
  const auto frame = View(0, 0, 0, true, false);
  EXPECT_EQ(frame[0], 254);                 // grid corner
  EXPECT_EQ(frame[5 * 320 + 16], 254);      // grid column
  EXPECT_EQ(frame[16 * 320 + 32], 52 + 3);  // cursor corner
  EXPECT_EQ(frame[32 * 320 + 48], 52 + 3);  // its far corner
  // The cache keeps the tiles without the box.
  CursorOffTheFrame();
  const auto moved = View(0, 0, 0, true, false);
  EXPECT_EQ(moved[16 * 320 + 32], 254);
}

// The box lies where the view shows that part of the pitch, also off the
// tile grid, and is cut at the frame's edges: nothing past them is drawn.
TEST_F(PitchDataTest, CursorIsCutAtTheFrameEdges) {
  const struct {
    uint32_t x, y;
    int cursorX, cursorY;
  } cases[] = {
      {5, 7, 0, 0}, {0, 0, 304, 16}, {15, 15, 304, 192}, {9, 3, 160, 96}};
  for (const auto& c : cases) {
    SCOPED_TRACE("view " + std::to_string(c.x) + "," + std::to_string(c.y) +
                 " cursor " + std::to_string(c.cursorX) + "," +
                 std::to_string(c.cursorY));
    EditCursorAt(0, 0);
    BlinkPhase(5);
    CursorOffTheFrame();
    testing::GuardedFrame plain;
    RenderPitch(plain.data(), c.x, c.y, plain.pitch(), 0, true, false);
    EditCursorAt(c.cursorX, c.cursorY);  // from off the frame, a tile a key
    testing::GuardedFrame boxed;
    RenderPitch(boxed.data(), c.x, c.y, boxed.pitch(), 0, true, false);
    EXPECT_TRUE(boxed.GuardIntact());
    for (int fy = 0; fy < 200; ++fy)
      for (int fx = 0; fx < 320; ++fx) {
        // Where the pixel lies relative to the box's corner.
        const int bx = fx + static_cast<int>(c.x % 16) - c.cursorX;
        const int by = fy + static_cast<int>(c.y % 16) - c.cursorY;
        const auto edge = [](int v) {
          return v == 0 || v == 1 || v == 15 || v == 16;
        };
        const bool inside = bx >= 0 && bx <= 16 && by >= 0 && by <= 16;
        const bool onBox = inside && (edge(bx) || edge(by));
        ASSERT_EQ(boxed.At(fx, fy), onBox ? 52 + 5 : plain.At(fx, fy))
            << fx << "," << fy;
      }
  }
}

TEST_F(PitchDataTest, PatternNumbersUseTheDigitSpritesAndALineDrawnZero) {
  std::vector<uint8_t> image(64000, 0);
  DrawPatternNumber(105, 10, 10, image.data(), 320);
  // The fixture's digit sprites 162..170: '1' is sprite 162.
  const SpriteRecord& one = Sprites().table[162];
  const int zeroX = 10 + one.width + 1;
  EXPECT_EQ(image[10 * 320 + zeroX], 2);      // top of the zero
  EXPECT_EQ(image[14 * 320 + zeroX + 2], 2);  // its bottom right
  EXPECT_EQ(image[15 * 320 + zeroX + 1], 3);  // shadow below
  EXPECT_EQ(image[12 * 320 + zeroX + 1], 3);  // its inside line
  const int fiveX = zeroX + 5;                // '5' is sprite 166
  EXPECT_EQ(image[10 * 320 + fiveX], testing::FixturePixel(166, 0, 0));
}

// Each tile shows its pattern's number as DrawPatternNumber draws it at
// (1, 1), cut to the tile; with a digit sprite made tall and wide, the
// numbers are drawn again with it and still stay on their own tiles.
TEST_F(PitchDataTest, NumbersLieOnTheirOwnTiles) {
  const auto expectNumbers = [](const char* what) {
    SCOPED_TRACE(what);
    testing::GuardedFrame plain, numbered;
    RenderPitch(plain.data(), 0, 0, plain.pitch(), 0, false, false);
    RenderPitch(numbered.data(), 0, 0, numbered.pitch(), 0, false, true);
    EXPECT_TRUE(numbered.GuardIntact());
    int painted = 0;
    for (int r = 0; r < 13; ++r)
      for (int j = 0; j < 20; ++j) {
        const size_t e = kFirstImageEntry + 42 * static_cast<size_t>(r) + j;
        std::vector<uint8_t> label(64000, 0), high(64000, 0xFF);
        const int number = static_cast<int>(
            PitchSet::PatternOf(Pitches().pitches[0].layout[e]));
        DrawPatternNumber(number, 1, 1, label.data(), 320);
        DrawPatternNumber(number, 1, 1, high.data(), 320);
        for (int y = 0; y < 16 && 16 * r + y < 200; ++y)
          for (int x = 0; x < 16; ++x) {
            const size_t at = static_cast<size_t>(y) * 320 + x;
            const bool paints = label[at] == high[at];
            painted += paints;
            ASSERT_EQ(numbered.At(16 * j + x, 16 * r + y),
                      paints ? label[at] : plain.At(16 * j + x, 16 * r + y))
                << "tile " << j << "," << r << " at " << x << "," << y;
          }
      }
    EXPECT_GT(painted, 0);
  };
  expectNumbers("the fixture's digits");

  // '1' 40 rows tall and 30 wide: far past its tile, below and to the right.
  SpriteRecord& one = Sprites().table[162];
  one.width = 30, one.height = 40, one.units = 2;
  one.dataSize = static_cast<int16_t>(one.height * one.units * 8);
  one.pixels.assign(static_cast<size_t>(one.dataSize), 0x77);
  InvalidatePitchView();
  expectNumbers("a digit sprite of 30x40");
}

TEST_F(PitchDataTest, EntriesOutsideTheDataShowEmptyTiles) {
  PitchSet& p = Pitches().pitches[0];
  p.layout[42] = 0xFFFFFF00;  // far past the block
  p.layout[43] = static_cast<uint32_t>(p.block.size()) - 100;  // runs out
  p.layout.resize(100);  // a layout much shorter than the view reads
  p.entryCount = 100;
  InvalidatePitchView();
  testing::GuardedFrame frame;
  RenderPitch(frame.data(), 0, 0, frame.pitch(), 0, false, false);
  EXPECT_TRUE(frame.GuardIntact());
  EXPECT_EQ(frame.At(3, 3), 0);
  EXPECT_EQ(frame.At(20, 3), 0);
  EXPECT_EQ(frame.At(3, 40), 0);  // layout row 3 does not exist
  EXPECT_EQ(frame.At(40, 3), FixtureImagePixel(0, 40, 3));
  // With the numbers, too, nothing is read or drawn out of bounds.
  testing::GuardedFrame numbered;
  RenderPitch(numbered.data(), 0, 0, numbered.pitch(), 0, false, true);
  EXPECT_TRUE(numbered.GuardIntact());
  EXPECT_EQ(numbered.At(10, 10), 0);
  const auto image = PitchImage(0);
  EXPECT_EQ(image[0], 0);
  EXPECT_EQ(image[32 * 672], 0);  // layout row 3: past the layout
}

TEST_F(PitchDataTest, NothingChangedMeansNothingWritten) {
  std::filesystem::remove("pitch1.dat");
  EXPECT_EQ(SavePitchFiles(), 1);
  EXPECT_FALSE(std::filesystem::exists("pitch1.dat"));
}

TEST_F(PitchDataTest, ExitWritesTheChangedPitchAndTheSpritesTogether) {
  const auto pitch1 = ReadFile("pitch1.dat");
  const auto pitch3blk = ReadFile("pitch3.blk");
  PitchSet& p = Pitches().pitches[1];
  ASSERT_NE(p.layout[500], 1280u);
  SetEntry500OfPitch2ToPattern5();
  // Sprite 0 of CHARSET.DAT saved as a bitmap and inserted again.
  program.Key(win::VK_F5);
  program.Key(win::VK_F2);
  program.Key(win::VK_INSERT);
  ASSERT_TRUE(Sprites().files[0].modified);
  program.Key(win::VK_ESCAPE);
  EXPECT_EQ(Messages().text, "Save changes? (Y/N)");
  program.Key('Y');
  EXPECT_FALSE(program.running());
  const auto layout = ReadFile("pitch2.dat");
  ASSERT_EQ(layout.size(), 2310u * 4);
  EXPECT_EQ(layout[2000], 0);
  EXPECT_EQ(layout[2001], 5);  // 1280 = 0x500
  EXPECT_EQ(ReadFile("pitch2.blk").size(), 11u * 256);
  EXPECT_EQ(ReadFile("pitch1.dat"), pitch1);
  EXPECT_EQ(ReadFile("pitch3.blk"), pitch3blk);
  EXPECT_FALSE(Pitches().layoutsModified);
}

TEST_F(PitchDataTest, AFailureAnywhereReplacesNothing) {
  const auto layout = ReadFile("pitch2.dat");
  const auto charset = ReadFile("CHARSET.DAT");
  ASSERT_NE(Pitches().pitches[1].layout[500], 1280u);
  SetEntry500OfPitch2ToPattern5();
  testing::InsertSpriteBitmap(program, 5, 5, 6, 1);
  std::filesystem::permissions("pitch2.blk", std::filesystem::perms::owner_read,
                               std::filesystem::perm_options::replace);
  program.Key(win::VK_ESCAPE);
  program.Key('Y');
  EXPECT_TRUE(program.running());
  EXPECT_EQ(Messages().text,
            "Failed to save pitch2.blk\nthe file is read-only");
  EXPECT_EQ(ReadFile("pitch2.dat"), layout);
  EXPECT_EQ(ReadFile("CHARSET.DAT"), charset);
  EXPECT_TRUE(Pitches().layoutsModified);
  // Fixed, Y saves both.
  std::filesystem::permissions("pitch2.blk", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  program.Key('Y');
  EXPECT_FALSE(program.running());
  EXPECT_NE(ReadFile("pitch2.dat"), layout);
  EXPECT_NE(ReadFile("CHARSET.DAT"), charset);
}

TEST_F(PitchDataTest, APartialPatternAtTheEndOfABlockIsDropped) {
  PitchSet& p = Pitches().pitches[0];
  p.block.resize(p.block.size() + 100, 9);  // as if the file had it
  MarkPatternsChanged(0);
  ASSERT_EQ(SavePitchFiles(), 1);
  EXPECT_EQ(ReadFile("pitch1.blk").size(), 10u * 256);
  EXPECT_FALSE(p.modified);
}

}  // namespace
}  // namespace vokra
