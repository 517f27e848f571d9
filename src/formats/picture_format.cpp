/*
 * Works on a picture's pixels and palette: picks the colour its label is drawn in, changing the
 * palette if need be, and shifts palette bytes for a brightness setting.
 */
#include "formats/picture_format.h"

#include <algorithm>
#include <array>

#include "base/strings.h"

namespace vokra {

// The block must hold at least 64768 bytes, the pixels and then the palette.
int16_t ChooseLabelColour(std::span<uint8_t> block) {
  auto palette = block.subspan(kPicturePixelBytes, 768);
  uint32_t best = 0;
  int bestIndex = 0;
  for (int i = 0; i < 256; ++i) {
    const uint32_t r = palette[3 * i], g = palette[3 * i + 1],
                   b = palette[3 * i + 2];
    const uint32_t brightness = IntSqrt(r * r + g * g + b * b);
    if (brightness >= best) {  // among equals the highest index wins
      best = brightness;
      bestIndex = i;
    }
  }
  // A grey of 220 has a length of about 381.05 and passes; one of 219, about 379.3, does not.
  if (best >= 381) return static_cast<int16_t>(bestIndex);
  // Nothing bright enough to read: give up the least-used colour to white.
  std::array<uint32_t, 256> counts{};
  for (size_t i = 0; i < kPicturePixelBytes; ++i) ++counts[block[i]];
  // Among equal counts the lowest index wins, so the first unused colour is taken if there is one.
  const auto rarest = std::min_element(counts.begin(), counts.end());
  const auto index = static_cast<size_t>(rarest - counts.begin());
  palette[3 * index] = palette[3 * index + 1] = palette[3 * index + 2] = 255;
  return static_cast<int16_t>(index);
}

uint8_t ApplyGammaToComponent(uint8_t value, int gamma) {
  // Worked out as int, so it clamps instead of wrapping: 250 with gamma 5 gives 255, and 10 with
  // gamma -8 gives 0.
  return static_cast<uint8_t>(std::clamp(value + 2 * gamma, 0, 255));
}

}  // namespace vokra
