// PATTERN MODE's record.
#include "pitch/pitch_data.h"
#include "shell/blank_draw.h"
#include "shell/modes.h"

namespace vokra {

namespace {

// The adjacent literals join into one string; the line breaks in the help are the \n inside it,
// not the ends of these source lines.
const char kPatternHelp[] =
    "arrows right/left\t- next/previous pitch\narrows up/down\t\t- "
    "next/previous pattern\nhome/end\t\t\t- first/last pattern\npage "
    "up/down\t\t- \r10 patterns forward/\nbackward\nspace/backspace\t\t- "
    "change pitch type\nF2\t\t\t\t\t- save pattern to bitmap\ng\t\t\t\t\t- go "
    "to pattern\nc\t\t\t\t\t- change pattern number\ndelete\t\t\t\t- delete "
    "pattern\ninsert\t\t\t\t- \rreplace current\n\rpattern "
    "with\n\rcorresponding\nbitmap";

}  // namespace

// The values are positional and must keep EditorMode's field order. The first slot loads the pitch
// files, where PitchModeRecord has NoInit.
EditorMode PatternModeRecord() {
  return {LoadPitchFiles, NoEnter,      NoLeave,        NoKey, BlankDraw,
          PitchPaletteOp, kPatternHelp, "PATTERN MODE", 0x77,  0};
}

}  // namespace vokra
