// A ".256" picture as PICTURE MODE reads it: the input replaces the file of
// the picture on screen (one the start-up does not need), F3 reloads it
// through LoadPicture, and the brightness keys redraw it.
#include <cstddef>
#include <cstdint>

#include "base/win_codes.h"
#include "core/pictures.h"
#include "fuzz_game.h"
#include "modes/picture/picture_mode.h"

using namespace vokra;
using namespace vokra::fuzz;

namespace {
std::string g_name;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartGame([] {
    std::vector<Bytes> seeds;
    for (const Picture& p : Pictures().list)
      seeds.push_back(ReadGameFile(p.name));
    return seeds;
  });
  EnterMode(kPictureModeIndex);
  for (size_t i = 0; i < Pictures().list.size(); ++i) {
    if (!IsRequiredPictureName(CurrentPicture()->name)) break;
    Key(win::VK_SPACE);
  }
  g_name = CurrentPicture()->name;
  if (IsRequiredPictureName(g_name)) {
    std::fprintf(stderr, "the demo game has only the required pictures\n");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteGameFile(g_name, std::span<const uint8_t>(data, size));
  Key(win::VK_F3);
  Key(win::VK_ADD);
  Key(win::VK_SUBTRACT);
  return 0;
}
