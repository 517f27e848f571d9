// The sprite data files and SPRITE.DAT as the start-up reads them: the
// input replaces one of those files in the game directory (the first byte
// picks which), LoadSpriteFiles reads them all, and a table that loaded is
// drawn and written back into file images as a save would.
#include <cstddef>
#include <cstdint>

#include "core/sprite_table.h"
#include "fuzz_game.h"

using namespace vokra;
using namespace vokra::fuzz;

namespace {

// Data files by entry, then SPRITE.DAT. GOAL1.DAT backs entries 4 and 5.
std::string FileFor(uint32_t selector) {
  const uint32_t k = selector % (kSpriteFileCount + 1);
  return k == kSpriteFileCount ? "SPRITE.DAT" : kSpriteFileLayout[k].name;
}

std::vector<std::string> g_names;
std::vector<Bytes> g_originals;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartGame([] {
    std::vector<Bytes> seeds;
    for (uint8_t k = 0; k <= kSpriteFileCount; ++k)
      seeds.push_back(WithPrefix({k}, ReadGameFile(FileFor(k))));
    return seeds;
  });
  for (uint32_t k = 0; k <= kSpriteFileCount; ++k) {
    g_names.push_back(FileFor(k));
    g_originals.push_back(ReadGameFile(g_names.back()));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  const uint32_t k = TakeValue(input, 1) % (kSpriteFileCount + 1);
  WriteGameFile(g_names[k], input);
  if (LoadSpriteFiles()) {
    for (const SpriteRecord& r : Sprites().table) DrawEverywhere(&r);
    for (auto& f : Sprites().files) f.modified = true;
    SpriteFilesToSave();
  }
  WriteGameFile(g_names[k], g_originals[k]);
  return 0;
}
