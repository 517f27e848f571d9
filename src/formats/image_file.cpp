#include "formats/image_file.h"

namespace vokra {

BmpInfo ReadImageInfo(std::span<const uint8_t> file) {
  return ReadBmpInfo(file);
}

DecodedBmp DecodeImage(std::span<const uint8_t> file) {
  return DecodeBmp(file);
}

std::vector<uint8_t> EncodeIndexedImage(int width, int height,
                                        std::span<const uint8_t> topDownPixels,
                                        int pixelStride,
                                        std::span<const RgbQuad> colours) {
  return EncodeBmp(width, height, topDownPixels, pixelStride, colours);
}

}  // namespace vokra
