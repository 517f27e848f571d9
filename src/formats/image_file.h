// Image files the editor exchanges, whatever their kind: one place that
// tells BMP and PNG apart, so that every importer and exporter reads and
// writes the same ones.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/bmp.h"
#include "formats/bmp_decode.h"

namespace vokra {

enum class ImageKind { kBmp, kPng };

// The headers and colour table (nothing of the image's size allocated) and
// the whole image of a BMP or a PNG file, told apart by their first bytes;
// the BMP reader's failure kinds for both.
BmpInfo ReadImageInfo(std::span<const uint8_t> file);
DecodedBmp DecodeImage(std::span<const uint8_t> file);

// PNG for a name ending in ".png" (any case), BMP for any other.
ImageKind ImageKindOfName(const std::string& name);
// The name with its ".bmp" ending made the kind's own.
std::string WithImageExtension(const std::string& bmpName, ImageKind kind);

// An 8-bit indexed file of a top-down image whose rows lie pixelStride
// apart, the colour table exactly colours: a BMP byte for byte as the
// exports have always written it, or a PNG with transparentIndex (when it
// names an entry) fully transparent.
std::vector<uint8_t> EncodeIndexedImage(ImageKind kind, int width, int height,
                                        std::span<const uint8_t> topDownPixels,
                                        int pixelStride,
                                        std::span<const RgbQuad> colours,
                                        int transparentIndex = -1);
// The same file created in the game directory (replacing one of that
// name), its kind by the name. False when it could not be written.
bool WriteIndexedImageFile(const std::string& name, int width, int height,
                           std::span<const uint8_t> topDownPixels,
                           int pixelStride, std::span<const RgbQuad> colours,
                           int transparentIndex = -1);

// The file an import of NAME.bmp reads: NAME.bmp when the game directory
// has it, NAME.png when only that is there, NAME.bmp (to be reported
// missing) when neither is.
std::string ImportImageName(const std::string& bmpName);

}  // namespace vokra
