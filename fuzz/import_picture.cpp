// PICTURE MODE's INSERT: the input is the bitmap of the picture on screen
// (one the start-up does not need), which replaces the picture and its
// ".256" file; the file is put back and reloaded afterwards.
#include <cstddef>
#include <cstdint>

#include "base/win_codes.h"
#include "core/pictures.h"
#include "fuzz_game.h"
#include "modes/picture/picture_mode.h"

using namespace vokra;
using namespace vokra::fuzz;

namespace {
std::string g_picture, g_bitmap;
Bytes g_original;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartGame([] {
    // Bitmaps the program's own F2 writes, of every picture.
    std::vector<Bytes> seeds;
    for (Picture& p : Pictures().list) {
      LoadPicture(p);
      if (SavePictureBitmap(p))
        seeds.push_back(ReadGameFile(PictureBitmapName(p.name)));
    }
    return seeds;
  });
  EnterMode(kPictureModeIndex);
  for (size_t i = 0; i < Pictures().list.size(); ++i) {
    if (!IsRequiredPictureName(CurrentPicture()->name)) break;
    Key(win::VK_SPACE);
  }
  g_picture = CurrentPicture()->name;
  if (IsRequiredPictureName(g_picture)) {
    std::fprintf(stderr, "the demo game has only the required pictures\n");
    std::abort();
  }
  g_bitmap = PictureBitmapName(g_picture);
  g_original = ReadGameFile(g_picture);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteGameFile(g_bitmap, std::span<const uint8_t>(data, size));
  Key(win::VK_INSERT);
  Key('Y');  // a new palette is asked about first
  WriteGameFile(g_picture, g_original);
  Key(win::VK_F3);
  RemoveGameFile(g_bitmap);
  return 0;
}
