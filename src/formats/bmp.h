// The uncompressed 8-bit BMP layout in which graphics leave the game
// (reading any bitmap is bmp_decode.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/files.h"
#include "formats/bmp_decode.h"
#include "formats/palettes.h"

namespace vokra {

inline constexpr uint16_t kBmpType = 0x4D42;  // "BM"
inline constexpr int kBmpFileHeaderSize = 14;
inline constexpr int kBmpInfoHeaderSize = 40;

struct BitmapFileHeader {
  uint16_t bfType = kBmpType;
  uint32_t bfSize = 0;
  uint16_t bfReserved1 = 0;
  uint16_t bfReserved2 = 0;
  uint32_t bfOffBits = 0;
};

struct BitmapInfoHeader {
  uint32_t biSize = kBmpInfoHeaderSize;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 8;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};

// One colour-table entry in file order: blue, green, red, 0.
using RgbQuad = std::array<uint8_t, 4>;

inline int BmpStride(int width) { return (width + 3) & ~3; }

void BuildBmpHeaders(int colourCount, int width, int height,
                     BitmapFileHeader& file, BitmapInfoHeader& info);
std::vector<RgbQuad> PaletteToBmpColours(const GamePalette& palette, int count);

std::array<uint8_t, kBmpFileHeaderSize> EncodeFileHeader(
    const BitmapFileHeader& h);
std::array<uint8_t, kBmpInfoHeaderSize> EncodeInfoHeader(
    const BitmapInfoHeader& h);

// The whole file of a top-down image whose rows lie pixelStride bytes apart
// (pixelStride >= width): headers, colour table, rows bottom first, each
// padded to the stride. When pixelStride reaches the file's stride the
// padding bytes come from the image, otherwise they are 0.
std::vector<uint8_t> EncodeBmp(int width, int height,
                               std::span<const uint8_t> topDownPixels,
                               int pixelStride,
                               std::span<const RgbQuad> colours);

// A 24-bit file of width x height colours, top row first: for pictures
// that mix palettes (the previews of a mod), as EncodeRgbPng is for PNG.
std::vector<uint8_t> EncodeRgbBmp(int width, int height,
                                  std::span<const Rgb> pixels);

// The common export: the file created (replacing one of that name) and
// written whole. False when it could not be created or a write failed.
bool WriteBmpFile(const std::string& name, int width, int height,
                  std::span<const uint8_t> topDownPixels, int pixelStride,
                  std::span<const RgbQuad> colours);

}  // namespace vokra
