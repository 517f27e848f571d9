// A ".256" picture file: 64000 pixels of a 320x200 image, then its palette
// as 256 entries of 6-bit red, green and blue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vokra {

inline constexpr size_t kPicturePixelBytes = 64000;
inline constexpr size_t kPictureFileSize = 64768;  // pixels, then 768 palette

// The label colour of a freshly loaded block (8-bit palette): the brightest
// palette entry when it is bright enough, otherwise the least-used pixel
// value, whose entry is turned white in the block.
int16_t ChooseLabelColour(std::span<uint8_t> block);
// One byte of the shown palette at a brightness setting.
uint8_t ApplyGammaToComponent(uint8_t value, int gamma);

}  // namespace vokra
