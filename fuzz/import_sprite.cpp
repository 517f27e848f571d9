// SPRITE MODE's INSERT: the input's first two bytes pick the sprite, the
// rest is its spr####.bmp in the game directory. The imported sprite is
// drawn and packed into its file image as a save does; then the sprite
// table is put back as it was.
#include <cstddef>
#include <cstdint>

#include "base/win_codes.h"
#include "core/sprite_table.h"
#include "fuzz_game.h"
#include "modes/sprite/sprite_bitmaps.h"
#include "modes/sprite/sprite_mode.h"

using namespace vokra;
using namespace vokra::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartGame([] {
    // Bitmaps the program's own F2 writes: glyphs, players, goalkeepers and
    // the largest sprites.
    std::vector<Bytes> seeds;
    for (int n : {0, 60, 200, 341, 700, 950, 1100, 1209, 1333}) {
      if (!ExportSpriteBitmap(n, 3, &Sprites().table[n], true)) continue;
      seeds.push_back(
          WithPrefix({static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)},
                     ReadGameFile(SpriteBitmapName(n))));
    }
    return seeds;
  });
  EnterMode(kSpriteModeIndex);
  Key('I');
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  const int n = static_cast<int>(TakeValue(input, 2) % kSpriteCount);
  const std::string name = SpriteBitmapName(n);
  WriteGameFile(name, input);

  auto& sprites = Sprites();
  const SpriteRecord record = sprites.table[n];
  const auto entry = static_cast<size_t>(record.fileIndex);
  const uint32_t fileSize = sprites.files[entry].size;
  const bool modified = sprites.files[entry].modified;

  SpriteMode().currentSprite = static_cast<int16_t>(n);
  Key(win::VK_INSERT);
  // Drawn magnified, with its information.
  Key(win::VK_ADD);
  Key(win::VK_ADD);
  Key(win::VK_SUBTRACT);
  Key(win::VK_SUBTRACT);
  if (sprites.table[n].replaced) SpriteFilesToSave();

  sprites.table[n] = record;
  sprites.files[entry].size = fileSize;
  sprites.files[entry].modified = modified;
  RecomputeUnsaved();
  RemoveGameFile(name);
  return 0;
}
