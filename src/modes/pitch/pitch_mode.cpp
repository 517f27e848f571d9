/*
 * Shows one pitch, scrolls it, switches pitch and pitch type, and edits which pattern a tile
 * shows. Arrows arrive either as key messages or from a poll on the frame clock, and both ways end
 * in PitchModeKey, which changes g_state and the cursor kept in Pitches(). PitchModeDraw renders
 * from that same state. PitchModeEnter starts the clock that drives PitchScrollTick, while a
 * separate timer blinks the edit cursor. Pattern changes, imports and blinks also call
 * InvalidatePitchView, as they alter the picture without moving the view. PitchModeRecord bundles
 * the callbacks into one record.
 */
#include "modes/pitch/pitch_mode.h"

#include <algorithm>

#include "base/strings.h"
#include "core/display.h"
#include "core/frame_clock.h"
#include "core/game_text.h"
#include "core/messages.h"
#include "core/mode.h"
#include "core/pitch_data.h"
#include "core/shell.h"
#include "modes/pitch/pitch_bitmaps.h"

namespace vokra {

using namespace win;

namespace {

PitchModeState g_state;

const char kPitchHelp[] =
    "arrows\t\t\t\t- scroll pitch\n+/-\t\t\t\t- \rchange pitch type\n(frozen, "
    "muddy etc.)\nctrl + N\t\t\t- \rshow/hide pattern\nnumbers\nctrl + "
    "E\t\t\t- toggle edit mode\nspace/backspace\t\t- \rgo to next/"
    "previous\npitch\npage up/down\t\t- \rscroll up/down by\nabout half of "
    "screen\nhome/end\t\t\t- \rgo to up-left/\n\rdown-right corner "
    "of\npitch\nF2\t\t\t\t\t- save pitch to bitmap\ninsert\t\t\t\t- \rread "
    "pitch from\ncorresponding bitmap\nin edit mode:\nctrl + arrows up/"
    "down\t- \rchange pattern number\nplus/minus one";

constexpr int16_t kTile = kPatternSize;
constexpr int16_t kPageStep = 100;
// A held arrow stops one row short of the bottom that PageDown and End
// reach.
constexpr int16_t kMaxScrollY = kMaxViewY - 1;                 // 647
constexpr int16_t kMaxCursorX = kFrameWidth - kTile;           // 304
// The frame's height is no multiple of 16, so the lowest cursor row is one that is only partly
// visible.
constexpr int16_t kMaxCursorY = kFrameHeight / kTile * kTile;  // 192
// AcceleratedScroll adds one before it moves, so the top speed is the limit plus one: 6 pixels a
// tick when polled, 16 a message on key repeat.
constexpr uint8_t kPolledStepLimit = 5;
constexpr uint8_t kRepeatStepLimit = 15;

// Scan codes of the keyboard device, in the order the tick polls them.
constexpr uint8_t DIK_RIGHT = 0xCD;
constexpr uint8_t DIK_LEFT = 0xCB;
constexpr uint8_t DIK_UP = 0xC8;
constexpr uint8_t DIK_DOWN = 0xD0;
// One arrow under both numberings: vk indexes the system's keyboard state, deviceCode the keyboard
// device's.
struct PolledArrow {
  uint32_t vk;
  uint8_t deviceCode;
};
constexpr PolledArrow kPolledArrows[] = {{VK_RIGHT, DIK_RIGHT},
                                         {VK_LEFT, DIK_LEFT},
                                         {VK_UP, DIK_UP},
                                         {VK_DOWN, DIK_DOWN}};

// The four arrow codes are contiguous, in the order left, up, right, down, so a range test is
// enough.
bool IsArrow(uint32_t vk) { return vk >= VK_LEFT && vk <= VK_DOWN; }

int16_t RoundDownToTile(int16_t v) {
  return static_cast<int16_t>(v - v % kTile);
}

// Each call moves one pixel further than the last: from a reset step of 1 the moves are 2, 3, 4
// and so on. The step is shared by all directions, so two arrows held together speed each other
// up.
void AcceleratedScroll(uint32_t vk) {
  auto& s = g_state;
  const int step = ++s.scrollStep;
  switch (vk) {
    case VK_LEFT:
      s.viewX = static_cast<int16_t>(std::max(s.viewX - step, 0));
      break;
    case VK_RIGHT:
      s.viewX = static_cast<int16_t>(std::min(s.viewX + step, kMaxViewX));
      break;
    case VK_UP:
      s.viewY = static_cast<int16_t>(std::max(s.viewY - step, 0));
      break;
    default:
      s.viewY = static_cast<int16_t>(
          std::min(s.viewY + step, static_cast<int>(kMaxScrollY)));
      break;
  }
  // Capped after the move: with a limit of 5, a step of 6 is used, stored as 5 and raised to 6
  // again by the next call.
  if (s.scrollStep > s.scrollStepLimit) s.scrollStep = s.scrollStepLimit;
}

// The cursor is in frame pixels, not pitch pixels. At an edge it stays on its outermost tile and
// the view moves a tile instead: at cursorX 304, Right gives 320, which is put back to 304 while
// viewX grows by 16, up to its maximum.
void MoveCursor(uint32_t vk) {
  auto& s = g_state;
  auto& p = Pitches();
  switch (vk) {
    case VK_LEFT:
      p.cursorX = static_cast<int16_t>(p.cursorX - kTile);
      if (p.cursorX < 0) {
        p.cursorX = 0;
        s.viewX = static_cast<int16_t>(std::max(s.viewX - kTile, 0));
      }
      break;
    case VK_RIGHT:
      p.cursorX = static_cast<int16_t>(p.cursorX + kTile);
      if (p.cursorX >= kFrameWidth) {
        p.cursorX = static_cast<int16_t>(p.cursorX - kTile);
        s.viewX = static_cast<int16_t>(std::min(s.viewX + kTile, kMaxViewX));
      }
      break;
    case VK_UP:
      p.cursorY = static_cast<int16_t>(p.cursorY - kTile);
      if (p.cursorY < 0) {
        p.cursorY = 0;
        s.viewY = static_cast<int16_t>(std::max(s.viewY - kTile, 0));
      }
      break;
    default:
      p.cursorY = static_cast<int16_t>(p.cursorY + kTile);
      if (p.cursorY >= kFrameHeight) {
        p.cursorY = static_cast<int16_t>(p.cursorY - kTile);
        s.viewY = static_cast<int16_t>(
            std::min(s.viewY + kTile, static_cast<int>(kMaxScrollY)));
      }
      break;
  }
}

// Ctrl+Up and Ctrl+Down: the next or previous pattern at the cursor's tile.
void ChangePattern(int delta) {
  // The layout has one row ahead of the image, hence the + 1. With the view at 32,48 and the
  // cursor at 16,32, the row is 80 / 16 + 1 = 6 and the column 48 / 16 = 3, which is entry 6 * 42
  // + 3 = 255.
  auto& s = g_state;
  auto& p = Pitches();
  PitchSet& pitch = p.pitches[s.pitchIndex];
  const size_t e =
      static_cast<size_t>(((s.viewY + p.cursorY) / kTile + 1) * kLayoutColumns +
                          (s.viewX + p.cursorX) / kTile);
  if (pitch.patternCount <= 0) {
    // No pattern to show instead: the entry stays as it is.
    Platform().Beep();
  } else if (e < pitch.layout.size()) {
    // An entry is a byte offset into the pattern block, so a neighbouring pattern is kPatternBytes
    // away. The bounds stop at the first and last pattern without wrapping; a number past the last
    // can still be stepped down.
    uint32_t& entry = pitch.layout[e];
    const int64_t n = PitchSet::PatternOf(entry);
    if (delta > 0 && n < int64_t{pitch.patternCount} - 1) {
      entry += kPatternBytes;
      MarkLayoutChanged(s.pitchIndex);
    } else if (delta < 0 && n > 0) {
      entry -= kPatternBytes;
      MarkLayoutChanged(s.pitchIndex);
    }
  }
  InvalidatePitchView();
}

void ToggleEditMode() {
  auto& s = g_state;
  auto& p = Pitches();
  if (!s.editMode) {
    s.editMode = true;
    // The cursor moves in whole tiles from the frame's corner, so the view has to start on a tile
    // boundary: a viewY of 100 becomes 96.
    s.viewX = RoundDownToTile(s.viewX);
    s.viewY = RoundDownToTile(s.viewY);
    p.cursorX = 0;
    p.cursorY = 0;
    if (s.cursorTimerRunning) KillAppTimer(kCursorTimer);
    SetAppTimer(kCursorTimer, kCursorBlinkMs, CursorBlinkTimer);
    s.cursorTimerRunning = true;
  } else {
    s.editMode = false;
    KillAppTimer(kCursorTimer);
    s.cursorTimerRunning = false;
    RequestRedraw();
  }
  InvalidatePitchView();
  Platform().Beep();
}

void ChangePitchType(int delta) {
  auto& type = Pitches().currentPitchType;
  // At either end the type stays put, and is applied again all the same.
  type = static_cast<int8_t>(std::clamp(type + delta, 0, kPitchTypeCount - 1));
  ApplyPitchType(type);
}

}  // namespace

PitchModeState& PitchMode() { return g_state; }
void ResetPitchModeState() { g_state = PitchModeState{}; }
PitchView CurrentPitchView() { return {g_state.viewX, g_state.viewY}; }

// The next scroll adds one first, so it moves 2 pixels.
void ResetScrollStep() { g_state.scrollStep = 1; }

// With the flag off, PitchModeKey accepts arrow messages again, and a later PitchModeEnter starts
// no clock and sets the larger step limit.
void StopKeyboardPolling() {
  StartFrameClock(nullptr);
  g_state.keyboardPolling = false;
}

void PitchModeEnter(int) {
  ApplyPitchType(Pitches().currentPitchType);
  if (g_state.keyboardPolling) {
    g_state.scrollStepLimit = kPolledStepLimit;
    StartFrameClock(PitchScrollTick);
  } else {
    g_state.scrollStepLimit = kRepeatStepLimit;
  }
}

// Returns whether the key was taken; PitchScrollTick redraws on that answer. In edit mode arrows
// come from messages even while polling is on, because the tick does nothing then.
bool PitchModeKey(uint32_t vk, uint32_t keyData) {
  auto& s = g_state;
  auto& p = Pitches();
  // While polling, held arrows reach the mode only through the tick.
  if (IsArrow(vk) && s.keyboardPolling && keyData != kPolledKey && !s.editMode)
    return false;
  const bool ctrl = KeyHeld(VK_CONTROL);
  switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      if (!s.editMode)
        AcceleratedScroll(vk);
      else if (ctrl && (vk == VK_UP || vk == VK_DOWN))
        ChangePattern(vk == VK_UP ? 1 : -1);
      else
        MoveCursor(vk);
      return true;
    case VK_PRIOR:
      s.viewY = static_cast<int16_t>(std::max(s.viewY - kPageStep, 0));
      if (s.editMode) {
        // Rounded after the clamp to keep the cursor on tiles: from 200 the view goes to 100, then
        // 96.
        s.viewY = RoundDownToTile(s.viewY);
        p.cursorY = 0;
      }
      return true;
    case VK_NEXT:
      s.viewY = static_cast<int16_t>(std::min(s.viewY + kPageStep, kMaxViewY));
      if (s.editMode) {
        s.viewY = RoundDownToTile(s.viewY);
        p.cursorY = kMaxCursorY;
      }
      return true;
    case VK_HOME:
      s.viewX = 0;
      s.viewY = 0;
      if (s.editMode) p.cursorX = p.cursorY = 0;
      return true;
    case VK_END:
      s.viewX = kMaxViewX;
      s.viewY = kMaxViewY;
      if (s.editMode) {
        // The cursor lands on the pitch's last row: (648 + 192) / 16 = 52, counted from 0 among
        // 53.
        p.cursorX = kMaxCursorX;
        p.cursorY = kMaxCursorY;
      }
      return true;
    case VK_SPACE:
      if (s.pitchIndex < kPitchCount - 1) ++s.pitchIndex;
      return true;
    case VK_BACK:
      if (s.pitchIndex > 0) --s.pitchIndex;
      return true;
    case VK_ADD:
      ChangePitchType(1);
      return true;
    case VK_SUBTRACT:
      ChangePitchType(-1);
      return true;
    case 'N':
      if (ctrl) {
        s.showNumbers = !s.showNumbers;
        InvalidatePitchView();
      }
      return true;
    case 'E':
      if (ctrl) ToggleEditMode();
      return true;
    case VK_INSERT:
      ImportPitchBitmap(s.pitchIndex);
      // Done whatever the outcome, since the import reports that itself and returns nothing.
      InvalidatePitchView();
      return true;
    case VK_F2:
      // Success has already shown its own message, so only failure needs one here.
      if (!ExportPitchBitmap(s.pitchIndex, p.currentPitchType))
        ShowMessage("Save failed", kMessageMs, kCentredMessage);
      return true;
    default:
      return false;
  }
}

uint8_t* PitchModeDraw(uint8_t* frame, int pitch) {
  const auto& s = g_state;
  RenderPitch(frame, static_cast<uint32_t>(s.viewX),
              static_cast<uint32_t>(s.viewY), pitch, s.pitchIndex, s.editMode,
              s.showNumbers);
  if (!s.editMode) {
    // Scrolling redraws the view every frame; the title stays the same.
    static TextStamps titleText;
    const std::string title =
        Format("PITCH %d - %s%s", s.pitchIndex + 1,
               PitchTypes[Pitches().currentPitchType].name, "");
    titleText.Begin();
    titleText.Draw(0, title, 0, 0, frame, pitch, true, -1, 0);
  }
  return frame;
}

void PitchScrollTick() {
  if (g_state.editMode) return;
  auto& shell = Shell();
  auto& p = Platform();
  uint8_t state[256] = {};
  const bool device = (shell.appFlags & AF_KEYBOARD_DEVICE) != 0;
  if (device) {
    if (!p.ReadKeyboardDevice(state)) {
      // Reads fail while another window has the keyboard; failing while
      // ours is active means the device is gone.
      if (p.IsActiveWindow()) {
        p.ReleaseKeyboardDevice();
        shell.appFlags &= ~AF_KEYBOARD_DEVICE;
      }
      // Nothing scrolls on this tick. If the device was given up, the next tick reads the system's
      // keyboard state instead.
      return;
    }
  } else if (!p.KeyboardState(state)) {
    // Without a keyboard state the arrows go back to key messages.
    StopKeyboardPolling();
    return;
  }
  bool handled = false;
  for (const PolledArrow& arrow : kPolledArrows) {
    // In both kinds of state the top bit of a key's byte means that it is down.
    const uint8_t code =
        device ? arrow.deviceCode : static_cast<uint8_t>(arrow.vk);
    // kPolledKey gets the arrow past the check that turns away key messages. Each held arrow is
    // handled in turn, so two of them scroll diagonally.
    if ((state[code] & 0x80) && PitchModeKey(arrow.vk, kPolledKey))
      handled = true;
  }
  if (handled) RequestRedraw();
}

void CursorBlinkTimer() {
  auto& p = Pitches();
  // The phase runs from 0 to 7 and wraps.
  p.cursorPhase = static_cast<uint8_t>((p.cursorPhase + 1) & 7);
  InvalidatePitchView();
  RequestRedraw();
}

namespace {

// Any arrow let go, in any mode: the acceleration starts again.
void PitchModeKeyUp(uint32_t vk, uint32_t) {
  // Letting go of one of two held arrows also slows the other, as they share the step.
  if (vk >= VK_LEFT && vk <= VK_DOWN) ResetScrollStep();
}

bool OwnsPitchBitmap(const std::string& name) {
  return PitchOfBitmapName(name) >= 0;
}

// A pitch bitmap a paint program saved: that pitch is shown, as Space and
// Backspace would show it (the view, the pitch type and the edit mode
// kept), and rebuilt as Insert would rebuild it.
void ImportChangedPitchBitmap(const std::string& name) {
  const int pitch = PitchOfBitmapName(name);
  if (pitch < 0) return;
  // Set before the import, so this pitch is shown even when its bitmap is refused.
  PitchMode().pitchIndex = static_cast<int8_t>(pitch);
  ImportPitchBitmapFile(pitch, name, "Imported " + name);
  InvalidatePitchView();
}

}  // namespace

EditorMode PitchModeRecord() {
  // These initialisers are positional and must follow the field order of EditorMode.
  // StopFrameClock is the counterpart of the clock start in PitchModeEnter.
  EditorMode mode{NoInit,         PitchModeEnter,
                  StopFrameClock, PitchModeKey,
                  PitchModeDraw,  PitchPaletteOp,
                  kPitchHelp,     "PITCH MODE",
                  VK_F7,          0};
  mode.keyUp = PitchModeKeyUp;
  mode.reset = ResetPitchModeState;
  mode.ownsFile = OwnsPitchBitmap;
  mode.importFile = ImportChangedPitchBitmap;
  return mode;
}

}  // namespace vokra
