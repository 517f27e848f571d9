// Playing a recording: the frames in order, pause and single steps, the
// rate keys and display, the keys that do nothing, and starting and
// stopping.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/frame_clock.h"
#include "core/game_text.h"
#include "core/messages.h"
#include "core/mode.h"
#include "core/pitch_data.h"
#include "core/shell.h"
#include "game_fixture.h"
#include "guarded_frame.h"
#include "modes/replay/playback.h"
#include "modes/replay/recording.h"
#include "modes/replay/replay_menu.h"
#include "modes/replay/team_sprites.h"
#include "recording_fixture.h"

namespace vokra {
namespace {

using namespace win;
using testing::GameDir;
using testing::Program;
using testing::WriteFile;

constexpr size_t kFrameWords = 4;  // start, score, unread, one sprite

class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.WriteSprites();
    WriteFile(dir.path() / "clips.hil", testing::FixtureHighlight(3, 4));
    WriteFile(dir.path() / "five.rpl", testing::FixtureReplay(5));
    ASSERT_TRUE(program.Start());
    program.Key(VK_F9);
    ASSERT_EQ(Shell().currentMode, kReplayModeIndex);
    program.Wait(800);  // until the mode's name has gone
    ASSERT_FALSE(Messages().visible);
  }
  // Chooses the first file of a kind through the menus, as the user does.
  void Play(bool highlight) {
    // A playback returns to its file menu; BACK leads to SELECT VIEW.
    if (CurrentMenu() && CurrentMenu()->parent) program.Key(VK_BACK);
    ASSERT_TRUE(CurrentMenu());
    ASSERT_EQ(CurrentMenu()->title, "SELECT VIEW");
    program.Key(highlight ? VK_HOME : VK_END);
    program.Key(VK_RETURN);
    program.Key(VK_HOME);
    program.Key(VK_RETURN);
    ASSERT_TRUE(Playing());
  }
  static bool Playing() {
    return RecordingLoaded() &&
           Shell().modes[kReplayModeIndex].draw == DrawPlaybackFrame;
  }
  static bool BlinkTimerRunning() {
    return std::any_of(Shell().timers.begin(), Shell().timers.end(),
                       [](const auto& t) { return t.id == kBlinkTimerId; });
  }
  static StreamPosition Cursor() { return LoadedRecording().next; }
  static std::string CurrentMenuTitle() {
    return CurrentMenu() ? CurrentMenu()->title : std::string();
  }
  static std::vector<std::string> NoticeTexts() {
    std::vector<std::string> out;
    for (const Notice& n : QueuedNotices()) out.push_back(n.text);
    return out;
  }
  // How many pixels of the text drawn at (x, y) in the big font the screen
  // shows, or 0 unless it shows them all. The fixture's glyphs set every
  // pixel of their boxes, so a shorter text is never mistaken for a longer.
  size_t ShownPixels(const std::string& text, int x, int y) {
    std::vector<uint8_t> glyphs(64000, 0);
    DrawGameText(text.c_str(), x, y, glyphs.data(), 320, true, -1, 0);
    const auto& screen = program.Screen();
    size_t n = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      if (!glyphs[i]) continue;
      if (screen[i] != glyphs[i]) return 0;
      ++n;
    }
    return n;
  }
  bool ShowsRateDisplay() { return ShownPixels("fps", 270, 0) > 0; }
  // The number beside "fps", or -1 when none is shown.
  int ShownRate() {
    int shown = -1;
    size_t most = 0;
    for (int n = 0; n < 256; ++n) {
      const size_t pixels = ShownPixels(std::to_string(n), 302, 0);
      if (pixels > most) most = pixels, shown = n;
    }
    return shown;
  }
  // The window is asked to repaint.
  void Repaint() {
    program.platform().PushEvent({WM_PAINT, 0, 0});
    program.Pump();
  }
  // The cursor after every drawing until the playback stops.
  std::vector<StreamPosition> PlayOut(int limitMs) {
    std::vector<StreamPosition> seen = {Cursor()};
    for (int ms = 0; ms < limitMs && Playing(); ++ms) {
      program.Wait(1);
      if (Playing() && Cursor() != seen.back()) seen.push_back(Cursor());
    }
    return seen;
  }

  GameDir dir;
  Program program;
};

TEST_F(PlaybackTest, AHighlightPlaysItsClipsInTurnAndReturnsToTheMenu) {
  Play(true);
  const std::vector<StreamPosition> seen = PlayOut(5000);
  std::vector<StreamPosition> expected;
  for (size_t c = 0; c < 3; ++c)
    for (size_t f = 1; f <= 4; ++f)
      if (f < 4)
        expected.push_back({kHighlightBlockWords * c + kFrameWords * f,
                            static_cast<uint8_t>(c)});
      else if (c < 2)
        expected.push_back(
            {kHighlightBlockWords * (c + 1), static_cast<uint8_t>(c + 1)});
  EXPECT_EQ(seen, expected);

  EXPECT_FALSE(Playing());
  EXPECT_TRUE(program.running());
  EXPECT_FALSE(Shell().exitPending) << "one Escape, taken by the playback";
  EXPECT_EQ(Shell().currentMode, kReplayModeIndex);
  ASSERT_EQ(CurrentMenuTitle(), "VIEW HIGHLIGHTS");
  EXPECT_EQ(CurrentMenu()->selected, 0);
}

TEST_F(PlaybackTest, PauseHoldsTheFrameAndNDrawsExactlyOneMore) {
  Play(false);
  program.Key('P');
  const StreamPosition paused = Cursor();
  const auto atPause = program.Screen();
  program.Wait(300);
  EXPECT_EQ(Cursor(), paused) << "no frame is drawn while paused";
  // The window repainted (uncovered, restored) shows the paused frame, not
  // the one after it.
  Repaint();
  EXPECT_EQ(program.Screen(), atPause);
  EXPECT_EQ(Cursor(), paused);

  program.Key('N');
  EXPECT_EQ(Cursor().word, paused.word + kFrameWords);
  EXPECT_NE(program.Screen(), atPause) << "the step shows the next frame";
  const auto stepped = program.Screen();
  program.Wait(300);
  EXPECT_EQ(Cursor().word, paused.word + kFrameWords);

  // Repaints show the frame on screen again and again.
  Repaint();
  EXPECT_EQ(program.Screen(), stepped);
  Repaint();
  EXPECT_EQ(program.Screen(), stepped);
  EXPECT_EQ(Cursor().word, paused.word + kFrameWords);

  program.Key('P');
  const std::vector<StreamPosition> seen = PlayOut(500);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[1].word, paused.word + 2 * kFrameWords);
}

TEST_F(PlaybackTest, NWithoutPauseDoesNothing) {
  Play(false);
  const StreamPosition before = Cursor();
  program.Key('N');
  EXPECT_EQ(Cursor(), before) << "no redraw";
  // Nor is a step kept for later: once paused, repaints stay on the frame.
  program.Key('P');
  const StreamPosition paused = Cursor();
  Repaint();
  Repaint();
  EXPECT_EQ(Cursor(), paused);
}

TEST_F(PlaybackTest, ARepaintOnAClipsLastFrameDoesNotSkipTheNextClip) {
  Play(true);
  program.Key('P');
  program.Key('N');
  program.Key('N');
  ASSERT_EQ(Cursor(), (StreamPosition{3 * kFrameWords, 0}));
  // The last frame of clip 0, drawn while paused: its end mark moves the
  // reading to clip 1, and the pause moves it back.
  Repaint();
  Repaint();
  EXPECT_EQ(Cursor(), (StreamPosition{3 * kFrameWords, 0}));

  program.Key('P');
  const std::vector<StreamPosition> seen = PlayOut(100);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[1], (StreamPosition{kHighlightBlockWords, 1}));
  EXPECT_EQ(seen[2], (StreamPosition{kHighlightBlockWords + kFrameWords, 1}));
}

TEST_F(PlaybackTest, AReplayIsOverRightAfterItsLastFrameEvenWhenPaused) {
  Play(false);
  program.Key('P');
  for (int i = 1; i < 4; ++i) program.Key('N');
  ASSERT_TRUE(Playing());
  ASSERT_EQ(Cursor().word, 4 * kFrameWords);
  program.Key('N');  // frame 4 of 0..4, the last
  EXPECT_FALSE(Playing());
  EXPECT_FALSE(Shell().exitPending);
}

TEST_F(PlaybackTest, RateKeysStayWithinLimitsAndEveryPlaybackStartsAt70) {
  Play(false);
  program.Key('P');  // so that the replay does not end meanwhile
  EXPECT_EQ(GetFrameRate(), 70);
  for (int i = 0; i < 40; ++i) program.Key(VK_ADD);
  EXPECT_EQ(GetFrameRate(), 100);
  program.Key(VK_ESCAPE);
  ASSERT_FALSE(Playing());

  Play(true);
  EXPECT_EQ(GetFrameRate(), 70);
  program.Key('P');
  for (int i = 0; i < 30; ++i) program.Key(VK_SUBTRACT);
  EXPECT_EQ(GetFrameRate(), 50);
}

TEST_F(PlaybackTest, TheFrameRateDisplayShowsTheRateAndZeroWhilePaused) {
  WriteFile(dir.path() / "long.rpl", testing::FixtureReplay(200));
  LoadRecording("long", RecordingKind::Replay);
  ASSERT_TRUE(Playing());
  program.Key('F');
  program.Wait(450);
  // About 70 frames a second, sampled over at least 400 ms.
  EXPECT_TRUE(ShowsRateDisplay());
  EXPECT_GE(ShownRate(), 65);
  EXPECT_LE(ShownRate(), 75);
  program.Key('P');
  program.Wait(450);
  program.Key('N');
  EXPECT_EQ(ShownRate(), 0);
  EXPECT_TRUE(ShowsRateDisplay());
  program.Key('F');
  Repaint();
  EXPECT_FALSE(ShowsRateDisplay());
  EXPECT_EQ(ShownRate(), -1);
}

TEST_F(PlaybackTest, ShellAndModeKeysHaveNoEffectWhilePlaying) {
  Play(true);
  program.Key('P');
  const StreamPosition at = Cursor();
  for (int vk : {VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F1, int{'A'}}) {
    SCOPED_TRACE(vk);
    program.Key(vk);
    EXPECT_EQ(Shell().currentMode, kReplayModeIndex);
    EXPECT_TRUE(Playing());
    EXPECT_EQ(Shell().appFlags & AF_HELP, 0u);
    EXPECT_FALSE(Messages().visible);
    EXPECT_EQ(Cursor(), at) << "not even redrawn";
  }
}

TEST_F(PlaybackTest, StartAndStopSwapDrawKeysClockPaletteAndBlink) {
  program.Key(VK_F1);
  ASSERT_NE(Shell().appFlags & AF_HELP, 0u);
  Play(true);
  EXPECT_EQ(Shell().appFlags & AF_HELP, 0u);
  EXPECT_EQ(Messages().keyCapture, PlaybackKey);
  EXPECT_EQ(FrameClock().callback, PlaybackTick);
  EXPECT_EQ(Shell().currentPalette, &PitchPalette());
  EXPECT_FALSE(BlinkTimerRunning());
  EXPECT_GT(HeldTeamSprites(), 0u);
  EXPECT_NE(StreamSprite(kFirstRecordingSprite), nullptr);

  program.Key(VK_ESCAPE);
  EXPECT_FALSE(Playing());
  EXPECT_EQ(Shell().modes[kReplayModeIndex].draw, DrawReplayMenu);
  EXPECT_EQ(Messages().keyCapture, nullptr);
  EXPECT_EQ(FrameClock().callback, nullptr);
  EXPECT_EQ(Shell().currentPalette, &StandardPalette);
  EXPECT_TRUE(BlinkTimerRunning());
  EXPECT_EQ(HeldTeamSprites(), 0u);
  EXPECT_EQ(StreamSprite(kFirstRecordingSprite), nullptr);
  EXPECT_EQ(LoadedRecording().dataBytes, 0u);
  EXPECT_FALSE(Shell().exitPending);
  EXPECT_EQ(CurrentMenuTitle(), "VIEW HIGHLIGHTS");
}

TEST_F(PlaybackTest, ATeamFailureShowsItsNoticeOverTheMenu) {
  WriteFile(dir.path() / "away.rpl",
            testing::FixtureReplay(3, testing::FixtureTeam(0),
                                   testing::FixtureTeam(5)));
  ASSERT_EQ(NoticeCount(), 0u);
  LoadRecording("away", RecordingKind::Replay);
  EXPECT_EQ(NoticeTexts(),
            std::vector<std::string>{"Could not load team5.dat"});
  EXPECT_FALSE(RecordingLoaded());
  EXPECT_EQ(LoadedRecording().dataBytes, 0u);
  EXPECT_EQ(Shell().modes[kReplayModeIndex].draw, DrawReplayMenu);
  EXPECT_EQ(FrameClock().callback, nullptr);
  EXPECT_EQ(Messages().keyCapture, nullptr);
  EXPECT_EQ(Shell().currentPalette, &StandardPalette);
  EXPECT_TRUE(BlinkTimerRunning());
  EXPECT_EQ(HeldTeamSprites(), 0u);
  EXPECT_EQ(StreamSprite(kFirstRecordingSprite), nullptr);
}

TEST_F(PlaybackTest, DrawsSpritesAtTheirTopLeftWithinTheFrame) {
  // Sprite 203 of the fixture has its hot spot at (2, 3): the stream gives
  // the top-left corner, so the hot spot plays no part.
  const SpriteRecord& s = Sprites().table[203];
  ASSERT_EQ(s.centreX, 2);
  ASSERT_EQ(s.centreY, 3);
  std::vector<uint32_t> words;
  testing::AppendFrame(words, 32, 48, 12, 3,
                       {{203, 100, 120},
                        {341, -5, 195},
                        {1500, 50, 50},
                        {2047, -512, -512},
                        {1178, 511, 511}});
  words.push_back(kEndMark);
  WriteFile(dir.path() / "one.rpl",
            BuildReplayFile(testing::FixtureHeader(0), words));
  LoadRecording("one", RecordingKind::Replay);
  ASSERT_TRUE(Playing());

  testing::GuardedFrame frame;
  ASSERT_EQ(Shell().modes[kReplayModeIndex].draw(frame.data(), frame.pitch()),
            frame.data());
  EXPECT_TRUE(frame.GuardIntact());
  EXPECT_EQ(frame.At(100, 120), testing::FixturePixel(203, 0, 0));
  EXPECT_EQ(frame.At(101, 120), testing::FixturePixel(203, 1, 0));
  // Nothing of a sprite at (98, 117), where the hot spot would have put it;
  // the pitch's patterns hold values from 20 up.
  EXPECT_GE(frame.At(99, 119), 20);
  EXPECT_GE(frame.At(50, 50), 20) << "sprite 1500 draws nothing";
}

}  // namespace
}  // namespace vokra
