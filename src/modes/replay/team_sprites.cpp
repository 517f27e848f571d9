/*
 * Builds the recoloured sprites a recording is drawn with and finds them by stream number.
 * LoadTeamSprites gathers four groups from the sprite table or a team file, has Recolour rewrite
 * their pixels through one colour map per team, then points the slots into the stored groups.
 * StreamSprite reads those slots while the loaded flag is set. The groups must not be resized or
 * replaced without refilling or clearing the slots.
 */
#include "modes/replay/team_sprites.h"

#include <algorithm>
#include <span>

#include "base/files.h"
#include "base/strings.h"
#include "core/errors.h"
#include "core/shell.h"
#include "core/sprite_table.h"
#include "formats/bitplanes.h"

namespace vokra {

namespace {

TeamSpriteState g_teams;

// The four runs lie end to end: 341 + 303 = 644, 644 + 303 = 947, 947 + 116 = 1063, and the last
// ends at 1178.
constexpr int kTeam1Run = 341;     // the TEAM1.DAT sprites
constexpr int kTeamFileRun = 644;  // the loaded team file's sprites
constexpr int kFirstGoalkeepers = 947;
constexpr int kSecondGoalkeepers = 1063;
constexpr int kGoalkeeperHalf = 58;
constexpr int kPlayerSetSize = 101;  // three sets of 101 player sprites

// Pixel values the appearance lists set, and the values of each list.
constexpr std::array<uint8_t, 6> kAppearanceValues = {6, 5, 4, 13, 9, 12};
// Each column belongs to the value in the same place above: list 1 turns 13, 9 and 12 into 6, 5
// and 4, list 0 turns all three into 3.
constexpr std::array<std::array<uint8_t, 6>, 3> kAppearanceLists = {{
    {6, 5, 4, 3, 3, 3},
    {6, 5, 4, 6, 5, 4},
    {4, 4, 3, 3, 3, 3},
}};

const char* kNoMemoryForTeams = "Not enough memory to load teams";

using Group = std::vector<SpriteRecord>;

bool CopySprites(int first, int count, Group& group) {
  const auto& table = Sprites().table;
  const auto from = table.begin() + first;
  if (!TryAllocate([&] { group.assign(from, from + count); })) {
    PostNotice(kNoMemoryForTeams);
    return false;
  }
  return true;
}

// The first 303 sprites of a team file, converted to packed pixels. False
// when the file does not hold them all.
bool ParseTeamFile(std::span<const uint8_t> image, Group& group) {
  size_t at = 0;
  for (int i = 0; i < kTeamPlayerSprites; ++i) {
    if (image.size() - at < kSpriteHeaderSize) return false;
    SpriteRecord r;
    ReadSpriteHeader(image.subspan(at, kSpriteHeaderSize), r);
    at += kSpriteHeaderSize;
    if (r.height < 0 || r.units < 0) return false;
    // Worked out in 64 bits after the sign check, since a negative factor would convert to a huge
    // one. Height 10 with 2 units gives 160 bytes.
    const auto size =
        static_cast<uint64_t>(r.height) * static_cast<uint64_t>(r.units) * 8;
    if (size > image.size() - at) return false;
    r.dataSize = static_cast<int16_t>(size);
    const auto pixels = image.subspan(at, static_cast<size_t>(size));
    r.pixels.assign(pixels.begin(), pixels.end());
    at += static_cast<size_t>(size);
    // RemapSprite expects two 4-bit pixels in each byte, so the conversion must come before any
    // recolouring.
    PlanarToChunky(&r);
    group.push_back(std::move(r));
  }
  return true;
}

bool ReadTeamFile(char digit, Group& group) {
  const std::string name = TeamFileName(digit);
  GameFile file = OpenGameFile(name, GF_READ | GF_SEQUENTIAL | GF_SHARE_READ);
  if (!file.Valid()) {
    PostNotice(Format("Could not load %s", name.c_str()));
    return false;
  }
  uint64_t length = 0;
  if (!file.Size(length)) {
    PostNotice("Error reading team file");
    return false;
  }
  std::vector<uint8_t> image;
  if (!TryAllocate([&] { image.assign(static_cast<size_t>(length), 0); })) {
    PostNotice(kNoMemoryForTeams);
    PostNotice("Not enough memory to load file");
    return false;
  }
  if (!file.Read(image)) {
    PostNotice("Error reading team file");
    return false;
  }
  file.Close();
  bool complete = false;
  if (!TryAllocate([&] {
        group.reserve(kTeamPlayerSprites);
        complete = ParseTeamFile(image, group);
      })) {
    PostNotice(kNoMemoryForTeams);
    PostNotice("Not enough memory to load file");
    return false;
  }
  // A file without all 303 sprites is refused as a short read is.
  if (!complete) {
    PostNotice("Error reading team file");
    return false;
  }
  return true;
}

// Digit 1 copies from the sprite table. So do 2 and 3 when the loaded team file's name has that
// digit in fifth place, as in team2.dat; otherwise the file is read.
bool LoadPlayers(const TeamBlock& team, Group& group) {
  const char digit = KitFileDigit(team.kitKind);
  if (digit == '1') return CopySprites(kTeam1Run, kTeamPlayerSprites, group);
  const std::string& loaded = Sprites().files[kTeamFileEntry].name;
  if ((digit == '2' || digit == '3') && loaded.size() > 4 && loaded[4] == digit)
    return CopySprites(kTeamFileRun, kTeamPlayerSprites, group);
  return ReadTeamFile(digit, group);
}

void RemapRange(Group& group, int first, int count, const ColourMap& map) {
  for (int i = first; i < first + count && i < static_cast<int>(group.size());
       ++i)
    RemapSprite(group[static_cast<size_t>(i)], map);
}

// The kit colours are set once, because each appearance list overwrites only its own six values.
// Players 0..100 get list 0, 101..201 list 1 and 202..302 list 2.
void Recolour(const TeamBlock& team, ColourMap& map, Group& players,
              Group& goalkeepers) {
  const AppearanceChoice choice = ChooseAppearances(team);
  SetKitColours(map, team);
  for (int list = 0; list < 3; ++list) {
    ApplyAppearanceList(map, list);
    RemapRange(players, kPlayerSetSize * list, kPlayerSetSize, map);
  }
  ApplyAppearanceList(map, choice.k0);
  RemapRange(goalkeepers, 0, kGoalkeeperHalf, map);
  // Without a second appearance these keep their placeholder values.
  if (choice.k1 >= 0) {
    ApplyAppearanceList(map, choice.k1);
    RemapRange(goalkeepers, kGoalkeeperHalf,
               kTeamGoalkeeperSprites - kGoalkeeperHalf, map);
  }
}

}  // namespace

// k0 is the appearance of entry 0. k1 is that of the first goalkeeper who differs from it, or
// without one that of the last outfield entry that differs: outfield appearances 0, 1, 2 give 0
// and 2.
AppearanceChoice ChooseAppearances(const TeamBlock& team) {
  std::array<int, 2> k = {-1, -1};
  int confirmed = 0;
  for (size_t j = 0; j < kSquadSize; ++j) {
    const int a = team.appearance[j];
    const bool goalkeeper = team.position[j] == 0;
    if (a == k[0]) continue;
    // A goalkeeper equal to a held k1 goes on, so that the value is settled and no later outfield
    // entry replaces it.
    if (!goalkeeper && a == k[1]) continue;
    k[static_cast<size_t>(confirmed)] = a;
    // Entry 0 and goalkeepers settle their choice; a later outfield entry
    // only holds the place until a later one replaces it.
    if (j == 0 || goalkeeper) {
      if (++confirmed == 2) break;
    }
  }
  return {k[0], k[1]};
}

// Only the low byte counts. Kinds 0 and 2 share digit 1, but SetKitColours swaps two colours for
// kind 2. The sum wraps at 8 bits: 208 + 48 gives a zero byte, and TeamFileName then returns just
// "team".
char KitFileDigit(uint16_t kitKind) {
  const auto k = static_cast<uint8_t>(kitKind);
  if (k <= 3) return "1213"[k];
  return static_cast<char>(static_cast<uint8_t>(k + '0'));
}

std::string TeamFileName(char digit) {
  std::string name = "team4.dat";
  name[4] = digit;
  // The name ends at a zero byte, as a C string would.
  name.resize(std::min(name.size(), name.find('\0')));
  return name;
}

void ApplyAppearanceList(ColourMap& map, int list) {
  if (list < 0 || list > 2) list = 0;
  for (size_t i = 0; i < kAppearanceValues.size(); ++i)
    map[kAppearanceValues[i]] = kAppearanceLists[static_cast<size_t>(list)][i];
}

void SetKitColours(ColourMap& map, const TeamBlock& team) {
  const auto a = static_cast<uint8_t>(team.colourA);
  const auto b = static_cast<uint8_t>(team.colourB);
  const bool swapped = team.kitKind == 2;
  map[11] = swapped ? b : a;
  map[10] = swapped ? a : b;
  map[14] = team.colourC;
  map[15] = team.colourD;
}

// The two pixels of a byte are mapped separately: with 6 mapped to 4 and 11 to 2, 0x6B becomes
// 0x42. A negative height or unit count leaves the sprite unchanged.
void RemapSprite(SpriteRecord& sprite, const ColourMap& map) {
  const int64_t bytes = int64_t{std::max<int16_t>(sprite.height, 0)} *
                        std::max<int16_t>(sprite.units, 0) * 8;
  const size_t n = std::min(sprite.pixels.size(), static_cast<size_t>(bytes));
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = sprite.pixels[i];
    sprite.pixels[i] = static_cast<uint8_t>((map[b >> 4] << 4) | map[b & 0x0F]);
  }
}

TeamSpriteState& TeamSprites() { return g_teams; }
void ResetTeamSpriteState() { g_teams = TeamSpriteState{}; }

size_t HeldTeamSprites() {
  size_t n = 0;
  for (const Group& g : g_teams.groups) n += g.size();
  return n;
}

void AllocateRecordingSprites() {
  g_teams.slots.assign(kRecordingSpriteSlots, nullptr);
}

bool LoadTeamSprites(const TeamBlock& first, const TeamBlock& second) {
  // Built aside and taken over only when complete: on a failure whatever
  // was made is freed once, on the way out.
  std::array<Group, 4> groups;
  if (!LoadPlayers(first, groups[0]) || !LoadPlayers(second, groups[1]) ||
      !CopySprites(kFirstGoalkeepers, kTeamGoalkeeperSprites, groups[2]) ||
      !CopySprites(kSecondGoalkeepers, kTeamGoalkeeperSprites, groups[3]))
    return false;
  // Each load sets the same ten entries of the map, so no colour of an earlier recording remains.
  Recolour(first, g_teams.colourMaps[0], groups[0], groups[2]);
  Recolour(second, g_teams.colourMaps[1], groups[1], groups[3]);

  g_teams.groups = std::move(groups);
  if (g_teams.slots.size() != kRecordingSpriteSlots) AllocateRecordingSprites();
  const std::array<int, 4> bases = {
      kFirstTeamPlayersSlot, kSecondTeamPlayersSlot, kFirstTeamGoalkeepersSlot,
      kSecondTeamGoalkeepersSlot};
  // The pointers are taken once the groups are in their final place. The second team's first
  // goalkeeper gets slot 722, which is stream number 341 + 722 = 1063.
  for (size_t g = 0; g < bases.size(); ++g)
    for (size_t i = 0; i < g_teams.groups[g].size(); ++i)
      g_teams.slots[static_cast<size_t>(bases[g]) + i] = &g_teams.groups[g][i];
  g_teams.loaded = true;
  return true;
}

void ReleaseTeamSprites() {
  std::fill(g_teams.slots.begin(), g_teams.slots.end(), nullptr);
  for (Group& g : g_teams.groups) g = Group{};
  g_teams.loaded = false;
}

// Numbers in the recording's range never fall back to the table: without loaded teams they give
// nullptr.
const SpriteRecord* StreamSprite(int number) {
  if (number >= kFirstRecordingSprite && number <= kLastRecordingSprite) {
    const auto slot = static_cast<size_t>(number - kFirstRecordingSprite);
    return g_teams.loaded && slot < g_teams.slots.size() ? g_teams.slots[slot]
                                                         : nullptr;
  }
  // Numbers past the table (1334..2047) name no sprite.
  if (number < 0 || number >= kSpriteCount) return nullptr;
  return &Sprites().table[static_cast<size_t>(number)];
}

}  // namespace vokra
