// The PNG reader on any bytes: DecodePng and ReadPngInfo, once as the bytes
// are and once with every chunk's CRC made right, so that mutations reach
// past the checksums into the headers and the pixel data. A decoded image
// must be whole and agree with what ReadPngInfo said. The seeds are made
// here (the game is not needed): files of our writer, and interlaced,
// 16-bit, grey, alpha and transparent ones built with zlib.
#include "formats/png.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/big_endian.h"
#include "formats/png_chunks.h"
#include "fuzz_game.h"

using namespace vokra;

namespace {

using Bytes = std::vector<uint8_t>;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "png harness: %s\n", what);
  std::abort();
}

void Chunk(Bytes& out, const char (&type)[5], const Bytes& data) {
  AppendPngChunk(out, PngChunkType(type), data);
}

// A file of any kind from its unfiltered rows (filter bytes included).
Bytes Png(uint32_t w, uint32_t h, int depth, int type, bool interlaced,
          const Bytes& raw, const Bytes& plte = {}, const Bytes& trns = {}) {
  Bytes out(kPngSignature.begin(), kPngSignature.end());
  Bytes ihdr;
  AppendBe32(ihdr, w);
  AppendBe32(ihdr, h);
  ihdr.insert(ihdr.end(),
              {static_cast<uint8_t>(depth), static_cast<uint8_t>(type), 0, 0,
               static_cast<uint8_t>(interlaced ? 1 : 0)});
  Chunk(out, "IHDR", ihdr);
  if (!plte.empty()) Chunk(out, "PLTE", plte);
  if (!trns.empty()) Chunk(out, "tRNS", trns);
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes z(size);
  compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
  z.resize(size);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}

// Rows of rowBytes bytes each behind filter bytes cycling through 0 to 4.
Bytes Rows(size_t rows, size_t rowBytes, uint8_t seed) {
  Bytes raw;
  for (size_t r = 0; r < rows; ++r) {
    raw.push_back(static_cast<uint8_t>(r % 5));
    for (size_t i = 0; i < rowBytes; ++i)
      raw.push_back(static_cast<uint8_t>(seed * (i + 1) + r * 3));
  }
  return raw;
}

std::vector<Bytes> Seeds() {
  std::vector<Bytes> seeds;
  std::vector<RgbQuad> colours;
  for (int i = 0; i < 16; ++i)
    colours.push_back({static_cast<uint8_t>(i * 16), static_cast<uint8_t>(i),
                       static_cast<uint8_t>(255 - i), 0});
  Bytes pixels(24 * 16);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<uint8_t>((i / 3 + i / 24) % 16);
  seeds.push_back(EncodePng(24, 16, pixels, 24, colours));
  seeds.push_back(EncodePng(24, 16, pixels, 24, colours, 5));
  // Interlaced RGB: the rows and widths of Adam7's seven passes of 9x9.
  const size_t passRows[7] = {2, 2, 1, 3, 2, 5, 4};
  const size_t passWidth[7] = {2, 1, 3, 2, 5, 4, 9};
  Bytes interlaced;
  for (int p = 0; p < 7; ++p) {
    const Bytes rows =
        Rows(passRows[p], passWidth[p] * 3, static_cast<uint8_t>(p + 1));
    interlaced.insert(interlaced.end(), rows.begin(), rows.end());
  }
  seeds.push_back(Png(9, 9, 8, 2, true, interlaced));
  // 16-bit RGBA with exact samples and alpha 0 or full.
  Bytes rgba16;
  for (int r = 0; r < 4; ++r) {
    rgba16.push_back(0);
    for (int x = 0; x < 5; ++x) {
      const uint8_t v[4] = {static_cast<uint8_t>(x * 50),
                            static_cast<uint8_t>(r * 60), 7,
                            static_cast<uint8_t>((x + r) % 2 ? 255 : 0)};
      for (uint8_t b : v) rgba16.insert(rgba16.end(), {b, b});
    }
  }
  seeds.push_back(Png(5, 4, 16, 6, false, rgba16));
  seeds.push_back(Png(13, 3, 1, 0, false, Rows(3, 2, 9), {}, {0, 1}));
  seeds.push_back(Png(6, 2, 4, 0, false, Rows(2, 3, 3)));
  seeds.push_back(Png(2, 2, 8, 4, false, {0, 9, 255, 80, 0, 1, 0, 0, 0, 255}));
  seeds.push_back(Png(7, 2, 2, 3, false, Rows(2, 2, 5),
                      {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}, {255, 0}));
  return seeds;
}

// The same bytes with each chunk's CRC what its type and data give.
Bytes WithGoodCrcs(const uint8_t* data, size_t size) {
  Bytes b(data, data + size);
  for (size_t at = kPngSignature.size(); at + 12 <= b.size();) {
    const uint64_t length = GetBe32(b, at);
    if (at + 12 + length > b.size()) break;
    ResealPngChunk(b, at);
    at += 12 + static_cast<size_t>(length);
  }
  return b;
}

void Check(std::span<const uint8_t> file) {
  const BmpInfo info = ReadPngInfo(file);
  const DecodedBmp bmp = DecodePng(file);
  if (!info.ok() && (bmp.fault != info.fault || bmp.reason != info.reason))
    Fail("the decoder disagrees with the header's refusal");
  if (info.width != bmp.width || info.height != bmp.height)
    Fail("the decoder disagrees with the header's size");
  if (bmp.ok() != bmp.reason.empty()) Fail("a refusal without a reason");
  if (!bmp.ok()) {
    if (!bmp.indices.empty() || !bmp.pixels.empty() || !bmp.clear.empty())
      Fail("a refused image kept pixels");
    return;
  }
  const size_t count = static_cast<size_t>(bmp.width) * bmp.height;
  if ((bmp.indexed() ? bmp.indices.size() : bmp.pixels.size()) != count)
    Fail("the decoded image is not whole");
  if (!bmp.clear.empty() && bmp.clear.size() != count)
    Fail("the clear pixels are not one a pixel");
  if (bmp.indexed() && (bmp.colours.empty() || bmp.colours.size() > 256))
    Fail("an indexed image without a proper table");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* out = std::getenv("VOKRA_FUZZ_SEEDS")) {
    const std::vector<Bytes> seeds = Seeds();
    for (size_t i = 0; i < seeds.size(); ++i)
      if (!DecodePng(seeds[i]).ok()) Fail("a seed does not decode");
    fuzz::WriteSeedsAndExit(out, seeds);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(std::span<const uint8_t>(data, size));
  const Bytes fixed = WithGoodCrcs(data, size);
  Check(fixed);
  return 0;
}
