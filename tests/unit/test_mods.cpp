// The items of a game as mods see them, their package entries and the
// manifest: a game rebuilt from items is what the editor saves, and what a
// package says of its items is checked before any of it is believed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "base/strings.h"
#include "core/messages.h"
#include "core/pitch_data.h"
#include "core/sprite_table.h"
#include "formats/mod_manifest.h"
#include "formats/zip.h"
#include "game_fixture.h"
#include "modes/sprite/sprite_bitmaps.h"
#include "mods/game_items.h"
#include "mods/mod_apply.h"
#include "mods/mod_package.h"
#include "mods/mod_record.h"

namespace vokra::mods {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Files = std::map<std::string, Bytes>;

// Keeps regular files alone, keyed by bare name, so a subdirectory such as "original" neither gets
// copied into itself nor turns up among the files compared.
Files ReadDir(const fs::path& dir) {
  Files files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file())
      files[e.path().filename().string()] = testing::ReadFile(e.path());
  return files;
}

// List has to succeed before Read can use the listing; the && stops at the first failure, and both
// report through the same error text. EXPECT lets the helper still return its result, so callers
// wrap it in ASSERT_TRUE to stop there.
bool ReadItems(const fs::path& dir, GameItems& items) {
  GameDirectory listing(dir);
  std::string error;
  const bool ok = listing.List(error) && items.Read(listing, error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

// Sprites given other sizes (so that the positions after them move, in
// TEAM1.DAT and in BENCH.DAT, whose positions count from the files before
// it) and a pitch's layout, saved by the editor; the same items rebuilt
// into the unsaved game give the saved files byte for byte, and no others:
// not even the ones the save wrote again unchanged.
TEST(GameItems, RebuiltFilesAreWhatTheEditorSaves) {
  testing::GameDir dir;
  dir.WriteSprites();
  // The copy is made before the editor starts, so it keeps the unsaved game while the save
  // overwrites the files beside it.
  const fs::path original = dir.path() / "original";
  fs::create_directory(original);
  for (const auto& [name, bytes] : ReadDir(dir.path()))
    testing::WriteFile(original / name, bytes);
  {
    testing::Program program;
    ASSERT_TRUE(program.Start());
    // Each tuple is a sprite number, a width and a height. TEAM1.DAT starts at sprite 341, so 345
    // and 346 are its neighbouring places 4 and 5: the second is both resized and moved by the
    // first.
    for (const auto& [n, w, h] :
         {std::tuple{345, 40, 9}, {346, 3, 30}, {1200, 17, 5}, {230, 16, 16}}) {
      // One value per pixel, so 40 by 9 takes 360 of them.
      const std::vector<uint8_t> values(static_cast<size_t>(w * h), 7);
      ASSERT_TRUE(ReplaceSpritePixels(n, w, h, values));
    }
    // Layout entries are byte offsets into the patterns, 256 bytes each, so 1280 names pattern 5.
    // Index 1 is the pitch of pitch2.dat, since the editor counts pitches from 0 and the files
    // from 1. The entry is written directly, so MarkLayoutChanged has to report it.
    Pitches().pitches[1].layout[500] = 1280;
    MarkLayoutChanged(1);
    ASSERT_EQ(SaveAllChanges(), 1) << Messages().text;
  }
  const Files before = ReadDir(original), saved = ReadDir(dir.path());
  GameItems was, now;
  ASSERT_TRUE(ReadItems(original, was));
  ASSERT_TRUE(ReadItems(dir.path(), now));
  std::vector<Item> changes;
  // Find is dereferenced unchecked: both folders hold the same game, so an id found in one is
  // expected in the other.
  for (const Item& i : now.items())
    if (was.Find(i.id)->bytes != i.bytes) changes.push_back(i);
  // Sprites that merely moved within their file must keep the same item bytes, or they would be
  // counted here as well.
  ASSERT_EQ(changes.size(), 5u) << "four sprites and a pitch";
  std::vector<GameItems::FileWrite> writes;
  std::string error;
  // The changes go into the items of the unsaved game. The results are collected in writes and
  // compared in memory.
  ASSERT_TRUE(was.Rebuild(changes, writes, error)) << error;
  std::map<std::string, Bytes> written;
  for (const auto& w : writes) written[w.name] = w.bytes;
  for (const auto& [name, bytes] : saved) {
    if (name == "original") continue;
    if (bytes != before.at(name)) {
      // The count comes before the lookup below because operator[] would add an empty entry for a
      // missing name, and the comparison would then hide that the file was not rebuilt at all.
      ASSERT_TRUE(written.count(name)) << name << " was saved, not rebuilt";
      EXPECT_EQ(written[name], bytes) << name;
    } else {
      EXPECT_FALSE(written.count(name)) << name << " written unchanged";
    }
  }
  // Naming the files outright keeps the loop above from passing on a save that changed too little.
  // SCORE.DAT is here for sprite 230, and pitch2.dat for the layout entry.
  for (const char* name :
       {"TEAM1.DAT", "BENCH.DAT", "SCORE.DAT", "SPRITE.DAT", "pitch2.dat"})
    EXPECT_TRUE(written.count(name)) << name;
  EXPECT_FALSE(written.count("pitch2.blk")) << "its patterns stay as they are";
}

// Reading only some items reads only their files: a game lacking the
// others (or damaged there) still gives them, and they are as a whole
// reading has them.
TEST(GameItems, OnlyTheFilesOfTheItemsAskedForAreRead) {
  testing::GameDir dir;
  dir.WriteSprites();
  // The whole reading is taken while the game is still intact and serves as the reference for the
  // partial readings below.
  GameItems all;
  ASSERT_TRUE(ReadItems(dir.path(), all));
  // Both spoiled files lie outside what the first case asks for: pitch place 2 means the pitch2
  // files, as the places of pitch items count from 1.
  fs::remove(dir.path() / "pitch3.blk");
  testing::WriteFile(dir.path() / "SCORE.DAT", Bytes(10, 0));  // damaged
  const struct {
    const char* what;
    // The first case asks for "STAD" and looks the picture up as "stad", so letter case must not
    // matter in a picture's name.
    std::vector<ItemId> ids;
    std::vector<ItemId> read, notRead;
  } cases[] = {
      {"a picture and a pitch",
       {{ItemKind::kPicture, "STAD", 0}, {ItemKind::kPitch, "", 2}},
       {{ItemKind::kPicture, "stad", 0}, {ItemKind::kPitch, "", 2}},
       {{ItemKind::kPicture, "fill", 0},
        {ItemKind::kPitch, "", 1},
        {ItemKind::kSprite, "TEAM1.DAT", 0}}},
      {"nothing", {}, {}, {{ItemKind::kPicture, "stad", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameDirectory listing(dir.path());
    std::string error;
    GameItems some;
    // An empty list of ids asks for nothing and gives no items, unlike leaving the argument out,
    // which reads the whole game as ReadItems does.
    ASSERT_TRUE(listing.List(error) && some.Read(listing, error, c.ids))
        << error;
    // The exact count catches extra items that the notRead list does not name.
    EXPECT_EQ(some.items().size(), c.read.size());
    for (const ItemId& id : c.read) {
      ASSERT_NE(some.Find(id), nullptr) << id.Words();
      EXPECT_EQ(some.Find(id)->bytes, all.Find(id)->bytes) << id.Words();
    }
    for (const ItemId& id : c.notRead)
      EXPECT_EQ(some.Find(id), nullptr) << id.Words();
  }
  // A sprite needs every sprite file, for SPRITE.DAT: the damage counts.
  GameDirectory listing(dir.path());
  std::string error;
  GameItems sprites;
  const std::vector<ItemId> sprite = {{ItemKind::kSprite, "TEAM1.DAT", 3}};
  // Listing still succeeds with the damaged file in place, so the refusal that follows comes from
  // Read.
  ASSERT_TRUE(listing.List(error));
  EXPECT_FALSE(sprites.Read(listing, error, sprite));
  EXPECT_NE(error.find("SCORE.DAT is damaged"), std::string::npos) << error;

  // Only the asked file's sprites are items, and a change to one of them
  // rebuilds the files as a whole reading does.
  dir.WriteSprites();
  // The same listing and items are used again after the failed Read, so a failure must not keep
  // either from working once the file is whole.
  ASSERT_TRUE(listing.List(error) && sprites.Read(listing, error, sprite))
      << error;
  // Asking for place 3 makes the whole of TEAM1.DAT available, place 300 included. CHARSET.DAT,
  // another sprite file, gives no items.
  EXPECT_NE(sprites.Find({ItemKind::kSprite, "TEAM1.DAT", 300}), nullptr);
  EXPECT_EQ(sprites.Find({ItemKind::kSprite, "CHARSET.DAT", 0}), nullptr);
  // One line more, so that what follows it moves.
  Item changed = *all.Find(sprite[0]);
  // Height is the 16-bit number at byte 12 and units the one at byte 14; a row takes 8 bytes per
  // unit. With 2 units the new row adds 16 bytes, and the height must grow by one with it so that
  // header and length still agree.
  const uint16_t height = GetLe16(changed.bytes, 12);
  const uint16_t units = GetLe16(changed.bytes, 14);
  changed.bytes.resize(changed.bytes.size() + 8u * units, 5);
  PutLe16(changed.bytes, 12, static_cast<uint16_t>(height + 1));
  std::vector<GameItems::FileWrite> fromSome, fromAll;
  ASSERT_TRUE(sprites.Rebuild(std::span(&changed, 1), fromSome, error))
      << error;
  ASSERT_TRUE(all.Rebuild(std::span(&changed, 1), fromAll, error)) << error;
  // Equal counts are required before indexing both lists in step; the loop then also requires the
  // files to come in the same order.
  ASSERT_EQ(fromSome.size(), fromAll.size());
  for (size_t i = 0; i < fromAll.size(); ++i) {
    EXPECT_EQ(fromSome[i].name, fromAll[i].name);
    EXPECT_EQ(fromSome[i].bytes, fromAll[i].bytes) << fromAll[i].name;
  }
}

// Package entry names back to items: only the names the writer gives, with
// places the game has; anything else is no item.
TEST(ItemId, EntryNamesAreReadOnlyAsTheWriterWritesThem) {
  // These include limits: 302 is the last place in a team file, as 303 is refused below, and 6 is
  // the last pitch.
  const ItemId ids[] = {{ItemKind::kSprite, "TEAM1.DAT", 0},
                        {ItemKind::kSprite, "TEAM2.DAT", 302},
                        {ItemKind::kSprite, "GOAL1.DAT", 115},
                        {ItemKind::kPicture, "vokratitle", 0},
                        {ItemKind::kPitch, "", 6}};
  for (const ItemId& id : ids) {
    ItemId back;
    ASSERT_TRUE(ItemId::FromEntryName(id.EntryName(), back)) << id.EntryName();
    EXPECT_EQ(back.Key(), id.Key());
  }
  // A place is exactly three digits, so "00" and "0000" fail although their value is valid.
  // Pitches 0 and 7 lie just outside 1 to 6. The manifest and the previews are names a package may
  // hold that are still not items.
  for (const char* name :
       {"sprites/TEAM1.DAT/303", "sprites/TEAM1.DAT/00",
        "sprites/TEAM1.DAT/0000", "sprites/TEAM9.DAT/000",
        "sprites/TEAM1.DAT/-01", "sprites/TEAM1.DAT",
        "sprites/../TEAM1.DAT/000", "pictures/a/b.256", "pictures/.256",
        "pictures/stad.bmp", "pitches/pitch0", "pitches/pitch7",
        "pitches/pitch1/x", "vokramod.json", "previews/pitches/pitch1.png"}) {
    ItemId id;
    EXPECT_FALSE(ItemId::FromEntryName(name, id)) << name;
  }
  // The number shown is the file's first sprite number plus the place: 341 + 4 = 345 for
  // TEAM1.DAT, 947 + 1 = 948 for GOAL1.DAT.
  EXPECT_EQ((ItemId{ItemKind::kSprite, "TEAM1.DAT", 4}).Words(),
            "sprite 345 (TEAM1.DAT)");
  EXPECT_EQ((ItemId{ItemKind::kSprite, "GOAL1.DAT", 1}).Words(),
            "sprite 948 (GOAL1.DAT)");
}

Manifest SampleManifest() {
  Manifest m;
  m.name = "Red Kits";
  m.version = "1.2";
  m.author = "A \"Modder\"";
  m.description = "Red shirts\nand socks";
  m.madeBy = "vokra 1.0";
  m.items.push_back({"sprite",
                     "TEAM1.DAT",
                     4,
                     {std::string(64, 'a'), 160},
                     {std::string(64, 'b'), 184},
                     "sprites/TEAM1.DAT/004",
                     "previews/sprites/TEAM1.DAT/004.png"});
  m.items.push_back({"pitch",
                     "",
                     2,
                     {std::string(64, 'c'), 12000},
                     {std::string(64, 'd'), 12000},
                     "pitches/pitch2",
                     ""});
  m.baseSprites["TEAM1.DAT"] = {"0123456789abcdef", "fedcba9876543210"};
  m.madeOn = {"Blue Kits", "Red Socks"};
  return m;
}

TEST(Manifest, WhatIsWrittenIsReadBack) {
  const Manifest m = SampleManifest();
  Manifest back;
  std::string reason;
  ASSERT_TRUE(ManifestFromJson(ManifestToJson(m), back, reason)) << reason;
  EXPECT_EQ(ManifestToJson(back), ManifestToJson(m));
  EXPECT_EQ(back.items[0].after, m.items[0].after);
  EXPECT_EQ(back.baseSprites, m.baseSprites);
  EXPECT_EQ(back.madeOn, m.madeOn);
  // A manifest written before packages said what they were made on: none.
  Manifest plain = m;
  plain.madeOn.clear();
  const std::string old = ManifestToJson(plain);
  EXPECT_EQ(old.find("madeOn"), std::string::npos);
  ASSERT_TRUE(ManifestFromJson(old, back, reason)) << reason;
  EXPECT_TRUE(back.madeOn.empty());

  // Fields a later version may add are passed over, however deep; a field
  // given twice counts with its last value.
  std::string later = ManifestToJson(m);
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"\"items\": [",
                                            "\"extra\": {\"items\": 3, \"a\": "
                                            "[[{\"name\": 1}]]}, \"items\": ["},
        {"\"place\": 4", "\"place\": 9, \"tags\": [{}], \"place\": 4"},
        {"\"name\": \"Red Kits\"", "\"name\": 1, \"name\": \"Red Kits\""}})
    later.replace(later.find(from), from.size(), to);
  Manifest again;
  ASSERT_TRUE(ManifestFromJson(later, again, reason)) << reason;
  EXPECT_EQ(ManifestToJson(again), ManifestToJson(m));
}

// Each field of the wrong kind is refused with words that name it.
TEST(Manifest, AnythingButAManifestIsRefusedInWords) {
  const std::string good = ManifestToJson(SampleManifest());
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const std::pair<std::string, std::string> cases[] = {
      {"{", "it is not JSON"},
      {"[]", "is not an object"},
      {edited("\"vokramod\"", "\"other\""), "is not a mod's manifest"},
      {edited("\"formatVersion\": 1", "\"formatVersion\": 9"),
       "a newer vokra reads it"},
      {edited("\"name\": \"Red Kits\"", "\"name\": \"\""), "an empty name"},
      {edited("\"name\": \"Red Kits\"", "\"name\": 3"), "name is not a text"},
      {edited("\"name\": \"Red Kits\"", "\"name\": \"Red Kits\\u0000x\""),
       "name holds a NUL character"},
      {edited("\"place\": 4", "\"place\": -1"), "place is not a number"},
      {edited("\"size\": 160", "\"size\": \"160\""), "size is not a number"},
      {edited(std::string(64, 'a'), "AB"), "sha256 is not 64"},
      {edited("\"entry\": \"pitches/pitch2\"", "\"x\": 1"),
       "item 2 of the manifest has no entry"},
      {edited("\"items\": [", "\"items\": {\"a\": ["), "it is not JSON"},
      {edited("\"0123456789abcdef\"", "7"), "other than texts"},
      {edited("\"items\": [", "\"items\": 5, \"x\": ["), "items is not a list"},
      {edited("\"items\": [", "\"items\": [7, "),
       "item 1 of the manifest is not"},
      {edited("\"place\": 4", "\"place\": 4.0"), "place is not a number"},
      {edited("\"place\": 4", "\"place\": 18446744073709551615"),
       "place is not a number"},
      {edited("\"size\": 160", "\"size\": 160, \"size\": null"),
       "size is not a number"},
      {edited("\"before\": {", "\"before\": [], \"b\": {"),
       "item 1 of the manifest before is not an object"},
      {edited("\"baseSprites\": {", "\"baseSprites\": [], \"b\": {"),
       "baseSprites is not an object"},
      {edited("\"TEAM1.DAT\": [", "\"TEAM1.DAT\": {}, \"b\": ["),
       "baseSprites of TEAM1.DAT is not a list"},
      {edited("\"Blue Kits\"", "7"), "madeOn is not a list of names"},
      {edited("\"madeOn\": [", "\"madeOn\": \"x\", \"y\": ["),
       "madeOn is not a list of names"},
      {edited("\"Blue Kits\"", "\"\""), "madeOn holds an empty name"},
  };
  for (const auto& [text, words] : cases) {
    Manifest m;
    std::string reason;
    EXPECT_FALSE(ManifestFromJson(text, m, reason)) << words;
    EXPECT_NE(reason.find(words), std::string::npos)
        << "wanted \"" << words << "\", said \"" << reason << "\"";
  }
}

// A package whose manifest and entries disagree is refused before any of
// it is used.
TEST(Package, AManifestThatDisagreesWithItsEntriesIsRefused) {
  const Bytes sprite(24, 0);
  // Builds the package in memory, with the manifest written from the given items and put ahead of
  // the entries. Nothing here checks that the two agree, which is what lets the cases below set
  // them against each other.
  auto package = [&](std::vector<ManifestItem> items,
                     std::vector<ZipEntry> entries) {
    Manifest m;
    m.name = "Test";
    m.items = std::move(items);
    const std::string json = ManifestToJson(m);
    entries.insert(entries.begin(),
                   {kManifestName, Bytes(json.begin(), json.end())});
    return WriteZip(entries);
  };
  const ItemHash good = HashOf(sprite);
  const ManifestItem item{
      "sprite", "TEAM1.DAT", 0, good, good, "sprites/TEAM1.DAT/000", ""};
  const ZipEntry bytes{"sprites/TEAM1.DAT/000", sprite};
  // Each copy departs from the good item in one field: a kind or a place that no longer fits the
  // entry name "sprites/TEAM1.DAT/000", or a size of 25 for an entry of 24 bytes whose hash is
  // still right.
  ManifestItem otherKind = item, otherPlace = item, wrongSize = item;
  otherKind.kind = "picture";
  otherPlace.place = 1;
  wrongSize.after.size = 25;
  const std::pair<Bytes, std::string> cases[] = {
      {package({item, item}, {bytes}), "names sprite 341 (TEAM1.DAT) twice"},
      {package({otherKind}, {bytes}), "an item it cannot hold"},
      {package({otherPlace}, {bytes}), "an item it cannot hold"},
      {package({wrongSize}, {bytes}), "not what its manifest says"},
      {package({item}, {}), "it has no bytes for sprite 341 (TEAM1.DAT)"},
      {WriteZip(std::vector<ZipEntry>{bytes}), "it has no vokramod.json"},
  };
  for (const auto& [file, words] : cases) {
    Package p;
    std::string reason;
    EXPECT_FALSE(ReadPackage(file, p, reason)) << words;
    EXPECT_NE(reason.find(words), std::string::npos)
        << "wanted \"" << words << "\", said \"" << reason << "\"";
  }
  Package p;
  std::string reason;
  // The unaltered item with its entry is accepted, which shows that the refusals above come from
  // the one thing changed in each.
  EXPECT_TRUE(ReadPackage(package({item}, {bytes}), p, reason)) << reason;
}

// The mods an applied mod was made on are kept in the list; a list written
// before there were any (no "on") reads as on none, and anything but names
// there is refused.
TEST(AppliedList, TheModsAModIsOnAreKeptAndOldListsStillRead) {
  const std::vector<AppliedEntry> mods = {
      {"Red Kits", "1.2", "red-kits.vokramod", "2026-01-01 00:00", {}, {}},
      {"Patch",
       "",
       "patch.vokramod",
       "2026-01-02 00:00",
       {"Green"},
       {"Red Kits", "Blue"}}};
  std::vector<AppliedEntry> back;
  std::string reason;
  ASSERT_TRUE(AppliedListFromJson(AppliedListToJson(mods), back, reason))
      << reason;
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].on, mods[1].on);
  EXPECT_EQ(back[1].over, mods[1].over);
  EXPECT_TRUE(back[0].on.empty());

  const std::string old =
      "{\"format\": \"vokra-mods\", \"formatVersion\": 1, \"mods\": "
      "[{\"name\": \"A\", \"record\": \"a.vokramod\", \"over\": []}]}";
  std::string text = AppliedListToJson(mods);
  const std::string from = "\"on\": [";
  for (const auto& [to, words] :
       {std::pair<std::string, std::string>{"\"on\": 3, \"x\": [",
                                            "on is not a list"},
        {"\"on\": [4, ", "on holds something other than names"}}) {
    std::string bad = text;
    bad.replace(bad.rfind(from), from.size(), to);
    EXPECT_FALSE(AppliedListFromJson(bad, back, reason)) << words;
    EXPECT_NE(reason.find(words), std::string::npos) << reason;
  }
  ASSERT_TRUE(AppliedListFromJson(old, back, reason)) << reason;
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(back[0].on.empty());
}

// Versions: dotted numbers by their numbers, anything else as text.
TEST(ModVersions, DottedNumbersCompareByNumberOthersAsText) {
  const std::tuple<const char*, const char*, int> cases[] = {
      {"1.10", "1.9", 1},  {"1.1", "1.0", 1},    {"1.0", "1", 0},
      {"2", "10", -1},     {"1.0.1", "1", 1},    {"1.2", "1.2", 0},
      {"1.2b", "1.2a", 1}, {"beta", "alpha", 1}, {"1.10b", "1.9b", -1},
      {"", "1", -1},       {"1..2", "1.2", -1},  {"", "", 0},
  };
  for (const auto& [a, b, order] : cases) {
    EXPECT_EQ(CompareVersions(a, b), order) << a << " vs " << b;
    EXPECT_EQ(CompareVersions(b, a), -order) << b << " vs " << a;
  }
}

// The record of applied mods, written into dir's vokra-mods/.
void WriteRecord(const fs::path& dir,
                 const std::vector<GameItems::FileWrite>& writes) {
  fs::create_directories(dir / kRecordDirectory);
  for (const GameItems::FileWrite& w : writes)
    testing::WriteFile(dir / w.name, w.bytes);
}

AppliedMod ModNamed(const std::string& name, const std::string& record) {
  AppliedMod mod;
  mod.entry = {name, "1", record, "2026-01-01 00:00", {}, {}};
  mod.manifest.name = name;
  return mod;
}

// Record files are named after their mods, and a mod's name may be
// anything: each name made is a plain file's on every system (no device,
// no character a system keeps, not too long) and never another record's,
// whatever the case; the record is found again under it.
TEST(ModRecord, RecordNamesAreFilesOnEverySystem) {
  testing::GameDir dir;
  const std::string hostile[] = {"CON",
                                 "nul",
                                 "Aux",
                                 "PRN",
                                 "COM1",
                                 "LPT9",
                                 "COM0",
                                 "con.txt",
                                 "CON ",
                                 "COM\xc2\xb9",
                                 "Con-Mod",
                                 "Red Kits",
                                 "RED KITS",
                                 "red/kits",
                                 "../../etc/passwd",
                                 "C:\\x",
                                 "a<b>:c\"d|e?f*",
                                 "trailing. ",
                                 "...",
                                 "\xe6\x97\xa5\xe6\x9c\xac",
                                 "\x1b[2J\r\n",
                                 std::string(300, 'k')};
  ModRecord record;
  std::string error;
  GameDirectory game(dir.path());
  std::vector<std::string> made;
  for (const std::string& name : hostile) {
    SCOPED_TRACE(name);
    const std::string file = record.FreeRecordName(name);
    EXPECT_EQ(FileNameProblem(file), "");
    EXPECT_TRUE(file.ends_with(".vokramod"));
    EXPECT_LE(file.size(), 64u);
    EXPECT_EQ(file, AsciiLower(file));
    for (const std::string& other : made) EXPECT_NE(file, other);
    made.push_back(file);
    WriteRecord(dir.path(), record.WithAdded(ModNamed(name, file)));
    ASSERT_TRUE(record.Read(game, error)) << error;
    ASSERT_EQ(record.mods().size(), made.size());
    EXPECT_EQ(record.mods().back().entry.name, name);
  }
  EXPECT_EQ(made[0], "con-mod.vokramod");
  // Removing one removes its own file and writes the list without it.
  std::vector<GameItems::FileWrite> writes;
  std::vector<std::string> removals;
  record.WithRemoved(0, writes, removals);
  EXPECT_EQ(removals, std::vector<std::string>{"vokra-mods/con-mod.vokramod"});
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].name, kAppliedListName);
}

// A record an earlier version wrote under a name that is safe is read; one
// under a name no system reads safely (a device's) is not opened at all, and
// one that is missing is named.
TEST(ModRecord, RecordsAreReadOnlyUnderSafeNamesAndNamedWhenNot) {
  const struct {
    const char* record;
    bool written;
    const char* error;  // nullptr: read
  } cases[] = {
      {"red-kits.vokramod", true, nullptr},
      {"mod-2.vokramod", true, nullptr},
      {"con.vokramod", false,
       "the record of the mod 'M', vokra-mods/con.vokramod, uses a name "
       "Windows reserves for devices"},
      {"lpt1.vokramod", false, "vokra-mods/lpt1.vokramod, uses a name"},
      {"../x.vokramod", false, "vokra-mods/../x.vokramod, has a character (/)"},
      {"gone.vokramod", false,
       "the record of the mod 'M', vokra-mods/gone.vokramod, is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    testing::GameDir dir;
    ModRecord empty, record;
    const std::vector<GameItems::FileWrite> writes =
        empty.WithAdded(ModNamed("M", c.record));
    ASSERT_EQ(writes.size(), 2u);
    WriteRecord(dir.path(), {writes[1]});
    if (c.written) WriteRecord(dir.path(), {writes[0]});
    GameDirectory game(dir.path());
    std::string error;
    if (c.error == nullptr) {
      EXPECT_TRUE(record.Read(game, error)) << error;
      EXPECT_EQ(record.mods().size(), 1u);
    } else {
      EXPECT_FALSE(record.Read(game, error));
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace vokra::mods
