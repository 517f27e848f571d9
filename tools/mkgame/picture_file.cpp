/*
 * Packs pixels and palette into one buffer of fixed size; missing pixels stay at index 0 and any
 * beyond 64000 are dropped.
 */
#include "mkgame/picture_file.h"

#include <algorithm>

namespace vokra::mkgame {

std::vector<uint8_t> BuildPictureFile(std::span<const uint8_t> pixels,
                                      const Palette6& palette) {
  std::vector<uint8_t> out(kPictureFileSize, 0);
  std::copy_n(pixels.begin(), std::min(pixels.size(), kPicturePixels),
              out.begin());
  for (size_t i = 0; i < palette.size(); ++i) {
    out[kPicturePixels + i] = std::min<uint8_t>(palette[i], 63);
  }
  return out;
}

}  // namespace vokra::mkgame
