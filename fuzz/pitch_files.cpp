// A pitch's .dat and .blk as the start-up reads them: the input is split
// into pitch1.dat (its length in the first four bytes) and pitch1.blk,
// LoadPitchFiles reads all six pitches, and PITCH MODE and PATTERN MODE show
// the pitch, edit one tile and save it as the exit does.
#include <cstddef>
#include <cstdint>

#include "base/win_codes.h"
#include "core/pitch_data.h"
#include "fuzz_game.h"
#include "modes/pattern/pattern_mode.h"
#include "modes/pitch/pitch_mode.h"

using namespace vokra;
using namespace vokra::fuzz;
using namespace vokra::win;

namespace {

const std::string kDat = PitchFileName(0, "dat");
const std::string kBlk = PitchFileName(0, "blk");
Bytes g_dat, g_blk;

void PutLength(Bytes& out, size_t n) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(n >> (8 * k)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartGame([] {
    std::vector<Bytes> seeds;
    for (int i = 0; i < kPitchCount; ++i) {
      const Bytes dat = ReadGameFile(PitchFileName(i, "dat"));
      const Bytes blk = ReadGameFile(PitchFileName(i, "blk"));
      Bytes seed;
      PutLength(seed, dat.size());
      seed.insert(seed.end(), dat.begin(), dat.end());
      seed.insert(seed.end(), blk.begin(), blk.end());
      seeds.push_back(std::move(seed));
    }
    return seeds;
  });
  g_dat = ReadGameFile(kDat);
  g_blk = ReadGameFile(kBlk);
  EnterMode(kPitchModeIndex);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  const size_t datBytes = std::min<size_t>(TakeValue(input, 4), input.size());
  WriteGameFile(kDat, input.first(datBytes));
  WriteGameFile(kBlk, input.subspan(datBytes));
  // As at start-up, into a fresh state.
  ResetPitchState();
  if (LoadPitchFiles()) {
    // PITCH MODE on pitch 1: both corners, with the pattern numbers.
    Key(VK_HOME);
    Key('N', VK_CONTROL);
    Key(VK_END);
    Key('N', VK_CONTROL);
    // An edit of the tile under the cursor, then the save.
    Key('E', VK_CONTROL);
    Key(VK_UP, VK_CONTROL);
    Key(VK_RIGHT);
    Key(VK_DOWN, VK_CONTROL);
    Key('E', VK_CONTROL);
    SavePitchFiles();
    // PATTERN MODE on the same pitch: its first and last patterns.
    EnterMode(kPatternModeIndex);
    PatternMode().pitchIndex = 0;
    Key(VK_HOME);
    Key(VK_END);
    EnterMode(kPitchModeIndex);
  }
  WriteGameFile(kDat, g_dat);
  WriteGameFile(kBlk, g_blk);
  return 0;
}
