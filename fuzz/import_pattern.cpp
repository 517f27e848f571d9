// PATTERN MODE's INSERT: the input's first byte picks the pitch and the next
// two the pattern, the rest is its ptN-M.bmp in the game directory. The
// changed pitch is saved as the exit does; then its files and memory are
// put back.
#include <cstddef>
#include <cstdint>

#include "base/win_codes.h"
#include "core/pitch_data.h"
#include "fuzz_game.h"
#include "modes/pattern/pattern_mode.h"

using namespace vokra;
using namespace vokra::fuzz;
using namespace vokra::win;

namespace {}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartGame([] {
    // Bitmaps the program's own F2 writes: first and last patterns.
    std::vector<Bytes> seeds;
    for (int i = 0; i < kPitchCount; ++i) {
      const int last = Pitches().pitches[i].patternCount - 1;
      for (int n : {0, last / 2, last}) {
        if (!ExportPatternBitmap(i, n)) continue;
        seeds.push_back(
            WithPrefix({static_cast<uint8_t>(i), static_cast<uint8_t>(n),
                        static_cast<uint8_t>(n >> 8)},
                       ReadGameFile(PatternBitmapName(i, n))));
      }
    }
    return seeds;
  });
  EnterMode(kPatternModeIndex);
  KeepPitches();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  auto& mode = PatternMode();
  mode.pitchIndex = static_cast<int8_t>(TakeValue(input, 1) % kPitchCount);
  mode.patternNumber = static_cast<int16_t>(TakeValue(input, 2));
  LimitPatternModeState();
  const int index = mode.pitchIndex;
  const std::string name = PatternBitmapName(index, mode.patternNumber);
  WriteGameFile(name, input);
  Key(VK_INSERT);
  Key(VK_ADD);
  Key(VK_SUBTRACT);
  RestorePitch(index);
  RemoveGameFile(name);
  return 0;
}
