// PITCH MODE: one pitch in the colours of the current pitch type, scrolled
// smoothly by polling the keyboard on every frame, with an edit mode whose
// tile cursor changes the pattern a tile shows.
#pragma once

#include <cstdint>

#include "core/mode.h"

namespace vokra {

inline constexpr int kPitchModeIndex = 2;  // F7

inline constexpr uint32_t kPolledKey = 0xFFFFFFFF;  // lparam of a polled key
inline constexpr int kCursorTimer = 2;
inline constexpr uint32_t kCursorBlinkMs = 100;

// The edit cursor and its blink phase live in the pitch state, where the
// view drawing reads them.
struct PitchModeState {
  int16_t viewX = 0;
  int16_t viewY = 0;
  int8_t pitchIndex = 0;
  bool editMode = false;
  bool showNumbers = false;
  bool cursorTimerRunning = false;
  int32_t scrollStep = 1;
  uint8_t scrollStepLimit = 5;
  bool keyboardPolling = true;
};

PitchModeState& PitchMode();
void ResetPitchModeState();

// Where the view starts in the pitch image: the top-left pixel drawn.
struct PitchView {
  int16_t x, y;
};
PitchView CurrentPitchView();

void PitchModeEnter(int previousMode);
bool PitchModeKey(uint32_t vk, uint32_t keyData);
uint8_t* PitchModeDraw(uint8_t* frame, int pitch);
// The frame callback while the mode is active and polling is on.
void PitchScrollTick();
// Timer 2: the next colour of the edit cursor.
void CursorBlinkTimer();
// Any arrow key released: acceleration starts again.
void ResetScrollStep();
// The keyboard state could not be read: arrows come as key messages from
// now on.
void StopKeyboardPolling();

EditorMode PitchModeRecord();

}  // namespace vokra
