// The ".256" picture format: 320 x 200 palette indices, top row first, then
// 256 colours of red, green and blue in 6-bit values (0..63).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vokra::mkgame {

inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 200;
inline constexpr size_t kPicturePixels = 64000;
inline constexpr size_t kPictureFileSize = 64768;

using Palette6 = std::array<uint8_t, 768>;

// pixels: 64000 bytes; palette: 768 bytes, each 0..63 (checked: larger
// values are cut to 63 so the file is always valid).
std::vector<uint8_t> BuildPictureFile(std::span<const uint8_t> pixels,
                                      const Palette6& palette);

}  // namespace vokra::mkgame
