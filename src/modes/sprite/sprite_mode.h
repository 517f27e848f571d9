// SPRITE MODE: the game's sprites one at a time on a chosen background.
#pragma once

#include <cstdint>

#include "base/win_codes.h"
#include "core/mode.h"

namespace vokra {

inline constexpr int kSpriteModeIndex = 0;  // F5

// SPRITE MODE's own messages: the bulk export and import.
inline constexpr uint32_t MSG_SAVE_ALL_SPRITES = win::WM_USER + 1000;
inline constexpr uint32_t MSG_INSERT_ALL_SPRITES = win::WM_USER + 1001;

inline constexpr int kFirstPitchPaletteSprite = 1209;
inline constexpr int kLastPitchPaletteSprite = 1272;

struct SpriteModeState {
  int16_t currentSprite = 0;
  int8_t zoom = 1;
  uint8_t background = 3;
  bool infoShown = false;
};

SpriteModeState& SpriteMode();
void ResetSpriteModeState();

bool SpriteModeKey(uint32_t vk, uint32_t keyData);
uint8_t* SpriteModeDraw(uint8_t* frame, int pitch);
// The background index as the pitch palette shows the same colour.
uint8_t PitchPaletteBackground(uint8_t background);
// The background (a StandardPalette index) of the key 0..9.
uint8_t BackgroundOfKey(int key);
// AF_UNSAVED from what is still modified.
void RecomputeUnsaved();

EditorMode SpriteModeRecord();

}  // namespace vokra
