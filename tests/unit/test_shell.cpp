// The shell driven through the whole program: routing of keys, prompts,
// timed messages, the exit question and the saving it triggers.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/shell.h"
#include "game_fixture.h"
#include "modes/sprite/sprite_mode.h"
#include "sprite_insert.h"

namespace vokra {
namespace {

using namespace win;
using testing::GameDir;
using testing::Program;
using testing::ReadFile;

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.WriteSprites();
    ASSERT_TRUE(program.Start());
    program.lines.clear();
  }
  // Sprite n replaced by a bitmap of another size in sprite colour 7.
  void ReplaceSprite(int n, int width, int height) {
    testing::InsertSpriteBitmap(program, n, width, height, 7);
  }
  GameDir dir;
  Program program;
};

TEST_F(ShellTest, ModeKeysLeaveAndReenterAndShowTheName) {
  program.Key(VK_F6);
  EXPECT_EQ(Shell().currentMode, 1);
  EXPECT_EQ(Messages().text, "PICTURE MODE");
  EXPECT_EQ(Messages().placement, 0x0A);
  program.Wait(700);
  EXPECT_FALSE(Messages().visible);
  program.Key(VK_F6);  // its own key: leave and enter again
  EXPECT_EQ(Shell().currentMode, 1);
  EXPECT_TRUE(Messages().visible);
  // F10 arrives as a system key and still switches.
  program.Key(VK_F10);
  EXPECT_EQ(Shell().currentMode, 5);
  EXPECT_EQ(Messages().text, "TEST MODE");
}

TEST_F(ShellTest, TimedMessagesRestartAndUntimedOnesStay) {
  ShowMessage("FIRST", 1000, 0x24);
  program.Wait(600);
  ShowMessage("SECOND", 1000, 0x24);  // timing starts again
  program.Wait(600);
  EXPECT_TRUE(Messages().visible);
  program.Wait(400);
  EXPECT_FALSE(Messages().visible);

  ShowMessage("TIMED", 500, 0x24);
  ShowMessage("STAYS", 0, 0x24);  // stops the first one's timer
  program.Wait(2000);
  EXPECT_TRUE(Messages().visible);
  EXPECT_EQ(Messages().text, "STAYS");
}

TEST_F(ShellTest, LongMessagesAreCut) {
  ShowMessage(std::string(3000, 'X'), 0, 0);
  EXPECT_EQ(Messages().text.size(), 2047u);
}

int g_number = -1;
bool TakeNumber(int n) {
  g_number = n;
  return true;
}

TEST_F(ShellTest, NumberPromptTakesMainRowDigitsUpToItsLimit) {
  g_number = -1;
  AskNumber("N: ", 3, TakeNumber);
  EXPECT_EQ(Messages().text, "N: \x0C");
  program.Key(VK_RETURN);  // nothing typed: stays open
  EXPECT_NE(Messages().keyCapture, nullptr);
  program.Key(VK_BACK);  // nothing to remove
  for (int vk : {int{'1'}, int{'2'}, 0x61 /* keypad 1 */, int{'3'}, int{'4'}})
    program.Key(vk);
  EXPECT_EQ(Messages().text, "N: 123\x0C");
  program.Key(VK_BACK);
  program.Key('9');
  EXPECT_EQ(Messages().text, "N: 129\x0C");
  program.Key(VK_ESCAPE);
  EXPECT_EQ(g_number, -1);
  EXPECT_EQ(Messages().keyCapture, nullptr);
  EXPECT_FALSE(Shell().exitPending);  // Esc answered the prompt

  AskNumber("N: ", 3, TakeNumber);
  program.Key('0');
  program.Key('7');
  program.Key(VK_RETURN);
  EXPECT_EQ(g_number, 7);
  EXPECT_EQ(Messages().text, "");
  EXPECT_EQ(Messages().keyCapture, nullptr);
}

int g_yes = 0;
void CountYes() { ++g_yes; }

TEST_F(ShellTest, YesNoQuestionSwallowsOtherKeysAndClearsHelp) {
  g_yes = 0;
  program.Key(VK_F1);
  ASSERT_TRUE(Shell().appFlags & AF_HELP);
  AskYesNo("Revert to saved", CountYes);
  EXPECT_EQ(Messages().text, "Revert to saved? (y/n)");
  EXPECT_FALSE(Shell().appFlags & AF_HELP);
  program.Key(VK_F6);  // swallowed: no mode switch
  program.Key('A');
  EXPECT_EQ(Shell().currentMode, 0);
  program.Key('N');
  EXPECT_EQ(g_yes, 0);
  AskYesNo("Revert to saved", CountYes);
  program.Key('Y');
  EXPECT_EQ(g_yes, 1);
  EXPECT_EQ(Messages().keyCapture, nullptr);
}

TEST_F(ShellTest, CloseWhilePromptAnswersItAndASecondCloseStartsTheExit) {
  g_yes = 0;
  AskYesNo("Discard changes", CountYes);
  program.platform().PushEvent({WM_CLOSE, 0, 0});
  program.Pump();
  EXPECT_EQ(Messages().keyCapture, nullptr);
  EXPECT_TRUE(program.running());
  program.platform().PushEvent({WM_CLOSE, 0, 0});
  program.Pump();
  EXPECT_FALSE(program.running());  // nothing unsaved: ends at once
  EXPECT_EQ(ProgramExitCode(), 0);
}

TEST_F(ShellTest, ExitQuestionTakesEveryKeyAndNLeavesFilesAlone) {
  // Sprite 0 of CHARSET.DAT saved as a bitmap and inserted again.
  program.Key(VK_F2);
  program.Key(VK_INSERT);
  ASSERT_TRUE(Sprites().files[0].modified);
  ASSERT_TRUE(Shell().appFlags & AF_UNSAVED);
  const auto before = ReadFile("CHARSET.DAT");
  program.Key(VK_ESCAPE);
  EXPECT_EQ(Messages().text, "Save changes? (Y/N)");
  for (int vk : {VK_F6, int{'A'}, VK_F1, VK_ESCAPE}) program.Key(vk);
  EXPECT_EQ(Shell().currentMode, 0);
  EXPECT_FALSE(Shell().appFlags & AF_HELP);
  EXPECT_EQ(Messages().text, "Save changes? (Y/N)");
  EXPECT_TRUE(program.running());
  program.Key('N');
  EXPECT_FALSE(program.running());
  EXPECT_EQ(ReadFile("CHARSET.DAT"), before);
}

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) |
         (static_cast<uint32_t>(d[at + 3]) << 24);
}

TEST_F(ShellTest, ExitWithYesWritesOnlyChangedFilesAndAFreshIndex) {
  const auto charset = ReadFile("CHARSET.DAT");
  const auto bench = ReadFile("BENCH.DAT");
  ReplaceSprite(400, 17, 3);
  program.Key(VK_ESCAPE);
  program.Key('Y');
  EXPECT_FALSE(program.running());

  EXPECT_EQ(ReadFile("CHARSET.DAT"), charset);
  EXPECT_EQ(ReadFile("BENCH.DAT"), bench);
  const auto team1 = ReadFile("TEAM1.DAT");
  EXPECT_EQ(team1.size(), Sprites().files[2].size);
  // The index: CHARSET positions from 0, then the other files run on.
  const auto index = ReadFile("SPRITE.DAT");
  ASSERT_EQ(index.size(), 5340u);
  uint32_t p = 0;
  for (int n = 0; n < kSpriteCount; ++n) {
    if (n == 227) p = 0;
    ASSERT_EQ(Le32(index, 4 * n), p) << "sprite " << n;
    p += 24 + Sprites().table[n].dataSize;
  }
  EXPECT_EQ(Le32(index, 4 * 1334), 0u);
  // The replaced sprite's header: size fields, zero bytes 4..8, and a
  // dataPosition that is its own pixel data's place in the file.
  size_t at = 0;
  for (int n = 341; n < 400; ++n) at += 24 + Sprites().table[n].dataSize;
  EXPECT_EQ(Le32(team1, at), at + 24);
  for (size_t b = 4; b <= 8; ++b) EXPECT_EQ(team1[at + b], 0) << b;
  EXPECT_EQ(team1[at + 10], 17);
  EXPECT_EQ(team1[at + 12], 3);
  EXPECT_EQ(team1[at + 14], 2);  // units
  // Saving converted the sprites back: they are still packed.
  EXPECT_EQ(Sprites().table[400].pixels[0], 0x77);
  EXPECT_EQ(Sprites().table[341].pixels, testing::FixtureSprite(341).pixels);
}

TEST_F(ShellTest, BenchPositionsStartAfterTheOtherFiles) {
  ReplaceSprite(1200, 4, 4);
  ASSERT_EQ(SaveSpriteFiles(), 1);
  const auto bench = ReadFile("BENCH.DAT");
  uint32_t base = 0;
  for (int e = 1; e <= 5; ++e) base += Sprites().files[e].size;
  EXPECT_EQ(Le32(bench, 0), base + 24);
}

TEST_F(ShellTest, SecondGoalkeeperRunIsWrittenOverTheFirst) {
  const auto goal = ReadFile("GOAL1.DAT");
  ReplaceSprite(1063, 2, 2);  // entry 5 only
  ASSERT_EQ(SaveSpriteFiles(), 1);
  const auto written = ReadFile("GOAL1.DAT");
  // Entry 5's image: its first sprite is the replaced one.
  EXPECT_EQ(written[10], 2);
  EXPECT_EQ(written.size(), Sprites().files[5].size);
  EXPECT_NE(written, goal);
}

TEST_F(ShellTest, FailedSaveReplacesNothingAndKeepsTheQuestion) {
  const auto index = ReadFile("SPRITE.DAT");
  const auto team1 = ReadFile("TEAM1.DAT");
  ReplaceSprite(400, 17, 3);
  std::filesystem::permissions("SPRITE.DAT", std::filesystem::perms::owner_read,
                               std::filesystem::perm_options::replace);
  program.Key(VK_ESCAPE);
  program.Key('Y');
  EXPECT_TRUE(program.running());
  EXPECT_EQ(Messages().text,
            "Failed to save SPRITE.DAT\nthe file is read-only");
  EXPECT_EQ(ReadFile("TEAM1.DAT"), team1);
  EXPECT_EQ(ReadFile("SPRITE.DAT"), index);
  // No temporary file is left behind.
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().find(".saving"), std::string::npos)
        << e.path();
  // The sprites are usable (packed) after the failed save; N still ends.
  EXPECT_EQ(Sprites().table[400].pixels[0], 0x77);
  program.Key('N');
  EXPECT_FALSE(program.running());
}

TEST_F(ShellTest, NothingChangedMeansNothingWritten) {
  const auto mtime = std::filesystem::last_write_time("SPRITE.DAT");
  // A mark in place of the file's bytes would be noticed if it were written
  // (the program holds the file open, so it cannot simply be removed).
  const std::vector<uint8_t> mark = {'m', 'a', 'r', 'k'};
  testing::WriteFile("BENCH.DAT", mark);
  EXPECT_EQ(SaveSpriteFiles(), 1);
  EXPECT_EQ(ReadFile("BENCH.DAT"), mark);
  EXPECT_EQ(std::filesystem::last_write_time("SPRITE.DAT"), mtime);
}

TEST_F(ShellTest, DragSnapsToEdgesAndRightClickCentres) {
  auto& p = program.platform();
  auto& mouse = program.input();
  using platform::MouseAction;
  const int startLeft = Shell().windowRect.left;  // (1920 - 1280) / 2
  EXPECT_EQ(startLeft, 320);
  mouse.Mouse(MouseAction::kDown, 100, 100);
  mouse.Mouse(MouseAction::kMove, 100 - 315, 100);  // left 5
  EXPECT_EQ(p.Window().left, 0);
  mouse.Mouse(MouseAction::kMove, 100 + 635, 100 + 137);
  // Each move shifts the window by the pointer's offset from the grab
  // point: left 0 + 635 is within 9 of 1920 - 1280 = 640; top 140 + 137 is
  // within 9 of 1080 - 800.
  EXPECT_EQ(p.Window().left, 640);
  EXPECT_EQ(p.Window().top, 280);
  mouse.Mouse(MouseAction::kUp, 0, 0);
  mouse.Mouse(MouseAction::kRight, 0, 0);
  EXPECT_EQ(p.Window().left, 320);
  EXPECT_EQ(p.Window().top, 140);
}

TEST_F(ShellTest, HotKeyAndCtrlDoubleClickMinimise) {
  auto& p = program.platform();
  program.Key('S', {VK_LWIN});  // the hot key the program registered
  EXPECT_EQ(p.GetShowState(), platform::ShowState::Minimized);
  EXPECT_TRUE(Shell().appFlags & AF_MINIMIZED);
  program.Key('S', {VK_LWIN});
  EXPECT_EQ(p.GetShowState(), platform::ShowState::Normal);
  EXPECT_FALSE(Shell().appFlags & AF_MINIMIZED);
  p.PushEvent({WM_LBUTTONDBLCLK, MK_LBUTTON, 0});  // no Ctrl: nothing
  program.Pump();
  EXPECT_EQ(p.GetShowState(), platform::ShowState::Normal);
  program.input().Mouse(platform::MouseAction::kCtrlDoubleClick, 0, 0);
  EXPECT_EQ(p.GetShowState(), platform::ShowState::Minimized);
}

}  // namespace
}  // namespace vokra
