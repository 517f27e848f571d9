// PITCH MODE's record.
#include "pitch/pitch_data.h"
#include "replay/frame_clock.h"
#include "shell/blank_draw.h"
#include "shell/modes.h"

namespace vokra {

namespace {

// Pieces may be split anywhere, since they join without a break; a piece that ends a help line has
// to carry its own \n.
const char kPitchHelp[] =
    "arrows\t\t\t\t- scroll pitch\n+/-\t\t\t\t- \rchange pitch type\n(frozen, "
    "muddy etc.)\nctrl + N\t\t\t- \rshow/hide pattern\nnumbers\nctrl + "
    "E\t\t\t- toggle edit mode\nspace/backspace\t\t- \rgo to next/"
    "previous\npitch\npage up/down\t\t- \rscroll up/down by\nabout half of "
    "screen\nhome/end\t\t\t- \rgo to up-left/\n\rdown-right corner "
    "of\npitch\nF2\t\t\t\t\t- save pitch to bitmap\ninsert\t\t\t\t- \rread "
    "pitch from\ncorresponding bitmap\nin edit mode:\nctrl + arrows up/"
    "down\t- \rchange pattern number\nplus/minus one";

}  // namespace

// The third slot holds StopFrameClock, where PatternModeRecord has NoLeave. Both records pass
// PitchPaletteOp itself, uncalled, so the two modes show the same palette object.
EditorMode PitchModeRecord() {
  return {NoInit,         NoEnter,    StopFrameClock, NoKey, BlankDraw,
          PitchPaletteOp, kPitchHelp, "PITCH MODE",   0x76,  0};
}

}  // namespace vokra
