// The recording's recoloured team sprites: where each group comes from, the
// appearance choice, the recolouring, and loads that fail.
#include <gtest/gtest.h>

#include "core/mode.h"
#include "core/shell.h"
#include "core/sprite_table.h"
#include "game_fixture.h"
#include "modes/replay/replay_menu.h"
#include "modes/replay/team_sprites.h"
#include "modes/sprite/sprite_bitmaps.h"
#include "recording_fixture.h"

namespace vokra {
namespace {

using testing::FixtureTeam;
using testing::FixtureTeamFile;
using testing::GameDir;
using testing::Program;
using testing::WriteFile;

// --- the pure rules
// -------------------------------------------------------------

TeamBlock Squad(
    std::initializer_list<std::pair<int, std::pair<int, int>>> entries) {
  // Every entry outfield with appearance 0 except those given as
  // {entry, {position, appearance}}; entry 0 is the goalkeeper.
  TeamBlock t = FixtureTeam();
  for (const auto& [j, e] : entries) {
    t.position[static_cast<size_t>(j)] = static_cast<uint8_t>(e.first);
    t.appearance[static_cast<size_t>(j)] = static_cast<uint8_t>(e.second);
  }
  return t;
}

TEST(AppearanceChoice, FirstEntryThenAKeeperOrTheLastOtherLook) {
  TeamBlock allOnes = FixtureTeam();
  allOnes.appearance.fill(1);
  struct Case {
    const char* name;
    TeamBlock team;
    AppearanceChoice expected;
  };
  const Case cases[] = {
      {"all the same", allOnes, {1, -1}},
      {"a later keeper wins over an earlier outfield entry",
       Squad({{5, {3, 2}}, {12, {0, 1}}}),
       {0, 1}},
      {"the last differing outfield entry",
       Squad({{3, {4, 2}}, {7, {8, 1}}, {9, {2, 2}}}),
       {0, 2}},
      {"a keeper with the first look does not settle k1",
       Squad({{2, {7, 1}}, {6, {0, 0}}}),
       {0, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseAppearances(c.team), c.expected) << c.name;

  // Entry 0 decides k0 even when it is no goalkeeper, and a keeper with
  // that look settles nothing.
  TeamBlock twos = FixtureTeam();
  twos.appearance.fill(2);
  twos.position[0] = 6;
  twos.position[4] = 0;
  twos.appearance[8] = 1;
  EXPECT_EQ(ChooseAppearances(twos), (AppearanceChoice{2, 1}));
}

TEST(KitKind, NamesTheSpriteSetDigitAndTeamFile) {
  const std::pair<uint16_t, char> cases[] = {
      {0, '1'}, {1, '2'}, {2, '1'},      {3, '3'},
      {4, '4'}, {9, '9'}, {0x0105, '5'},  // only the low byte counts
  };
  for (const auto& [kind, digit] : cases)
    EXPECT_EQ(KitFileDigit(kind), digit) << kind;
  EXPECT_EQ(TeamFileName('5'), "team5.dat");
  EXPECT_EQ(TeamFileName(KitFileDigit(0xD0)), "team")
      << "a zero digit ends the name";
}

// --- loading in the running program
// --------------------------------------------

class TeamSpritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.WriteSprites();
    WriteFile(dir.path() / "keep.rpl", testing::FixtureReplay(1));
    ASSERT_TRUE(program.Start());
    program.Key(win::VK_F9);
    ASSERT_EQ(NoticeCount(), 0u);
  }
  void TearDown() override { ReleaseTeamSprites(); }

  // Recording slot n is what stream sprite 341 + n draws.
  static const SpriteRecord& Slot(int slot) {
    const SpriteRecord* r = StreamSprite(kFirstRecordingSprite + slot);
    EXPECT_NE(r, nullptr) << slot;
    static const SpriteRecord none;
    return r ? *r : none;
  }
  // The notices queued so far, acknowledged with Enter as the user does.
  std::vector<std::string> TakeNotices() {
    std::vector<std::string> out;
    for (const Notice& n : QueuedNotices()) out.push_back(n.text);
    for (size_t i = 0; i < out.size(); ++i) program.Key(win::VK_RETURN);
    EXPECT_EQ(NoticeCount(), 0u);
    return out;
  }
  static void ExpectNothingAllocated() {
    EXPECT_EQ(HeldTeamSprites(), 0u);
    for (int n = kFirstRecordingSprite; n <= kLastRecordingSprite; ++n)
      ASSERT_EQ(StreamSprite(n), nullptr) << n;
  }

  GameDir dir;
  Program program;
};

TEST_F(TeamSpritesTest, KitKindChoosesCopiesOrTheTeamFileOnDisk) {
  // The ordinals tell the sprites apart: the fixture's table sprite n has
  // ordinal n; the files written here have their own.
  WriteFile(dir.path() / "team5.dat", FixtureTeamFile(303, 5000));
  WriteFile(dir.path() / "TEAM3.DAT", FixtureTeamFile(303, 3000));
  WriteFile(dir.path() / "TEAM2.DAT", FixtureTeamFile(303, 2000));
  struct Case {
    uint16_t kind;
    int firstOrdinal;
  };
  const auto check = [&](std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.kind);
      ASSERT_EQ(LoadTeamSprites(FixtureTeam(c.kind), FixtureTeam(5)), 1);
      for (int i : {0, 150, 302})
        EXPECT_EQ(Slot(i).ordinal, c.firstOrdinal + i);
      EXPECT_EQ(Slot(303).ordinal, 5000);
      EXPECT_EQ(Slot(605).ordinal, 5302);
      EXPECT_EQ(Slot(606).ordinal, 947);
      EXPECT_EQ(Slot(721).ordinal, 1062);
      EXPECT_EQ(Slot(722).ordinal, 1063);
      EXPECT_EQ(Slot(837).ordinal, 1178);
      ReleaseTeamSprites();
    }
  };
  // The fixture loads GOAL1.DAT's run twice; number the second one apart.
  for (int n = 1063; n <= 1178; ++n)
    Sprites().table[static_cast<size_t>(n)].ordinal = static_cast<int16_t>(n);
  ASSERT_EQ(Sprites().files[kTeamFileEntry].name, "TEAM3.DAT");
  // TEAM3.DAT on disk now differs from the loaded one: kind 3 copies.
  check({{0, 341}, {2, 341}, {3, 644}, {1, 2000}});

  SwitchTeamFile();
  ASSERT_EQ(Sprites().files[kTeamFileEntry].name, "TEAM2.DAT");
  ASSERT_EQ(Sprites().table[644].ordinal, 2000);
  check({{0, 341}, {3, 3000}, {1, 2000}});
  EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(TeamSpritesTest, TeamFilePixelsArePackedFromTheirPlanes) {
  WriteFile(dir.path() / "team5.dat", FixtureTeamFile(303, 5000));
  ASSERT_EQ(LoadTeamSprites(FixtureTeam(5), FixtureTeam(0)), 1);
  // FixtureTeamFile's sprite i has the shape and pixels of fixture sprite
  // 341 + i; the first group is recoloured with list 0 and the default
  // kit, which leaves values 1, 2 and 3 alone.
  const SpriteRecord& r = Slot(7);
  const SpriteRecord expected = testing::FixtureSprite(348);
  ASSERT_EQ(r.pixels.size(), expected.pixels.size());
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const uint8_t v = testing::FixturePixel(348, x, y);
      if (v > 3) continue;
      const uint8_t b = r.pixels[static_cast<size_t>(y * r.units * 8 + x / 2)];
      EXPECT_EQ((x & 1) ? (b & 0x0F) : (b >> 4), v) << x << "," << y;
    }
}

TEST_F(TeamSpritesTest, KitColoursReplaceTheirPlaceholders) {
  auto& table = Sprites().table;
  table[341].pixels[0] = 0x7A;
  table[341].pixels[1] = 0xBE;
  table[341].pixels[2] = 0xF8;
  struct Case {
    uint16_t kind;
    std::array<uint8_t, 3> expected;
  };
  // A = 9, B = 5, C = 12, D = 13 (kind 2 exchanges A and B).
  const Case cases[] = {
      {0, {0x05, 0x9C, 0xD8}},
      {2, {0x09, 0x5C, 0xD8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TeamBlock team = FixtureTeam(c.kind);
    team.colourA = 0x0109;  // only the low byte counts
    team.colourB = 5;
    team.colourC = 12;
    team.colourD = 13;
    ASSERT_EQ(LoadTeamSprites(team, FixtureTeam()), 1);
    for (size_t i = 0; i < 3; ++i)
      EXPECT_EQ(Slot(0).pixels[i], c.expected[i]) << i;
    ReleaseTeamSprites();
  }
  EXPECT_EQ(table[341].pixels[0], 0x7A) << "the sprite table is not changed";
}

TEST_F(TeamSpritesTest, AppearanceListsByPlayerSetAndKeeperHalf) {
  // Byte 0 holds placeholders 13 and 6, byte 1 holds 9 and 12.
  auto& table = Sprites().table;
  for (int n : {341, 442, 543, 947, 1005, 1063, 1121}) {
    table[static_cast<size_t>(n)].pixels[0] = 0xD6;
    table[static_cast<size_t>(n)].pixels[1] = 0x9C;
  }
  const TeamBlock first = Squad({{0, {0, 1}}, {12, {0, 2}}});
  TeamBlock second = FixtureTeam();
  second.appearance.fill(7);  // no such list: taken as list 0; no k1
  ASSERT_EQ(LoadTeamSprites(first, second), 1);
  struct Case {
    int slot;
    uint8_t byte0, byte1;
  };
  const Case cases[] = {
      {0, 0x36, 0x33},    // players 0..100: list 0
      {101, 0x66, 0x54},  // 101..201: list 1
      {202, 0x34, 0x33},  // 202..302: list 2
      {303, 0x36, 0x33},  // the second team's players likewise
      {404, 0x66, 0x54}, {606, 0x66, 0x54},  // first keepers: k0 = 1
      {664, 0x34, 0x33},                     // second half: k1 = 2
      {722, 0x36, 0x33},                     // k0 = 7, taken as list 0
      {780, 0xD6, 0x9C},                     // no k1: left unmapped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Slot(c.slot).pixels[0], c.byte0) << c.slot;
    EXPECT_EQ(Slot(c.slot).pixels[1], c.byte1) << c.slot;
  }
}

TEST_F(TeamSpritesTest, AFailedLoadPostsItsReasonAndKeepsNothing) {
  std::vector<uint8_t> cut = FixtureTeamFile(303, 5000);
  cut.pop_back();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // team5.dat; none when empty
    const char* notice;
  };
  const Case cases[] = {
      {"missing", {}, "Could not load team5.dat"},
      {"302 sprites", FixtureTeamFile(302, 5000), "Error reading team file"},
      {"last sprite cut short", cut, "Error reading team file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.path() / "team5.dat");
    if (!c.bytes.empty()) WriteFile(dir.path() / "team5.dat", c.bytes);
    // As the first team, and as the second after the first was made.
    for (const bool second : {false, true}) {
      const int result = second
                             ? LoadTeamSprites(FixtureTeam(0), FixtureTeam(5))
                             : LoadTeamSprites(FixtureTeam(5), FixtureTeam(0));
      EXPECT_EQ(result, 0);
      EXPECT_EQ(TakeNotices(), std::vector<std::string>{c.notice});
      ExpectNothingAllocated();
    }
  }
}

TEST_F(TeamSpritesTest, StreamNumbersNameSlotsTableSpritesOrNothing) {
  // The fixture loads GOAL1.DAT's run twice; number the second one apart, so
  // that the ordinals tell every copied sprite's origin.
  auto& table = Sprites().table;
  for (int n = 1063; n <= 1178; ++n)
    table[static_cast<size_t>(n)].ordinal = static_cast<int16_t>(n);
  ASSERT_EQ(LoadTeamSprites(FixtureTeam(), FixtureTeam()), 1);
  EXPECT_EQ(HeldTeamSprites(), static_cast<size_t>(kRecordingSpriteSlots));
  for (int n : {341, 643, 644, 946, 947, 1062, 1063, 1178}) {
    SCOPED_TRACE(n);
    // The recording's own copy, in the slot of its number.
    const SpriteRecord* r = StreamSprite(n);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r, &table[static_cast<size_t>(n)]);
    const int origin = n < 644 ? n : n < 947 ? n - 303 : n;
    EXPECT_EQ(r->ordinal, origin);
  }
  EXPECT_EQ(StreamSprite(340), &table[340]);
  EXPECT_EQ(StreamSprite(1179), &table[1179]);
  EXPECT_EQ(StreamSprite(1333), &table[1333]);
  for (int n : {1334, 2047}) EXPECT_EQ(StreamSprite(n), nullptr) << n;

  ReleaseTeamSprites();
  ExpectNothingAllocated();
  EXPECT_EQ(StreamSprite(341), nullptr);
}

}  // namespace
}  // namespace vokra
