/*
 * Builds the table of editor modes, one record in each slot, and passes it to RegisterModes in a
 * single call. Each slot is chosen by the mode's own index constant.
 */
#include "app/composition.h"

#include <array>

#include "base/win_codes.h"
#include "core/mode.h"
#include "modes/pattern/pattern_mode.h"
#include "modes/picture/picture_mode.h"
#include "modes/pitch/pitch_mode.h"
#include "modes/replay/replay.h"
#include "modes/sprite/sprite_mode.h"
#include "modes/test/test_mode.h"

namespace vokra {

// Renumbering a mode stops the build here rather than quietly moving it to another slot.
static_assert(kSpriteModeIndex == kFirstModeIndex);
static_assert(kPictureModeIndex == 1 && kPitchModeIndex == 2 &&
              kPatternModeIndex == 3 && kReplayModeIndex == 4 &&
              kTestModeIndex == kModeCount - 1);

void RegisterEditorModes() {
  std::array<EditorMode, kModeCount> table{};
  table[kSpriteModeIndex] = SpriteModeRecord();
  table[kPictureModeIndex] = PictureModeRecord();
  table[kPitchModeIndex] = PitchModeRecord();
  table[kPatternModeIndex] = PatternModeRecord();
  table[kReplayModeIndex] = ReplayModeRecord();
  table[kTestModeIndex] = TestModeRecord();
  RegisterModes(table);
}

}  // namespace vokra
