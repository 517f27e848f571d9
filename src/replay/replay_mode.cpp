// REPLAY MODE's record.
#include "pitch/pitch_data.h"
#include "replay/frame_clock.h"
#include "shell/blank_draw.h"
#include "shell/modes.h"

namespace vokra {

namespace {

// The line breaks are part of the text, set by hand where the lines should end.
const char kReplayHelp[] =
    "\nSELECT HIGHLIGHT OR REPLAY FILE TO SEE AND\nPRESS ENTER. REPLAY SPEED "
    "IS CONTROLLED WITH\n+/-. PRESS ESCAPE TO STOP WATCHING. PRESS F "
    "TO\nTOGGLE FRAME RATE DISPLAY. PRESS P FOR PAUSE.\nWHILE PAUSED PRESS N "
    "TO ADVANCE TO NEXT FRAME.";

// Gives the address of StandardPalette itself, not a copy.
const GamePalette* ReplayPalette() { return &StandardPalette; }

}  // namespace

// Values go to EditorMode's fields by position, so they must stay in that struct's order.
EditorMode ReplayModeRecord() {
  return {NoInit,        NoEnter,     NoLeave,       NoKey, BlankDraw,
          ReplayPalette, kReplayHelp, "REPLAY MODE", 0x78,  0};
}

}  // namespace vokra
