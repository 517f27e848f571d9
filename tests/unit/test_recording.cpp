// Recording files: the stream words, the frame walk, and the checks a file
// passes before it plays.
#include <gtest/gtest.h>

#include "core/display.h"
#include "core/frame_clock.h"
#include "core/game_text.h"
#include "core/messages.h"
#include "core/mode.h"
#include "core/shell.h"
#include "flaky_file.h"
#include "game_fixture.h"
#include "modes/replay/playback.h"
#include "modes/replay/recording.h"
#include "modes/replay/replay_menu.h"
#include "recording_fixture.h"

namespace vokra {
namespace {

using testing::AppendFrame;
using testing::GameDir;
using testing::Program;
using testing::WordBytes;
using testing::WriteFile;

// --- stream words
// -------------------------------------------------------------

TEST(StreamWords, DecodeScoresSpritesAndFrameStarts) {
  // The low half of the word is the first score, unsigned, and the high half is the second,
  // signed: 0xFFFF0003 gives 0x0003 = 3 and 0xFFFF = -1.
  const RecordedScore score = DecodeScore(0xFFFF0003u);
  EXPECT_EQ(score.first, 3);
  EXPECT_EQ(score.second, -1);
  EXPECT_EQ(DecodeScore(0x0001FFFFu).first, 65535) << "the first is unsigned";

  struct SpriteCase {
    uint32_t word;
    int number, x, y;
  };
  // A sprite word has y in bits 0 to 9, x in bits 10 to 19, both signed, and the number in bits 20
  // to 30. So 0x15500C05 splits into 0x155 = 341, 3 and 5. The other rows take the fields to their
  // limits: -1 with all ten bits set, 511 and -512 at the ends of the signed range, and 2047 as
  // the largest number.
  const SpriteCase sprites[] = {
      {0x15500C05u, 341, 3, 5},
      {0x000FFFFFu, 0, -1, -1},
      {0x7FF7FE00u, 2047, 511, -512},
      {0x00080200u, 0, -512, -512},
  };
  for (const SpriteCase& c : sprites) {
    const RecordedSprite s = DecodeSprite(c.word);
    EXPECT_EQ(s.number, c.number) << std::hex << c.word;
    EXPECT_EQ(s.x, c.x) << std::hex << c.word;
    EXPECT_EQ(s.y, c.y) << std::hex << c.word;
    // Encoding the decoded fields must give the same word, which catches a sign bit of x or y
    // spilling into the field above it.
    EXPECT_EQ(SpriteWord(s.number, s.x, s.y), c.word) << "written back";
  }

  // The start holds y + 16 in 15 bits, so that y can be above the pitch.
  const CameraPosition top = DecodeFrameStart(0x80000000u);
  EXPECT_EQ(top.x, 0);
  EXPECT_EQ(top.y, -16);
  const CameraPosition c = DecodeFrameStart(FrameStartWord(352, 648));
  EXPECT_EQ(c.x, 352);
  EXPECT_EQ(c.y, 648);
  // The low 16 bits are x, 0x0160 = 352. Above them is y + 16 = 664 = 0x298, and bit 31 marks the
  // word as a frame start, which makes the high half 0x8298.
  EXPECT_EQ(FrameStartWord(352, 648), 0x82980160u);
}

TEST(StreamWords, AreReadLittleEndian) {
  // Six bytes make one word and two bytes over. The lowest byte comes first, so 05 0C 50 15 reads
  // as 0x15500C05.
  const std::vector<uint8_t> data = {0x05, 0x0C, 0x50, 0x15, 0xAA, 0xBB};
  EXPECT_EQ(StreamWordCount(data), 1u) << "a trailing part word is no word";
  EXPECT_EQ(StreamWord(data, 0), 0x15500C05u);
}

// --- the frame walk
// -----------------------------------------------------------

std::vector<RecordedSprite> SpritesOf(const std::vector<uint8_t>& data,
                                      const StreamFrame& f) {
  // The frame holds no sprites itself, only a half-open range of word indices into the data, so
  // the same data must be passed here that the frame was read from.
  std::vector<RecordedSprite> out;
  for (size_t i = f.spritesBegin; i < f.spritesEnd; ++i)
    out.push_back(DecodeSprite(StreamWord(data, i)));
  return out;
}

TEST(FrameWalk, HighlightClipsStartAtTheirFirstFrameAndEndAfterTheLast) {
  std::vector<uint32_t> words;
  // Block 0: words before the first frame start are skipped. The score
  // word and the word after it have bit 31 set and are still not taken as
  // the next frame.
  words = {0x00000001u, 0x7FFFFFFFu};
  words.push_back(FrameStartWord(10, 20));
  words.push_back(ScoreWord(3, -1));
  // The third word of a frame, after the start and the score, is not a sprite either. The sprites
  // begin at the fourth word.
  words.push_back(0x80000000u);
  words.push_back(0x15500C05u);
  words.push_back(0x000FFFFFu);
  AppendFrame(words, 11, 21, 4, 0);
  words.push_back(kEndMark);
  // Padding to exactly one block puts the next clip at word kHighlightBlockWords. The filler has
  // bit 31 clear, so none of it can pass for a frame start.
  words.resize(kHighlightBlockWords, 0x00000002u);
  // Block 1 after five words of its own.
  for (int i = 0; i < 5; ++i) words.push_back(0x00100010u);
  AppendFrame(words, 30, 40, 5, 1, {{700, 1, 2}});
  words.push_back(kEndMark);
  words.resize(2 * kHighlightBlockWords, 0);
  const std::vector<uint8_t> data = WordBytes(words);

  // One position is carried through all three reads. Each call takes up where the one before
  // stopped and moves it on to the next frame.
  StreamPosition pos;
  StreamFrame f = ReadStreamFrame(data, RecordingKind::Highlight, pos);
  ASSERT_TRUE(f.hasStart);
  EXPECT_EQ(f.camera.x, 10);
  EXPECT_EQ(f.camera.y, 20);
  EXPECT_EQ(f.score.first, 3);
  EXPECT_EQ(f.score.second, -1);
  const auto sprites = SpritesOf(data, f);
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0].number, 341);
  EXPECT_EQ(sprites[1].number, 0);
  EXPECT_FALSE(f.over);
  // Two skipped words, then start, score, one more word and two sprites fill indices 0 to 6, so
  // the next frame start is word 7.
  EXPECT_EQ(pos, (StreamPosition{7, 0}));

  f = ReadStreamFrame(data, RecordingKind::Highlight, pos);
  EXPECT_EQ(f.camera.x, 11);
  EXPECT_TRUE(SpritesOf(data, f).empty());
  EXPECT_FALSE(f.over) << "a second clip follows";
  // After the end mark the walk leaves the rest of block 0 unread, enters block 1 and passes its
  // five leading words, so the position is already on the frame start there. The second field goes
  // from 0 to 1 with the block.
  EXPECT_EQ(pos, (StreamPosition{kHighlightBlockWords + 5, 1}));

  f = ReadStreamFrame(data, RecordingKind::Highlight, pos);
  EXPECT_EQ(f.camera.x, 30);
  EXPECT_EQ(f.score.first, 5);
  ASSERT_EQ(SpritesOf(data, f).size(), 1u);
  EXPECT_EQ(SpritesOf(data, f)[0].number, 700);
  EXPECT_TRUE(f.over) << "no block after the last clip";
  // Once the recording is over the position is at the end of the data, beyond the end mark and the
  // padding after it.
  EXPECT_EQ(pos.word, StreamWordCount(data));
}

TEST(FrameWalk, AClipOfNothingButItsEndMarkIsPassedOver) {
  std::vector<uint32_t> words = {kEndMark};
  words.resize(kHighlightBlockWords, 0);
  // The only real frame is at the start of the second block, so the first read has to cross a
  // whole block before it finds a start.
  AppendFrame(words, 50, 60, 1, 1);
  words.push_back(kEndMark);
  const std::vector<uint8_t> data = WordBytes(words);
  StreamPosition pos;
  const StreamFrame f = ReadStreamFrame(data, RecordingKind::Highlight, pos);
  ASSERT_TRUE(f.hasStart);
  EXPECT_EQ(f.camera.x, 50);
  EXPECT_TRUE(f.over);

  // In a replay such a clip is the end of the recording.
  StreamPosition replay;
  EXPECT_FALSE(ReadStreamFrame(data, RecordingKind::Replay, replay).hasStart);
}

// One stream and what the first read of it must report. The sprites field is the expected length
// of the frame's sprite range.
struct WalkCase {
  const char* name;
  std::vector<uint32_t> words;
  bool hasStart, hasScore;
  size_t sprites;
  bool over;
};

class ReplayWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ReplayWalk, NeverReadsPastTheDataAndEndsWhereTheStreamDoes) {
  const WalkCase& c = GetParam();
  // Exactly the case's bytes, so that a read past them is out of bounds.
  const std::vector<uint8_t> data = WordBytes(c.words);
  StreamPosition pos;
  const StreamFrame f = ReadStreamFrame(data, RecordingKind::Replay, pos);
  EXPECT_EQ(f.hasStart, c.hasStart);
  EXPECT_EQ(f.hasScore, c.hasScore);
  // Both ends are unsigned, so a range left with its end before its beginning would wrap to a huge
  // count and fail here. A frame without sprites needs two equal ends.
  EXPECT_EQ(f.spritesEnd - f.spritesBegin, c.sprites);
  EXPECT_LE(f.spritesEnd, StreamWordCount(data));
  EXPECT_EQ(f.over, c.over);
  if (c.over) {
    EXPECT_EQ(pos.word, StreamWordCount(data));
  }
}

// A frame of three leading words and the given number of sprites, without an end mark: OneFrame(2)
// is five words that simply stop. The sprite words keep bit 31 clear, or they would be read as the
// next frame start.
std::vector<uint32_t> OneFrame(int sprites) {
  std::vector<uint32_t> w = {FrameStartWord(1, 2), ScoreWord(1, 0), 0};
  for (int i = 0; i < sprites; ++i) w.push_back(SpriteWord(400 + i, i, i));
  return w;
}
std::vector<uint32_t> Then(std::vector<uint32_t> w,
                           std::initializer_list<uint32_t> more) {
  w.insert(w.end(), more);
  return w;
}

// The rows cut the stream one step later each time: before a start, after it, after the score,
// among the sprites. In the last row the first frame takes words 0 to 3 and the start at word 4
// closes it, so it has one sprite and is not the end. The names become part of the test names, so
// they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Streams, ReplayWalk,
    ::testing::Values(
        WalkCase{"EmptyData", {}, false, false, 0, true},
        WalkCase{"NoFrameStart", {1, 2, 3}, false, false, 0, true},
        WalkCase{
            "EndsAfterTheStart", {FrameStartWord(0, 0)}, true, false, 0, true},
        WalkCase{"EndsAfterTheScore",
                 {FrameStartWord(0, 0), ScoreWord(1, 1)},
                 true,
                 true,
                 0,
                 true},
        WalkCase{"EndsInsideTheSprites", OneFrame(2), true, true, 2, true},
        WalkCase{"ClosedByTheEndMark", Then(OneFrame(3), {kEndMark}), true,
                 true, 3, true},
        WalkCase{"AnotherFrameFollows",
                 Then(OneFrame(1), {FrameStartWord(5, 5), 0, 0, kEndMark}),
                 true, true, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameWalk, AReplayPlaysFrameAfterFrameUntilItsEndMark) {
  const std::vector<uint8_t> file = testing::FixtureReplay(3);
  // The frame walk counts its words from the end of the header, so the header is cut off first.
  const std::vector<uint8_t> data(file.begin() + kRecordingHeaderSize,
                                  file.end());
  StreamPosition pos;
  std::vector<int> cameras;
  // The bound ends the loop even if the walk never reports the end. The list of cameras would then
  // be too long and the comparison below would fail instead of the test hanging.
  for (int guard = 0; guard < 10; ++guard) {
    const StreamFrame f = ReadStreamFrame(data, RecordingKind::Replay, pos);
    cameras.push_back(f.camera.x);
    // The last frame itself carries the flag, so its camera is recorded before the loop stops; no
    // empty read follows it.
    if (f.over) break;
  }
  EXPECT_EQ(cameras, (std::vector<int>{0, 1, 2}));
}

// --- loading
// ------------------------------------------------------------------

class LoadRecordingTest : public ::testing::Test {
 protected:
  // Entering REPLAY MODE without recordings would queue a notice of its own, which would mix with
  // the ones the tests look for. The last check makes sure that the queue starts empty.
  void SetUp() override {
    dir.WriteSprites();
    // One recording, so that REPLAY MODE has its menus.
    WriteFile(dir.path() / "keep.rpl", testing::FixtureReplay(2));
    ASSERT_TRUE(program.Start());
    program.Key(win::VK_F9);
    ASSERT_EQ(Shell().currentMode, kReplayModeIndex);
    ASSERT_EQ(NoticeCount(), 0u);
  }
  // The notices queued so far, acknowledged with Enter as the user does.
  std::vector<std::string> TakeNotices() {
    std::vector<std::string> out;
    // The texts are copied before the first Enter, since each Enter takes a notice off the queue.
    // With an empty queue no key is sent at all, so a playback that has just started is not
    // disturbed.
    for (const Notice& n : QueuedNotices()) out.push_back(n.text);
    for (size_t i = 0; i < out.size(); ++i) program.Key(win::VK_RETURN);
    EXPECT_EQ(NoticeCount(), 0u);
    return out;
  }
  static bool Playing() {
    // A playback replaces the mode's draw function, so the function installed there tells whether
    // one is running.
    return Shell().modes[kReplayModeIndex].draw == DrawPlaybackFrame;
  }
  // True when the screen shows text in the big font at (x, y): the
  // fixture's glyphs set every pixel of their boxes.
  bool Shows(const char* text, int x, int y) {
    // The text is drawn alone into an empty frame of 320 by 200, and only the pixels it sets are
    // compared with the screen. What lies behind or around the text does not matter.
    std::vector<uint8_t> glyphs(64000, 0);
    DrawGameText(text, x, y, glyphs.data(), 320, true, -1, 0);
    const auto& screen = program.Screen();
    for (size_t i = 0; i < glyphs.size(); ++i)
      if (glyphs[i] && screen[i] != glyphs[i]) return false;
    return true;
  }
  // Nothing of a playback is left behind.
  static void ExpectMenuState() {
    // These checks cover the loaded data and each place a playback hooks into: the mode's draw
    // function, the frame clock and the key capture.
    EXPECT_FALSE(RecordingLoaded());
    EXPECT_EQ(LoadedRecording().dataBytes, 0u);
    EXPECT_FALSE(Playing());
    EXPECT_EQ(FrameClock().callback, nullptr);
    EXPECT_EQ(Messages().keyCapture, nullptr);
  }

  // Declared before the program, so it is destroyed after it and the directory is there for as
  // long as the program runs.
  GameDir dir;
  Program program;
};

// Changes one byte in a copy of the file. It serves for header bytes other than the signatures
// too, and the offset must lie inside the file.
std::vector<uint8_t> WithSignature(std::vector<uint8_t> file, size_t at,
                                   uint8_t value) {
  file[at] = value;
  return file;
}
// Cuts the file short or extends it with zero bytes.
std::vector<uint8_t> Resized(std::vector<uint8_t> file, size_t size) {
  file.resize(size, 0);
  return file;
}

TEST_F(LoadRecordingTest, RefusesFilesThatAreNotRecordings) {
  const std::vector<uint8_t> twoClips = testing::FixtureHighlight(2, 3);
  // Two clips take 38000 bytes, so a block is 19000. The cases below that add one byte or one word
  // rely on the file being whole blocks to begin with.
  ASSERT_EQ(twoClips.size(), kRecordingHeaderSize + 38000);
  std::vector<uint8_t> countThree = twoClips;
  // The header now claims three clips while the data holds two blocks.
  countThree[3616] = 3;
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;
    const char* entry;
    RecordingKind kind;
    const char* notice;
  };
  // Each file breaks one rule and keeps the others. The signature cases change the first byte of
  // each of the two signature words separately, and odd.rpl has 18 data bytes, four words and a
  // half. The notice spells the name as the entry does and adds the extension in capitals.
  const Case cases[] = {
      {nullptr,
       {},
       "nothere",
       RecordingKind::Highlight,
       "Can't open nothere.HIL"},
      {"short.hil", Resized(twoClips, 3625), "short", RecordingKind::Highlight,
       "short.HIL is not a highlight file"},
      {"sig1.hil", WithSignature(twoClips, 0, 9), "sig1",
       RecordingKind::Highlight, "sig1.HIL is not a highlight file"},
      {"sig2.hil", WithSignature(twoClips, 4, 0x5B), "sig2",
       RecordingKind::Highlight, "sig2.HIL is not a highlight file"},
      {"count.hil", countThree, "count", RecordingKind::Highlight,
       "count.HIL is not a highlight file"},
      {"onemore.hil", Resized(twoClips, twoClips.size() + 1), "onemore",
       RecordingKind::Highlight, "onemore.HIL is not a highlight file"},
      {"partblock.hil", Resized(twoClips, twoClips.size() + 4), "partblock",
       RecordingKind::Highlight, "partblock.HIL is not a highlight file"},
      {"odd.rpl", Resized(testing::FixtureReplay(2), kRecordingHeaderSize + 18),
       "odd", RecordingKind::Replay, "odd.RPL is not a replay file"},
      {"type.rpl", WithSignature(testing::FixtureReplay(2), 3622, 7), "type",
       RecordingKind::Replay, "type.RPL is not a replay file"},
      {"pitch.rpl", WithSignature(testing::FixtureReplay(2), 3623, 6), "pitch",
       RecordingKind::Replay, "pitch.RPL is not a replay file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The first case has no file, so that opening it fails. The others are written only now, after
    // the program started, and are loaded by name, not through a menu.
    if (c.file) WriteFile(dir.path() / c.file, c.bytes);
    LoadRecording(c.entry, c.kind);
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{c.notice});
    // All cases share one program, so a refusal that left something behind would also spoil the
    // cases after it.
    ExpectMenuState();
  }
}

TEST_F(LoadRecordingTest, LoadsWholeBlocksAndAnyReplayOfWholeWords) {
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;
    const char* entry;
    RecordingKind kind;
  };
  // The same count byte that gets a highlight file refused is set to a wrong value here, and the
  // replay must still load. Byte 3623 is the pitch number, set to 5 because the loop expects 5 of
  // every case.
  std::vector<uint8_t> replayCounted = testing::FixtureReplay(2);
  replayCounted[3616] = 7;  // not checked for replays
  replayCounted[3623] = 5;
  const Case cases[] = {
      {"two.hil", testing::FixtureHighlight(2, 3, 6, 5), "two",
       RecordingKind::Highlight},
      {"counted.rpl", replayCounted, "counted", RecordingKind::Replay},
      // Longer than the game's name buffer, and in other letter case.
      {"a-rather-long-name.rpl",
       WithSignature(testing::FixtureReplay(2), 3623, 5), "A-RATHER-LONG-NAME",
       RecordingKind::Replay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    WriteFile(dir.path() / c.file, c.bytes);
    LoadRecording(c.entry, c.kind);
    EXPECT_TRUE(TakeNotices().empty());
    ASSERT_TRUE(RecordingLoaded());
    EXPECT_TRUE(Playing());
    const RecordingSummary loaded = LoadedRecording();
    EXPECT_EQ(loaded.kind, c.kind);
    EXPECT_EQ(loaded.dataBytes, c.bytes.size() - kRecordingHeaderSize);
    EXPECT_EQ(loaded.pitchNumber, 5);
    EXPECT_EQ(loaded.next, StreamPosition{});
    // Each playback starts afresh, whatever the one before left on: not
    // paused, so that a drawing moves on, and without the rate display.
    RequestRedraw();
    // Carries out the requested drawing, which reads one frame and so moves the position off its
    // start.
    program.Pump();
    ASSERT_TRUE(Playing());
    EXPECT_NE(LoadedRecording().next, StreamPosition{});
    EXPECT_FALSE(Shows("fps", 270, 0));
    // Pause and the rate display are switched on just before stopping, so that the next case would
    // show them if they outlived the playback.
    program.Key('P');
    program.Key('F');
    StopPlayback();
    ExpectMenuState();
  }
}

TEST_F(LoadRecordingTest, AnEmptyReplayEndsAtItsFirstDrawing) {
  // The file is a header and nothing else. No data still counts as whole words, so it loads, and
  // only the first drawing finds that there is no frame.
  WriteFile(dir.path() / "empty.rpl",
            Resized(testing::FixtureReplay(0), kRecordingHeaderSize));
  LoadRecording("empty", RecordingKind::Replay);
  ASSERT_TRUE(RecordingLoaded());
  RequestRedraw();
  program.Pump();
  ExpectMenuState();
  // The one posted Escape stopped the playback and went no further.
  EXPECT_TRUE(program.running());
  EXPECT_FALSE(Shell().exitPending);
  EXPECT_EQ(Shell().currentMode, kReplayModeIndex);
}

#ifndef _WIN32  // a stream with faults of its own needs fopencookie
// A file whose length, header or data area cannot be read: nothing is
// loaded and the notice says so, whatever the bytes that were read look
// like, and also when another recording was playing: it does not go on
// from where it was as if it were this one.
TEST_F(LoadRecordingTest, AFailedOrShortReadLoadsNothing) {
  const std::vector<uint8_t> file = testing::FixtureReplay(20);
  const size_t n = file.size();
  // Two words into the data: the header is read in full and the fault comes while the data is
  // being read.
  constexpr size_t kInData = kRecordingHeaderSize + 8;
  WriteFile(dir.path() / "other.hil", testing::FixtureHighlight(2, 3));
  using testing::Fault;
  for (const bool playing : {false, true}) {
    // The first three faults strike at an offset, either as a read error or as an early end of the
    // file. The last leaves all n bytes readable and makes the seek to the end fail, so the length
    // cannot be found.
    for (const Fault& c :
         {Fault{"data read error", kInData, true, -1},
          Fault{"data ends early", kInData, false, -1},
          Fault{"header read error", kRecordingHeaderSize / 2, true, -1},
          Fault{"length unknown", n, false, SEEK_END}}) {
      SCOPED_TRACE(std::string(c.what) + (playing ? ", another playing" : ""));
      if (playing) {
        LoadRecording("other", RecordingKind::Highlight);
        // The other recording is drawn once so that its position is past the start. Otherwise a
        // position left over from it would look just like a fresh one.
        RequestRedraw();
        program.Pump();
        ASSERT_TRUE(Playing());
        ASSERT_NE(LoadedRecording().next, StreamPosition{});
      }
      testing::FlakyFile flaky = testing::WithFault(file, c);
      LoadRecordingFrom(flaky.Open(), "flaky.RPL", RecordingKind::Replay);
      // A failed read has a notice of its own without the file name, unlike the one for a file
      // that was read and refused.
      EXPECT_EQ(TakeNotices(), std::vector<std::string>{"Error reading file"});
      ExpectMenuState();
    }
  }
}
#endif

}  // namespace
}  // namespace vokra
