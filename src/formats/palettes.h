// The game's screen: 320x200 pixels of 256 colours, and the two palettes
// built into the program.
#pragma once

#include <array>
#include <cstdint>

namespace vokra {

inline constexpr int kFrameWidth = 320;
inline constexpr int kFrameHeight = 200;

// 256 entries of {red, green, blue}, 8-bit intensities handed to the display
// unchanged.
using GamePalette = std::array<uint8_t, 768>;

extern const GamePalette StandardPalette;
extern const GamePalette BasePitchPalette;

}  // namespace vokra
