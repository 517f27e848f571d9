// A team file as Ctrl+T reads it: the input is the team file the switch
// opens next (TEAM2.DAT after the start-up's TEAM3.DAT). A switch that took
// the file is switched back, through the same code, so that every input
// meets the table the start-up made.
#include <cstddef>
#include <cstdint>

#include "base/win_codes.h"
#include "core/sprite_table.h"
#include "fuzz_game.h"
#include "modes/sprite/sprite_bitmaps.h"
#include "modes/sprite/sprite_mode.h"

using namespace vokra;
using namespace vokra::fuzz;

namespace {

std::string g_loaded, g_other;
Bytes g_original;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartGame([] {
    return std::vector<Bytes>{ReadGameFile("TEAM2.DAT"),
                              ReadGameFile("TEAM3.DAT")};
  });
  EnterMode(kSpriteModeIndex);
  g_loaded = Sprites().files[kTeamFileEntry].name;
  g_other = g_loaded;
  g_other[4] = g_other[4] == '3' ? '2' : '3';
  g_original = ReadGameFile(g_other);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteGameFile(g_other, std::span<const uint8_t>(data, size));
  SwitchTeamFile();
  Pump();
  if (Sprites().files[kTeamFileEntry].name != g_loaded) {
    // The new team's sprites, as SPRITE MODE and the playback draw them.
    const auto& entry = Sprites().files[kTeamFileEntry];
    for (uint32_t i = 0; i < entry.count; ++i)
      DrawEverywhere(&Sprites().table[entry.first + i]);
    SpriteMode().currentSprite = static_cast<int16_t>(entry.first);
    Key(win::VK_ADD);
    Key(win::VK_SUBTRACT);
    SwitchTeamFile();
    Pump();
    if (Sprites().files[kTeamFileEntry].name != g_loaded) {
      std::fprintf(stderr, "the switch back to %s failed\n", g_loaded.c_str());
      std::abort();
    }
  }
  WriteGameFile(g_other, g_original);
  return 0;
}
