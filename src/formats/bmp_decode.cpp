/*
 * Reads bitmap files into an image with its top row first, held as palette indices up to 8 bits a
 * pixel and as colours above that. ReadBmpInfo checks the headers, masks and colour table;
 * DecodeBmp starts from its result, stops if it was refused, and then unpacks run-length, indexed
 * or direct-colour rows. A refusal travels in the returned value as a fault and a reason.
 * ReadWholeBitmap is the separate step that loads a file's bytes under a size cap.
 */
#include "formats/bmp_decode.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "base/little_endian.h"
#include "base/strings.h"

namespace vokra {

namespace {

// The largest file read at all: a 32-bit 672 x 848 pitch is 2.3 MB, so
// anything near this is not one of ours.
constexpr uint64_t kMaxBitmapFileBytes = 64ull << 20;

// The info passes through whole, so a size already read from the headers survives the refusal.
BmpInfo Refuse(BmpInfo info, BmpFault fault, std::string reason) {
  info.fault = fault;
  info.reason = std::move(reason);
  return info;
}

// The first 40 bytes have the same layout in all these headers, which is what lets ReadBmpInfo use
// fixed offsets.
bool KnownHeaderSize(uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// A mask must be one run of set bits; 0 leaves the channel black.
bool ValidMask(uint32_t mask) {
  if (mask == 0) return true;
  // Moved down to bit 0, a single run shares no bit with itself plus one: 0x7C00 becomes 0x1F, and
  // 0x1F & 0x20 is 0. A mask of 5 leaves 5 & 6 = 4 and is refused. Zero has to return earlier, as
  // its shift count would be 32.
  const uint32_t shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

// An absent channel counts as 8 bits so that ChannelMatches compares it exactly; with 0 bits it
// would match every table value.
int MaskBits(uint32_t mask) {
  return mask == 0 ? 8 : std::min(std::popcount(mask), 8);
}

// The channel of a pixel widened to 8 bits by repeating its top bits.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  uint32_t v = (pixel & mask) >> std::countr_zero(mask);
  int bits = std::popcount(mask);
  if (bits > 8) {
    v >>= bits - 8;
    bits = 8;
  }
  uint32_t out = 0;
  // Copies of the value are appended until at least 8 bits are filled, then the surplus is shifted
  // off. For the 5-bit value 10011 two copies make 1001110011, and dropping two bits leaves
  // 10011100. Full intensity thus becomes 255 at every width.
  for (int filled = 0; filled < 8; filled += bits) out = (out << bits) | v;
  return static_cast<uint8_t>(out >> (((8 + bits - 1) / bits) * bits - 8));
}

// Rows of an RLE8 or RLE4 stream into a bottom-up index image already
// filled with 0. Pixels past a row's end are dropped; false when the
// stream ends before its end-of-bitmap code.
bool DecodeRle(std::span<const uint8_t> data, bool four, int width, int height,
               std::vector<uint8_t>& bottomUp) {
  size_t at = 0;
  // The position may run far past the image, since put advances x even for dropped pixels; 64 bits
  // keep long streams from overflowing it.
  int64_t x = 0, y = 0;
  auto put = [&](uint8_t v) {
    if (x < width && y < height)
      bottomUp[static_cast<size_t>(y) * static_cast<size_t>(width) +
               static_cast<size_t>(x)] = v;
    ++x;
  };
  while (at + 2 <= data.size()) {
    const uint8_t count = data[at];
    const uint8_t value = data[at + 1];
    at += 2;
    if (count > 0) {
      // At four bits the two nibbles alternate, high first: count 5 with value 0x3A gives 3, A, 3,
      // A, 3.
      for (int i = 0; i < count; ++i)
        put(four ? static_cast<uint8_t>((i & 1) ? value & 0x0F : value >> 4)
                 : value);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return true;
      // Pixels jumped over keep the 0 they were filled with, as do those after an early end of
      // line.
      case 2:  // delta: right and up
        if (at + 2 > data.size()) return false;
        x += data[at];
        y += data[at + 1];
        at += 2;
        break;
      default: {  // a literal run, padded to an even byte count
        // Five 4-bit pixels take 3 bytes and one of padding, so the position moves on by 4. The
        // length check covers the pixel bytes only; if the padding is missing, the main loop ends
        // and the stream is reported as cut short.
        const size_t bytes = four ? (value + 1u) / 2 : value;
        if (at + bytes > data.size()) return false;
        for (int i = 0; i < value; ++i) {
          const uint8_t b = data[at + (four ? i / 2 : i)];
          put(four ? static_cast<uint8_t>((i & 1) ? b & 0x0F : b >> 4) : b);
        }
        at += bytes + (bytes & 1);
        break;
      }
    }
  }
  return false;
}

}  // namespace

// A non-empty clear is not enough to tell, because it may hold nothing but kClearByKey.
bool DecodedBmp::HasAlphaClear() const {
  return std::find(clear.begin(), clear.end(), kClearByAlpha) != clear.end();
}

Rgb DecodedBmp::ColourAt(size_t i) const {
  if (!indexed()) return pixels[i];
  const uint8_t index = indices[i];
  return index < colours.size() ? colours[index] : Rgb{};
}

BmpInfo ReadBmpInfo(std::span<const uint8_t> file) {
  BmpInfo info;
  if (file.size() < 18 || GetLe16(file, 0) != 0x4D42)
    return Refuse(std::move(info), BmpFault::kNotBitmap, "not a bitmap file");
  const uint32_t headerSize = GetLe32(file, 14);
  if (!KnownHeaderSize(headerSize))
    return Refuse(std::move(info), BmpFault::kNotBitmap,
                  Format("unknown bitmap header of %u bytes", headerSize));
  // Past this check at least 54 bytes exist, which covers the fixed-offset reads below, the last
  // of them ending at 50.
  if (file.size() < 14ull + headerSize)
    return Refuse(std::move(info), BmpFault::kNotBitmap,
                  "the bitmap headers are cut short");
  const int32_t width = static_cast<int32_t>(GetLe32(file, 18));
  const int32_t height = static_cast<int32_t>(GetLe32(file, 22));
  const uint16_t planes = GetLe16(file, 26);
  info.bitCount = GetLe16(file, 28);
  info.compression = GetLe32(file, 30);
  const uint32_t clrUsed = GetLe32(file, 46);
  info.pixelOffset = GetLe32(file, 10);
  if (planes != 1)
    return Refuse(std::move(info), BmpFault::kNotBitmap,
                  "not a bitmap file: planes not 1");
  // The size is known from here on, so that an importer can name a wrong
  // size first whatever else is wrong.
  const int64_t rows = height < 0 ? -int64_t{height} : height;
  // A negative height marks rows stored top first. It is negated in 64 bits because -2147483648
  // has no positive 32-bit counterpart, and the result is then capped to fit an int.
  if (width > 0 && rows > 0) {
    info.width = static_cast<int>(std::min<int64_t>(width, INT32_MAX));
    info.height = static_cast<int>(std::min<int64_t>(rows, INT32_MAX));
    info.topDown = height < 0;
  }

  const int bits = info.bitCount;
  const uint32_t c = info.compression;
  const bool supported =
      (c == kBiRgb && (bits == 1 || bits == 4 || bits == 8 || bits == 16 ||
                       bits == 24 || bits == 32)) ||
      (c == kBiRle8 && bits == 8) || (c == kBiRle4 && bits == 4) ||
      (c == kBiBitfields && (bits == 16 || bits == 32));
  if (!supported)
    return Refuse(
        std::move(info), BmpFault::kUnsupported,
        c == kBiRgb ? Format("%d bits per pixel: save with 8", bits)
        : c <= kBiBitfields
            ? Format("compression %u at %d bits: save uncompressed", c, bits)
            : Format("compression %u: save uncompressed", c));

  if (width <= 0 || rows <= 0)
    return Refuse(std::move(info), BmpFault::kSize, "no pixels in the bitmap");
  if (width > kBmpMaxSide || rows > kBmpMaxSide)
    return Refuse(
        std::move(info), BmpFault::kSize,
        Format("%dx%lld: at most %dx%d", width, static_cast<long long>(rows),
               kBmpMaxSide, kBmpMaxSide));

  // With a 40-byte header the three masks follow it, before the colours.
  uint64_t tableAt = 14ull + headerSize;
  if (bits == 16 || bits == 32) {
    if (c == kBiBitfields) {
      // In the larger headers they are its own fields, at the same place.
      const size_t masksAt = 54;
      if (masksAt + 12 > file.size())
        return Refuse(std::move(info), BmpFault::kNotBitmap,
                      "the colour masks are cut short");
      for (int i = 0; i < 3; ++i)
        info.masks[i] = GetLe32(file, masksAt + 4 * i);
      // The colours then start at 66 instead of 54; larger headers already count the masks in
      // their own size.
      if (headerSize == 40) tableAt += 12;
      const uint32_t r = info.masks[0], g = info.masks[1], b = info.masks[2];
      // Channels may not share bits, and a 16-bit pixel has none above bit 15 for a mask to
      // select.
      if (!ValidMask(r) || !ValidMask(g) || !ValidMask(b) || (r & g) ||
          (r & b) || (g & b) || (bits == 16 && ((r | g | b) >> 16)))
        return Refuse(std::move(info), BmpFault::kUnsupported,
                      "bad colour masks");
    } else if (bits == 16) {
      info.masks[0] = 0x7C00, info.masks[1] = 0x03E0, info.masks[2] = 0x001F;
    } else {
      info.masks[0] = 0xFF0000, info.masks[1] = 0xFF00, info.masks[2] = 0xFF;
    }
  }
  if (info.pixelOffset < tableAt)
    return Refuse(std::move(info), BmpFault::kNotBitmap,
                  "the pixel offset points into the headers");

  if (bits <= 8) {
    const uint32_t full = 1u << bits;
    // A count of 0 means a full table, and one too large is cut to it: at 8 bits, 300 becomes 256.
    // A smaller count is kept, so pixels can hold indices past the table, which ColourAt shows as
    // black.
    const uint32_t count = clrUsed == 0 || clrUsed > full ? full : clrUsed;
    if (tableAt + 4ull * count > file.size())
      return Refuse(std::move(info), BmpFault::kColourTable,
                    "the colour table is cut short");
    info.colours.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      const size_t at = static_cast<size_t>(tableAt) + 4 * i;
      info.colours[i] = {file[at + 2], file[at + 1], file[at]};
    }
  }
  // The fault starts as kNotBitmap, so ok() turns true only here, after every check has passed.
  info.fault = BmpFault::kNone;
  return info;
}

DecodedBmp DecodeBmp(std::span<const uint8_t> file) {
  DecodedBmp out;
  static_cast<BmpInfo&>(out) = ReadBmpInfo(file);
  if (!out.ok()) return out;
  const size_t w = static_cast<size_t>(out.width);
  const size_t h = static_cast<size_t>(out.height);
  const uint64_t offset = out.pixelOffset;
  // Moves the result out after emptying its pixel data, so each use must return at once and leave
  // out alone.
  auto refuse = [&](std::string reason) {
    out.fault = BmpFault::kPixels;
    out.reason = std::move(reason);
    out.indices.clear();
    out.pixels.clear();
    return std::move(out);
  };
  // File row r is image row rowOf(r).
  auto rowOf = [&](size_t r) { return out.topDown ? r : h - 1 - r; };

  if (out.compression == kBiRle8 || out.compression == kBiRle4) {
    // An offset equal to the file size passes and gives an empty stream, which DecodeRle then
    // reports as cut short.
    if (offset > file.size()) return refuse("the pixel rows are cut short");
    std::vector<uint8_t> bottomUp(w * h, 0);
    if (!DecodeRle(file.subspan(static_cast<size_t>(offset)),
                   out.compression == kBiRle4, out.width, out.height, bottomUp))
      return refuse("the compressed pixels are cut short");
    out.indices.resize(w * h);
    for (size_t r = 0; r < h; ++r)
      std::copy_n(bottomUp.begin() + static_cast<ptrdiff_t>(r * w), w,
                  out.indices.begin() + static_cast<ptrdiff_t>(rowOf(r) * w));
    return out;
  }

  const int bits = out.bitCount;
  // Rows are padded to whole 32-bit units: 10 pixels at 4 bits are 40 bits, which round up to 64,
  // or 8 bytes.
  const uint64_t stride =
      (uint64_t{w} * static_cast<uint64_t>(bits) + 31) / 32 * 4;
  // Checked before the image is allocated, so large dimensions in a short file are refused first.
  // The padding of the last row counts too.
  if (offset + stride * h > file.size())
    return refuse("the pixel rows are cut short");
  if (out.indexed()) {
    out.indices.resize(w * h);
    const unsigned mask = (1u << bits) - 1;
    for (size_t r = 0; r < h; ++r) {
      const uint8_t* row = file.data() + offset + r * stride;
      uint8_t* dst = out.indices.data() + rowOf(r) * w;
      for (size_t x = 0; x < w; ++x) {
        // Pixels fill each byte from its high bits down. At 4 bits, x = 3 starts at bit 12: byte
        // 1, shift 8 - 4 - 4 = 0, the low nibble.
        const size_t bit = x * static_cast<size_t>(bits);
        dst[x] =
            static_cast<uint8_t>((row[bit / 8] >> (8 - bits - bit % 8)) & mask);
      }
    }
    return out;
  }
  out.pixels.resize(w * h);
  // At 24 bits the masks are still 0, which MaskBits reports as 8 bits each.
  for (int i = 0; i < 3; ++i) out.channelBits[i] = MaskBits(out.masks[i]);
  const size_t bytesPerPixel = static_cast<size_t>(bits) / 8;
  for (size_t r = 0; r < h; ++r) {
    const uint8_t* row = file.data() + offset + r * stride;
    Rgb* dst = out.pixels.data() + rowOf(r) * w;
    for (size_t x = 0; x < w; ++x) {
      const uint8_t* p = row + x * bytesPerPixel;
      if (bits == 24) {
        dst[x] = {p[2], p[1], p[0]};
        continue;
      }
      // Only 32-bit pixels read p[2] and p[3]; at 16 bits those bytes belong to the next pixel or
      // lie past the row.
      uint32_t v =
          static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
      if (bits == 32)
        v |= (static_cast<uint32_t>(p[2]) << 16) |
             (static_cast<uint32_t>(p[3]) << 24);
      dst[x] = {Channel(v, out.masks[0]), Channel(v, out.masks[1]),
                Channel(v, out.masks[2])};
    }
  }
  return out;
}

bool ReadWholeBitmap(GameFile& file, std::vector<uint8_t>& bytes,
                     std::string& reason) {
  uint64_t size = 0;
  if (!file.Size(size)) {
    reason = "the file could not be read";
    return false;
  }
  // The cap comes before the allocation, so the claimed size cannot demand more memory than that.
  if (size > kMaxBitmapFileBytes) {
    reason = "the file is far too large for a bitmap";
    return false;
  }
  // Read into a local buffer, so the caller's bytes stay as they were when the seek or read fails.
  std::vector<uint8_t> data(static_cast<size_t>(size));
  if (!file.Seek(0) || !file.Read(data)) {
    reason = "the file could not be read";
    return false;
  }
  bytes = std::move(data);
  return true;
}

}  // namespace vokra
