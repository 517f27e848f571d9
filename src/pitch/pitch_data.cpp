/*
 * Hands out one shared palette, copied from BasePitchPalette on first use.
 */
#include "pitch/pitch_data.h"

namespace vokra {

GamePalette& PitchPalette() {
  static GamePalette palette = BasePitchPalette;
  return palette;
}

const GamePalette* PitchPaletteOp() { return &PitchPalette(); }

}  // namespace vokra
