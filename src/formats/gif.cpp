#include "formats/gif.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "base/little_endian.h"

namespace vokra {

namespace {

constexpr uint32_t kCodeLimit = 1u << kGifMaxCodeBits;

// Kept once full (GifTableReset::kWhenWorse), the code table's compression
// is looked at every so many pixels: the table starts again only when the
// last stretch took more bits a pixel than the table's life so far. On
// scrolling pitch clips at scale 2 that keeps the strings of the pitch's
// tiles (8% smaller than clearing when full); looked at every 16384 pixels,
// a camera pan clears a table gone stale in time, 2 to 6% smaller than
// every 65536; more often clears too soon.
constexpr uint32_t kFullCheckPixels = 16384;

constexpr uint8_t kExtension = 0x21;
constexpr uint8_t kControlLabel = 0xF9;
constexpr uint8_t kApplicationLabel = 0xFF;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
// Disposal 1, "do not dispose": the next frame is drawn over this one, so
// that it need hold only what changed.
constexpr uint8_t kKeepFrame = 1 << 2;
constexpr uint8_t kHasTransparency = 1;

int PowerOfTwoBits(int n) {
  int bits = 1;
  while ((1 << bits) < n) ++bits;
  return bits;
}

}  // namespace

int GifMinCodeSize(int colours) {
  return std::clamp(PowerOfTwoBits(colours), 2, 8);
}

void GifLzwEncoder::Encode(std::span<const uint8_t> pixels, int minCodeSize,
                           std::vector<uint8_t>& out, GifTableReset when) {
  Compress<false>(pixels, {}, 0, minCodeSize, out, when);
}

void GifLzwEncoder::EncodeEither(std::span<const uint8_t> pixels,
                                 std::span<const uint8_t> either,
                                 uint8_t alternative, int minCodeSize,
                                 std::vector<uint8_t>& out,
                                 GifTableReset when) {
  if (either.size() < pixels.size()) {
    Compress<false>(pixels, {}, 0, minCodeSize, out, when);
    return;
  }
  Compress<true>(pixels, either, alternative, minCodeSize, out, when);
}

template <bool kEither>
void GifLzwEncoder::Compress(std::span<const uint8_t> pixels,
                             std::span<const uint8_t> either,
                             uint8_t alternative, int minCodeSize,
                             std::vector<uint8_t>& out, GifTableReset when) {
  minCodeSize = std::clamp(minCodeSize, 2, 8);
  const uint32_t clear = 1u << minCodeSize;
  const uint32_t end = clear + 1;
  const uint32_t first = clear + 2;
  const uint32_t symbolMask = clear - 1;
  const size_t slots = size_t{kCodeLimit} << minCodeSize;
  if (child_.size() < slots) child_.assign(slots, 0);
  filled_.reserve(kCodeLimit);
  // At most one code a pixel and a clear every few thousand codes, each of
  // at most 12 bits; four bytes of slack for the last word.
  const size_t n = pixels.size();
  const size_t bound = (n + n / 2048 + 8) * 3 / 2 + 8;
  if (packed_.size() < bound) packed_.resize(bound);

  uint8_t* dst = packed_.data();
  uint64_t acc = 0;
  int bits = 0;
  int width = minCodeSize + 1;
  auto put = [&](uint32_t code) {
    acc |= static_cast<uint64_t>(code) << bits;
    bits += width;
    if (bits >= 32) {
      dst[0] = static_cast<uint8_t>(acc);
      dst[1] = static_cast<uint8_t>(acc >> 8);
      dst[2] = static_cast<uint8_t>(acc >> 16);
      dst[3] = static_cast<uint8_t>(acc >> 24);
      dst += 4;
      acc >>= 32;
      bits -= 32;
    }
  };
  uint16_t* child = child_.data();
  auto reset = [&] {
    for (uint32_t slot : filled_) child[slot] = 0;
    filled_.clear();
  };

  uint32_t next = first;
  auto bitsSoFar = [&] {
    return static_cast<uint64_t>(dst - packed_.data()) * 8 +
           static_cast<uint64_t>(bits);
  };

  // Where the table started and where it was last looked at once full:
  // pixel and bits written. Once the table has been full for a stretch,
  // whether to start it again.
  size_t tableFrom = 0, lookAt = 0;
  uint64_t tableBits = 0, lookBits = 0;
  auto fullTable = [&](size_t i) {
    const bool full = when == GifTableReset::kWhenFull;
    if (!full && i - lookAt < kFullCheckPixels) return false;
    // Worse when this stretch took more bits a pixel than the table's
    // whole life so far.
    const uint64_t now = bitsSoFar();
    if (full ||
        (now - lookBits) * (i - tableFrom) > (now - tableBits) * (i - lookAt)) {
      put(clear);
      reset();
      width = minCodeSize + 1;
      next = first;
      tableFrom = i;
      tableBits = bitsSoFar();
      return true;
    }
    lookAt = i;
    lookBits = now;
    return false;
  };
  // The string of a slot (a code and the pixel after it) given the next
  // code.
  auto add = [&](size_t slot, size_t i) {
    child[slot] = static_cast<uint16_t>(next);
    filled_.push_back(static_cast<uint32_t>(slot));
    if (next == (1u << width) && width < kGifMaxCodeBits) ++width;
    ++next;
    if (next == kCodeLimit) {
      lookAt = i;
      lookBits = bitsSoFar();
    }
  };

  put(clear);
  tableBits = bitsSoFar();
  if (n == 0) {
    put(end);
  } else if constexpr (kEither) {
    // Each string is the longest the table has for any choice of the
    // pixels that may be keyed: every way of taking them is followed at
    // once, down the table, and of those that reach furthest the first
    // wins, the key before the own value (keyed runs are what unchanged
    // pixels make). The table learns a string only when the next code is
    // chosen, since its last pixel is that code's first, which the choice
    // makes.
    const uint32_t key = alternative & symbolMask;
    struct Way {
      uint32_t code, head;
    };
    // The ways followed at once; more rarely reach further.
    constexpr size_t kWays = 16;
    std::array<Way, kWays> ways{}, further{};
    uint32_t previous = 0;
    bool learn = false;  // whether previous is to be continued in the table
    size_t i = 0;
    while (i < n) {
      if (learn && next == kCodeLimit && fullTable(i)) learn = false;
      size_t count = 0;
      // A flagged value the codes are too narrow for is written as the key.
      const uint32_t own = either[i] ? pixels[i] : pixels[i] & symbolMask;
      if (either[i] && key != own) ways[count++] = {key, key};
      if (own <= symbolMask) ways[count++] = {own, own};
      size_t j = i + 1;
      for (; j < n; ++j) {
        const uint32_t p = either[j] ? pixels[j] : pixels[j] & symbolMask;
        const bool both = either[j] && key != p;
        size_t reached = 0;
        for (size_t w = 0; w < count && reached < kWays; ++w) {
          const size_t row = static_cast<size_t>(ways[w].code) << minCodeSize;
          if (both)
            if (const uint32_t c = child[row | key]; c != 0)
              further[reached++] = {c, ways[w].head};
          if (reached < kWays && p <= symbolMask)
            if (const uint32_t c = child[row | p]; c != 0)
              further[reached++] = {c, ways[w].head};
        }
        if (reached == 0) break;
        std::copy_n(further.begin(), reached, ways.begin());
        count = reached;
      }
      const Way chosen = ways[0];
      if (learn && next < kCodeLimit)
        add((static_cast<size_t>(previous) << minCodeSize) | chosen.head, i);
      put(chosen.code);
      previous = chosen.code;
      learn = true;
      i = j;
    }
    if (next == (1u << width) && width < kGifMaxCodeBits) ++width;
    put(end);
  } else {
    uint32_t cur = pixels[0] & symbolMask;
    for (size_t i = 1; i < n; ++i) {
      const uint32_t p = pixels[i] & symbolMask;
      const size_t slot = (static_cast<size_t>(cur) << minCodeSize) | p;
      if (const uint32_t c = child[slot]; c != 0) {
        cur = c;
        continue;
      }
      put(cur);
      if (next < kCodeLimit)
        add(slot, i);
      else
        fullTable(i);
      cur = p;
    }
    put(cur);
    // A reader adds a string after every code but the first after a
    // clear, this last one included, and widens its codes when that string
    // reaches the next power of two: the end code is read at that width.
    if (next == (1u << width) && width < kGifMaxCodeBits) ++width;
    put(end);
  }
  while (bits > 0) {
    *dst++ = static_cast<uint8_t>(acc);
    acc >>= 8;
    bits -= 8;
  }
  reset();

  const size_t size = static_cast<size_t>(dst - packed_.data());
  out.reserve(out.size() + size + size / 255 + 3);
  out.push_back(static_cast<uint8_t>(minCodeSize));
  for (size_t at = 0; at < size; at += 255) {
    const size_t block = std::min<size_t>(255, size - at);
    out.push_back(static_cast<uint8_t>(block));
    out.insert(out.end(), packed_.begin() + static_cast<std::ptrdiff_t>(at),
               packed_.begin() + static_cast<std::ptrdiff_t>(at + block));
  }
  out.push_back(0);
}

GifColours CompactGifColours(std::span<const Rgb> palette,
                             std::span<const uint64_t, 256> uses) {
  auto colour = [&](size_t i) {
    return i < palette.size() ? palette[i] : Rgb{};
  };
  // Entries of the same colour become one, with the uses of all of them.
  std::array<uint8_t, 256> first{};
  std::array<uint64_t, 256> total{};
  for (size_t i = 0; i < 256; ++i) {
    size_t f = 0;
    while (colour(f) != colour(i)) ++f;
    first[i] = static_cast<uint8_t>(f);
    total[f] += uses[i];
  }
  std::array<uint8_t, 256> order{};
  for (size_t i = 0; i < 256; ++i) order[i] = static_cast<uint8_t>(i);
  // Equal counts keep the palette's order, so that the file does not
  // depend on the sort.
  std::stable_sort(order.begin(), order.end(),
                   [&](uint8_t a, uint8_t b) { return total[a] > total[b]; });
  GifColours c;
  std::array<uint8_t, 256> placed{};
  for (uint8_t f : order) {
    if (first[f] != f || (total[f] == 0 && !c.palette.empty())) continue;
    placed[f] = static_cast<uint8_t>(c.palette.size());
    c.palette.push_back(colour(f));
  }
  for (size_t i = 0; i < 256; ++i) c.index[i] = placed[first[i]];
  if (c.palette.size() < 256) c.free = static_cast<int>(c.palette.size());
  return c;
}

GifWriter::GifWriter(int width, int height, int scale,
                     std::span<const Rgb> palette, int transparentIndex,
                     int loops) {
  width_ = std::clamp(width, 1, kGifMaxSide);
  height_ = std::clamp(height, 1, kGifMaxSide);
  scale_ = std::clamp(scale, 1, kGifMaxScale);
  scale_ = std::min({scale_, kGifMaxSide / width_, kGifMaxSide / height_});
  const size_t colours = std::min<size_t>(palette.size(), 256);
  transparent_ =
      transparentIndex >= 0 && transparentIndex < 256 ? transparentIndex : -1;
  const int needed = std::max({static_cast<int>(colours), transparent_ + 1, 2});
  const int tableBits = PowerOfTwoBits(needed);
  tableSize_ = 1 << tableBits;
  shown_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);

  const char* signature = "GIF89a";
  out_.insert(out_.end(), signature, signature + 6);
  AppendLe16(out_, static_cast<uint16_t>(ScreenWidth()));
  AppendLe16(out_, static_cast<uint16_t>(ScreenHeight()));
  // A global table, 8 bits a primary, of 2^tableBits entries.
  out_.push_back(static_cast<uint8_t>(0x80 | 0x70 | (tableBits - 1)));
  out_.push_back(0);  // background index
  out_.push_back(0);  // square pixels
  for (int i = 0; i < tableSize_; ++i) {
    const Rgb c = static_cast<size_t>(i) < colours ? palette[i] : Rgb{};
    out_.insert(out_.end(), {c.r, c.g, c.b});
  }
  const char* netscape = "NETSCAPE2.0";
  out_.insert(out_.end(), {kExtension, kApplicationLabel, 11});
  out_.insert(out_.end(), netscape, netscape + 11);
  out_.insert(out_.end(), {3, 1});
  AppendLe16(out_, static_cast<uint16_t>(std::clamp(loops, 0, 65535)));
  out_.push_back(0);
}

bool GifWriter::ChangedBox(std::span<const uint8_t> frame, Box& box) const {
  const size_t w = static_cast<size_t>(width_);
  auto rowSame = [&](int y) {
    const size_t at = static_cast<size_t>(y) * w;
    return std::memcmp(frame.data() + at, shown_.data() + at, w) == 0;
  };
  int top = 0;
  while (top < height_ && rowSame(top)) ++top;
  if (top == height_) return false;
  int bottom = height_ - 1;
  while (rowSame(bottom)) --bottom;
  int left = width_, right = -1;
  for (int y = top; y <= bottom; ++y) {
    const uint8_t* a = frame.data() + static_cast<size_t>(y) * w;
    const uint8_t* b = shown_.data() + static_cast<size_t>(y) * w;
    int x = 0;
    while (x < left && a[x] == b[x]) ++x;
    left = std::min(left, x);
    int r = width_ - 1;
    while (r > right && a[r] == b[r]) --r;
    right = std::max(right, r);
  }
  box = {left, top, right - left + 1, bottom - top + 1};
  return true;
}

void GifWriter::Scale(std::span<const uint8_t> from, int w, int h,
                      std::vector<uint8_t>& to) const {
  const size_t s = static_cast<size_t>(scale_);
  const size_t sw = static_cast<size_t>(w) * s;
  to.resize(sw * static_cast<size_t>(h) * s);
  uint8_t* row = to.data();
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = from.data() + static_cast<size_t>(y) * w;
    uint8_t* d = row;
    for (int x = 0; x < w; ++x, d += s) std::memset(d, src[x], s);
    for (size_t copy = 1; copy < s; ++copy)
      std::memcpy(row + copy * sw, row, sw);
    row += sw * s;
  }
}

void GifWriter::WriteControl(uint16_t delay, int key) {
  out_.insert(out_.end(), {kExtension, kControlLabel, 4});
  out_.push_back(
      static_cast<uint8_t>(kKeepFrame | (key >= 0 ? kHasTransparency : 0)));
  delayAt_ = out_.size();
  delay_ = delay;
  AppendLe16(out_, delay);
  out_.push_back(static_cast<uint8_t>(std::max(key, 0)));
  out_.push_back(0);
}

void GifWriter::WriteDescriptor(int x, int y, int w, int h) {
  ++images_;
  out_.push_back(kImageSeparator);
  AppendLe16(out_, static_cast<uint16_t>(x));
  AppendLe16(out_, static_cast<uint16_t>(y));
  AppendLe16(out_, static_cast<uint16_t>(w));
  AppendLe16(out_, static_cast<uint16_t>(h));
  out_.push_back(0);  // no local table, not interlaced
}

void GifWriter::WriteImage(std::span<const uint8_t> frame, const Box& box,
                           uint16_t delay) {
  const size_t n = static_cast<size_t>(box.w) * static_cast<size_t>(box.h);
  rect_.resize(n);
  unchanged_.resize(n);
  // The values the changed pixels take: the key must be none of them.
  std::array<bool, 256> changedUses{};
  bool anyUnchanged = false;
  int highest = 0, highestChanged = 0;
  size_t i = 0;
  for (int y = box.y; y < box.y + box.h; ++y) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width_);
    for (int x = box.x; x < box.x + box.w; ++x, ++i) {
      uint8_t v = frame[row + static_cast<size_t>(x)];
      if (v >= tableSize_) v = 0;
      uint8_t& shown = shown_[row + static_cast<size_t>(x)];
      const bool same = anyFrame_ && v == shown;
      rect_[i] = v;
      unchanged_[i] = same;
      anyUnchanged |= same;
      if (!same) {
        changedUses[v] = true;
        highestChanged = std::max<int>(highestChanged, v);
      }
      highest = std::max<int>(highest, v);
      shown = v;
    }
  }
  // The lowest free index keeps the codes short: the data needs only as
  // many bits as its highest value, whatever the size of the table.
  int key = -1;
  if (transparent_ >= 0 && anyUnchanged)
    for (int k = 0; k < tableSize_ && key < 0; ++k)
      if (!changedUses[static_cast<size_t>(k)]) key = k;

  std::span<const uint8_t> plain = rect_;
  if (scale_ > 1) {
    Scale(rect_, box.w, box.h, plain_);
    plain = plain_;
  }
  // Each way of coding the rectangle, with each reset of the code table;
  // the smallest is kept.
  best_.clear();
  bool keyed = false;
  auto attempt = [&](bool withKey, auto&& encode) {
    for (const GifTableReset when :
         {GifTableReset::kWhenWorse, GifTableReset::kWhenFull}) {
      candidate_.clear();
      encode(when);
      if (best_.empty() || candidate_.size() < best_.size()) {
        std::swap(candidate_, best_);
        keyed = withKey;
      }
    }
  };
  attempt(false, [&](GifTableReset when) {
    lzw_.Encode(plain, GifMinCodeSize(highest + 1), candidate_, when);
  });
  if (key >= 0) {
    const auto k = static_cast<uint8_t>(key);
    // Keyed, the unchanged pixels need no bits of their own: those of
    // values past the changed ones' bits are written as the key, and the
    // codes may be narrower.
    const int codeSize = GifMinCodeSize(std::max(highestChanged, key) + 1);
    const int wideSize = GifMinCodeSize(std::max(highest, key) + 1);
    keyed_.resize(n);
    for (size_t j = 0; j < n; ++j) keyed_[j] = unchanged_[j] ? k : rect_[j];
    std::span<const uint8_t> flags = unchanged_;
    std::span<const uint8_t> all = keyed_;
    if (scale_ > 1) {
      Scale(keyed_, box.w, box.h, candidate_);
      std::swap(candidate_, keyed_);
      all = keyed_;
      Scale(unchanged_, box.w, box.h, scaledFlags_);
      flags = scaledFlags_;
    }
    attempt(true, [&](GifTableReset when) {
      lzw_.Encode(all, codeSize, candidate_, when);
    });
    attempt(true, [&](GifTableReset when) {
      lzw_.EncodeEither(plain, flags, k, codeSize, candidate_, when);
    });
    // Wider codes leave each unchanged pixel its own value to choose.
    if (wideSize != codeSize)
      attempt(true, [&](GifTableReset when) {
        lzw_.EncodeEither(plain, flags, k, wideSize, candidate_, when);
      });
  }
  WriteControl(delay, keyed ? key : -1);
  WriteDescriptor(box.x * scale_, box.y * scale_, box.w * scale_,
                  box.h * scale_);
  out_.insert(out_.end(), best_.begin(), best_.end());
}

void GifWriter::Lengthen(uint32_t delay) {
  const uint32_t total = delay_ + delay;
  if (total <= 0xFFFF) {
    delay_ = total;
    PutLe16(out_, delayAt_, static_cast<uint16_t>(total));
    return;
  }
  // The longest delay a frame can have, then a frame of one pixel that
  // shows what is there already for the rest.
  PutLe16(out_, delayAt_, 0xFFFF);
  WriteControl(static_cast<uint16_t>(total - 0xFFFF), -1);
  WriteDescriptor(0, 0, 1, 1);
  lzw_.Encode(std::span<const uint8_t>(shown_.data(), 1),
              GifMinCodeSize(shown_[0] + 1), out_);
}

void GifWriter::AddFrame(std::span<const uint8_t> indices,
                         uint16_t delayCentiseconds) {
  if (finished_ || indices.size() != shown_.size()) return;
  centiseconds_ += delayCentiseconds;
  Box box{0, 0, width_, height_};
  if (anyFrame_ && !ChangedBox(indices, box)) {
    Lengthen(delayCentiseconds);
    return;
  }
  WriteImage(indices, box, delayCentiseconds);
  anyFrame_ = true;
}

std::vector<uint8_t> GifWriter::Finish() {
  if (finished_) return {};
  if (!anyFrame_) {
    const std::vector<uint8_t> blank(shown_.size(), 0);
    AddFrame(blank, 0);
  }
  out_.push_back(kTrailer);
  finished_ = true;
  return std::move(out_);
}

}  // namespace vokra
