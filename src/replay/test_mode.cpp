// TEST MODE's record.
#include "pitch/pitch_data.h"
#include "replay/frame_clock.h"
#include "shell/blank_draw.h"
#include "shell/modes.h"

namespace vokra {

// Values are matched to fields by position. Leaving this mode stops the frame clock, which the
// other mode's NoLeave does not.
EditorMode TestModeRecord() {
  return {NoInit,
          NoEnter,
          StopFrameClock,
          NoKey,
          BlankDraw,
          PitchPaletteOp,
          "HELP NOT WRITTEN YET",
          "TEST MODE",
          0x79,
          0};
}

}  // namespace vokra
