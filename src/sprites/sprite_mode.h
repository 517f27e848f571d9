// SPRITE MODE: the game's sprites one at a time on a chosen background.
#pragma once

#include <cstdint>

#include "shell/app.h"

namespace vokra {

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

int SpriteModeKey(uint32_t vk, uint32_t keyData);
uint8_t* SpriteModeDraw(uint8_t* frame, int pitch);
// The background index as the pitch palette shows the same colour.
uint8_t PitchPaletteBackground(uint8_t background);
// AF_UNSAVED from what is still modified.
void RecomputeUnsaved();

}  // namespace vokra
