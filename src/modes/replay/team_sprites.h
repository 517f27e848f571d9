// The recording's own copies of the player and goalkeeper sprites of both
// teams, recoloured with the kit colours and appearances of its header.
// The sprite table itself is never changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/recording_format.h"
#include "formats/sprite_record.h"
#include "modes/replay/replay.h"

namespace vokra {

inline constexpr int kTeamPlayerSprites = 303;
inline constexpr int kTeamGoalkeeperSprites = 116;
inline constexpr int kFirstTeamPlayersSlot = 0;
inline constexpr int kSecondTeamPlayersSlot = 303;
inline constexpr int kFirstTeamGoalkeepersSlot = 606;
inline constexpr int kSecondTeamGoalkeepersSlot = 722;

// A 4-bit pixel value to the value drawn.
using ColourMap = std::array<uint8_t, 16>;
inline constexpr ColourMap kInitialColourMap = {0, 1, 2, 3, 0, 0, 0, 0,
                                                8, 0, 0, 0, 0, 0, 0, 0};

// The two appearance lists of a team's goalkeepers: k0 for the first 58,
// k1 (or -1, none) for the others.
struct AppearanceChoice {
  int k0 = -1;
  int k1 = -1;

  bool operator==(const AppearanceChoice&) const = default;
};
AppearanceChoice ChooseAppearances(const TeamBlock& team);

// The digit of the player sprite set a kit kind names: '1' the TEAM1.DAT
// run, '2' or '3' a team file, any other the team file of that digit.
char KitFileDigit(uint16_t kitKind);
// "team4.dat" with the digit in its fifth place.
std::string TeamFileName(char digit);

// Stores the six entries of appearance list 0..2; an index above 2 names no
// list and is taken as list 0.
void ApplyAppearanceList(ColourMap& map, int list);
void SetKitColours(ColourMap& map, const TeamBlock& team);
void RemapSprite(SpriteRecord& sprite, const ColourMap& map);

struct TeamSpriteState {
  // The 838 slots, made at REPLAY MODE's init; valid while loaded.
  std::vector<const SpriteRecord*> slots;
  // First team's players, second team's players, first team's goalkeepers,
  // second team's goalkeepers.
  std::array<std::vector<SpriteRecord>, 4> groups;
  std::array<ColourMap, 2> colourMaps = {kInitialColourMap, kInitialColourMap};
  bool loaded = false;
};

TeamSpriteState& TeamSprites();
void ResetTeamSpriteState();
// How many recoloured sprites are held now: 0 while no teams are loaded.
size_t HeldTeamSprites();

// True when all 838 slots hold the recording's sprites; false after the reason
// was posted as a notice, with nothing of this load left allocated.
bool LoadTeamSprites(const TeamBlock& first, const TeamBlock& second);
void ReleaseTeamSprites();

// The sprite a stream sprite number draws: a recording slot for 341..1178,
// the sprite table's entry otherwise, none above the table.
const SpriteRecord* StreamSprite(int number);

}  // namespace vokra
