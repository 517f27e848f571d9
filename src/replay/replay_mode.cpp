// REPLAY MODE's and TEST MODE's records. Their menus, playback and test
// scene arrive with the recording files; until then both show an empty
// frame.
#include "pitch/pitch_data.h"
#include "replay/frame_clock.h"
#include "shell/blank_draw.h"
#include "shell/modes.h"

namespace vokra {

namespace {

const char kReplayHelp[] =
    "\nSELECT HIGHLIGHT OR REPLAY FILE TO SEE AND\nPRESS ENTER. REPLAY SPEED "
    "IS CONTROLLED WITH\n+/-. PRESS ESCAPE TO STOP WATCHING. PRESS F "
    "TO\nTOGGLE FRAME RATE DISPLAY. PRESS P FOR PAUSE.\nWHILE PAUSED PRESS N "
    "TO ADVANCE TO NEXT FRAME.";

const GamePalette* ReplayPalette() { return &StandardPalette; }

}  // namespace

EditorMode ReplayModeRecord() {
  return {NoInit,        NoEnter,     NoLeave,       NoKey, BlankDraw,
          ReplayPalette, kReplayHelp, "REPLAY MODE", 0x78,  0};
}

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
