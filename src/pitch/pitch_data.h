// The pitch palette: BasePitchPalette with the current pitch type's colours.
#pragma once

#include "shell/frame.h"

namespace vokra {

GamePalette& PitchPalette();
const GamePalette* PitchPaletteOp();

}  // namespace vokra
