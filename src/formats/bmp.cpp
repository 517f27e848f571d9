/*
 * Turns images held top row first into the bytes of uncompressed bitmap files, 8-bit with a colour
 * table or 24-bit without one. BuildBmpHeaders fills the two header structs, the header encoders
 * lay them out byte by byte, and EncodeBmp or EncodeRgbBmp puts them before the rows, which are
 * stored bottom first. WriteBmpFile sends the 8-bit result to a file. Width and height must not be
 * negative, and the pixel spans must cover the rows they describe.
 */
#include "formats/bmp.h"

#include <algorithm>

#include "base/little_endian.h"

namespace vokra {

// Works out the sizes for 8-bit rows, which EncodeRgbBmp afterwards replaces with its own. With 16
// colours and 10 x 5 pixels the stride is 12, imageSize 60, offBits 54 + 64 = 118 and bfSize 178.
void BuildBmpHeaders(int colourCount, int width, int height,
                     BitmapFileHeader& file, BitmapInfoHeader& info) {
  const uint32_t imageSize =
      static_cast<uint32_t>(BmpStride(width)) * static_cast<uint32_t>(height);
  const uint32_t offBits = 54 + 4 * static_cast<uint32_t>(colourCount);
  // Assigning a fresh struct drops whatever the caller's held and brings in the defaults for type,
  // header size, planes and bit count.
  file = BitmapFileHeader{};
  file.bfSize = offBits + imageSize;
  file.bfOffBits = offBits;
  info = BitmapInfoHeader{};
  info.biWidth = width;
  info.biHeight = height;
  info.biSizeImage = imageSize;
  info.biClrUsed = static_cast<uint32_t>(colourCount);
  info.biClrImportant = static_cast<uint32_t>(colourCount);
}

// The palette holds red, green, blue, so entry 2 comes from bytes 8, 7, 6 in that order. A
// negative count gives an empty table, and one above 256 is cut to 256.
std::vector<RgbQuad> PaletteToBmpColours(const GamePalette& palette,
                                         int count) {
  std::vector<RgbQuad> out(static_cast<size_t>(std::clamp(count, 0, 256)));
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = {palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0};
  return out;
}

// Each field is put at its own offset because the struct in memory normally has padding after the
// 16-bit bfType, which the file must not have.
std::array<uint8_t, kBmpFileHeaderSize> EncodeFileHeader(
    const BitmapFileHeader& h) {
  std::array<uint8_t, kBmpFileHeaderSize> d{};
  PutLe16(d, 0, h.bfType);
  PutLe32(d, 2, h.bfSize);
  PutLe16(d, 6, h.bfReserved1);
  PutLe16(d, 8, h.bfReserved2);
  PutLe32(d, 10, h.bfOffBits);
  return d;
}

std::array<uint8_t, kBmpInfoHeaderSize> EncodeInfoHeader(
    const BitmapInfoHeader& h) {
  std::array<uint8_t, kBmpInfoHeaderSize> d{};
  PutLe32(d, 0, h.biSize);
  PutLe32(d, 4, static_cast<uint32_t>(h.biWidth));
  PutLe32(d, 8, static_cast<uint32_t>(h.biHeight));
  PutLe16(d, 12, h.biPlanes);
  PutLe16(d, 14, h.biBitCount);
  PutLe32(d, 16, h.biCompression);
  PutLe32(d, 20, h.biSizeImage);
  PutLe32(d, 24, static_cast<uint32_t>(h.biXPelsPerMeter));
  PutLe32(d, 28, static_cast<uint32_t>(h.biYPelsPerMeter));
  PutLe32(d, 32, h.biClrUsed);
  PutLe32(d, 36, h.biClrImportant);
  return d;
}

std::vector<uint8_t> EncodeBmp(int width, int height,
                               std::span<const uint8_t> topDownPixels,
                               int pixelStride,
                               std::span<const RgbQuad> colours) {
  BitmapFileHeader file;
  BitmapInfoHeader info;
  BuildBmpHeaders(static_cast<int>(colours.size()), width, height, file, info);
  const int stride = BmpStride(width);
  // Width 10 has a stride of 12: rows 10 bytes apart give 10 bytes and leave two zeros, rows 16
  // apart give all 12.
  const int copied = std::min(stride, pixelStride);
  const size_t colourBytes = colours.size() * sizeof(RgbQuad);
  const size_t pixelsAt = kBmpFileHeaderSize + kBmpInfoHeaderSize + colourBytes;
  // Sized once and filled by position: the padding stays 0.
  std::vector<uint8_t> out(
      pixelsAt + static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
  const auto fh = EncodeFileHeader(file);
  const auto ih = EncodeInfoHeader(info);
  std::copy(fh.begin(), fh.end(), out.begin());
  std::copy(ih.begin(), ih.end(), out.begin() + kBmpFileHeaderSize);
  for (size_t i = 0; i < colours.size(); ++i)
    std::copy(colours[i].begin(), colours[i].end(),
              out.begin() + static_cast<std::ptrdiff_t>(kBmpFileHeaderSize +
                                                        kBmpInfoHeaderSize +
                                                        i * sizeof(RgbQuad)));
  for (int row = height - 1, at = 0; row >= 0; --row, ++at) {
    const auto* src =
        topDownPixels.data() + static_cast<size_t>(row) * pixelStride;
    std::copy(src, src + copied,
              out.begin() + static_cast<std::ptrdiff_t>(
                                pixelsAt + static_cast<size_t>(at) * stride));
  }
  return out;
}

std::vector<uint8_t> EncodeRgbBmp(int width, int height,
                                  std::span<const Rgb> pixels) {
  BitmapFileHeader file;
  BitmapInfoHeader info;
  BuildBmpHeaders(0, width, height, file, info);
  // Three bytes a pixel, each row padded to four bytes.
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  const size_t pixelsAt = kBmpFileHeaderSize + kBmpInfoHeaderSize;
  // The encoders copy the header values, so these replacements for the 8-bit ones must come before
  // they run.
  info.biBitCount = 24;
  info.biSizeImage = static_cast<uint32_t>(stride * height);
  file.bfSize = static_cast<uint32_t>(pixelsAt + stride * height);
  std::vector<uint8_t> out(pixelsAt + stride * height, 0);
  const auto fh = EncodeFileHeader(file);
  const auto ih = EncodeInfoHeader(info);
  std::copy(fh.begin(), fh.end(), out.begin());
  std::copy(ih.begin(), ih.end(), out.begin() + kBmpFileHeaderSize);
  for (int row = 0; row < height; ++row) {
    uint8_t* to =
        out.data() + pixelsAt + static_cast<size_t>(height - 1 - row) * stride;
    for (int x = 0; x < width; ++x) {
      const Rgb& c = pixels[static_cast<size_t>(row) * width + x];
      to[3 * x] = c.b;
      to[3 * x + 1] = c.g;
      to[3 * x + 2] = c.r;
    }
  }
  return out;
}

bool WriteBmpFile(const std::string& name, int width, int height,
                  std::span<const uint8_t> topDownPixels, int pixelStride,
                  std::span<const RgbQuad> colours) {
  const std::vector<uint8_t> bytes =
      EncodeBmp(width, height, topDownPixels, pixelStride, colours);
  GameFile file = CreateGameFile(name, GF_WRITE);
  if (!file.Valid()) return false;
  const bool written = file.Write(bytes);
  // Finish stands first so that it also runs after a failed write; the other order would skip it.
  return file.Finish() && written;
}

}  // namespace vokra
