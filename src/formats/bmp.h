// The uncompressed 8-bit BMP layout through which graphics leave and
// re-enter the game.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/files.h"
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
BitmapFileHeader DecodeFileHeader(
    std::span<const uint8_t, kBmpFileHeaderSize> d);
BitmapInfoHeader DecodeInfoHeader(
    std::span<const uint8_t, kBmpInfoHeaderSize> d);

// The whole file of a top-down image whose rows lie pixelStride bytes apart
// (pixelStride >= width): headers, colour table, rows bottom first, each
// padded to the stride. When pixelStride reaches the file's stride the
// padding bytes come from the image, otherwise they are 0.
std::vector<uint8_t> EncodeBmp(int width, int height,
                               std::span<const uint8_t> topDownPixels,
                               int pixelStride,
                               std::span<const RgbQuad> colours);

// The common export: the file created (replacing one of that name) and
// written whole. False when it could not be created or a write failed.
bool WriteBmpFile(const std::string& name, int width, int height,
                  std::span<const uint8_t> topDownPixels, int pixelStride,
                  std::span<const RgbQuad> colours);

// Reads the 14-byte file header and the 40-byte info header; false when
// either is short. The file position is 54 afterwards.
bool ReadBmpHeaders(GameFile& file, BitmapFileHeader& fileHeader,
                    BitmapInfoHeader& infoHeader);

// Reads height rows of BmpStride(width) bytes from the current position
// and turns them into a top-down image of width * height bytes (file row i
// is image row height - 1 - i). False on a short read; the image is only
// written on success.
bool ReadBmpRows(GameFile& file, int width, int height,
                 std::vector<uint8_t>& topDown);

}  // namespace vokra
