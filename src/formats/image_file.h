// Image files the editor exchanges, whatever their kind: one place that
// tells the kinds apart, so that every importer and exporter reads and
// writes the same ones. BMP for now.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/bmp.h"
#include "formats/bmp_decode.h"

namespace vokra {

// The headers and colour table (nothing of the image's size allocated) and
// the whole image of a file.
BmpInfo ReadImageInfo(std::span<const uint8_t> file);
DecodedBmp DecodeImage(std::span<const uint8_t> file);

// An 8-bit indexed file of a top-down image whose rows lie pixelStride
// apart, byte for byte as the exports have always written it.
std::vector<uint8_t> EncodeIndexedImage(int width, int height,
                                        std::span<const uint8_t> topDownPixels,
                                        int pixelStride,
                                        std::span<const RgbQuad> colours);

}  // namespace vokra
