// PITCH MODE's and PATTERN MODE's records. Their views and keys arrive with
// the pitch files; until then both show an empty frame.
#include "pitch/pitch_data.h"
#include "replay/frame_clock.h"
#include "shell/blank_draw.h"
#include "shell/modes.h"

namespace vokra {

namespace {

const char kPitchHelp[] =
    "arrows\t\t\t\t- scroll pitch\n+/-\t\t\t\t- \rchange pitch type\n(frozen, "
    "muddy etc.)\nctrl + N\t\t\t- \rshow/hide pattern\nnumbers\nctrl + "
    "E\t\t\t- toggle edit mode\nspace/backspace\t\t- \rgo to next/"
    "previous\npitch\npage up/down\t\t- \rscroll up/down by\nabout half of "
    "screen\nhome/end\t\t\t- \rgo to up-left/\n\rdown-right corner "
    "of\npitch\nF2\t\t\t\t\t- save pitch to bitmap\ninsert\t\t\t\t- \rread "
    "pitch from\ncorresponding bitmap\nin edit mode:\nctrl + arrows up/"
    "down\t- \rchange pattern number\nplus/minus one";

const char kPatternHelp[] =
    "arrows right/left\t- next/previous pitch\narrows up/down\t\t- "
    "next/previous pattern\nhome/end\t\t\t- first/last pattern\npage "
    "up/down\t\t- \r10 patterns forward/\nbackward\nspace/backspace\t\t- "
    "change pitch type\nF2\t\t\t\t\t- save pattern to bitmap\ng\t\t\t\t\t- go "
    "to pattern\nc\t\t\t\t\t- change pattern number\ndelete\t\t\t\t- delete "
    "pattern\ninsert\t\t\t\t- \rreplace current\n\rpattern "
    "with\n\rcorresponding\nbitmap";

}  // namespace

void StopFrameClock(int) { StartFrameClock(nullptr); }

EditorMode PitchModeRecord() {
  return {NoInit,         NoEnter,    StopFrameClock, NoKey, BlankDraw,
          PitchPaletteOp, kPitchHelp, "PITCH MODE",   0x76,  0};
}

EditorMode PatternModeRecord() {
  return {NoInit,         NoEnter,      NoLeave,        NoKey, BlankDraw,
          PitchPaletteOp, kPatternHelp, "PATTERN MODE", 0x77,  0};
}

}  // namespace vokra
