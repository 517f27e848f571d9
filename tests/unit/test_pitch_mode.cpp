// PITCH MODE: polled and accelerated scrolling, the keys of both modes, the
// edit cursor and its timer, and the keyboard-device fallback.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "core/frame_clock.h"
#include "core/messages.h"
#include "core/mode.h"
#include "core/pitch_data.h"
#include "core/shell.h"
#include "game_fixture.h"
#include "guarded_frame.h"
#include "modes/pitch/pitch_mode.h"
#include "pitch_cursor.h"

namespace vokra {
namespace {

using namespace win;
using testing::FixtureTilePattern;
using testing::GameDir;
using testing::Program;

// With the frame clock at 70 frames a second on the headless clock, frames
// come 15 and 14 ms apart: ten frames take 145 ms.
constexpr int kTenFramesMs = 145;

class PitchModeTest : public ::testing::Test {
 protected:
  explicit PitchModeTest(platform::HeadlessOptions options = {})
      : program(options) {}
  void SetUp() override {
    dir.WriteSprites();
    ASSERT_TRUE(program.Start());
    program.Key(VK_F7);
    ASSERT_EQ(Shell().currentMode, kPitchModeIndex);
  }
  void Hold(int vk) { program.Hold(vk); }
  void Release(int vk) { program.Release(vk); }
  int Beeps() const {
    return static_cast<int>(
        std::count(program.lines.begin(), program.lines.end(), "beep"));
  }
  static int ViewX() { return CurrentPitchView().x; }
  static int ViewY() { return CurrentPitchView().y; }

  // One polled frame with the arrow down.
  static void Polled(uint32_t vk) {
    EXPECT_EQ(Shell().modes[kPitchModeIndex].key(vk, kPolledKey), 1);
  }
  // Moves the view along one axis by polled frames of a fresh start: 2
  // pixels each, an odd distance begins with 2 + 3.
  static void PolledBy(uint32_t forward, uint32_t back, int distance) {
    int moved = 0;
    if (distance % 2 != 0) {
      ResetScrollStep();
      Polled(forward);
      Polled(forward);
      moved = 5;
    }
    for (; moved < distance; moved += 2) {
      ResetScrollStep();
      Polled(forward);
    }
    for (; moved > distance; moved -= 2) {
      ResetScrollStep();
      Polled(back);
    }
    ResetScrollStep();
  }
  // Outside edit mode: the view at (x, y), reached from Home by scrolling.
  void ScrollTo(int x, int y) {
    program.Key(VK_HOME);
    PolledBy(VK_RIGHT, VK_LEFT, x);
    PolledBy(VK_DOWN, VK_UP, y);
    ASSERT_EQ(ViewX(), x);
    ASSERT_EQ(ViewY(), y);
  }
  void CursorTo(int x, int y) { testing::MoveEditCursorTo(program, x, y); }
  // In edit mode: the view at (x, y). A view on the tile grid is scrolled
  // to outside edit mode; one 8 pixels off it (from the bottom that End
  // reaches) is pushed there by the cursor.
  void EditViewAt(int x, int y) {
    if (y % kPatternSize == 0) {
      program.Key('E', {VK_CONTROL});
      ScrollTo(x, y);
      program.Key('E', {VK_CONTROL});
    } else {
      program.Key(VK_END);
      CursorTo(0, 0);
      while (ViewY() > y) program.Key(VK_UP);
      while (ViewX() > x) program.Key(VK_LEFT);
    }
    ASSERT_EQ(ViewX(), x);
    ASSERT_EQ(ViewY(), y);
  }
  // The mode's picture, drawn through its record, is the pitch at the
  // current view in the given state; outside edit mode with the title over
  // its top rows.
  ::testing::AssertionResult Shows(int pitchIndex, bool editMode,
                                   bool showNumbers) {
    std::vector<uint8_t> drawn(64000), want(64000);
    const uint8_t* frame =
        program.DrawInFullScreen(kPitchModeIndex, drawn.data(), 320);
    if (frame != drawn.data())
      return ::testing::AssertionFailure() << "another frame";
    RenderPitch(want.data(), static_cast<uint32_t>(ViewX()),
                static_cast<uint32_t>(ViewY()), 320, pitchIndex, editMode,
                showNumbers);
    const size_t titleEnd = editMode ? 0 : 20 * 320;
    const bool titled =
        !std::equal(drawn.begin(), drawn.begin() + 20 * 320, want.begin());
    if (titled == editMode)
      return ::testing::AssertionFailure()
             << (editMode ? "a title in edit mode" : "no title");
    if (!std::equal(drawn.begin() + static_cast<ptrdiff_t>(titleEnd),
                    drawn.end(),
                    want.begin() + static_cast<ptrdiff_t>(titleEnd)))
      return ::testing::AssertionFailure()
             << "not pitch index " << pitchIndex
             << (editMode ? " in" : " outside") << " edit mode with"
             << (showNumbers ? "" : "out") << " numbers";
    return ::testing::AssertionSuccess();
  }
  static bool CursorTimerRunning() {
    return std::any_of(
        Shell().timers.begin(), Shell().timers.end(),
        [](const ShellState::Timer& t) { return t.id == kCursorTimer; });
  }
  // Ten polled frames move 2 + 3 + 4 + 5 + 6 * 6 pixels; the key-down message
  // itself moves nothing; releasing the arrow starts again at 2.
  void ExpectPolledScrolling() {
    Hold(VK_RIGHT);
    EXPECT_EQ(ViewX(), 0);
    program.Wait(kTenFramesMs);
    EXPECT_EQ(ViewX(), 50);
    program.Wait(15);
    EXPECT_EQ(ViewX(), 56);
    Release(VK_RIGHT);
    program.Wait(14);
    EXPECT_EQ(ViewX(), 56);
    Hold(VK_DOWN);
    program.Wait(15);
    EXPECT_EQ(ViewY(), 2);
    Release(VK_DOWN);
  }
  GameDir dir;
  Program program;
};

class PitchModeWithoutDeviceTest : public PitchModeTest {
 protected:
  PitchModeWithoutDeviceTest() : PitchModeTest(WithoutDevice()) {}
  static platform::HeadlessOptions WithoutDevice() {
    platform::HeadlessOptions o;
    o.keyboardDevice = false;
    return o;
  }
};

// The back end is told where each frame lies on the pitch, so that it can
// move what the window shows instead of drawing it again; other modes'
// frames lie nowhere.
TEST_F(PitchModeTest, FramesSayWhereTheyLieOnThePitch) {
  program.Wait(kTenFramesMs);
  std::optional<platform::FrameOrigin> origin =
      program.platform().FrameOriginHinted();
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->x, ViewX());
  EXPECT_EQ(origin->y, ViewY());
  const int y = ViewY();
  program.Key(VK_NEXT);
  program.Wait(kTenFramesMs);
  ASSERT_GT(ViewY(), y);
  origin = program.platform().FrameOriginHinted();
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->y, ViewY());
  program.Key(VK_F5);
  program.Wait(kTenFramesMs);
  EXPECT_FALSE(program.platform().FrameOriginHinted());
}

TEST_F(PitchModeTest, HeldArrowsAreReadFromTheKeyboardDevice) {
  ASSERT_TRUE(Shell().appFlags & AF_KEYBOARD_DEVICE);
  ExpectPolledScrolling();
}

TEST_F(PitchModeWithoutDeviceTest, HeldArrowsAreReadFromTheKeyboardState) {
  ASSERT_FALSE(Shell().appFlags & AF_KEYBOARD_DEVICE);
  ExpectPolledScrolling();
}

TEST_F(PitchModeTest, DeviceFailingWhileInactiveIsKept) {
  Hold(VK_LEFT);
  Hold(VK_RIGHT);  // Right is polled first, Left takes it back
  program.Wait(15);
  EXPECT_EQ(ViewX(), 0);
  Release(VK_LEFT);
  program.platform().UserActivate(false);
  program.Wait(100);
  EXPECT_EQ(ViewX(), 0);
  EXPECT_TRUE(Shell().appFlags & AF_KEYBOARD_DEVICE);
  program.platform().UserActivate(true);
  program.Pump();
  program.Wait(15);
  EXPECT_GT(ViewX(), 0);
  EXPECT_TRUE(Shell().appFlags & AF_KEYBOARD_DEVICE);
}

TEST_F(PitchModeTest, DeviceFailingWhileActiveGivesWayToTheKeyboardState) {
  // The device is lost behind the program's back; the window stays active.
  program.platform().ReleaseKeyboardDevice();
  Hold(VK_RIGHT);
  program.Wait(15);
  EXPECT_FALSE(Shell().appFlags & AF_KEYBOARD_DEVICE);
  EXPECT_EQ(ViewX(), 0);  // the failing frame scrolls nothing
  program.Wait(14);
  EXPECT_EQ(ViewX(), 2);
}

TEST_F(PitchModeTest, ArrowMessagesAreLeftToThePollingOutsideEditMode) {
  for (uint32_t vk : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN})
    EXPECT_EQ(PitchModeKey(vk, 1), 0) << vk;
  EXPECT_EQ(PitchModeKey(VK_RIGHT, kPolledKey), 1);
  EXPECT_EQ(ViewX(), 2);
  program.Key('E', {VK_CONTROL});
  EXPECT_EQ(PitchModeKey(VK_RIGHT, 1), 1);
  EXPECT_EQ(Pitches().cursorX, 16);
  // In edit mode the key-down message moves the cursor once; the polling
  // adds nothing while the arrow stays down.
  Hold(VK_DOWN);
  EXPECT_EQ(Pitches().cursorY, 16);
  program.Wait(100);
  EXPECT_EQ(Pitches().cursorY, 16);
  EXPECT_EQ(ViewY(), 0);
}

TEST_F(PitchModeTest, WithoutPollingArrowMessagesScrollUpToSixteenPixels) {
  StopKeyboardPolling();
  EXPECT_EQ(FrameClock().callback, nullptr);
  program.Key(VK_F5);
  program.Key(VK_F7);
  EXPECT_EQ(FrameClock().callback, nullptr);
  // The entry without polling lets a step grow to 16.
  program.platform().SetKeyHeld(VK_RIGHT, true);
  for (int i = 0; i < 20; ++i) {
    program.platform().PushEvent(
        {WM_KEYDOWN, VK_RIGHT, static_cast<intptr_t>(0x40000001)});
    program.Pump();
  }
  // 2 + 3 + ... + 16, then 16 five times.
  EXPECT_EQ(ViewX(), 135 + 5 * 16);
  Release(VK_RIGHT);
  program.Key(VK_LEFT);
  EXPECT_EQ(ViewX(), 215 - 2);
}

TEST_F(PitchModeTest, EnterAppliesTheTypeAndLeaveStopsTheClock) {
  EXPECT_EQ(FrameClock().callback, PitchScrollTick);
  // With polling a step grows only to 6: 2 + 3 + 4 + 5 + 6 + 6 + 6.
  for (int i = 0; i < 7; ++i) Polled(VK_RIGHT);
  EXPECT_EQ(ViewX(), 32);
  program.Key(VK_F5);
  EXPECT_EQ(FrameClock().callback, nullptr);
  // A type the pitch palette does not show yet: the type keys apply it at
  // once, so only the state itself can be set so.
  Pitches().currentPitchType = 6;
  program.Key(VK_F7);
  EXPECT_EQ(Shell().currentPalette, &PitchPalette());
  EXPECT_EQ(PitchPalette()[0], (72 & 0xFE) * 2);
  EXPECT_EQ(PitchPalette()[1], (56 & 0xFE) * 2);
}

TEST_F(PitchModeTest, ScrollingStopsAtTheEdges) {
  struct Case {
    int16_t x, y;
    uint32_t vk;
    int16_t wantX, wantY;
  };
  // Held Down stops at 647; PageDown and End reach 648.
  const Case cases[] = {
      {0, 644, VK_DOWN, 0, 646},  {0, 646, VK_DOWN, 0, 647},
      {0, 600, VK_NEXT, 0, 648},  {0, 647, VK_NEXT, 0, 648},
      {0, 120, VK_NEXT, 0, 220},  {0, 50, VK_PRIOR, 0, 0},
      {0, 300, VK_PRIOR, 0, 200}, {1, 1, VK_LEFT, 0, 1},
      {1, 1, VK_UP, 1, 0},        {350, 0, VK_RIGHT, 352, 0},
      {40, 40, VK_END, 352, 648}, {40, 40, VK_HOME, 0, 0},
  };
  for (const Case& c : cases) {
    ScrollTo(c.x, c.y);
    EXPECT_EQ(PitchModeKey(c.vk, kPolledKey), 1);
    EXPECT_EQ(ViewX(), c.wantX) << c.x << "," << c.y << " " << c.vk;
    EXPECT_EQ(ViewY(), c.wantY) << c.x << "," << c.y << " " << c.vk;
  }
  program.Key(VK_HOME);
  Hold(VK_DOWN);
  program.Wait(2000);
  EXPECT_EQ(ViewY(), 647);
}

TEST_F(PitchModeTest, EditModeRoundsTheViewAndBlinksTheCursor) {
  // The cursor left away from the corner by an earlier edit.
  program.Key('E', {VK_CONTROL});
  CursorTo(48, 0);
  program.Key('E', {VK_CONTROL});
  const int beeps = Beeps();
  ScrollTo(37, 90);
  program.Key('E', {VK_CONTROL});
  EXPECT_EQ(ViewX(), 32);
  EXPECT_EQ(ViewY(), 80);
  EXPECT_EQ(Pitches().cursorX, 0);
  EXPECT_EQ(Pitches().cursorY, 0);
  EXPECT_TRUE(Shows(0, true, false));
  EXPECT_EQ(Beeps(), beeps + 1);
  EXPECT_TRUE(CursorTimerRunning());
  EXPECT_EQ(Pitches().cursorPhase, 0);
  program.Wait(99);
  EXPECT_EQ(Pitches().cursorPhase, 0);
  program.Wait(1);
  EXPECT_EQ(Pitches().cursorPhase, 1);
  // The timer keeps running in another mode, and the phase wraps at 8.
  program.Key(VK_F5);
  program.Wait(800);
  EXPECT_EQ(Pitches().cursorPhase, 1);
  program.Key(VK_F7);
  program.Key('E', {VK_CONTROL});
  EXPECT_TRUE(Shows(0, false, false));
  EXPECT_FALSE(CursorTimerRunning());
  EXPECT_EQ(Beeps(), beeps + 2);
  program.Wait(500);
  EXPECT_EQ(Pitches().cursorPhase, 1);
}

TEST_F(PitchModeTest, TheCursorMovesByTilesAndPushesTheView) {
  program.Key('E', {VK_CONTROL});
  struct Case {
    int16_t viewX, viewY, cursorX, cursorY;
    uint32_t vk;
    bool ctrl;
    int16_t wantViewX, wantViewY, wantCursorX, wantCursorY;
  };
  const Case cases[] = {
      {32, 0, 0, 0, VK_LEFT, false, 16, 0, 0, 0},
      {0, 0, 0, 0, VK_LEFT, false, 0, 0, 0, 0},
      {0, 0, 16, 0, VK_LEFT, true, 0, 0, 0, 0},
      {0, 0, 288, 0, VK_RIGHT, false, 0, 0, 304, 0},
      {336, 0, 304, 0, VK_RIGHT, false, 352, 0, 304, 0},
      {352, 0, 304, 0, VK_RIGHT, true, 352, 0, 304, 0},
      {0, 16, 0, 0, VK_UP, false, 0, 0, 0, 0},
      {0, 0, 0, 176, VK_DOWN, false, 0, 0, 0, 192},
      {0, 640, 0, 192, VK_DOWN, false, 0, 647, 0, 192},
      {0, 80, 0, 64, VK_PRIOR, false, 0, 0, 0, 0},
      {0, 200, 0, 64, VK_PRIOR, false, 0, 96, 0, 0},
      {0, 560, 0, 0, VK_NEXT, false, 0, 640, 0, 192},
      {0, 32, 0, 0, VK_NEXT, false, 0, 128, 0, 192},
      {16, 16, 48, 48, VK_END, false, 352, 648, 304, 192},
      {16, 16, 48, 48, VK_HOME, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EditViewAt(c.viewX, c.viewY);
    CursorTo(c.cursorX, c.cursorY);
    program.platform().SetKeyHeld(VK_CONTROL, c.ctrl);
    EXPECT_EQ(PitchModeKey(c.vk, 1), 1);
    program.platform().SetKeyHeld(VK_CONTROL, false);
    const auto at = ::testing::Message()
                    << c.viewX << "," << c.viewY << " cursor " << c.cursorX
                    << "," << c.cursorY << " key " << c.vk;
    EXPECT_EQ(ViewX(), c.wantViewX) << at;
    EXPECT_EQ(ViewY(), c.wantViewY) << at;
    EXPECT_EQ(Pitches().cursorX, c.wantCursorX) << at;
    EXPECT_EQ(Pitches().cursorY, c.wantCursorY) << at;
  }
}

TEST_F(PitchModeTest, CtrlUpAndDownStepTheTilesPatternWithinTheBlock) {
  program.Key('E', {VK_CONTROL});
  PitchSet& pitch = Pitches().pitches[0];
  CursorTo(16, 32);
  const uint32_t original = pitch.layout[127];
  ASSERT_EQ(original, static_cast<uint32_t>(FixtureTilePattern(0, 127)) * 256);
  const std::vector<uint32_t> layoutBefore = pitch.layout;

  program.Key(VK_UP, {VK_CONTROL});
  EXPECT_EQ(pitch.layout[127], original + 256);
  EXPECT_TRUE(pitch.modified);
  EXPECT_TRUE(Pitches().layoutsModified);
  EXPECT_TRUE(Shell().appFlags & AF_UNSAVED);
  EXPECT_EQ(Pitches().cursorX, 16);
  EXPECT_EQ(Pitches().cursorY, 32);
  program.Key(VK_DOWN, {VK_CONTROL});
  EXPECT_EQ(pitch.layout, layoutBefore);

  // At the last pattern and at pattern 0 nothing changes, but the key is
  // handled and the view drawn again.
  // Only the exit question's save clears these, and it ends the program.
  Shell().appFlags &= ~AF_UNSAVED;
  Pitches().layoutsModified = false;
  pitch.modified = false;
  for (auto [value, vk] : {std::pair{9u * 256, VK_UP}, {0u, VK_DOWN}}) {
    pitch.layout[127] = value;
    RenderPitch(Shell().currentFrame, 0, 0, 320, 0, true, false);
    ASSERT_TRUE(Pitches().cache.valid);
    program.platform().SetKeyHeld(VK_CONTROL, true);
    EXPECT_EQ(PitchModeKey(static_cast<uint32_t>(vk), 1), 1);
    program.platform().SetKeyHeld(VK_CONTROL, false);
    EXPECT_EQ(pitch.layout[127], value);
    EXPECT_FALSE(Pitches().cache.valid);
  }
  EXPECT_FALSE(pitch.modified);
  EXPECT_FALSE(Pitches().layoutsModified);
  EXPECT_FALSE(Shell().appFlags & AF_UNSAVED);

  // The tile under the cursor counts the view too.
  EditViewAt(32, 16);
  CursorTo(0, 0);
  const uint32_t entry = (16 / 16 + 1) * 42 + 32 / 16;
  const uint32_t before = pitch.layout[entry];
  program.Key(VK_UP, {VK_CONTROL});
  EXPECT_EQ(pitch.layout[entry], before + 256);
}

// A pitch whose block holds no pattern: neither key changes an entry, even
// one that names a pattern past the empty block; each beeps.
TEST_F(PitchModeTest, CtrlUpAndDownLeaveTheTileOfAPitchWithoutPatterns) {
  program.Key('E', {VK_CONTROL});
  PitchSet& pitch = Pitches().pitches[0];
  pitch.block.clear();
  pitch.patternCount = 0;
  CursorTo(16, 32);
  pitch.layout[127] = 3 * 256;
  const std::vector<uint32_t> before = pitch.layout;
  const int beeps = Beeps();
  program.Key(VK_DOWN, {VK_CONTROL});
  program.Key(VK_UP, {VK_CONTROL});
  EXPECT_EQ(pitch.layout, before);
  EXPECT_EQ(Beeps(), beeps + 2);
  EXPECT_FALSE(pitch.modified);
  EXPECT_FALSE(Shell().appFlags & AF_UNSAVED);
}

TEST_F(PitchModeTest, PitchAndTypeKeysStopAtTheEnds) {
  ScrollTo(40, 60);
  for (int i = 0; i < 7; ++i) program.Key(VK_SPACE);
  EXPECT_TRUE(Shows(5, false, false));
  program.Key(VK_BACK);
  EXPECT_TRUE(Shows(4, false, false));
  for (int i = 0; i < 7; ++i) program.Key(VK_BACK);
  EXPECT_TRUE(Shows(0, false, false));
  EXPECT_EQ(ViewX(), 40);
  EXPECT_EQ(ViewY(), 60);

  for (int i = 0; i < 9; ++i) program.Key(VK_ADD);
  EXPECT_EQ(Pitches().currentPitchType, 6);
  EXPECT_EQ(PitchPalette()[3 * 78], (100 & 0xFE) * 2);
  program.Key(VK_SUBTRACT);
  EXPECT_EQ(Pitches().currentPitchType, 5);
  EXPECT_EQ(PitchPalette()[3 * 78], (89 & 0xFE) * 2);
  for (int i = 0; i < 9; ++i) program.Key(VK_SUBTRACT);
  EXPECT_EQ(Pitches().currentPitchType, 0);
  EXPECT_EQ(PitchPalette()[3 * 78], (94 & 0xFE) * 2);
}

TEST_F(PitchModeTest, LettersWithoutCtrlAreHandledAndDoNothing) {
  EXPECT_EQ(PitchModeKey('N', 1), 1);
  EXPECT_EQ(PitchModeKey('E', 1), 1);
  EXPECT_TRUE(Shows(0, false, false));  // neither numbers nor edit mode
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(PitchModeKey('Q', 1), 0);
  EXPECT_EQ(PitchModeKey(VK_DELETE, 1), 0);
  RenderPitch(Shell().currentFrame, 0, 0, 320, 0, false, false);
  program.platform().SetKeyHeld(VK_CONTROL, true);
  EXPECT_EQ(PitchModeKey('N', 1), 1);
  program.platform().SetKeyHeld(VK_CONTROL, false);
  EXPECT_FALSE(Pitches().cache.valid);
  EXPECT_TRUE(Shows(0, false, true));
}

TEST_F(PitchModeTest, TheTitleIsDrawnOnlyOutsideEditMode) {
  ScrollTo(37, 90);
  std::vector<uint8_t> plain(64000);
  RenderPitch(plain.data(), 37, 90, 320, 0, false, false);
  testing::GuardedFrame wide;
  ASSERT_EQ(
      program.DrawInFullScreen(kPitchModeIndex, wide.data(), wide.pitch()),
      wide.data());
  EXPECT_TRUE(wide.GuardIntact());
  int titlePixels = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const bool differs =
          wide.At(x, y) != plain[static_cast<size_t>(y) * 320 + x];
      if (y >= 20) {
        ASSERT_FALSE(differs) << x << "," << y;
      }
      titlePixels += differs;
    }
  EXPECT_GT(titlePixels, 50);

  program.Key('E', {VK_CONTROL});  // edit mode: the view rounded to tiles
  RenderPitch(plain.data(), static_cast<uint32_t>(ViewX()),
              static_cast<uint32_t>(ViewY()), 320, 0, true, false);
  ASSERT_EQ(
      program.DrawInFullScreen(kPitchModeIndex, wide.data(), wide.pitch()),
      wide.data());
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(wide.At(x, y), plain[static_cast<size_t>(y) * 320 + x]);
}

TEST_F(PitchModeTest, BitmapKeysReportThroughMessages) {
  std::filesystem::create_directory("pitch1-frozen.bmp");
  program.Key(VK_F2);
  EXPECT_EQ(Messages().text, "Save failed");
  program.Key(VK_SPACE);
  program.Key(VK_F2);
  EXPECT_EQ(Messages().text, "Saved pitch2-frozen.bmp OK");
  RenderPitch(Shell().currentFrame, 0, 0, 320, 1, false, false);
  EXPECT_EQ(PitchModeKey(VK_INSERT, 1), 1);
  EXPECT_EQ(Messages().text,
            "pitch2.bmp not found.\nrename pitch2-frozen.bmp to pitch2.bmp");
  EXPECT_FALSE(Pitches().cache.valid);
}

}  // namespace
}  // namespace vokra
