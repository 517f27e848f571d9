// PITCH MODE's INSERT: the input's first byte picks the pitch, the rest is
// its pitchN.bmp in the game directory. The rebuilt pitch is drawn and
// saved as the exit does; then its files and memory are put back.
#include <cstddef>
#include <cstdint>

#include "base/win_codes.h"
#include "core/pitch_data.h"
#include "fuzz_game.h"
#include "modes/pitch/pitch_bitmaps.h"
#include "modes/pitch/pitch_mode.h"

using namespace vokra;
using namespace vokra::fuzz;
using namespace vokra::win;

namespace {

// PITCH MODE shows pitch index (it starts at pitch 1).
void ShowPitch(int index) {
  for (int i = 0; i < kPitchCount; ++i) Key(VK_BACK);
  for (int i = 0; i < index; ++i) Key(VK_SPACE);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartGame([] {
    // The bitmaps F2 writes, renamed as INSERT reads them.
    std::vector<Bytes> seeds;
    for (int i = 0; i < kPitchCount; ++i) {
      if (!ExportPitchBitmap(i, Pitches().currentPitchType)) continue;
      seeds.push_back(WithPrefix(
          {static_cast<uint8_t>(i)},
          ReadGameFile(PitchExportName(i, Pitches().currentPitchType))));
    }
    return seeds;
  });
  EnterMode(kPitchModeIndex);
  KeepPitches();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  const int index = static_cast<int>(TakeValue(input, 1) % kPitchCount);
  const std::string name = PitchImportName(index);
  WriteGameFile(name, input);
  ShowPitch(index);
  Key(VK_INSERT);
  Key('N', VK_CONTROL);
  Key(VK_END);
  Key('N', VK_CONTROL);
  Key(VK_HOME);
  RestorePitch(index);
  RemoveGameFile(name);
  return 0;
}
