#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/messages.h"
#include "core/shell.h"
#include "game_fixture.h"
#include "guarded_frame.h"
#include "modes/sprite/sprite_mode.h"
#include "sprite_insert.h"

namespace vokra {
namespace {

using testing::GameDir;
using testing::GuardedFrame;
using testing::Program;

class SpriteModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.WriteSprites();
    ASSERT_TRUE(program.Start());
  }
  // Shows sprite n through the "go to sprite" prompt.
  void GoTo(int n) {
    program.Key('G');
    for (char d : std::to_string(n)) program.Key(d);
    program.Key(win::VK_RETURN);
    ASSERT_EQ(Messages().keyCapture, nullptr) << n;
  }
  // The mode's picture as its record draws it into a plain frame.
  std::vector<uint8_t> Drawn() {
    std::vector<uint8_t> buffer(64000, 0xEE);
    const uint8_t* frame =
        program.DrawInFullScreen(kSpriteModeIndex, buffer.data(), 320);
    return std::vector<uint8_t>(frame, frame + 64000);
  }
  // The draw into a frame of pitch 352 (a full-screen back surface) must
  // give the same picture as into one of pitch 320 and must not touch the
  // bytes past column 319.
  void ExpectSameAtBothPitches() {
    std::vector<uint8_t> plain(64000, 0xEE);
    ASSERT_EQ(program.DrawInFullScreen(kSpriteModeIndex, plain.data(), 320),
              plain.data());
    GuardedFrame wide;
    ASSERT_EQ(
        program.DrawInFullScreen(kSpriteModeIndex, wide.data(), wide.pitch()),
        wide.data());
    EXPECT_TRUE(wide.GuardIntact());
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        ASSERT_EQ(wide.At(x, y), plain[static_cast<size_t>(y) * 320 + x])
            << x << "," << y;
  }
  GameDir dir;
  Program program;
};

TEST_F(SpriteModeTest, DrawsTheSameIntoAWiderPitch) {
  GoTo(400);
  program.Key(win::VK_ADD);
  program.Key(win::VK_ADD);  // zoom 3
  program.Key('I');          // the information box on
  ExpectSameAtBothPitches();
  GoTo(1210);
  program.Key(win::VK_SUBTRACT);
  program.Key(win::VK_SUBTRACT);
  ExpectSameAtBothPitches();
}

TEST_F(SpriteModeTest, PitchPaletteSpritesShowThroughIndices0x71To0x7F) {
  for (int n : {1208, 1209, 1272, 1273}) {
    GoTo(n);
    program.Key('2');  // background 1
    std::vector<uint8_t> buffer(64000, 0);
    // A change of palette gives the draw a new frame, which it returns.
    const uint8_t* frame =
        Shell().modes[kSpriteModeIndex].draw(buffer.data(), 320);
    const bool pitchColours = n >= 1209 && n <= 1272;
    EXPECT_EQ(Shell().currentPalette,
              pitchColours ? &BasePitchPalette : &StandardPalette);
    const SpriteRecord& r = Sprites().table[n];
    const int x0 = (320 - r.width) / 2, y0 = (200 - r.height) / 2;
    const uint8_t v = testing::FixturePixel(n, 0, 0);
    EXPECT_EQ(frame[static_cast<size_t>(y0) * 320 + x0],
              pitchColours ? (v | 0x70) : v)
        << n;
    // The background: index 1 becomes the pitch palette's 254.
    EXPECT_EQ(frame[199 * 320 + 319], pitchColours ? 254 : 1) << n;
  }
}

TEST_F(SpriteModeTest, NumbersWrapByJumpingToTheOtherEnd) {
  struct Case {
    int16_t start;
    int key;
    int16_t shown;
  };
  const Case cases[] = {{1330, win::VK_NEXT, 0}, {5, win::VK_PRIOR, 1333},
                        {0, win::VK_LEFT, 1333}, {1333, win::VK_SPACE, 0},
                        {0, win::VK_BACK, 1333}, {700, win::VK_END, 1333}};
  for (const Case& c : cases) {
    GoTo(c.shown);
    const std::vector<uint8_t> want = Drawn();
    GoTo(c.start);
    ASSERT_NE(Drawn(), want) << c.start;
    program.Key(c.key);
    // The same picture, number included, as sprite c.shown itself.
    EXPECT_EQ(Drawn(), want) << c.start << " " << c.key;
  }
}

TEST_F(SpriteModeTest, RevertReloadsOnlyModifiedFilesAndRecomputesUnsaved) {
  auto& team1 = Sprites().files[2];
  SpriteRecord& r = Sprites().table[341];
  const auto original = r.pixels;
  const uint32_t size = team1.size;
  testing::InsertSpriteBitmap(program, 341, 40, r.height, 1);
  ASSERT_NE(r.pixels, original);
  ASSERT_NE(team1.size, size);
  ASSERT_TRUE(team1.modified);
  ASSERT_TRUE(Shell().appFlags & AF_UNSAVED);
  program.Key('R', {win::VK_CONTROL});
  program.Key('Y');
  EXPECT_EQ(r.pixels, original);
  EXPECT_EQ(team1.size, size);
  EXPECT_FALSE(team1.modified);
  EXPECT_FALSE(Shell().appFlags & AF_UNSAVED);
}

}  // namespace
}  // namespace vokra
