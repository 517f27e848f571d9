// REPLAY MODE's menus: the column layout and its arrow-key neighbours, the
// keys and the way back, the notice queue, the file listing, the blink, and
// drawing into frames of another pitch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/strings.h"
#include "core/game_text.h"
#include "core/mode.h"
#include "core/pictures.h"
#include "core/shell.h"
#include "game_fixture.h"
#include "guarded_frame.h"
#include "modes/picture/picture_mode.h"
#include "modes/pitch/pitch_mode.h"
#include "modes/replay/replay.h"
#include "modes/replay/replay_menu.h"
#include "modes/sprite/sprite_mode.h"

namespace vokra {
namespace {

using namespace win;
using testing::GameDir;
using testing::GuardedFrame;
using testing::Program;
using testing::WriteFile;

// --- the layout, with made-up text sizes ----------------------------------

uint32_t g_textWidth = 10;
uint32_t g_textHeight = 6;

void FakeMeasure(const char*, uint32_t& width, uint32_t& height, bool, bool) {
  width = g_textWidth;
  height = g_textHeight;
}

std::vector<std::string> Names(size_t n) {
  std::vector<std::string> names;
  for (size_t i = 0; i < n; ++i) names.push_back("N" + std::to_string(i));
  return names;
}

std::unique_ptr<Menu> Layout(size_t n, uint32_t textHeight,
                             uint32_t flags = MENU_BACK) {
  g_textWidth = 10;
  g_textHeight = textHeight;
  std::vector<std::string> names = Names(n);
  return MakeMenu("T", names, 4, nullptr, 4, flags, 0, FakeMeasure);
}

// The entries (BACK excluded) grouped by column, left to right.
std::vector<std::vector<int>> Columns(const Menu& menu) {
  std::map<int32_t, std::vector<int>> byX;
  const size_t n = menu.entries.size() - (menu.HasBack() ? 1 : 0);
  for (size_t i = 0; i < n; ++i)
    byX[menu.entries[i].x].push_back(static_cast<int>(i));
  std::vector<std::vector<int>> out;
  for (auto& [x, column] : byX) out.push_back(column);
  return out;
}

struct LayoutCase {
  size_t entries;
  uint32_t textHeight;
  uint32_t flags;
  std::vector<size_t> columnSizes;
  int32_t firstY;
  int32_t rowStep;
};

class MenuLayout : public ::testing::TestWithParam<LayoutCase> {};

// Columns fill top to bottom, left to right, the extra rows going to the
// middle columns; every arrow leads to the box beside, above or below.
TEST_P(MenuLayout, ColumnsRowsAndNeighbours) {
  const LayoutCase& c = GetParam();
  auto menu = Layout(c.entries, c.textHeight, c.flags);
  ASSERT_TRUE(menu);
  const auto columns = Columns(*menu);
  std::vector<size_t> sizes;
  int next = 0;
  for (const auto& column : columns) {
    sizes.push_back(column.size());
    for (size_t r = 0; r < column.size(); ++r) {
      ASSERT_EQ(column[r], next++) << "entries run column by column";
      EXPECT_EQ(menu->entries[static_cast<size_t>(column[r])].y,
                c.firstY + static_cast<int32_t>(r) * c.rowStep);
    }
  }
  EXPECT_EQ(sizes, c.columnSizes);

  const bool back = menu->HasBack();
  const int n = static_cast<int>(c.entries);
  const auto& e = menu->entries;
  for (size_t ci = 0; ci < columns.size(); ++ci) {
    for (size_t r = 0; r < columns[ci].size(); ++r) {
      const int k = columns[ci][r];
      const MenuEntry& entry = e[static_cast<size_t>(k)];
      EXPECT_EQ(entry.up, r > 0 ? k - 1 : -1) << k;
      const bool lastRow = r + 1 == columns[ci].size();
      EXPECT_EQ(entry.down, lastRow ? (back ? n : -1) : k + 1) << k;
      // Left and right lead to the box at the same height in the next
      // column when there is one, else nowhere.
      auto sameRow = [&](size_t other) {
        if (other >= columns.size() || r >= columns[other].size()) return -1;
        return columns[other][r];
      };
      EXPECT_EQ(entry.left, ci > 0 ? sameRow(ci - 1) : -1) << k;
      EXPECT_EQ(entry.right, sameRow(ci + 1)) << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuLayout,
    ::testing::Values(
        // Boxes 8 high: the extra entry of 40 goes to the middle column.
        LayoutCase{40, 6, MENU_BACK, {13, 14, 13}, 37, 9},
        LayoutCase{45, 6, MENU_BACK, {15, 15, 15}, 33, 9},
        LayoutCase{21, 6, MENU_BACK, {11, 10}, 51, 9},
        LayoutCase{44, 6, MENU_BACK, {15, 15, 14}, 33, 9},
        LayoutCase{1, 6, MENU_BACK, {1}, 96, 9},
        LayoutCase{17, 6, 0, {17}, 24, 9},
        // The big font pads the boxes, the rows step by the padding too.
        LayoutCase{2, 8, MENU_BIGFONT, {2}, 87, 15},
        // Boxes taller than a column: fewer entries than columns, each in
        // a middle column of its own.
        LayoutCase{2, 600, MENU_BACK, {1, 1}, -201, 603}));

TEST(MenuLayoutExamples, FortyEntriesNeighboursAndBack) {
  auto menu = Layout(40, 6);
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->boxHeight, 8u);
  EXPECT_EQ(menu->boxWidth, 18u);
  const auto& e = menu->entries;
  EXPECT_EQ(e[13].left, 0);
  EXPECT_EQ(e[13].right, 27);
  EXPECT_EQ(e[26].left, -1);
  EXPECT_EQ(e[26].right, -1);
  EXPECT_EQ(e[26].down, 40);
  // Columns of boxes 18 wide, 4 apart, centred on 324.
  EXPECT_EQ(e[0].x, 129);
  EXPECT_EQ(e[13].x, 151);
  EXPECT_EQ(e[27].x, 173);
  // BACK: centred under the lowest row, Up to the nearest box.
  ASSERT_EQ(menu->count, 41);
  const MenuEntry& back = e[40];
  EXPECT_EQ(back.text, "BACK");
  EXPECT_EQ(back.x, 151);
  EXPECT_EQ(back.y, 37 + 13 * 9 + 8 + 5);
  EXPECT_EQ(back.up, 26);
  EXPECT_EQ(back.down, -1);
  EXPECT_EQ(back.left, -1);
  EXPECT_EQ(back.right, -1);
  EXPECT_EQ(back.shade, kBackShade);
  EXPECT_EQ(e[5].shade, 4);
  EXPECT_EQ(menu->selected, 40);
}

TEST(MenuLayoutExamples, BackGoesUpToTheLaterOfTwoEqualOrTooFarEntries) {
  // Two columns of 10: the bottom boxes of both are 11 pixels from BACK.
  auto even = Layout(20, 6);
  ASSERT_TRUE(even);
  EXPECT_EQ(even->entries[9].y, even->entries[19].y);
  EXPECT_EQ(even->entries[20].up, 19);
  // Every box farther than 521 pixels: Up goes to the first.
  auto far = Layout(2, 600);
  ASSERT_TRUE(far);
  EXPECT_EQ(far->entries[2].up, 0);
}

TEST(MenuLayoutExamples, NoEntriesNoMenuAndNoBackSelectsTheFirst) {
  std::vector<std::string> none;
  EXPECT_EQ(MakeMenu("T", none, 4, nullptr, 4, MENU_BACK, 0, FakeMeasure),
            nullptr);
  auto plain = Layout(3, 6, MENU_INACTIVE);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->count, 3);
  EXPECT_EQ(plain->selected, 0);
  EXPECT_FALSE(plain->Active());
  EXPECT_FALSE(plain->HasBack());
}

TEST(MenuLayoutExamples, SortsIgnoringCaseOnlyWhenAsked) {
  struct Case {
    std::vector<std::string> in;
    uint32_t flags;
    std::vector<std::string> out;
  };
  const Case cases[] = {
      {{"b", "A", "c"}, MENU_SORT, {"A", "b", "c"}},
      // A byte-wise sort would put B before a.
      {{"B", "a", "c", "B2"}, MENU_SORT, {"a", "B", "B2", "c"}},
      {{"b", "A", "c"}, 0, {"b", "A", "c"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts = c.in;
    auto menu = MakeMenu("T", texts, 4, nullptr, 4, c.flags | MENU_BACK, 0,
                         FakeMeasure);
    ASSERT_TRUE(menu);
    std::vector<std::string> shown;
    for (size_t i = 0; i < c.out.size(); ++i)
      shown.push_back(menu->entries[i].text);
    EXPECT_EQ(shown, c.out);
    EXPECT_EQ(texts, c.out) << "the caller's texts are sorted in place";
  }
}

// --- the mode in a game directory -------------------------------------------

std::vector<uint8_t> RecordingBytes() {
  std::vector<uint8_t> bytes(3626, 0);
  const uint32_t signatures[2] = {8, 193626};
  std::memcpy(bytes.data(), signatures, sizeof signatures);
  return bytes;
}

class ReplayMenuTest : public ::testing::Test {
 protected:
  void WriteRecordings(const std::vector<std::string>& files) {
    for (const std::string& f : files)
      WriteFile(dir.path() / f, RecordingBytes());
  }
  void Start(const std::vector<std::string>& files,
             platform::HeadlessOptions options = {}) {
    dir.WriteSprites();
    WriteRecordings(files);
    program = std::make_unique<Program>(options);
    ASSERT_TRUE(program->Start());
  }
  void Key(int vk) { program->Key(vk); }
  // REPLAY MODE's key and draw, as the shell calls them.
  static int ModeKey(uint32_t vk) {
    return Shell().modes[kReplayModeIndex].key(vk, 0);
  }
  static uint8_t* Draw(uint8_t* frame, int pitch) {
    return Shell().modes[kReplayModeIndex].draw(frame, pitch);
  }
  static std::vector<std::string> Texts(const Menu* menu) {
    std::vector<std::string> out;
    if (menu)
      for (const MenuEntry& e : menu->entries) out.push_back(e.text);
    return out;
  }
  static std::string MenuTitle() {
    return CurrentMenu() ? CurrentMenu()->title : std::string("(none)");
  }
  static std::vector<std::string> QueuedTexts() {
    std::vector<std::string> out;
    for (const Notice& n : QueuedNotices()) out.push_back(n.text);
    return out;
  }

  GameDir dir;
  std::unique_ptr<Program> program;
};

TEST_F(ReplayMenuTest, BuildsTheThreeMenusFromTheDirectory) {
  Start({"b.rpl", "A.RPL", "c.rpl", "one.hil", "x.dat"});
  const Menu* view = CurrentMenu();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->title, "SELECT VIEW");
  EXPECT_EQ(Texts(view),
            (std::vector<std::string>{"VIEW HIGHLIGHTS", "VIEW REPLAYS"}));
  EXPECT_TRUE(view->Active());
  EXPECT_TRUE(view->BigFont());
  EXPECT_EQ(view->parent, nullptr);
  EXPECT_EQ(NoticeCount(), 0u);

  // Only SELECT VIEW is drawn over the title picture: the file menus are
  // built inactive.
  Key(VK_F9);
  std::vector<uint8_t> expected(TitlePicture()->Pixels().begin(),
                                TitlePicture()->Pixels().end());
  DrawMenu(*view, expected.data(), 320);
  std::vector<uint8_t> drawn(64000, 0xEE);
  Draw(drawn.data(), 320);
  EXPECT_EQ(drawn, expected);

  // Each entry opens its file menu, sorted, with BACK, under SELECT VIEW.
  struct Case {
    int vk;
    const char* title;
    std::vector<std::string> texts;
    uint32_t tag;
  };
  const Case cases[] = {
      {VK_HOME, "VIEW HIGHLIGHTS", {"one", "BACK"}, kHighlightMenuTag},
      {VK_END, "VIEW REPLAYS", {"A", "b", "c", "BACK"}, kReplayMenuTag},
  };
  std::vector<const Menu*> fileMenus;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Key(c.vk);
    Key(VK_RETURN);
    const Menu* menu = CurrentMenu();
    ASSERT_TRUE(menu);
    ASSERT_NE(menu, view);
    EXPECT_EQ(menu->title, c.title);
    EXPECT_EQ(Texts(menu), c.texts);
    EXPECT_EQ(menu->parent, view);
    EXPECT_EQ(menu->tag, c.tag);
    EXPECT_TRUE(menu->Active());
    EXPECT_FALSE(view->Active());
    fileMenus.push_back(menu);
    Key(VK_BACK);
    EXPECT_EQ(CurrentMenu(), view);
    EXPECT_FALSE(menu->Active());
  }
  EXPECT_NE(fileMenus[0], fileMenus[1]);
  EXPECT_EQ(NoticeCount(), 0u);
}

TEST_F(ReplayMenuTest, BackEntryHomeEndAndBackspace) {
  Start({"a.hil", "b.hil", "c.rpl", "d.rpl"});
  Key(VK_F9);
  ASSERT_EQ(Shell().currentMode, kReplayModeIndex);
  const Menu* view = CurrentMenu();
  ASSERT_TRUE(view);
  ASSERT_EQ(view->title, "SELECT VIEW");
  // SELECT VIEW has no BACK: Backspace and a missing neighbour are not
  // handled.
  EXPECT_EQ(ModeKey(VK_BACK), 0);
  EXPECT_EQ(ModeKey(VK_UP), 0);
  EXPECT_EQ(ModeKey(VK_LEFT), 0);
  EXPECT_EQ(CurrentMenu(), view);
  Key(VK_DOWN);
  ASSERT_EQ(view->selected, 1);
  Key(VK_RETURN);
  const Menu* replays = CurrentMenu();
  ASSERT_TRUE(replays);
  ASSERT_EQ(replays->title, "VIEW REPLAYS");
  EXPECT_TRUE(replays->Active());
  EXPECT_FALSE(view->Active());
  EXPECT_EQ(replays->selected, 2) << "a file menu opens on BACK";
  Key(VK_HOME);
  EXPECT_EQ(replays->selected, 0);
  Key(VK_DOWN);
  EXPECT_EQ(replays->selected, 1);
  EXPECT_EQ(ModeKey(VK_RIGHT), 0);
  Key(VK_END);
  EXPECT_EQ(replays->selected, 2);
  Key(VK_UP);
  EXPECT_EQ(replays->selected, 1);
  // Backspace goes back with both selections kept.
  EXPECT_EQ(ModeKey(VK_BACK), 1);
  EXPECT_EQ(CurrentMenu(), view);
  EXPECT_TRUE(view->Active());
  EXPECT_FALSE(replays->Active());
  EXPECT_EQ(view->selected, 1);
  Key(VK_RETURN);
  EXPECT_EQ(replays->selected, 1);
  // Enter on BACK goes back as well.
  Key(VK_END);
  Key(VK_RETURN);
  EXPECT_EQ(CurrentMenu(), view);
  // The choice survives leaving and entering the mode.
  Key(VK_F5);
  Key(VK_F9);
  EXPECT_EQ(CurrentMenu(), view);
  EXPECT_EQ(view->selected, 1);
}

TEST_F(ReplayMenuTest, ChoosingAFileLoadsItWithItsKind) {
  // Files that fail the checks: the loader's notice names the file and the
  // kind the menu passed.
  Start({"bad.hil", "ok.rpl"});
  WriteFile(dir.path() / "bad.hil", std::vector<uint8_t>(10, 0));
  Key(VK_F9);
  Key(VK_RETURN);  // VIEW HIGHLIGHTS
  ASSERT_EQ(MenuTitle(), "VIEW HIGHLIGHTS");
  Key(VK_HOME);
  Key(VK_RETURN);
  EXPECT_EQ(QueuedTexts(),
            std::vector<std::string>{"bad.HIL is not a highlight file"});
  EXPECT_FALSE(RecordingLoaded());
  EXPECT_EQ(MenuTitle(), "VIEW HIGHLIGHTS");
}

TEST_F(ReplayMenuTest, EmptyKindChosenQueuesItsNotice) {
  struct Case {
    std::vector<std::string> files;
    int entry;
    std::string text;
  };
  const Case cases[] = {
      {{"r.rpl"}, 0, "NO HIGHLIGHT FILES FOUND"},
      {{"h.hil"}, 1, "NO REPLAY FILES FOUND"},
  };
  for (const Case& c : cases) {
    GameDir caseDir;
    caseDir.WriteSprites();
    for (const std::string& f : c.files)
      WriteFile(caseDir.path() / f, RecordingBytes());
    Program p;
    ASSERT_TRUE(p.Start());
    p.Key(VK_F9);
    if (c.entry == 1) p.Key(VK_DOWN);
    p.Key(VK_RETURN);
    EXPECT_EQ(QueuedTexts(), std::vector<std::string>{c.text});
    EXPECT_EQ(QueuedNotices().front().mode, kReplayModeIndex);
    EXPECT_EQ(MenuTitle(), "SELECT VIEW");
    // Keys other than Enter still move the hidden menu.
    p.Key(c.entry == 1 ? VK_UP : VK_DOWN);
    EXPECT_EQ(CurrentMenu()->selected, 1 - c.entry);
    EXPECT_EQ(NoticeCount(), 1u);
    p.Key(VK_RETURN);
    EXPECT_EQ(NoticeCount(), 0u);
    EXPECT_EQ(MenuTitle(), "SELECT VIEW");
  }
}

TEST_F(ReplayMenuTest, NoticesLeaveInOrderAndOnlyInTheirMode) {
  Start({"a.rpl"});
  QueueNotice("FIRST", kReplayModeIndex);
  QueueNotice("ELSEWHERE", kSpriteModeIndex);
  QueueNotice("SECOND", kReplayModeIndex);
  Key(VK_RETURN);  // in SPRITE MODE: Enter is SPRITE MODE's key
  EXPECT_EQ(NoticeCount(), 3u);
  Key(VK_F9);
  EXPECT_EQ(ModeKey(VK_RETURN), 1);
  EXPECT_EQ(QueuedTexts(), (std::vector<std::string>{"ELSEWHERE", "SECOND"}));
  EXPECT_EQ(ModeKey(VK_RETURN), 1);
  EXPECT_EQ(QueuedTexts(), std::vector<std::string>{"ELSEWHERE"});
  // Now Enter reaches the menu again.
  EXPECT_EQ(MenuTitle(), "SELECT VIEW");
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(MenuTitle(), "VIEW REPLAYS");
  // PostNotice files a notice under the mode that is current.
  PostNotice("HERE");
  ASSERT_EQ(QueuedNotices().back().text, "HERE");
  ASSERT_EQ(QueuedNotices().back().mode, kReplayModeIndex);
}

TEST_F(ReplayMenuTest, MoreThan45FilesListsTheFirst45AndWarnsInReplayMode) {
  std::vector<std::string> files;
  for (int i = 0; i < 46; ++i)
    files.push_back("h" + std::to_string(i) + ".hil");
  files.push_back("r.rpl");
  Start(files);
  EXPECT_EQ(Shell().currentMode, kSpriteModeIndex);
  ASSERT_EQ(NoticeCount(), 1u);
  EXPECT_EQ(QueuedNotices().front().text,
            "More than 45 highlight files found.\nVOKRA may behave "
            "erratically.");
  EXPECT_EQ(QueuedNotices().front().mode, kReplayModeIndex);
  // Enter in SPRITE MODE does not take it; in REPLAY MODE it does.
  Key(VK_F9);
  EXPECT_EQ(MenuTitle(), "SELECT VIEW");
  Key(VK_RETURN);
  EXPECT_EQ(NoticeCount(), 0u);
  EXPECT_EQ(MenuTitle(), "SELECT VIEW");

  // The highlight menu holds the first 45, sorted, and BACK.
  Key(VK_HOME);
  Key(VK_RETURN);
  const Menu* highlights = CurrentMenu();
  ASSERT_TRUE(highlights);
  ASSERT_EQ(highlights->title, "VIEW HIGHLIGHTS");
  EXPECT_EQ(highlights->count, 46);
  std::vector<std::string> listed = Texts(highlights);
  ASSERT_EQ(listed.size(), 46u);
  EXPECT_EQ(listed.back(), "BACK");
  listed.pop_back();
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end(),
                             [](const std::string& a, const std::string& b) {
                               return CompareNoCase(a.c_str(), b.c_str()) < 0;
                             }));
  for (const std::string& name : listed)
    EXPECT_TRUE(std::find(files.begin(), files.end(), name + ".hil") !=
                files.end())
        << name;
}

TEST_F(ReplayMenuTest, WithoutFilesEnterReturnsAndReentryNeverQueuesTwice) {
  Start({});
  EXPECT_EQ(CurrentMenu(), nullptr) << "no menus";
  Key(VK_F7);
  Key(VK_F9);
  ASSERT_EQ(Shell().currentMode, kReplayModeIndex);
  EXPECT_EQ(QueuedTexts(), std::vector<std::string>{kNoRecordingsText});
  // Enter goes back to the mode it came from, the notice done with.
  Key(VK_RETURN);
  EXPECT_EQ(Shell().currentMode, kPitchModeIndex);
  EXPECT_EQ(NoticeCount(), 0u);
  Key(VK_F9);
  ASSERT_EQ(Shell().currentMode, kReplayModeIndex);
  EXPECT_EQ(NoticeCount(), 1u);
  // F9 again leaves and enters from REPLAY MODE itself: nothing new, and
  // no way back pending.
  Key(VK_F9);
  Key(VK_F9);
  EXPECT_EQ(NoticeCount(), 1u);
  // So Enter only takes the notice away.
  Key(VK_RETURN);
  EXPECT_EQ(Shell().currentMode, kReplayModeIndex);
  EXPECT_EQ(NoticeCount(), 0u);
  EXPECT_EQ(ModeKey(VK_RETURN), 0) << "no menu to take the key";
  // From another mode: Enter goes back there and the notice is done with.
  Key(VK_F6);
  Key(VK_F9);
  EXPECT_EQ(NoticeCount(), 1u);
  Key(VK_RETURN);
  EXPECT_EQ(Shell().currentMode, kPictureModeIndex);
  EXPECT_EQ(NoticeCount(), 0u);
  Key(VK_F9);
  EXPECT_EQ(NoticeCount(), 1u);
}

// The outline colour of the selected entry in REPLAY MODE's drawing.
uint8_t SelectionOutline() {
  const Menu* menu = CurrentMenu();
  std::vector<uint8_t> frame(64000, 0);
  Shell().modes[kReplayModeIndex].draw(frame.data(), 320);
  const MenuEntry& e = menu->entries[static_cast<size_t>(menu->selected)];
  return frame[static_cast<size_t>(e.y) * 320 + static_cast<size_t>(e.x)];
}

// The blink phase whose colours, one a period, the samples show; -1 when
// none does. Eight samples tell every phase apart.
int PhaseOf(const std::vector<uint8_t>& samples) {
  for (int phase = 0; phase < 8; ++phase) {
    bool match = true;
    for (size_t i = 0; i < samples.size(); ++i)
      match = match &&
              samples[i] == kBlinkColours[(static_cast<size_t>(phase) + i) & 7];
    if (match) return phase;
  }
  return -1;
}

TEST_F(ReplayMenuTest, BlinkRunsOnTimer3OnlyInReplayMode) {
  struct Case {
    bool win9x;
    uint32_t period;
  };
  for (const Case c : {Case{false, 70}, Case{true, 30}}) {
    GameDir caseDir;
    caseDir.WriteSprites();
    WriteFile(caseDir.path() / "a.rpl", RecordingBytes());
    platform::HeadlessOptions options;
    options.win9x = c.win9x;
    Program p(options);
    ASSERT_TRUE(p.Start());
    auto blinkTimer = [] {
      for (const auto& t : Shell().timers)
        if (t.id == kBlinkTimerId) return static_cast<int64_t>(t.period);
      return int64_t{-1};
    };
    const int period = static_cast<int>(c.period);
    // The selection's colour now and after each of the next `periods`.
    auto sample = [&](int periods) {
      std::vector<uint8_t> out = {SelectionOutline()};
      for (int i = 0; i < periods; ++i) {
        p.Wait(period);
        out.push_back(SelectionOutline());
      }
      return out;
    };
    EXPECT_EQ(blinkTimer(), -1);
    p.Key(VK_F9);
    EXPECT_EQ(blinkTimer(), c.period);
    // One phase a period, eight phases round: the ninth sample is the
    // first again.
    const std::vector<uint8_t> first = sample(8);
    const int before = PhaseOf(first);
    ASSERT_GE(before, 0) << "one phase a period";
    EXPECT_EQ(first.back(), first.front()) << "eight phases";
    p.Key(VK_F5);
    EXPECT_EQ(blinkTimer(), -1);
    p.Wait(period * 2);
    // Back in REPLAY MODE the blink goes on from the phase it stopped at.
    p.Key(VK_F9);
    EXPECT_EQ(PhaseOf(sample(7)), before);
  }
}

// --- drawing ----------------------------------------------------------------

class ReplayDrawTest : public ReplayMenuTest {
 protected:
  // No time has passed since the program started: the blink is in its
  // first phase.
  static constexpr uint8_t kFirstBlinkColour = kBlinkColours[0];

  void SetUp() override {
    Start({"a.hil", "b.hil", "c.rpl"});
    Key(VK_F9);
  }
  // The same picture at pitch 320 and 352, nothing past column 319.
  static void ExpectSameAtBothPitches() {
    std::vector<uint8_t> plain(64000, 0xEE);
    Draw(plain.data(), 320);
    GuardedFrame wide;
    Draw(wide.data(), wide.pitch());
    EXPECT_TRUE(wide.GuardIntact());
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        ASSERT_EQ(wide.At(x, y), plain[static_cast<size_t>(y) * 320 + x])
            << x << "," << y;
  }
  static uint8_t Fill(int x, int y) {
    return FillPicture()->Pixels()[static_cast<size_t>(y) * 320 + x];
  }
  static uint8_t Title(int x, int y) {
    return TitlePicture()->Pixels()[static_cast<size_t>(y) * 320 + x];
  }
};

TEST_F(ReplayDrawTest, MenuAndNoticeDrawTheSameIntoAWiderPitch) {
  ExpectSameAtBothPitches();
  Key(VK_RETURN);
  Key(VK_HOME);
  ExpectSameAtBothPitches();
  QueueNotice("A NOTICE\nOF TWO LINES", kReplayModeIndex);
  ExpectSameAtBothPitches();
}

TEST_F(ReplayDrawTest, MenuOverTheTitlePicture) {
  GuardedFrame f;
  Draw(f.data(), f.pitch());
  // The title bar: two rings of colour 1, shade 1 inside.
  EXPECT_EQ(f.At(0, 0), 1);
  EXPECT_EQ(f.At(319, 15), 1);
  EXPECT_EQ(f.At(1, 14), 1);
  EXPECT_EQ(f.At(2, 2), static_cast<uint8_t>(Fill(2, 2) + 0x60));
  EXPECT_EQ(f.At(5, 16), Title(5, 16));
  // The selected entry's box: outlined in the blink colour, shaded 11.
  ASSERT_EQ(MenuTitle(), "SELECT VIEW");
  const Menu& m = *CurrentMenu();
  ASSERT_EQ(m.selected, 0);
  const MenuEntry& e = m.entries[0];
  const int w = static_cast<int>(m.boxWidth);
  const int h = static_cast<int>(m.boxHeight);
  const uint8_t blink = kFirstBlinkColour;
  EXPECT_EQ(f.At(e.x, e.y), blink);
  EXPECT_EQ(f.At(e.x + w - 1, e.y + h - 1), blink);
  EXPECT_EQ(f.At(e.x + 1, e.y + 1),
            static_cast<uint8_t>(Fill(e.x + 1, e.y + 1) + 0xA0));
  EXPECT_EQ(f.At(e.x - 1, e.y), Title(e.x - 1, e.y));
  // The other entry is shaded to its edge, not outlined.
  const MenuEntry& o = m.entries[1];
  EXPECT_EQ(f.At(o.x, o.y), static_cast<uint8_t>(Fill(o.x, o.y) + 0xA0));
}

// The labels are painted from what was drawn before; a glyph they use that
// changes shows at once.
TEST_F(ReplayDrawTest, MenuLabelsFollowAChangedGlyph) {
  std::vector<uint8_t> before(64000, 0xEE);
  Draw(before.data(), 320);
  ASSERT_EQ(MenuTitle(), "SELECT VIEW");
  SpriteRecord& v = Sprites().table[GlyphForChar('V', true)];
  std::fill(v.pixels.begin(), v.pixels.end(), uint8_t{0x99});
  std::vector<uint8_t> after(64000, 0xEE);
  Draw(after.data(), 320);
  EXPECT_NE(after, before);

  Menu fresh = *CurrentMenu();
  fresh.labels = TextStamps{};
  std::vector<uint8_t> expected(TitlePicture()->Pixels().begin(),
                                TitlePicture()->Pixels().end());
  DrawMenu(fresh, expected.data(), 320);
  EXPECT_EQ(after, expected);
}

TEST_F(ReplayDrawTest, NoticeHidesTheMenusAndTooLargeOnesAreDropped) {
  std::vector<uint8_t> menuOnly(64000);
  Draw(menuOnly.data(), 320);
  // Wider than the frame: dropped, and the next one shows in its place.
  QueueNotice(std::string(60, 'W'), kReplayModeIndex);
  QueueNotice("SHORT", kReplayModeIndex);
  std::vector<uint8_t> shown(64000);
  Draw(shown.data(), 320);
  EXPECT_EQ(QueuedTexts(), std::vector<std::string>{"SHORT"});
  EXPECT_NE(shown, menuOnly);
  // The OK button's outline at its fixed columns.
  uint32_t w = 0, h = 0;
  MeasureGameText("SHORT", w, h, true, false);
  const int top = (165 - static_cast<int>(h)) / 2;
  const uint8_t blink = kFirstBlinkColour;
  EXPECT_EQ(shown[static_cast<size_t>(top + h + 20) * 320 + 135], blink);
  EXPECT_EQ(shown[static_cast<size_t>(top + h + 30) * 320 + 182], blink);
  // The title bar of the menu is not drawn under a notice.
  EXPECT_EQ(shown[0], Title(0, 0));
  // Between 310 and 319 pixels wide: a box from the left edge, clipped.
  ModeKey(VK_RETURN);
  QueueNotice(std::string(52, 'W'), kReplayModeIndex);
  MeasureGameText(std::string(52, 'W').c_str(), w, h, true, false);
  ASSERT_GT(w, 310u);
  ASSERT_LT(w, 320u);
  GuardedFrame f;
  Draw(f.data(), f.pitch());
  EXPECT_TRUE(f.GuardIntact());
  EXPECT_EQ(f.At(0, (165 - static_cast<int>(h)) / 2 + 3), 1);
  EXPECT_EQ(NoticeCount(), 1u);
  // Taller than the frame: dropped too, the menus show again.
  ModeKey(VK_RETURN);
  std::string tall;
  for (int i = 0; i < 40; ++i) tall += "X\n";
  QueueNotice(tall, kReplayModeIndex);
  std::vector<uint8_t> again(64000);
  Draw(again.data(), 320);
  EXPECT_EQ(NoticeCount(), 0u);
  EXPECT_EQ(again, menuOnly);
}

TEST_F(ReplayDrawTest, ShadeAndOutlineStayInsideTheirBoxAndTheFrame) {
  GuardedFrame f(0);
  ShadeRect(f.data(), f.pitch(), 10, 20, 14, 22, 13);
  for (int y = 18; y <= 24; ++y)
    for (int x = 8; x <= 16; ++x) {
      const bool inside = x >= 10 && x <= 14 && y >= 20 && y <= 22;
      EXPECT_EQ(f.At(x, y),
                inside ? static_cast<uint8_t>(Fill(x, y) + 0xC0) : 0)
          << x << "," << y;
    }
  // Empty boxes change nothing.
  GuardedFrame g(0);
  ShadeRect(g.data(), g.pitch(), 30, 5, 29, 9, 4);
  ShadeRect(g.data(), g.pitch(), 30, 9, 40, 5, 4);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_EQ(g.At(x, y), 0);

  // Two rings: the outer two borders in the colour, the middle untouched.
  DrawRectOutline(f.data(), f.pitch(), 40, 40, 49, 47, 2, 7);
  for (int y = 39; y <= 48; ++y)
    for (int x = 39; x <= 50; ++x) {
      const bool inOuter = x >= 40 && x <= 49 && y >= 40 && y <= 47;
      const bool inInner = x >= 42 && x <= 47 && y >= 42 && y <= 45;
      EXPECT_EQ(f.At(x, y), inOuter && !inInner ? 7 : 0) << x << "," << y;
    }

  // Boxes across every edge of the frame are clipped to it.
  DrawRectOutline(f.data(), f.pitch(), -5, -5, 330, 210, 3, 9);
  ShadeRect(f.data(), f.pitch(), -20, 190, 400, 260, 1);
  ShadeRect(f.data(), f.pitch(), 300, -40, 500, 3, 1);
  EXPECT_TRUE(f.GuardIntact());
  EXPECT_EQ(f.At(0, 100), 0);  // the rings lie outside the frame there
  EXPECT_EQ(f.At(319, 195), static_cast<uint8_t>(Fill(319, 195) + 0x60));
}

}  // namespace
}  // namespace vokra
