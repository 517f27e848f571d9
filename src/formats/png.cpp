/*
 * Decodes PNG images into DecodedBmp and encodes 8-bit indexed or RGB ones. ReadHeader checks
 * everything up to the first IDAT chunk and settles size, colours and transparency; DecodePng then
 * gathers the compressed parts, checks the remaining chunks, and passes one row at a time through
 * PixelStream, Unfilter and RowSink. Chunks, transparency and compressed parts are views into the
 * caller's bytes, which must outlive the call. A bad file is reported as a fault with a reason,
 * while zlib failing to start throws. The encoders build all filtered rows first, then compress
 * them into a single IDAT.
 */
#include "formats/png.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "base/big_endian.h"
#include "base/files.h"
#include "base/strings.h"
#include "formats/png_chunks.h"

namespace vokra {

namespace {

constexpr uint32_t kIhdr = PngChunkType("IHDR");
constexpr uint32_t kPlte = PngChunkType("PLTE");
constexpr uint32_t kTrns = PngChunkType("tRNS");
constexpr uint32_t kIdat = PngChunkType("IDAT");
constexpr uint32_t kIend = PngChunkType("IEND");

// PNG limits a chunk's length to 2^31 - 1, although the field has 32 bits.
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;
// The importers read no larger file, so no more compressed pixels than
// this are taken from one either.
constexpr uint64_t kMaxCompressedBytes = 64ull << 20;
// Deflate codes at most 258 bytes in 2 bits: pixel data needing more than
// this many times its compressed size is cut short, whatever it holds, and
// the image is not allocated for it.
constexpr uint64_t kMaxInflateRatio = 1032;

// These two texts have static storage, so RowSink can keep a bare pointer to one as its fault,
// with null meaning none.
const char kInexact[] =
    "16-bit colours that are not 8-bit values: save with 8 bits per channel";
const char kPartial[] =
    "partly transparent pixels: make each pixel opaque or fully transparent";

// A view of one chunk, filled in by ReadChunk. The data and end() can be relied on only after
// Step::kChunk; after other results data is empty and end() would point too early.
struct Chunk {
  size_t at = 0;  // where its length field starts
  uint32_t type = 0;
  std::span<const uint8_t> data;

  // The 12 bytes are length, type and checksum, 4 each: an IHDR at 8 with 13 data bytes ends at
  // 33.
  size_t end() const { return at + 12 + data.size(); }
  // Bit 5 of the first letter is its case: upper case, as in IHDR, marks a chunk a reader must
  // understand, lower case, as in tRNS, one it may skip.
  bool critical() const { return (type & 0x20000000u) == 0; }
  std::string name() const {
    return {static_cast<char>(type >> 24), static_cast<char>(type >> 16),
            static_cast<char>(type >> 8), static_cast<char>(type)};
  }
};

// kEnd means no bytes are left at the offset, kCut that a chunk starts there but does not fit in
// the file.
enum class Step { kChunk, kEnd, kCut, kBadLength, kBadName };

// The chunk at `at`: its type is set whenever its first 8 bytes are there,
// its data only when the whole chunk is.
Step ReadChunk(std::span<const uint8_t> file, size_t at, Chunk& c) {
  // Clearing the chunk first leaves type 0 when fewer than 8 bytes remain. Callers test the type
  // even after a failed step, so a stale one from the previous chunk would mislead them.
  c = Chunk{};
  if (at >= file.size()) return Step::kEnd;
  if (file.size() - at < 8) return Step::kCut;
  const uint32_t length = GetBe32(file, at);
  c.at = at;
  c.type = GetBe32(file, at + 4);
  // The name is tested before the length, so a chunk with both damaged is reported as kBadName.
  for (size_t i = 4; i < 8; ++i) {
    const uint8_t b = file[at + i];
    if (!((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')))
      return Step::kBadName;
  }
  if (length > kMaxChunkLength) return Step::kBadLength;
  // Eight bytes are known to be there, so the subtraction cannot go below zero. The extra 4 are
  // the checksum, which CrcOk then reads without a test of its own.
  if (file.size() - at - 8 < uint64_t{length} + 4) return Step::kCut;
  c.data = file.subspan(at + 8, length);
  return Step::kChunk;
}

// The checksum covers the type and the data but not the length field, hence the start at c.at + 4.
// Call it only after Step::kChunk.
bool CrcOk(std::span<const uint8_t> file, const Chunk& c) {
  return PngCrc(file.subspan(c.at + 4, c.data.size() + 4)) ==
         GetBe32(file, c.at + 8 + c.data.size());
}

const char* StepReason(Step s) {
  switch (s) {
    case Step::kBadLength:
      return "a chunk of the file has an impossible length";
    case Step::kBadName:
      return "a chunk of the file has a damaged name";
    // Covers kEnd as well as kCut: a file that stops before its IEND chunk is also cut short.
    default:
      return "the file is cut short";
  }
}

// The pairs PNG allows. Type 0 is grey, 2 RGB, 3 indexed, 4 grey with alpha and 6 RGB with alpha.
// RowSink relies on this check when it treats its default case as type 6.
bool ValidDepth(int type, int depth) {
  switch (type) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 ||
             depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

// Samples per pixel; grey and indexed images take the default of one.
int Channels(int type) {
  switch (type) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

// What the chunks before the pixel data say.
struct Header {
  BmpInfo info;
  int depth = 0;
  int colourType = 0;
  bool interlaced = false;
  // Palette alphas for an indexed image, or the one clear colour of a grey or RGB image; empty
  // when there is none.
  std::span<const uint8_t> trns;
  // Meaningful only when info has no fault, since it is set on reaching the pixel data.
  size_t firstIdat = 0;
};

// Takes the header by value and hands it back with whatever was already learnt, so a refused file
// can still report its size.
Header Refuse(Header h, BmpFault fault, std::string reason) {
  h.info.fault = fault;
  h.info.reason = std::move(reason);
  return h;
}

Header ReadHeader(std::span<const uint8_t> file) {
  Header h;
  if (!IsPng(file))
    return Refuse(std::move(h), BmpFault::kNotBitmap, "not a PNG file");
  Chunk c;
  Step s = ReadChunk(file, kPngSignature.size(), c);
  // Type 0 after kCut means not even a length and a name were there. A longer cut goes on to the
  // next test, so a wrong first chunk is reported as a missing header rather than as a short file.
  if (s == Step::kEnd || (s == Step::kCut && c.type == 0))
    return Refuse(std::move(h), BmpFault::kNotBitmap, "the file is cut short");
  if (c.type != kIhdr)
    return Refuse(std::move(h), BmpFault::kNotBitmap,
                  "the image header is missing");
  if (s != Step::kChunk)
    return Refuse(std::move(h), BmpFault::kNotBitmap, StepReason(s));
  // Two 4-byte sizes and five single bytes. The reads up to c.data[12] below depend on this test.
  if (c.data.size() != 13)
    return Refuse(std::move(h), BmpFault::kNotBitmap,
                  "the image header is damaged");
  if (!CrcOk(file, c))
    return Refuse(std::move(h), BmpFault::kNotBitmap,
                  "bad checksum in chunk IHDR");
  const uint32_t width = GetBe32(c.data, 0);
  const uint32_t height = GetBe32(c.data, 4);
  h.depth = c.data[8];
  h.colourType = c.data[9];
  const int compression = c.data[10], filter = c.data[11],
            interlace = c.data[12];
  // The size is known from here on, so that an importer can name a wrong
  // size first whatever else is wrong.
  if (width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX) {
    h.info.width = static_cast<int>(width);
    h.info.height = static_cast<int>(height);
  }
  h.info.topDown = true;
  // Describes the decoded form, not the file's depth: indices come out one per byte, and
  // everything else, grey included, as RGB.
  h.info.bitCount = h.colourType == 3 ? 8 : 24;
  h.interlaced = interlace == 1;

  if (!ValidDepth(h.colourType, h.depth))
    return Refuse(std::move(h), BmpFault::kUnsupported,
                  h.colourType <= 6
                      ? Format("colour type %d at %d bits is not a PNG kind",
                               h.colourType, h.depth)
                      : Format("unknown colour type %d", h.colourType));
  if (compression != 0)
    return Refuse(std::move(h), BmpFault::kUnsupported,
                  Format("unknown compression method %d", compression));
  if (filter != 0)
    return Refuse(std::move(h), BmpFault::kUnsupported,
                  Format("unknown filter method %d", filter));
  if (interlace > 1)
    return Refuse(std::move(h), BmpFault::kUnsupported,
                  Format("unknown interlace method %d", interlace));
  if (width == 0 || height == 0)
    return Refuse(std::move(h), BmpFault::kSize, "no pixels in the image");
  // Also catches sides beyond INT32_MAX, for which info's size was not set above. Nothing has been
  // allocated for the pixels yet.
  if (width > kBmpMaxSide || height > kBmpMaxSide)
    return Refuse(std::move(h), BmpFault::kSize,
                  Format("%ux%u: at most %dx%d", width, height, kBmpMaxSide,
                         kBmpMaxSide));

  bool palette = false, transparency = false;
  // Walks the chunks from the end of IHDR to the first IDAT. Each round returns, breaks or moves
  // on by at least 12 bytes, so the loop ends.
  for (size_t at = c.end();; at = c.end()) {
    s = ReadChunk(file, at, c);
    // The pixel data is the decoder's to check.
    if (c.type == kIdat &&
        (s == Step::kChunk || s == Step::kCut || s == Step::kBadLength)) {
      // A cut or overlong IDAT is accepted here, so ReadPngInfo can describe an image whose pixels
      // DecodePng will refuse.
      h.firstIdat = at;
      break;
    }
    if (s != Step::kChunk)
      return Refuse(std::move(h), BmpFault::kNotBitmap, StepReason(s));
    if (!CrcOk(file, c))
      return Refuse(std::move(h), BmpFault::kNotBitmap,
                    "bad checksum in chunk " + c.name());
    if (c.type == kIhdr)
      return Refuse(std::move(h), BmpFault::kNotBitmap,
                    "the file has two image headers");
    if (c.type == kIend)
      return Refuse(std::move(h), BmpFault::kPixels,
                    "the file has no pixel data");
    if (c.type == kPlte) {
      if (palette)
        return Refuse(std::move(h), BmpFault::kColourTable,
                      "the file has two colour tables");
      palette = true;
      const size_t n = c.data.size();
      // Three bytes a colour and at most 256 colours: 768 bytes pass, 770 or 771 do not.
      if (n == 0 || n % 3 != 0 || n > 3 * 256)
        return Refuse(
            std::move(h), BmpFault::kColourTable,
            Format("a colour table of %u bytes", static_cast<unsigned>(n)));
      // Only an indexed image's table says what its pixels are; in others
      // it is a suggestion for a display of few colours.
      if (h.colourType == 3) {
        h.info.colours.resize(n / 3);
        for (size_t i = 0; i < n / 3; ++i)
          h.info.colours[i] = {c.data[3 * i], c.data[3 * i + 1],
                               c.data[3 * i + 2]};
      }
    } else if (c.type == kTrns) {
      if (transparency)
        return Refuse(std::move(h), BmpFault::kNotBitmap,
                      "the file has two transparency chunks");
      transparency = true;
      // The length is judged after the loop, when the number of colours is known whichever of the
      // two chunks came first.
      h.trns = c.data;
    } else if (c.critical()) {
      return Refuse(
          std::move(h), BmpFault::kUnsupported,
          "the file needs chunk " + c.name() + ", unknown to this reader");
    }
  }

  if (h.colourType == 3 && !palette)
    return Refuse(std::move(h), BmpFault::kColourTable,
                  "no colour table in an indexed image");
  // A colour key is one 16-bit sample for grey and three for RGB, whatever the image's depth.
  const size_t keyBytes = h.colourType == 0 ? 2 : h.colourType == 2 ? 6 : 0;
  if (transparency && h.colourType == 3 &&
      h.trns.size() > h.info.colours.size())
    return Refuse(std::move(h), BmpFault::kColourTable,
                  "more transparency entries than colours");
  if (transparency && keyBytes != 0 && h.trns.size() != keyBytes)
    return Refuse(std::move(h), BmpFault::kNotBitmap,
                  "the transparency chunk is damaged");
  // An image with its own alpha has no use for one.
  if (h.colourType == 4 || h.colourType == 6) h.trns = {};
  h.info.fault = BmpFault::kNone;
  return h;
}

// The sub-images of Adam7, each every dx-th pixel of every dy-th row.
struct Pass {
  // x0 and y0 are the first pixel's column and row in the full image, dx and dy the steps between
  // pixels and rows.
  int x0, y0, dx, dy;
};
// In an 8x8 image the passes hold 1, 1, 2, 4, 8, 16 and 32 pixels, 64 together, so each pixel is
// stored exactly once.
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
                            {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2},
                            {0, 1, 1, 2}};
// A plain image as a single pass over all pixels, so that DecodePng needs just one set of loops.
constexpr Pass kWhole[1] = {{0, 0, 1, 1}};

// Number of pixels at start, start + step and so on below size, rounded up: size 10, start 4, step
// 8 gives 13 / 8 = 1. A size of 4 with that start gives 0, an empty pass.
size_t PassSize(int size, int start, int step) {
  return size > start ? static_cast<size_t>((size - start + step - 1) / step)
                      : 0;
}

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c. For 10, 20
// and 12 the estimate is 18, so b wins. Ties must go to a, then b, as PNG prescribes, or the
// decoded bytes differ.
uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes a row's filter in place against the row above (zeros for the
// first); false for a filter type PNG does not have.
bool Unfilter(uint8_t type, uint8_t* row, const uint8_t* prev, size_t n,
              size_t bpp) {
  // The additions wrap at 256 by design. bpp is the distance to the same byte of the pixel on the
  // left. The loops run upwards because row[i - bpp] must already be restored when it is used.
  switch (type) {
    case 0:
      return true;
    case 1:
      // The first pixel has no left neighbour, which counts as zero, so its bytes stay as they
      // are.
      for (size_t i = bpp; i < n; ++i)
        row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      return true;
    case 2:
      for (size_t i = 0; i < n; ++i)
        row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      return true;
    case 3:
      for (size_t i = 0; i < bpp && i < n; ++i)
        row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
      // The sum is formed as an int before halving, so 200 and 100 average to 150 without losing
      // the carry.
      for (size_t i = bpp; i < n; ++i)
        row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + prev[i]) >> 1));
      return true;
    case 4:
      // With left and upper left both zero, Paeth picks the byte above, so a plain addition does
      // for the first pixel.
      for (size_t i = 0; i < bpp && i < n; ++i)
        row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      for (size_t i = bpp; i < n; ++i)
        row[i] = static_cast<uint8_t>(
            row[i] + Paeth(row[i - bpp], prev[i], prev[i - bpp]));
      return true;
    default:
      return false;
  }
}

// The unfiltered rows into the decoded image, with the checks of alpha and
// of 16-bit samples.
class RowSink {
 public:
  // Needs the size and colours already in out, and sizes the output once for all passes. Both
  // arguments are kept by reference and must outlive the sink.
  RowSink(DecodedBmp& out, const Header& h) : out_(out), h_(h) {
    const size_t count = static_cast<size_t>(out.width) * out.height;
    if (out.indexed()) {
      out.indices.resize(count);
      if (!h.trns.empty()) {
        // A tRNS chunk may list fewer entries than the palette; colours beyond it are opaque.
        // ReadHeader has limited it to the number of colours, so the copy fits.
        alpha_.fill(255);
        std::copy(h.trns.begin(), h.trns.end(), alpha_.begin());
        hasAlpha_ = true;
      }
    } else {
      out.pixels.resize(count);
      // ReadHeader has checked the key to be 2 or 6 bytes, which fills one or three elements of
      // key_.
      hasKey_ = !h.trns.empty();
      for (size_t i = 0; hasKey_ && i < h.trns.size() / 2; ++i)
        key_[i] = GetBe16(h.trns, 2 * i);
    }
  }

  const char* fault() const { return fault_; }

  // count pixels of raw, the first at (x0, y), each dx from the last.
  bool Row(std::span<const uint8_t> raw, size_t count, size_t y, size_t x0,
           size_t dx) {
    // Index of the row's first pixel in the full image; pixel k lands at base + k * dx, which
    // spreads the pixels of an interlaced pass.
    const size_t base = y * static_cast<size_t>(out_.width) + x0;
    const int depth = h_.depth;
    switch (h_.colourType) {
      case 3: {
        uint8_t* dst = out_.indices.data();
        // Only unpacked indices stored next to each other can be copied whole.
        if (depth == 8 && dx == 1) {
          std::memcpy(dst + base, raw.data(), count);
        } else {
          for (size_t k = 0; k < count; ++k)
            dst[base + k * dx] = static_cast<uint8_t>(Sample(raw, k, depth));
        }
        // Alpha is looked up through the index just stored. An index is one byte and the table has
        // 256 entries, so the lookup stays in range.
        if (hasAlpha_) {
          for (size_t k = 0; k < count; ++k)
            if (!Alpha(alpha_[dst[base + k * dx]], 255, base + k * dx))
              return false;
        }
        return true;
      }
      case 0:
        for (size_t k = 0; k < count; ++k) {
          const size_t at = base + k * dx;
          const uint32_t v =
              depth == 16 ? GetBe16(raw, 2 * k) : Sample(raw, k, depth);
          // The key is compared with the raw sample, before scaling: at 4 bits a key of 3 matches
          // sample 3, not grey 51.
          const bool clear = hasKey_ && v == key_[0];
          if (clear) Clear(at, kClearByKey);
          const uint8_t g = depth == 16 ? Wide(v, clear) : Scale(v, depth);
          if (fault_) return false;
          out_.pixels[at] = {g, g, g};
        }
        return true;
      case 2:
        for (size_t k = 0; k < count; ++k) {
          const size_t at = base + k * dx;
          Rgb& p = out_.pixels[at];
          if (depth == 8) {
            const uint8_t* s = raw.data() + 3 * k;
            p = {s[0], s[1], s[2]};
            if (hasKey_ && s[0] == key_[0] && s[1] == key_[1] &&
                s[2] == key_[2])
              Clear(at, kClearByKey);
          } else {
            const uint16_t r = GetBe16(raw, 6 * k), g = GetBe16(raw, 6 * k + 2),
                           b = GetBe16(raw, 6 * k + 4);
            const bool clear =
                hasKey_ && r == key_[0] && g == key_[1] && b == key_[2];
            // Matched on all 16 bits before narrowing, as different 16-bit colours can share their
            // high bytes.
            if (clear) Clear(at, kClearByKey);
            p = {Wide(r, clear), Wide(g, clear), Wide(b, clear)};
            if (fault_) return false;
          }
        }
        return true;
      case 4:
        for (size_t k = 0; k < count; ++k) {
          const size_t at = base + k * dx;
          uint8_t g;
          if (depth == 8) {
            g = raw[2 * k];
            if (!Alpha(raw[2 * k + 1], 255, at)) return false;
          } else {
            // Alpha comes before the colour, because Wide must know whether the pixel is clear.
            // Cleared reads the mark Alpha has just left.
            if (!Alpha(GetBe16(raw, 4 * k + 2), 65535, at)) return false;
            g = Wide(GetBe16(raw, 4 * k), Cleared(at));
          }
          if (fault_) return false;
          out_.pixels[at] = {g, g, g};
        }
        return true;
      default:  // 6
        for (size_t k = 0; k < count; ++k) {
          const size_t at = base + k * dx;
          Rgb& p = out_.pixels[at];
          if (depth == 8) {
            const uint8_t* s = raw.data() + 4 * k;
            if (!Alpha(s[3], 255, at)) return false;
            p = {s[0], s[1], s[2]};
          } else {
            if (!Alpha(GetBe16(raw, 8 * k + 6), 65535, at)) return false;
            const bool clear = Cleared(at);
            p = {Wide(GetBe16(raw, 8 * k), clear),
                 Wide(GetBe16(raw, 8 * k + 2), clear),
                 Wide(GetBe16(raw, 8 * k + 4), clear)};
            if (fault_) return false;
          }
        }
        return true;
    }
  }

 private:
  // Pixels are packed with the leftmost in the high bits. At depth 2, pixel 5 starts at bit 10:
  // byte 1, shifted right by 8 - 2 - 2 = 4 and masked with 3.
  static uint32_t Sample(std::span<const uint8_t> raw, size_t k, int depth) {
    if (depth == 8) return raw[k];
    const size_t bit = k * static_cast<size_t>(depth);
    return (raw[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
  }
  // The factors are 255 divided by the largest sample, 1, 3 or 15, so the brightest sample becomes
  // 255: 7 at 4 bits gives 119.
  static uint8_t Scale(uint32_t v, int depth) {
    switch (depth) {
      case 1:
        return static_cast<uint8_t>(v * 255);
      case 2:
        return static_cast<uint8_t>(v * 85);
      case 4:
        return static_cast<uint8_t>(v * 17);
      default:
        return static_cast<uint8_t>(v);
    }
  }
  // A 16-bit sample as the 8-bit value it repeats; the colour of a clear
  // pixel is never seen, so it need not be one.
  uint8_t Wide(uint32_t v, bool clear) {
    // 0xABAB passes as 0xAB, while 0x1234 sets the fault. A value is returned even then, so
    // callers must test fault_ afterwards.
    if (!clear && (v >> 8) != (v & 0xFF)) fault_ = kInexact;
    return static_cast<uint8_t>(v >> 8);
  }
  // Accepts full opacity or none, since the output has just a mark per pixel. False means a fault
  // is set and the row must be abandoned.
  bool Alpha(uint32_t a, uint32_t opaque, size_t at) {
    if (a == opaque) return true;
    if (a != 0) {
      fault_ = kPartial;
      return false;
    }
    Clear(at);
    return true;
  }
  void Clear(size_t at, uint8_t how = kClearByAlpha) {
    // The mask is created at the first clear pixel, so an image without any leaves out.clear
    // empty.
    if (out_.clear.empty())
      out_.clear.assign(static_cast<size_t>(out_.width) * out_.height, 0);
    out_.clear[at] = how;
  }
  bool Cleared(size_t at) const {
    return !out_.clear.empty() && out_.clear[at];
  }

  DecodedBmp& out_;
  const Header& h_;
  std::array<uint8_t, 256> alpha_{};
  bool hasAlpha_ = false;
  uint32_t key_[3] = {};
  bool hasKey_ = false;
  const char* fault_ = nullptr;
};

// zlib's inflater, ended however the decoding ends.
struct Inflater {
  // The zeroed stream matters: null allocator fields make zlib use its own defaults.
  z_stream z{};
  bool ready = false;
  Inflater() { ready = inflateInit(&z) == Z_OK; }
  ~Inflater() {
    // Only a stream that was set up may be ended.
    if (ready) inflateEnd(&z);
  }
  // zlib's internal state belongs to this one z_stream; a copy would have it ended twice.
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
};

// The inflated pixel data, taken in exactly the amounts asked for from
// the chunks' data in turn.
class PixelStream {
 public:
  // Fill returns the first three; kLong comes only from End.
  enum Result { kOk, kShort, kDamaged, kLong };

  explicit PixelStream(std::span<const std::span<const uint8_t>> parts)
      : parts_(parts) {}
  bool ready() const { return inflater_.ready; }

  // Succeeds only with all n bytes delivered. Input left over from one call stays in the z_stream
  // for the next, so a row may span several IDAT chunks and a chunk may hold many rows.
  Result Fill(uint8_t* to, size_t n) {
    z_stream& z = inflater_.z;
    z.next_out = to;
    z.avail_out = static_cast<uInt>(n);
    while (z.avail_out > 0) {
      if (ended_) return kShort;
      // Going round the loop again after taking a part also steps over empty IDAT chunks.
      if (z.avail_in == 0) {
        if (next_ == parts_.size()) return kShort;
        const auto part = parts_[next_++];
        // zlib declares its input pointer without const but does not write through it.
        z.next_in = const_cast<Bytef*>(part.data());
        z.avail_in = static_cast<uInt>(part.size());
        continue;
      }
      const int ret = inflate(&z, Z_NO_FLUSH);
      // The end may come together with the last byte asked for. Fill then still returns kOk, and
      // ended_ makes the next call report kShort.
      if (ret == Z_STREAM_END)
        ended_ = true;
      else if (ret != Z_OK)
        return kDamaged;
    }
    return kOk;
  }

  // After the image's data: the stream must end there, and one byte more
  // is already too much.
  Result End() {
    // Asking for a byte also makes zlib read past the last pixel to the stream's end and verify
    // its checksum. Running out of input before that end counts as damage.
    uint8_t extra = 0;
    const Result r = Fill(&extra, 1);
    if (r == kOk) return kLong;
    if (r == kShort && ended_) return kOk;
    return r == kShort ? kDamaged : r;
  }

 private:
  Inflater inflater_;
  std::span<const std::span<const uint8_t>> parts_;
  size_t next_ = 0;
  bool ended_ = false;
};

}  // namespace

bool IsPng(std::span<const uint8_t> file) {
  return file.size() >= kPngSignature.size() &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), file.begin());
}

// Inflates nothing, so an image without a fault here can still be refused by DecodePng.
BmpInfo ReadPngInfo(std::span<const uint8_t> file) {
  return ReadHeader(file).info;
}

DecodedBmp DecodePng(std::span<const uint8_t> file) {
  DecodedBmp out;
  Header h = ReadHeader(file);
  // Copies just the BmpInfo part, giving out the size, colours and fault that the steps below rely
  // on.
  static_cast<BmpInfo&>(out) = h.info;
  if (!out.ok()) return out;
  // Drops pixels decoded so far, so a refused image carries none, but keeps its size and colours.
  auto refuse = [&](BmpFault fault, std::string reason) {
    out.fault = fault;
    out.reason = std::move(reason);
    out.indices.clear();
    out.pixels.clear();
    out.clear.clear();
    // out is captured by reference, so without the move the whole image would be copied.
    return std::move(out);
  };

  // The pixel data: IDAT chunks one after another.
  std::vector<std::span<const uint8_t>> parts;
  uint64_t compressed = 0;
  Chunk c;
  size_t at = h.firstIdat;
  for (;; at = c.end()) {
    const Step s = ReadChunk(file, at, c);
    // The step is not examined for other chunks: at stays where it is, and the next loop reads the
    // same chunk again and judges it.
    if (c.type != kIdat) break;
    if (s == Step::kCut)
      return refuse(BmpFault::kPixels, "the pixel data is cut short");
    if (s != Step::kChunk)
      return refuse(BmpFault::kPixels, "the pixel data is damaged");
    if (!CrcOk(file, c))
      return refuse(BmpFault::kPixels, "bad checksum in chunk IDAT");
    compressed += c.data.size();
    if (compressed > kMaxCompressedBytes)
      return refuse(BmpFault::kPixels, "far too much pixel data");
    parts.push_back(c.data);
  }
  // The rest of the file, up to its end chunk, checked as the start was.
  for (;; at = c.end()) {
    const Step s = ReadChunk(file, at, c);
    if (s != Step::kChunk) return refuse(BmpFault::kNotBitmap, StepReason(s));
    if (!CrcOk(file, c))
      return refuse(BmpFault::kNotBitmap, "bad checksum in chunk " + c.name());
    if (c.type == kIend) break;
    // The IDAT chunks in a row were all taken above, so one found here comes after some other
    // chunk.
    if (c.type == kIdat)
      return refuse(BmpFault::kPixels,
                    "the pixel data is split by other chunks");
    if (c.type == kIhdr || c.type == kPlte)
      return refuse(BmpFault::kNotBitmap,
                    "chunk " + c.name() + " after the pixel data");
    if (c.critical())
      return refuse(BmpFault::kUnsupported, "the file needs chunk " + c.name() +
                                                ", unknown to this reader");
  }

  const std::span<const Pass> passes = h.interlaced
                                           ? std::span<const Pass>(kAdam7)
                                           : std::span<const Pass>(kWhole);
  const size_t pixelBits = static_cast<size_t>(h.depth) *
                           static_cast<size_t>(Channels(h.colourType));
  // Filters work on whole bytes: packed pixels use a distance of 1, 16-bit RGB one of 6.
  const size_t bpp = std::max<size_t>(1, pixelBits / 8);
  // Counts the inflated bytes, with one filter byte per row: an 8-bit indexed image of 672x848
  // needs 673 * 848 = 570704.
  uint64_t needed = 0;
  size_t widest = 0;
  for (const Pass& p : passes) {
    const size_t pw = PassSize(out.width, p.x0, p.dx);
    const size_t ph = PassSize(out.height, p.y0, p.dy);
    // An empty pass has no rows in the stream, not even filter bytes, so both loops must skip it.
    if (pw == 0 || ph == 0) continue;
    // Rows are padded to whole bytes: 10 pixels of 1 bit take 2.
    const size_t rowBytes = (pw * pixelBits + 7) / 8;
    widest = std::max(widest, rowBytes);
    needed += uint64_t{ph} * (rowBytes + 1);
  }
  // Ten compressed bytes admit at most 10 * 1032 + 1024 = 11344. This must precede RowSink, whose
  // constructor allocates the full image.
  if (needed > compressed * kMaxInflateRatio + 1024)
    return refuse(BmpFault::kPixels, "the pixel data is cut short");

  PixelStream stream(parts);
  if (!stream.ready()) throw std::bad_alloc();
  RowSink sink(out, h);
  // The filter byte first, then the row; the row above is all zeros at the
  // start of each pass.
  std::vector<uint8_t> row(widest + 1), prev(widest + 1);
  for (const Pass& p : passes) {
    const size_t pw = PassSize(out.width, p.x0, p.dx);
    const size_t ph = PassSize(out.height, p.y0, p.dy);
    if (pw == 0 || ph == 0) continue;
    const size_t rowBytes = (pw * pixelBits + 7) / 8;
    // The swap below leaves the previous pass's last row here, which must not serve as the row
    // above.
    std::fill(prev.begin(), prev.end(), 0);
    for (size_t r = 0; r < ph; ++r) {
      switch (stream.Fill(row.data(), rowBytes + 1)) {
        case PixelStream::kOk:
          break;
        case PixelStream::kShort:
          return refuse(BmpFault::kPixels, "the pixel data is cut short");
        default:
          return refuse(BmpFault::kPixels, "the pixel data is damaged");
      }
      // The + 1 steps over the filter byte in both buffers.
      if (!Unfilter(row[0], row.data() + 1, prev.data() + 1, rowBytes, bpp))
        return refuse(BmpFault::kPixels,
                      Format("unknown row filter %d: the pixel data is "
                             "damaged",
                             row[0]));
      // Row r of a pass goes to image row y0 + r * dy: row 1 of the fifth pass to 2 + 4 = 6.
      if (!sink.Row(std::span(row).subspan(1, rowBytes), pw, p.y0 + r * p.dy,
                    p.x0, p.dx))
        return refuse(BmpFault::kUnsupported, sink.fault());
      // The restored row becomes the row above for the next one, without copying; Fill overwrites
      // the old one.
      std::swap(row, prev);
    }
  }
  switch (stream.End()) {
    case PixelStream::kOk:
      break;
    case PixelStream::kLong:
      return refuse(BmpFault::kPixels, "more pixel data than the image holds");
    default:
      return refuse(BmpFault::kPixels, "the pixel data is damaged");
  }
  if (sink.fault()) return refuse(BmpFault::kUnsupported, sink.fault());
  return out;
}

namespace {

// A file's start: the signature and the header of an 8-bit image of the
// colour type.
std::vector<uint8_t> StartPngFile(size_t width, size_t height,
                                  uint8_t colourType, size_t expected) {
  std::vector<uint8_t> out(kPngSignature.begin(), kPngSignature.end());
  // The expected size only reserves memory; a poor estimate costs time, not correctness.
  out.reserve(expected);
  std::vector<uint8_t> header;
  AppendBe32(header, static_cast<uint32_t>(width));
  AppendBe32(header, static_cast<uint32_t>(height));
  // Depth 8, the colour type, then zero for compression, filter method and interlace, the last
  // meaning none.
  header.insert(header.end(), {8, colourType, 0, 0, 0});
  AppendPngChunk(out, kIhdr, header);
  return out;
}

// The filtered rows compressed as the file's one IDAT, and its end.
void FinishPngFile(std::vector<uint8_t>& out, std::span<const uint8_t> raw) {
  PngDeflater deflater(6);
  // The compressed size is not known yet, so the chunk is opened, filled in place and completed by
  // EndPngChunk.
  const size_t idat = BeginPngChunk(out, kIdat);
  deflater.Compress(raw, out);
  EndPngChunk(out, idat);
  AppendPngChunk(out, kIend, {});
}

}  // namespace

std::vector<uint8_t> EncodePng(int width, int height,
                               std::span<const uint8_t> topDownPixels,
                               int pixelStride,
                               std::span<const RgbQuad> colours,
                               int transparentIndex) {
  // Negative sizes become 0 before the conversion, which would otherwise make them huge.
  const size_t w = static_cast<size_t>(std::max(width, 0));
  const size_t h = static_cast<size_t>(std::max(height, 0));
  // Each row behind its filter byte: none. Measured on the six demo
  // pitches, no filter at zlib's level 6 makes files of about 9 KB; level
  // 9 is a tenth smaller at four times the cost, level 3 twice the size,
  // and filters chosen row by row as libpng does make them larger, the
  // indices being no quantities to predict.
  std::vector<uint8_t> raw((w + 1) * h, 0);
  // Bytes between width and pixelStride are dropped. The caller must supply h rows at that stride.
  for (size_t y = 0; y < h; ++y)
    std::copy_n(topDownPixels.data() + y * static_cast<size_t>(pixelStride), w,
                raw.begin() + static_cast<std::ptrdiff_t>(y * (w + 1) + 1));

  std::vector<uint8_t> out = StartPngFile(w, h, 3, raw.size() / 4 + 1024);

  // PNG requires 1 to 256 palette entries: an empty list is written as one black entry, and
  // colours past 256 are left out.
  const size_t count = std::clamp<size_t>(colours.size(), 1, 256);
  std::vector<uint8_t> table(3 * count, 0);
  for (size_t i = 0; i < count && i < colours.size(); ++i) {
    // The quads hold blue first, while PNG wants red first.
    table[3 * i] = colours[i][2];
    table[3 * i + 1] = colours[i][1];
    table[3 * i + 2] = colours[i][0];
  }
  AppendPngChunk(out, kPlte, table);
  // Entries after the clear one may be omitted, so index 3 is written as 255, 255, 255, 0. The
  // chunk must stand between PLTE and IDAT.
  if (transparentIndex >= 0 && static_cast<size_t>(transparentIndex) < count) {
    std::vector<uint8_t> alpha(static_cast<size_t>(transparentIndex) + 1, 255);
    alpha.back() = 0;
    AppendPngChunk(out, kTrns, alpha);
  }
  FinishPngFile(out, raw);
  return out;
}

std::vector<uint8_t> EncodeRgbPng(int width, int height,
                                  std::span<const Rgb> pixels) {
  const size_t w = static_cast<size_t>(std::max(width, 0));
  const size_t h = static_cast<size_t>(std::max(height, 0));
  // Too few pixels give an empty result instead of a file.
  if (pixels.size() < w * h) return {};
  // Rows behind the "sub" filter: the previews are flat areas of colour,
  // which it turns into runs of zeros.
  std::vector<uint8_t> raw((3 * w + 1) * h, 0);
  for (size_t y = 0; y < h; ++y) {
    uint8_t* row = raw.data() + y * (3 * w + 1);
    row[0] = 1;
    // Starts from black in each row, as the filter takes the pixel before the first to be zero.
    Rgb left{};
    for (size_t x = 0; x < w; ++x) {
      const Rgb& c = pixels[y * w + x];
      // Differences wrap at 256: 10 after 250 is stored as 16, and a decoder's 250 + 16 wraps back
      // to 10.
      row[1 + 3 * x] = static_cast<uint8_t>(c.r - left.r);
      row[2 + 3 * x] = static_cast<uint8_t>(c.g - left.g);
      row[3 + 3 * x] = static_cast<uint8_t>(c.b - left.b);
      left = c;
    }
  }
  std::vector<uint8_t> out = StartPngFile(w, h, 2, raw.size() / 4 + 1024);
  FinishPngFile(out, raw);
  return out;
}

bool WritePngFile(const std::string& name, int width, int height,
                  std::span<const uint8_t> topDownPixels, int pixelStride,
                  std::span<const RgbQuad> colours, int transparentIndex) {
  const std::vector<uint8_t> bytes = EncodePng(
      width, height, topDownPixels, pixelStride, colours, transparentIndex);
  GameFile file = CreateGameFile(name, GF_WRITE);
  if (!file.Valid()) return false;
  const bool written = file.Write(bytes);
  // Finish stands first so that it runs even after a failed write; success needs both.
  return file.Finish() && written;
}

}  // namespace vokra
