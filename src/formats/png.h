// PNG files: reading every standard kind into the same decoded image the
// bitmap reader gives, so that importers apply one set of colour rules, and
// writing the 8-bit indexed files the editor exports.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/bmp.h"
#include "formats/bmp_decode.h"

namespace vokra {

// Whether the bytes start with PNG's signature.
bool IsPng(std::span<const uint8_t> file);

// The image header, the colour table and the transparency chunk, checked
// against the file; nothing of the size of the image is allocated. bitCount
// is 8 for indexed images and 24 for all others; colours is the file's
// colour table of an indexed image, whatever its length.
BmpInfo ReadPngInfo(std::span<const uint8_t> file);

// The whole image, top row first: indices and colours for indexed files,
// 8-bit colours for every other kind (grey as equal red, green and blue).
// Pixels that alpha or the transparency chunk make fully transparent are
// marked in clear; partly transparent pixels and 16-bit samples that are
// not 8-bit values are refused.
DecodedBmp DecodePng(std::span<const uint8_t> file);

// An 8-bit indexed file of a top-down image whose rows lie pixelStride
// bytes apart: the colour table is exactly colours (1 to 256 of them; an
// empty table is written as one black entry, as a file needs one), with
// index transparentIndex fully transparent when it names one of them. Only
// the chunks the image needs, so that nothing is carried back from a paint
// program; the same image gives the same bytes.
std::vector<uint8_t> EncodePng(int width, int height,
                               std::span<const uint8_t> topDownPixels,
                               int pixelStride,
                               std::span<const RgbQuad> colours,
                               int transparentIndex = -1);

// A truecolour file of width x height colours, top row first: for pictures
// that mix palettes, such as the before-and-after previews of a mod.
std::vector<uint8_t> EncodeRgbPng(int width, int height,
                                  std::span<const Rgb> pixels);

// The file created (replacing one of that name) and written whole. False
// when it could not be created or a write failed.
bool WritePngFile(const std::string& name, int width, int height,
                  std::span<const uint8_t> topDownPixels, int pixelStride,
                  std::span<const RgbQuad> colours, int transparentIndex = -1);

}  // namespace vokra
