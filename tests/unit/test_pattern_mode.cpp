// PATTERN MODE: stepping within the limits, deleting and renumbering
// patterns against the layout and the pitch image, the draw, and the
// pattern bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/mode.h"
#include "core/pitch_data.h"
#include "core/shell.h"
#include "formats/bmp.h"
#include "game_fixture.h"
#include "guarded_frame.h"
#include "modes/pattern/pattern_mode.h"

namespace vokra {
namespace {

namespace fs = std::filesystem;
using namespace win;
using testing::GameDir;
using testing::GuardedFrame;
using testing::Program;
using testing::ReadFile;
using testing::WriteFile;

using PatternBytes = std::vector<uint8_t>;

class PatternModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.WriteSprites();
    ASSERT_TRUE(program.Start());
    program.Key(VK_F8);
    ASSERT_EQ(Shell().currentMode, kPatternModeIndex);
  }

  static PitchSet& Pitch(int i) { return Pitches().pitches[i]; }

  static PatternBytes PatternOf(int pitch, int n) {
    const uint8_t* p = Pitch(pitch).Pattern(static_cast<uint32_t>(n));
    return p ? PatternBytes(p, p + kPatternBytes) : PatternBytes{};
  }

  // A pattern of its own: every byte different, so that a row order or
  // offset mistake shows.
  static PatternBytes Distinct(int seed) {
    PatternBytes p(kPatternBytes);
    for (int i = 0; i < kPatternBytes; ++i)
      p[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + seed);
    return p;
  }

  // Gives pitch i exactly count patterns, pattern p filled with
  // Distinct(p), and a layout that names pattern (e mod count).
  static void MakePitch(int i, int count) {
    PitchSet& pitch = Pitch(i);
    pitch.block.clear();
    for (int p = 0; p < count; ++p) {
      const PatternBytes bytes = Distinct(p);
      pitch.block.insert(pitch.block.end(), bytes.begin(), bytes.end());
    }
    pitch.patternCount = count;
    for (size_t e = 0; e < pitch.layout.size(); ++e)
      pitch.layout[e] =
          static_cast<uint32_t>(e % static_cast<size_t>(count)) * kPatternBytes;
    InvalidatePitchView();
  }

  // Types a number at a prompt.
  void Type(int key, const char* digits) {
    program.Key(key);
    for (const char* d = digits; *d; ++d) program.Key(*d);
    program.Key(VK_RETURN);
  }

  // Goes to a pattern as the user does: the pitch with the arrows, the
  // pattern through the "go to" prompt.
  void Show(int pitch, int pattern) {
    for (int i = 0; i < kPitchCount - 1; ++i) program.Key(VK_LEFT);
    for (int i = 0; i < pitch; ++i) program.Key(VK_RIGHT);
    if (pattern == 0)
      program.Key(VK_HOME);
    else
      Type('G', std::to_string(pattern).c_str());
    ASSERT_EQ(Messages().keyCapture, nullptr);
  }

  void SetZoom(int zoom) {
    for (int i = 1; i < 10; ++i) program.Key(VK_SUBTRACT);
    for (int i = 1; i < zoom; ++i) program.Key(VK_ADD);
  }

  // The mode's picture as its record draws it into a plain frame.
  static std::vector<uint8_t> Drawn() {
    std::vector<uint8_t> frame(64000, 0xEE);
    EXPECT_EQ(Shell().modes[kPatternModeIndex].draw(frame.data(), 320),
              frame.data());
    return frame;
  }

  // At zoom 1: the 16 x 16 pixels in the middle of the picture are those of
  // the given pattern. Every pattern of the fixture and of MakePitch has
  // pixels of its own, so they tell which pattern of which pitch is shown.
  static ::testing::AssertionResult Shows(int pitch, int pattern) {
    const std::vector<uint8_t> frame = Drawn();
    PatternBytes shown;
    for (int row = 0; row < kPatternSize; ++row) {
      const auto* start = frame.data() + (92 + row) * 320 + 152;
      shown.insert(shown.end(), start, start + kPatternSize);
    }
    if (shown == PatternOf(pitch, pattern))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pattern " << pattern << " of pitch index " << pitch
           << " is not shown";
  }

  // The enlargement as the picture shows it: the width of the pattern on
  // the middle row, which is a fixture pattern's row 8 at every zoom.
  static int ShownZoom() {
    const std::vector<uint8_t> frame = Drawn();
    int width = 0;
    for (int x = 0; x < 320; ++x) width += frame[100 * 320 + x] != 3;
    return width / kPatternSize;
  }

  // The 16 x 16 tile of a 672 x 848 pitch image at layout row k (1..53),
  // column c.
  static PatternBytes Tile(const std::vector<uint8_t>& image, int k, int c) {
    PatternBytes tile;
    for (int row = 0; row < kPatternSize; ++row) {
      const auto* start = image.data() +
                          static_cast<size_t>((k - 1) * 16 + row) * 672 +
                          static_cast<size_t>(c * 16);
      tile.insert(tile.end(), start, start + 16);
    }
    return tile;
  }

  static bool NothingUnsaved() {
    return !(Shell().appFlags & AF_UNSAVED) && !Pitches().patternsModified &&
           !Pitches().layoutsModified &&
           std::none_of(Pitches().pitches.begin(), Pitches().pitches.end(),
                        [](const PitchSet& p) { return p.modified; });
  }

  GameDir dir;
  Program program;
};

// --- stepping and limits ----------------------------------------------------

// The names watching takes as a pattern's bitmap: Insert's names, in any
// case, for a pattern the pitch has now.
TEST_F(PatternModeTest, WatchingKnowsThePatternOfAName) {
  const int last = Pitch(5).patternCount - 1;
  ASSERT_GT(last, 10);
  struct Case {
    std::string name;
    int pitch, pattern;  // -1: not a pattern's bitmap
  };
  const Case cases[] = {
      {"pt1-0.bmp", 0, 0},
      {"PT6-" + std::to_string(last) + ".PNG", 5, last},
      {"pt3-10.png", 2, 10},
      {"pt6-" + std::to_string(last + 1) + ".bmp", -1, -1},
      {"pt0-1.bmp", -1, -1},
      {"pt7-1.bmp", -1, -1},
      {"pt1-01.bmp", -1, -1},
      {"pt1-.bmp", -1, -1},
      {"pt1-1x.bmp", -1, -1},
      {"pt1-99999999999.bmp", -1, -1},
      {"pt1_1.bmp", -1, -1},
      {"spr0001.bmp", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int pitch = -1, pattern = -1;
    EXPECT_EQ(PatternOfBitmapName(c.name, pitch, pattern), c.pitch >= 0);
    if (c.pitch < 0) continue;
    EXPECT_EQ(pitch, c.pitch);
    EXPECT_EQ(pattern, c.pattern);
  }
}

TEST_F(PatternModeTest, KeysStopAtTheFirstAndLastPatternAndPitch) {
  MakePitch(0, 40);
  struct Case {
    int pitch, start, key, pitchAfter, patternAfter;
  };
  const Case cases[] = {
      {0, 0, VK_END, 0, 39},
      {0, 35, VK_NEXT, 0, 39},
      {0, 5, VK_PRIOR, 0, 0},
      {0, 25, VK_NEXT, 0, 35},
      {0, 25, VK_PRIOR, 0, 15},
      {0, 39, VK_DOWN, 0, 39},
      {0, 0, VK_UP, 0, 0},
      {0, 17, VK_HOME, 0, 0},
      {0, 38, VK_DOWN, 0, 39},
      {0, 0, VK_LEFT, 0, 0},
      {5, 3, VK_RIGHT, 5, 3},
      {2, 3, VK_RIGHT, 3, 3},
      // Pitch 2 (index 1) has 11 patterns: the number follows the new pitch.
      {0, 39, VK_RIGHT, 1, 10},
      {1, 10, VK_LEFT, 0, 10},
      {3, 12, VK_LEFT, 2, 11},
  };
  for (const Case& c : cases) {
    Show(c.pitch, c.start);
    ASSERT_TRUE(Shows(c.pitch, c.start));
    program.Key(c.key);
    EXPECT_TRUE(Shows(c.pitchAfter, c.patternAfter))
        << c.pitch << "/" << c.start << " key " << c.key;
  }
}

TEST_F(PatternModeTest, ZoomAndPitchTypeStopAtTheirEnds) {
  for (int i = 0; i < 12; ++i) program.Key(VK_ADD);
  EXPECT_EQ(ShownZoom(), 10);
  for (int i = 0; i < 12; ++i) program.Key(VK_SUBTRACT);
  EXPECT_EQ(ShownZoom(), 1);

  // Each step applies the new type to the palette on screen.
  for (int i = 0; i < 9; ++i) program.Key(VK_SPACE);
  EXPECT_EQ(Pitches().currentPitchType, 6);
  EXPECT_EQ(PitchPalette()[0], 144);  // hard: 72, 56, 0
  EXPECT_EQ(PitchPalette()[1], 112);
  program.Key(VK_BACK);
  program.Key(VK_BACK);
  EXPECT_EQ(Pitches().currentPitchType, 4);
  EXPECT_EQ(PitchPalette()[0], 112);  // normal: 56, 72, 0
  EXPECT_EQ(PitchPalette()[3 * 107], 192);
  EXPECT_EQ(Shell().currentPalette, &PitchPalette());
  for (int i = 0; i < 9; ++i) program.Key(VK_BACK);
  EXPECT_EQ(Pitches().currentPitchType, 0);
  EXPECT_EQ(PitchPalette()[3 * 78], 188);  // frozen: 94, 94, 80
}

TEST_F(PatternModeTest, EnteringAppliesTheSharedPitchType) {
  // PITCH MODE leaves the wet type set.
  program.Key(VK_F7);
  ASSERT_EQ(Pitches().currentPitchType, 0);
  program.Key(VK_ADD);
  program.Key(VK_ADD);
  ASSERT_EQ(Pitches().currentPitchType, 2);
  program.Key(VK_F5);
  program.Key(VK_F8);
  EXPECT_EQ(Shell().currentPalette, &PitchPalette());
  EXPECT_EQ(PitchPalette()[0], 48);  // wet: 24, 72, 0
  EXPECT_EQ(PitchPalette()[1], 144);
}

// The pattern count can shrink while the mode is not looking (a pitch
// import in PITCH MODE): every use limits the state first.
TEST_F(PatternModeTest, APatternCountThatShrankIsHonouredBeforeUse) {
  // Pattern 12 of pitch 4 (13 patterns) shown, then the count shrinks.
  auto showTwelveThenShrink = [this] {
    Pitch(3).patternCount = 13;
    Show(3, 12);
    Pitch(3).patternCount = 5;
  };
  showTwelveThenShrink();
  std::vector<uint8_t> frame(64000);
  Shell().modes[kPatternModeIndex].draw(frame.data(), 320);
  EXPECT_EQ(frame[92 * 320 + 152], testing::FixturePatternValue(3, 4));
  // The draw limited the number itself: with the patterns back, 4 is
  // still the one shown.
  Pitch(3).patternCount = 13;
  EXPECT_TRUE(Shows(3, 4));

  showTwelveThenShrink();
  program.Key(VK_F2);
  EXPECT_EQ(Messages().text, "Saved pt4-4.bmp OK");
  EXPECT_FALSE(fs::exists("pt4-12.bmp"));

  showTwelveThenShrink();
  program.Key(VK_DOWN);
  EXPECT_TRUE(Shows(3, 4));

  // A state pushed out of range altogether, which no key or prompt can
  // reach: only the state itself can be set so.
  PatternMode().pitchIndex = 9;
  PatternMode().patternNumber = -3;
  program.Key(VK_HOME);
  EXPECT_TRUE(Shows(5, 0));
}

TEST_F(PatternModeTest, GoToAcceptsOnlyPatternsOfThePitch) {
  MakePitch(0, 40);
  Show(0, 7);
  struct Case {
    const char* typed;
    int shown;
    bool refused;
  };
  const Case cases[] = {{"40", 7, true},
                        {"39", 39, false},
                        {"999", 39, true},
                        {"0", 0, false},
                        {"012", 12, false}};
  for (const Case& c : cases) {
    Type('G', c.typed);
    EXPECT_TRUE(Shows(0, c.shown)) << c.typed;
    EXPECT_EQ(Messages().text, c.refused ? "Pattern number out of range" : "")
        << c.typed;
    EXPECT_EQ(Messages().keyCapture, nullptr) << c.typed;
  }
  EXPECT_TRUE(NothingUnsaved());
}

// --- deleting ---------------------------------------------------------------

TEST_F(PatternModeTest, DeleteMovesLaterPatternsDownAndRepointsEveryEntry) {
  MakePitch(0, 40);
  PitchSet& pitch = Pitch(0);
  // Entries that name pattern 5, patterns above and below it, with offsets
  // inside a pattern, and patterns past the block, in row 0, in the image
  // and past entry 2267. (An offset that reaches into pattern 5 is kept
  // out of the image: its tile changes with the move.)
  struct Entry {
    size_t index;
    uint32_t before, after;
  };
  const Entry entries[] = {
      {0, 5 * 256, 0},
      {1, 6 * 256, 5 * 256},
      {41, 5 * 256 + 17, 0},
      {42, 4 * 256, 4 * 256},
      {43, 6 * 256 + 3, 5 * 256 + 3},
      {44, 45 * 256, 44 * 256},
      {100, 39 * 256, 38 * 256},
      {2267, 5 * 256, 0},
      {2268, 7 * 256, 6 * 256},
      {2280, 4 * 256 + 255, 4 * 256 + 255},
      {2300, 200 * 256, 199 * 256},
      {2309, 0, 0},
  };
  for (const Entry& e : entries) pitch.layout[e.index] = e.before;
  std::vector<uint32_t> expected = pitch.layout;
  for (uint32_t& v : expected) v = v / 256 == 5 ? 0 : v / 256 > 5 ? v - 256 : v;
  for (const Entry& e : entries) ASSERT_EQ(expected[e.index], e.after);

  Show(0, 5);
  const std::vector<uint8_t> imageBefore = PitchImage(0);
  const std::vector<uint32_t> layoutBefore = pitch.layout;
  const size_t blockSize = pitch.block.size();
  RenderPitch(std::vector<uint8_t>(64000).data(), 0, 0, 320, 0, false, false);
  ASSERT_TRUE(Pitches().cache.valid);

  program.Key(VK_DELETE);
  EXPECT_EQ(Messages().text, "Delete pattern? (y/n)");
  program.Key('Y');

  EXPECT_EQ(pitch.patternCount, 39);
  EXPECT_EQ(pitch.block.size(), blockSize);
  for (int p = 0; p < 39; ++p)
    EXPECT_EQ(PatternOf(0, p), Distinct(p < 5 ? p : p + 1)) << p;
  EXPECT_EQ(pitch.layout, expected);
  EXPECT_FALSE(Pitches().cache.valid);
  EXPECT_TRUE(Shows(0, 5));
  EXPECT_TRUE(pitch.modified);
  EXPECT_TRUE(Pitches().layoutsModified);
  EXPECT_TRUE(Shell().appFlags & AF_UNSAVED);
  EXPECT_FALSE(Pitch(1).modified);

  // Tiles that showed 5 show pattern 0; all others the same image.
  const std::vector<uint8_t> imageAfter = PitchImage(0);
  int repointed = 0;
  for (int k = 1; k <= 53; ++k) {
    for (int c = 0; c < 42; ++c) {
      const uint32_t old = layoutBefore[static_cast<size_t>(42 * k + c)];
      const PatternBytes want =
          old / 256 == 5 ? Distinct(0) : Tile(imageBefore, k, c);
      repointed += old / 256 == 5;
      ASSERT_EQ(Tile(imageAfter, k, c), want) << k << "," << c;
    }
  }
  EXPECT_GT(repointed, 10);
}

TEST_F(PatternModeTest, DeletingTheLastPatternShowsTheNewLastOne) {
  Show(2, 11);  // pitch 3: 12 patterns
  program.Key(VK_DELETE);
  program.Key('Y');
  EXPECT_EQ(Pitch(2).patternCount, 11);
  EXPECT_TRUE(Shows(2, 10));
  for (uint32_t v : Pitch(2).layout) ASSERT_LT(v / 256, 11u);

  // The delete itself moves on to the new last pattern, before anything
  // draws: a pattern count that grows back afterwards does not bring the
  // deleted number back.
  Show(2, 10);
  DeletePattern();
  Pitch(2).patternCount = 11;
  EXPECT_TRUE(Shows(2, 9));
}

TEST_F(PatternModeTest, NoOrEscapeAtTheQuestionDeletesNothing) {
  const std::vector<uint8_t> block = Pitch(0).block;
  const std::vector<uint32_t> layout = Pitch(0).layout;
  for (int answer : {int{'N'}, VK_ESCAPE}) {
    Show(0, 3);
    program.Key(VK_DELETE);
    program.Key(answer);
    EXPECT_EQ(Messages().keyCapture, nullptr);
    EXPECT_EQ(Pitch(0).patternCount, 10);
    EXPECT_EQ(Pitch(0).block, block);
    EXPECT_EQ(Pitch(0).layout, layout);
    EXPECT_TRUE(NothingUnsaved());
  }
  EXPECT_TRUE(program.running());
}

TEST_F(PatternModeTest, TheOnlyPatternOfAPitchIsNotDeleted) {
  MakePitch(4, 1);
  const std::vector<uint8_t> block = Pitch(4).block;
  Show(4, 0);
  program.Key(VK_DELETE);
  EXPECT_EQ(Messages().text, "Can't delete the only pattern");
  EXPECT_EQ(Messages().keyCapture, nullptr);  // no question asked
  DeletePattern();                            // nor by a direct call
  EXPECT_EQ(Pitch(4).patternCount, 1);
  EXPECT_EQ(Pitch(4).block, block);
  EXPECT_TRUE(NothingUnsaved());
}

// A pitch whose block file was empty: nothing to show, save, replace or
// delete, and no number is a pattern.
TEST_F(PatternModeTest, APitchWithoutPatternsRefusesEverything) {
  Pitch(5).block.clear();
  Pitch(5).patternCount = 0;
  Show(5, 0);
  GuardedFrame frame;
  program.DrawInFullScreen(kPatternModeIndex, frame.data(), frame.pitch());
  EXPECT_EQ(frame.At(152, 92), 3);
  EXPECT_EQ(frame.At(167, 107), 3);
  program.Key(VK_F2);
  EXPECT_EQ(Messages().text, "Save failed");
  EXPECT_FALSE(fs::exists("pt6-0.bmp"));
  program.Key(VK_DELETE);
  EXPECT_EQ(Messages().text, "Can't delete the only pattern");
  Type('G', "0");
  EXPECT_EQ(Messages().text, "Pattern number out of range");
  Type('C', "0");
  EXPECT_EQ(Messages().text, "Pattern number out of range");
  ASSERT_EQ(ExportPatternBitmap(0, 0), 1);
  fs::rename("pt1-0.bmp", "pt6-0.bmp");
  program.Key(VK_INSERT);
  EXPECT_EQ(Messages().text, "Error replacing pattern with pt6-0.bmp");
  EXPECT_TRUE(Pitch(5).block.empty());
  EXPECT_TRUE(NothingUnsaved());
}

// --- changing a pattern's number --------------------------------------------

TEST_F(PatternModeTest, ChangingTheNumberExchangesPixelsNotTheLayout) {
  MakePitch(1, 20);
  const std::vector<uint32_t> layout = Pitch(1).layout;
  const std::vector<uint8_t> imageBefore = PitchImage(1);
  Show(1, 3);
  RenderPitch(std::vector<uint8_t>(64000).data(), 0, 0, 320, 1, false, false);
  ASSERT_TRUE(Pitches().cache.valid);
  Type('C', "7");
  EXPECT_EQ(Messages().text, "");
  EXPECT_TRUE(Shows(1, 7));
  EXPECT_EQ(PatternOf(1, 7), Distinct(3));
  EXPECT_EQ(PatternOf(1, 3), Distinct(7));
  for (int p : {0, 2, 4, 6, 8, 19}) EXPECT_EQ(PatternOf(1, p), Distinct(p));
  EXPECT_EQ(Pitch(1).layout, layout);
  EXPECT_TRUE(Pitch(1).modified);
  EXPECT_TRUE(Pitches().patternsModified);
  EXPECT_FALSE(Pitches().layoutsModified);
  EXPECT_TRUE(Shell().appFlags & AF_UNSAVED);
  EXPECT_FALSE(Pitches().cache.valid);

  // Tiles of 3 show the old 7 and the other way round.
  const std::vector<uint8_t> imageAfter = PitchImage(1);
  for (int k = 1; k <= 53; ++k) {
    for (int c = 0; c < 42; ++c) {
      const uint32_t n = layout[static_cast<size_t>(42 * k + c)] / 256;
      const PatternBytes want = n == 3   ? Distinct(7)
                                : n == 7 ? Distinct(3)
                                         : Tile(imageBefore, k, c);
      ASSERT_EQ(Tile(imageAfter, k, c), want) << k << "," << c;
    }
  }
}

TEST_F(PatternModeTest, ChangingToTheSameOrAMissingNumberChangesNothing) {
  MakePitch(1, 20);
  const std::vector<uint8_t> block = Pitch(1).block;
  Show(1, 3);
  struct Case {
    const char* typed;
    const char* message;  // "": the prompt cleared and nothing else shown
  };
  const Case cases[] = {{"3", ""},
                        {"20", "Pattern number out of range"},
                        {"999", "Pattern number out of range"}};
  for (const Case& c : cases) {
    Type('C', c.typed);
    EXPECT_EQ(Messages().text, c.message) << c.typed;
    EXPECT_TRUE(Shows(1, 3)) << c.typed;
    EXPECT_EQ(Pitch(1).block, block) << c.typed;
  }
  EXPECT_TRUE(NothingUnsaved());
  // The last pattern is a valid target.
  EXPECT_EQ(SwapPatterns(19), 1);
  EXPECT_EQ(PatternOf(1, 19), Distinct(3));
}

// --- the draw ---------------------------------------------------------------

TEST_F(PatternModeTest, DrawShowsThePatternInTheMiddleAtEveryZoom) {
  MakePitch(2, 12);
  Show(2, 9);
  const PatternBytes pattern = Distinct(9);
  struct Case {
    int zoom, left, top;  // where the pattern's top-left pixel lands
  };
  // The enlarged window starts at (x0, y0) = ((z-1)*320/2z, (z-1)*200/2z).
  for (const Case c : {Case{1, 152, 92}, Case{2, 144, 84}, Case{3, 138, 78},
                       Case{10, 80, 20}}) {
    SetZoom(c.zoom);
    GuardedFrame wide;
    ASSERT_EQ(
        program.DrawInFullScreen(kPatternModeIndex, wide.data(), wide.pitch()),
        wide.data());
    std::vector<uint8_t> plain(64000, 0xEE);
    program.DrawInFullScreen(kPatternModeIndex, plain.data(), 320);
    EXPECT_TRUE(wide.GuardIntact()) << c.zoom;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        ASSERT_EQ(wide.At(x, y), plain[static_cast<size_t>(y) * 320 + x])
            << c.zoom << " " << x << "," << y;
    for (int py = 0; py < 16; ++py)
      for (int px = 0; px < 16; ++px)
        ASSERT_EQ(wide.At(c.left + px * c.zoom + c.zoom - 1,
                          c.top + py * c.zoom + c.zoom - 1),
                  pattern[static_cast<size_t>(py * 16 + px)])
            << c.zoom << " " << px << "," << py;
    // Colour 3 around it, below the title.
    EXPECT_EQ(wide.At(c.left - 1, c.top + c.zoom), 3) << c.zoom;
    EXPECT_EQ(wide.At(c.left + 16 * c.zoom, c.top + c.zoom), 3) << c.zoom;
    EXPECT_EQ(wide.At(c.left + c.zoom, c.top + 16 * c.zoom), 3) << c.zoom;
    EXPECT_EQ(wide.At(319, 199), 3) << c.zoom;
  }
}

// The title is drawn after the enlargement, at normal size: the same at
// every zoom, and different for another pitch.
TEST_F(PatternModeTest, TheTitleIsDrawnAtNormalSizeOverTheEnlargement) {
  auto titleRows = [this](int zoom, int pitch, int pattern) {
    Show(pitch, pattern);
    SetZoom(zoom);
    std::vector<uint8_t> frame(64000);
    PatternModeDraw(frame.data(), 320);
    return std::vector<uint8_t>(frame.begin(), frame.begin() + 320 * 12);
  };
  const auto title = titleRows(1, 0, 3);
  EXPECT_NE(std::count(title.begin(), title.end(), 3), 320 * 12);
  EXPECT_EQ(titleRows(10, 0, 3), title);
  EXPECT_NE(titleRows(1, 1, 3), title);
  EXPECT_NE(titleRows(1, 0, 4), title);
}

// --- bitmaps ----------------------------------------------------------------

struct BitmapShape {
  int32_t width = 16, height = 16;
  uint16_t type = kBmpType, bits = 8;
  uint32_t compression = 0;
  uint32_t infoSize = 40;
  uint32_t gap = 0;  // bytes between the colour table and the rows
};

// A bitmap in the pitch palette of 16 x 16 top-down pixels in the given shape
// (with a negative height the rows are stored top-down).
std::vector<uint8_t> PatternFile(const BitmapShape& s,
                                 const PatternBytes& pixels) {
  BitmapFileHeader fh;
  BitmapInfoHeader ih;
  BuildBmpHeaders(256, 16, 16, fh, ih);
  fh.bfType = s.type;
  fh.bfOffBits = 14 + s.infoSize + 1024 + s.gap;
  ih.biSize = s.infoSize;
  ih.biWidth = s.width;
  ih.biHeight = s.height;
  ih.biBitCount = s.bits;
  ih.biCompression = s.compression;
  std::vector<uint8_t> out;
  const auto f = EncodeFileHeader(fh);
  const auto i = EncodeInfoHeader(ih);
  out.insert(out.end(), f.begin(), f.end());
  out.insert(out.end(), i.begin(), i.end());
  out.resize(14 + s.infoSize, 0);
  // The colour table the export writes, and a gap of bytes that are no
  // pattern's pixels.
  for (const RgbQuad& q : PaletteToBmpColours(PitchPalette(), 256))
    out.insert(out.end(), q.begin(), q.end());
  for (int k = 0; k < static_cast<int>(s.gap); ++k)
    out.push_back(static_cast<uint8_t>(0xC0 | (k & 0x3F)));
  const int stride = BmpStride(std::abs(s.width));
  for (int r = 0; r < std::abs(s.height); ++r) {
    const int row = s.height < 0 ? r : 15 - r;
    for (int x = 0; x < stride; ++x)
      out.push_back(
          row < 16 && x < 16 ? pixels[static_cast<size_t>(row * 16 + x)] : 0);
  }
  return out;
}

TEST_F(PatternModeTest, F2WritesTheBitmapInTheColoursOfTheCurrentType) {
  Show(1, 0);
  for (int i = 0; i < 5; ++i) program.Key(VK_SPACE);  // type 5, dry
  program.Key(VK_F2);
  EXPECT_EQ(Messages().text, "Saved pt2-0.bmp OK");
  const auto bmp = ReadFile("pt2-0.bmp");
  ASSERT_EQ(bmp.size(), 1334u);
  EXPECT_EQ(bmp[10] | bmp[11] << 8, 1078);
  EXPECT_EQ(bmp[22], 16);  // biHeight positive: rows bottom first
  for (int i = 0; i < 256; ++i) {
    const size_t at = 54 + 4 * static_cast<size_t>(i);
    ASSERT_EQ(bmp[at + 2], PitchPalette()[3 * i]) << i;
    ASSERT_EQ(bmp[at + 1], PitchPalette()[3 * i + 1]) << i;
    ASSERT_EQ(bmp[at], PitchPalette()[3 * i + 2]) << i;
  }
  EXPECT_EQ(bmp[54 + 2], 144);  // entry 0 of dry: 72, 72, 0
  EXPECT_EQ(bmp[54 + 1], 144);
  EXPECT_EQ(bmp[54], 0);
  // Byte 17 of each fixture pattern is 3: row 1, so the file's row 14.
  EXPECT_EQ(bmp[1078 + 14 * 16 + 1], 3);
  EXPECT_EQ(bmp[1078 + 15 * 16 + 1], testing::FixturePatternValue(1, 0));

  program.Key(VK_BACK);
  program.Key(VK_F2);
  EXPECT_EQ(ReadFile("pt2-0.bmp")[54 + 2], 112);  // normal: 56, 72, 0
  EXPECT_TRUE(NothingUnsaved());
}

TEST_F(PatternModeTest, F2ThatCannotWriteSaysSaveFailed) {
  fs::create_directory("pt1-0.bmp");  // a name that cannot be a file
  Show(0, 0);
  program.Key(VK_F2);
  EXPECT_EQ(Messages().text, "Save failed");
}

TEST_F(PatternModeTest, ExportThenImportGivesThePatternBack) {
  MakePitch(2, 12);
  Show(2, 6);
  program.Key(VK_F2);
  Pitch(2).MutablePattern(6)[0] ^= 0xFF;
  Pitch(2).MutablePattern(6)[255] ^= 0xFF;
  program.Key(VK_INSERT);
  EXPECT_EQ(Messages().text, "Pattern replaced with pt3-6.bmp OK");
  EXPECT_EQ(PatternOf(2, 6), Distinct(6));
  EXPECT_TRUE(Pitch(2).modified);
  EXPECT_TRUE(Pitches().patternsModified);
  EXPECT_TRUE(Shell().appFlags & AF_UNSAVED);
}

// Space steps through the types; a pattern exported in one comes back in
// every other, its pixels in the entries the types recolour included.
TEST_F(PatternModeTest, AnExportInOneTypeImportsInEveryOther) {
  MakePitch(3, 4);
  Show(3, 1);
  PatternBytes pixels = Distinct(1);
  for (size_t i = 0; i < pixels.size(); i += 3) pixels[i] = i % 2 ? 7 : 106;
  Pitch(3).block.assign(pixels.begin(), pixels.end());
  Pitch(3).block.resize(4 * kPatternBytes, 0);
  Show(3, 0);
  for (int exported = 0; exported < kPitchTypeCount; ++exported) {
    for (int i = 0; i < kPitchTypeCount; ++i) program.Key(VK_BACK);
    for (int i = 0; i < exported; ++i) program.Key(VK_SPACE);
    ASSERT_EQ(Pitches().currentPitchType, exported);
    program.Key(VK_F2);
    ASSERT_EQ(Messages().text, "Saved pt4-0.bmp OK");
    for (int shown = 0; shown < kPitchTypeCount; ++shown) {
      if (shown == exported) continue;
      for (int i = 0; i < kPitchTypeCount; ++i) program.Key(VK_BACK);
      for (int i = 0; i < shown; ++i) program.Key(VK_SPACE);
      Pitch(3).MutablePattern(0)[5] ^= 0x55;
      program.Key(VK_INSERT);
      ASSERT_EQ(Messages().text, "Pattern replaced with pt4-0.bmp OK")
          << exported << " shown in " << shown;
      EXPECT_EQ(PatternOf(3, 0), pixels) << exported << " shown in " << shown;
    }
  }
}

TEST_F(PatternModeTest, InsertFindsTheRowsAtTheirOffsetPastLargerHeaders) {
  Show(0, 2);
  RenderPitch(std::vector<uint8_t>(64000).data(), 0, 0, 320, 0, false, false);
  int seed = 50;
  // The last one stores its rows top-down.
  for (const auto& [infoSize, gap] : {std::pair{40u, 0u},
                                      {108u, 0u},
                                      {124u, 0u},
                                      {124u, 9u},
                                      {40u, 30u},
                                      {56u, 0u}}) {
    BitmapShape shape;
    shape.infoSize = infoSize;
    shape.gap = gap;
    if (infoSize == 56) shape.height = -16;
    const PatternBytes pixels = Distinct(++seed);
    WriteFile("pt1-2.bmp", PatternFile(shape, pixels));
    program.Key(VK_INSERT);
    EXPECT_EQ(Messages().text, "Pattern replaced with pt1-2.bmp OK")
        << infoSize << "/" << gap;
    EXPECT_EQ(PatternOf(0, 2), pixels) << infoSize << "/" << gap;
    EXPECT_FALSE(Pitches().cache.valid);
  }
  EXPECT_EQ(PatternOf(0, 1).front(), testing::FixturePatternValue(0, 1));
  EXPECT_EQ(PatternOf(0, 3).front(), testing::FixturePatternValue(0, 3));
}

TEST_F(PatternModeTest, InsertRefusesOtherBitmapsAndChangesNothing) {
  Show(0, 2);
  const std::vector<uint8_t> block = Pitch(0).block;
  const PatternBytes pixels = Distinct(77);
  auto shaped = [&](auto change) {
    BitmapShape s;
    change(s);
    return PatternFile(s, pixels);
  };
  const auto good = PatternFile({}, pixels);
  auto offBits = [&](uint32_t value) {
    auto f = good;
    for (int b = 0; b < 4; ++b)
      f[10 + b] = static_cast<uint8_t>(value >> 8 * b);
    return f;
  };
  // The colour of the first pixel's index made one no pitch colour has:
  // theirs are all multiples of 4.
  auto foreign = good;
  foreign[54 + 4 * static_cast<size_t>(pixels[0])] = 1;
  struct Case {
    const char* what;
    std::vector<uint8_t> bitmap;  // empty: no file
    std::string message;
  };
  const std::string kRefused = "Error replacing pattern with pt1-2.bmp\n";
  const Case cases[] = {
      {"missing", {}, "pt1-2.bmp not found."},
      {"17 wide", shaped([](BitmapShape& s) { s.width = 17; }),
       kRefused + "a pattern bitmap is 16x16"},
      {"15 high", shaped([](BitmapShape& s) { s.height = 15; }),
       kRefused + "a pattern bitmap is 16x16"},
      {"24-bit rows of 8 bits", shaped([](BitmapShape& s) { s.bits = 24; }),
       kRefused + "the pixel rows are cut short"},
      {"2-bit", shaped([](BitmapShape& s) { s.bits = 2; }),
       kRefused + "2 bits per pixel: save with 8"},
      {"run-length without its end",
       shaped([](BitmapShape& s) { s.compression = 1; }),
       kRefused + "the compressed pixels are cut short"},
      {"JPEG", shaped([](BitmapShape& s) { s.compression = 4; }),
       kRefused + "compression 4: save uncompressed"},
      {"not BM", shaped([](BitmapShape& s) { s.type = 0x4142; }),
       kRefused + "not a bitmap file"},
      {"headers cut short",
       {good.begin(), good.begin() + 53},
       kRefused + "the bitmap headers are cut short"},
      {"rows cut short",
       {good.begin(), good.end() - 1},
       kRefused + "the pixel rows are cut short"},
      {"rows past the end", offBits(1079),
       kRefused + "the pixel rows are cut short"},
      {"offset far past the end", offBits(0xFFFFFF00u),
       kRefused + "the pixel rows are cut short"},
      {"offset inside the headers", offBits(40),
       kRefused + "the pixel offset points into the headers"},
      {"a colour not in the palette", foreign,
       kRefused + "colours not in the pitch palette:\nkeep the exported "
                  "palette\nor save it as 24-bit colour"},
  };
  for (const Case& c : cases) {
    fs::remove("pt1-2.bmp");
    if (!c.bitmap.empty()) WriteFile("pt1-2.bmp", c.bitmap);
    program.Key(VK_INSERT);
    EXPECT_EQ(Messages().text, c.message) << c.what;
    EXPECT_EQ(Messages().placement, 0x24) << c.what;
    EXPECT_EQ(Pitch(0).block, block) << c.what;
  }
  EXPECT_TRUE(NothingUnsaved());
}

// --- saving at exit ---------------------------------------------------------

TEST_F(PatternModeTest, ExitWritesOnlyTheChangedPitchesWithTheShorterBlock) {
  std::array<std::vector<uint8_t>, 6> dat, blk;
  for (int i = 0; i < 6; ++i) {
    dat[i] = ReadFile(PitchFileName(i, "dat"));
    blk[i] = ReadFile(PitchFileName(i, "blk"));
  }
  Show(1, 4);
  program.Key(VK_DELETE);
  program.Key('Y');
  Show(3, 2);
  Type('C', "5");
  program.Key(VK_ESCAPE);
  program.Key('Y');
  EXPECT_FALSE(program.running());
  for (int i : {0, 2, 4, 5}) {
    EXPECT_EQ(ReadFile(PitchFileName(i, "dat")), dat[i]) << i;
    EXPECT_EQ(ReadFile(PitchFileName(i, "blk")), blk[i]) << i;
  }
  // Pitch 2: pattern 4 gone, the block one pattern shorter.
  const auto block2 = ReadFile(PitchFileName(1, "blk"));
  ASSERT_EQ(block2.size(), 10u * 256);
  EXPECT_EQ(block2[4 * 256], testing::FixturePatternValue(1, 5));
  EXPECT_EQ(block2[9 * 256], testing::FixturePatternValue(1, 10));
  EXPECT_NE(ReadFile(PitchFileName(1, "dat")), dat[1]);
  // Pitch 4: patterns 2 and 5 exchanged, its layout as it was.
  const auto block4 = ReadFile(PitchFileName(3, "blk"));
  ASSERT_EQ(block4.size(), 13u * 256);
  EXPECT_EQ(block4[2 * 256], testing::FixturePatternValue(3, 5));
  EXPECT_EQ(block4[5 * 256], testing::FixturePatternValue(3, 2));
  EXPECT_EQ(ReadFile(PitchFileName(3, "dat")), dat[3]);
}

}  // namespace
}  // namespace vokra
