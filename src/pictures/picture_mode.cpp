// PICTURE MODE's record. Its views and keys arrive with the picture files;
// until then the mode shows an empty frame.
#include "shell/blank_draw.h"
#include "shell/modes.h"

namespace vokra {

namespace {

const char kPictureHelp[] =
    "space/backspace\narrows right/left\t- next/previous picture\n+/-\t\t\t\t- "
    "brighten/darken picture\nF2\t\t\t\t\t- save picture as bitmap\nF3\t\t\t\t"
    "\t- reload picture\nINSERT\t\t\t\t- \rreplace picture with\ncorresponding "
    "bitmap";

const GamePalette* PicturePalette() { return &StandardPalette; }

}  // namespace

EditorMode PictureModeRecord() {
  return {NoInit,         NoEnter,      NoLeave,        NoKey, BlankDraw,
          PicturePalette, kPictureHelp, "PICTURE MODE", 0x75,  0};
}

}  // namespace vokra
