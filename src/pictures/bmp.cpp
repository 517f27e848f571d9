/*
 * Turns palette pictures into BMP bytes and back. For writing, BuildBmpHeaders works out the
 * sizes, the Encode functions lay the headers out byte by byte, and EncodeBmp adds the colours and
 * rows. Reading goes in steps over one open file: ReadBmpHeaders first, then, once the caller has
 * the file at the pixels, ReadBmpRows. In memory the top row comes first and in the file the
 * bottom row does, so both directions turn the rows over.
 */
#include "pictures/bmp.h"

#include <algorithm>

namespace vokra {

namespace {

void Put16(uint8_t* d, uint16_t v) {
  d[0] = static_cast<uint8_t>(v);
  d[1] = static_cast<uint8_t>(v >> 8);
}
// Lowest byte first, as BMP wants, whatever the byte order of the machine: 1078, or 0x436, is
// written as 36 04 00 00.
void Put32(uint8_t* d, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* d) {
  return static_cast<uint16_t>(d[0] | (d[1] << 8));
}
// Each byte is widened before the shift: as a plain int, a top byte of 0x80 or more shifted by 24
// would run into the sign bit.
uint32_t Get32(const uint8_t* d) {
  return static_cast<uint32_t>(d[0]) | (static_cast<uint32_t>(d[1]) << 8) |
         (static_cast<uint32_t>(d[2]) << 16) |
         (static_cast<uint32_t>(d[3]) << 24);
}

}  // namespace

void BuildBmpHeaders(int colourCount, int width, int height,
                     BitmapFileHeader& file, BitmapInfoHeader& info) {
  const uint32_t imageSize =
      static_cast<uint32_t>(BmpStride(width)) * static_cast<uint32_t>(height);
  // The pixels start after the 14 and 40 bytes of the two headers and 4 bytes a colour: with 256
  // colours at 54 + 1024 = 1078.
  const uint32_t offBits = 54 + 4 * static_cast<uint32_t>(colourCount);
  file = BitmapFileHeader{};
  file.bfSize = offBits + imageSize;
  file.bfOffBits = offBits;
  // The fields not set below keep the defaults of the struct. The positive biHeight is what tells
  // a reader that the bottom row comes first.
  info = BitmapInfoHeader{};
  info.biWidth = width;
  info.biHeight = height;
  info.biSizeImage = imageSize;
  info.biClrUsed = static_cast<uint32_t>(colourCount);
  info.biClrImportant = static_cast<uint32_t>(colourCount);
}

std::vector<RgbQuad> PaletteToBmpColours(const GamePalette& palette,
                                         int count) {
  // A count out of range is cut to 0 to 256, so the palette is not read past its 256 colours.
  std::vector<RgbQuad> out(static_cast<size_t>(std::clamp(count, 0, 256)));
  // The palette holds red, green, blue and BMP wants blue, green, red and a zero: colour 2 takes
  // bytes 8, 7 and 6, in that order.
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = {palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0};
  return out;
}

// Written field by field because the file has no gaps: bfSize sits at offset 2, where a struct in
// memory would normally be padded to 4. The offsets must match DecodeFileHeader.
std::array<uint8_t, kBmpFileHeaderSize> EncodeFileHeader(
    const BitmapFileHeader& h) {
  std::array<uint8_t, kBmpFileHeaderSize> d{};
  Put16(&d[0], h.bfType);
  Put32(&d[2], h.bfSize);
  Put16(&d[6], h.bfReserved1);
  Put16(&d[8], h.bfReserved2);
  Put32(&d[10], h.bfOffBits);
  return d;
}

std::array<uint8_t, kBmpInfoHeaderSize> EncodeInfoHeader(
    const BitmapInfoHeader& h) {
  std::array<uint8_t, kBmpInfoHeaderSize> d{};
  Put32(&d[0], h.biSize);
  // The signed fields pass through uint32_t with their bits unchanged, so a negative height comes
  // back negative from DecodeInfoHeader.
  Put32(&d[4], static_cast<uint32_t>(h.biWidth));
  Put32(&d[8], static_cast<uint32_t>(h.biHeight));
  Put16(&d[12], h.biPlanes);
  Put16(&d[14], h.biBitCount);
  Put32(&d[16], h.biCompression);
  Put32(&d[20], h.biSizeImage);
  Put32(&d[24], static_cast<uint32_t>(h.biXPelsPerMeter));
  Put32(&d[28], static_cast<uint32_t>(h.biYPelsPerMeter));
  Put32(&d[32], h.biClrUsed);
  Put32(&d[36], h.biClrImportant);
  return d;
}

BitmapFileHeader DecodeFileHeader(
    std::span<const uint8_t, kBmpFileHeaderSize> d) {
  BitmapFileHeader h;
  h.bfType = Get16(&d[0]);
  h.bfSize = Get32(&d[2]);
  h.bfReserved1 = Get16(&d[6]);
  h.bfReserved2 = Get16(&d[8]);
  h.bfOffBits = Get32(&d[10]);
  return h;
}

BitmapInfoHeader DecodeInfoHeader(
    std::span<const uint8_t, kBmpInfoHeaderSize> d) {
  BitmapInfoHeader h;
  h.biSize = Get32(&d[0]);
  h.biWidth = static_cast<int32_t>(Get32(&d[4]));
  h.biHeight = static_cast<int32_t>(Get32(&d[8]));
  h.biPlanes = Get16(&d[12]);
  h.biBitCount = Get16(&d[14]);
  h.biCompression = Get32(&d[16]);
  h.biSizeImage = Get32(&d[20]);
  h.biXPelsPerMeter = static_cast<int32_t>(Get32(&d[24]));
  h.biYPelsPerMeter = static_cast<int32_t>(Get32(&d[28]));
  h.biClrUsed = Get32(&d[32]);
  h.biClrImportant = Get32(&d[36]);
  return h;
}

// topDownPixels must hold height rows, pixelStride bytes apart, one byte a pixel; the number of
// colours goes into the headers as it is.
std::vector<uint8_t> EncodeBmp(int width, int height,
                               std::span<const uint8_t> topDownPixels,
                               int pixelStride,
                               std::span<const RgbQuad> colours) {
  BitmapFileHeader file;
  BitmapInfoHeader info;
  BuildBmpHeaders(static_cast<int>(colours.size()), width, height, file, info);
  std::vector<uint8_t> out;
  // bfSize counts headers, colours and padded rows, just what is appended below, so the vector
  // does not have to grow.
  out.reserve(file.bfSize);
  const auto fh = EncodeFileHeader(file);
  const auto ih = EncodeInfoHeader(info);
  out.insert(out.end(), fh.begin(), fh.end());
  out.insert(out.end(), ih.begin(), ih.end());
  for (const RgbQuad& q : colours) out.insert(out.end(), q.begin(), q.end());
  const int stride = BmpStride(width);
  // The source rows may be narrower or wider than those of the file. With a stride of 12 and a
  // pixelStride of 10, 10 bytes are copied and 2 zeros added; with a pixelStride of 16, 12 are
  // copied and none added.
  const int copied = std::min(stride, pixelStride);
  for (int row = height - 1; row >= 0; --row) {
    const auto* src =
        topDownPixels.data() + static_cast<size_t>(row) * pixelStride;
    out.insert(out.end(), src, src + copied);
    out.insert(out.end(), static_cast<size_t>(stride - copied), 0);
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
  // Finish comes first so that it is called even after a failed write; with written in front, &&
  // would skip it.
  return file.Finish() && written;
}

// Both headers are read before either is handed over, so on false the caller's structs are
// unchanged. The values themselves are not judged here: type, bit depth and compression are for
// the caller to check.
bool ReadBmpHeaders(GameFile& file, BitmapFileHeader& fileHeader,
                    BitmapInfoHeader& infoHeader) {
  std::array<uint8_t, kBmpFileHeaderSize> fh{};
  if (file.Read(fh) != kBmpFileHeaderSize) return false;
  std::array<uint8_t, kBmpInfoHeaderSize> ih{};
  if (file.Read(ih) != kBmpInfoHeaderSize) return false;
  fileHeader = DecodeFileHeader(fh);
  infoHeader = DecodeInfoHeader(ih);
  return true;
}

// Reads from where the file stands, one byte a pixel. topDown is replaced only on success and
// comes out without padding, each row exactly width bytes.
bool ReadBmpRows(GameFile& file, int width, int height,
                 std::vector<uint8_t>& topDown) {
  if (width <= 0 || height <= 0) return false;
  const size_t stride = static_cast<size_t>(BmpStride(width));
  std::vector<uint8_t> rows(stride * static_cast<size_t>(height));
  if (file.Read(rows) != static_cast<int64_t>(rows.size())) return false;
  std::vector<uint8_t> image(static_cast<size_t>(width) *
                             static_cast<size_t>(height));
  // Row 0 of the file is the bottom one: with a height of 3 it goes to row 2 of the image. Only
  // width bytes of each stride are taken, which drops the padding.
  for (int i = 0; i < height; ++i)
    std::copy_n(rows.begin() + static_cast<ptrdiff_t>(i * stride), width,
                image.begin() + static_cast<ptrdiff_t>(height - 1 - i) * width);
  topDown = std::move(image);
  return true;
}

}  // namespace vokra
