/*
 * Builds the mode table, whose order must match the mode index constants, and supplies do-nothing
 * operations for the records.
 */
#include "shell/modes.h"

namespace vokra {

int NoInit() { return 1; }
void NoEnter(int) {}
void NoLeave(int) {}
int NoKey(uint32_t, uint32_t) { return 0; }

std::array<EditorMode, kModeCount> BuildModeTable() {
  return {SpriteModeRecord(),  PictureModeRecord(), PitchModeRecord(),
          PatternModeRecord(), ReplayModeRecord(),  TestModeRecord()};
}

}  // namespace vokra
