// Reading the bitmaps paint programs write back: every common depth and
// compression, any header size they use, rows either way up. Failures come
// back as a value with the reason in words for the user.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/files.h"

namespace vokra {

inline constexpr int kBmpMaxSide = 16384;

inline constexpr uint32_t kBiRgb = 0;
inline constexpr uint32_t kBiRle8 = 1;
inline constexpr uint32_t kBiRle4 = 2;
inline constexpr uint32_t kBiBitfields = 3;

inline constexpr uint8_t kClearByAlpha = 1;
inline constexpr uint8_t kClearByKey = 2;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Which stage a refusal came from, so that an importer can keep the
// message it always gave for that stage.
enum class BmpFault {
  kNone,
  kNotBitmap,    // no "BM", headers cut short or nonsensical
  kUnsupported,  // a depth or compression not read
  kSize,         // width or height 0 or beyond kBmpMaxSide
  kColourTable,  // the colour table runs past the file
  kPixels,       // the pixel data runs past the file or is damaged
};

// What the headers say. Width and height are set whenever the file gives
// positive ones, even when a later check refused it, so that an importer
// can name a wrong size first.
struct BmpInfo {
  BmpFault fault = BmpFault::kNotBitmap;
  std::string reason;
  int width = 0;
  int height = 0;  // always positive; topDown says how rows lie
  bool topDown = false;
  int bitCount = 0;
  uint32_t compression = 0;
  uint32_t pixelOffset = 0;
  std::vector<Rgb> colours;  // the file's colour table (indexed depths)
  uint32_t masks[3] = {};    // red, green, blue (16 and 32 bits)

  bool ok() const { return fault == BmpFault::kNone; }
  bool indexed() const { return bitCount <= 8; }
};

// The decoded image, top row first.
struct DecodedBmp : BmpInfo {
  std::vector<uint8_t> indices;  // width * height, when indexed()
  std::vector<Rgb> pixels;       // width * height, otherwise
  // Bits each of red, green and blue had in the file: 8 at 24 and 32 bits,
  // fewer for 16-bit files, whose colours are widened to 8 bits.
  int channelBits[3] = {8, 8, 8};
  // One byte a pixel, not 0 where the file makes it fully transparent:
  // kClearByAlpha by its alpha or its colour table's transparency,
  // kClearByKey as a pixel of the one colour a colour file names
  // transparent (its colour is still the pixel's). Empty when no pixel is.
  // A sprite takes such a pixel as its background; partly transparent
  // pixels are refused by the reader.
  std::vector<uint8_t> clear;

  // Whether any pixel is clear by its alpha (a colour key only names a
  // colour).
  bool HasAlphaClear() const;

  // The colour of pixel i whichever the kind; indices past a short colour
  // table are black.
  Rgb ColourAt(size_t i) const;
};

// The headers and the colour table, checked against the file's length;
// nothing of the size of the image is allocated.
BmpInfo ReadBmpInfo(std::span<const uint8_t> file);
DecodedBmp DecodeBmp(std::span<const uint8_t> file);

// A whole bitmap file into memory; false when it cannot be read or is
// larger than any bitmap the editor takes (reason set).
bool ReadWholeBitmap(GameFile& file, std::vector<uint8_t>& bytes,
                     std::string& reason);

}  // namespace vokra
