#include "formats/apng.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "base/big_endian.h"
#include "base/byte_lanes.h"

namespace vokra {

namespace {

constexpr uint32_t kIhdr = PngChunkType("IHDR");
constexpr uint32_t kActl = PngChunkType("acTL");
constexpr uint32_t kPlte = PngChunkType("PLTE");
constexpr uint32_t kTrns = PngChunkType("tRNS");
constexpr uint32_t kFctl = PngChunkType("fcTL");
constexpr uint32_t kIdat = PngChunkType("IDAT");
constexpr uint32_t kFdat = PngChunkType("fdAT");
constexpr uint32_t kIend = PngChunkType("IEND");

// Where delay_num lies in an fcTL chunk: after its length, type, sequence
// number, size and position.
constexpr size_t kDelayAt = 8 + 4 + 16;

using Lanes = ByteLanes;

// A frame's row as written: pixels of the transparent entry as its twin,
// and with over, pixels as they were before as the transparent entry. The
// row as it was before (kept) becomes the frame's, in the same pass: a
// copy of its own was one more pass over every changed row.
void ConvertRow(const uint8_t* from, uint8_t* kept, uint8_t* to, size_t n,
                uint8_t clear, uint8_t twin, bool over) {
  size_t x = 0;
  // Flipped by clear ^ twin, clear becomes twin; and flipped by what it
  // differs from clear in, a pixel becomes clear.
  const Lanes clears = Lanes{} + clear,
              flips = Lanes{} + static_cast<uint8_t>(clear ^ twin);
  auto step = [&](size_t at) {
    const Lanes v = LoadLanes(from + at);
    Lanes out = v ^ (reinterpret_cast<Lanes>(v == clears) & flips);
    if (over)
      out ^=
          (out ^ clears) & reinterpret_cast<Lanes>(v == LoadLanes(kept + at));
    std::memcpy(to + at, &out, sizeof out);
    std::memcpy(kept + at, &v, sizeof v);
  };
  // Two steps to a turn of the loop.
  for (; x + 32 <= n; x += 32) {
    step(x);
    step(x + 16);
  }
  if (x + 16 <= n) {
    step(x);
    x += 16;
  }
  for (; x < n; ++x) {
    const uint8_t v = from[x];
    to[x] = over && v == kept[x] ? clear : v == clear ? twin : v;
    kept[x] = v;
  }
}

}  // namespace

ApngWriter::ApngWriter(int width, int height, int scale,
                       std::span<const Rgb> palette, uint32_t frameNum,
                       uint32_t frameDen)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      scale_(std::max(scale, 1)),
      frameNum_(frameNum),
      frameDen_(std::max<uint32_t>(frameDen, 1)) {
  out_.assign(kPngSignature.begin(), kPngSignature.end());
  std::vector<uint8_t> chunk;
  AppendBe32(chunk, static_cast<uint32_t>(width_ * scale_));
  AppendBe32(chunk, static_cast<uint32_t>(height_ * scale_));
  chunk.insert(chunk.end(), {8, 3, 0, 0, 0});
  AppendPngChunk(out_, kIhdr, chunk);
  // The frame count is filled in by Finish.
  actlAt_ = out_.size();
  AppendPngChunk(out_, kActl, std::vector<uint8_t>(8, 0));

  std::vector<Rgb> colours(
      palette.begin(),
      palette.begin() +
          static_cast<std::ptrdiff_t>(std::min<size_t>(palette.size(), 256)));
  if (colours.empty()) colours.push_back({});
  if (colours.size() < 256) {
    clear_ = static_cast<int>(colours.size());
    colours.push_back({});
  } else {
    // The last entry whose colour an earlier one has.
    for (size_t j = 255; j > 0 && clear_ < 0; --j)
      for (size_t i = 0; i < j; ++i)
        if (colours[i] == colours[j]) {
          clear_ = static_cast<int>(j);
          twin_ = static_cast<uint8_t>(i);
          break;
        }
  }
  chunk.clear();
  for (const Rgb& c : colours) chunk.insert(chunk.end(), {c.r, c.g, c.b});
  AppendPngChunk(out_, kPlte, chunk);
  if (clear_ >= 0) {
    chunk.assign(static_cast<size_t>(clear_) + 1, 255);
    chunk.back() = 0;
    AppendPngChunk(out_, kTrns, chunk);
  }
}

namespace {

// Where a and b first differ before limit, or limit.
size_t FirstDiffer(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t x = 0;
  for (; x + 16 <= limit; x += 16) {
    const uint32_t same = AgreeMask(LoadLanes(a + x), LoadLanes(b + x));
    if (same != 0xFFFF) return x + static_cast<size_t>(std::countr_one(same));
  }
  while (x < limit && a[x] == b[x]) ++x;
  return x;
}

// One past where a and b last differ in [from, end), or from.
size_t EndOfDiffer(const uint8_t* a, const uint8_t* b, size_t from,
                   size_t end) {
  size_t e = end;
  for (; e >= from + 16; e -= 16) {
    const uint32_t same =
        AgreeMask(LoadLanes(a + e - 16), LoadLanes(b + e - 16));
    if (same != 0xFFFF)
      return e - static_cast<size_t>(std::countl_one(same << 16));
  }
  while (e > from && a[e - 1] == b[e - 1]) --e;
  return e;
}

}  // namespace

uint64_t ApngWriter::StartMs(uint64_t k) const {
  // Half up, in whole numbers: k * num * 1000 / den + 1/2.
  return (2 * k * frameNum_ * 1000 + frameDen_) / (2 * uint64_t{frameDen_});
}

ApngWriter::Rect ApngWriter::Changed(std::span<const uint8_t> frame) const {
  const size_t w = static_cast<size_t>(width_);
  const uint8_t* a = frame.data();
  const uint8_t* b = previous_.data();
  int top = 0, bottom = height_;
  while (top < bottom && std::memcmp(a + top * w, b + top * w, w) == 0) ++top;
  if (top == bottom) return {};
  while (std::memcmp(a + (bottom - 1) * w, b + (bottom - 1) * w, w) == 0)
    --bottom;
  // Narrowed from both sides, each row only as far as the columns found so
  // far leave open.
  size_t left = w, right = 0;
  for (int y = top; y < bottom; ++y) {
    const uint8_t* ra = a + y * w;
    const uint8_t* rb = b + y * w;
    left = FirstDiffer(ra, rb, left);
    right = EndOfDiffer(ra, rb, right, w);
  }
  return {static_cast<int>(left), top, static_cast<int>(right - left),
          bottom - top};
}

bool ApngWriter::MostlyUnchanged(std::span<const uint8_t> frame,
                                 const Rect& r) const {
  const size_t w = static_cast<size_t>(r.width);
  // At most a tenth of the pixels may differ; a frame of a scrolling view
  // shows it is not within its first rows.
  const size_t allowed = w * static_cast<size_t>(r.height) / 10;
  size_t differ = 0;
  for (int y = r.y; y < r.y + r.height; ++y) {
    const uint8_t* a = frame.data() + static_cast<size_t>(y) * width_ + r.x;
    const uint8_t* b = previous_.data() + static_cast<size_t>(y) * width_ + r.x;
    // Sixteen counts at a time, two steps to a turn of the loop; a lane
    // takes at most 255 before it is added up.
    size_t same = 0;
    const size_t steps = w / 16;
    auto agree = [&](size_t k) {
      return reinterpret_cast<Lanes>(LoadLanes(a + 16 * k) ==
                                     LoadLanes(b + 16 * k));
    };
    for (size_t k = 0; k < steps;) {
      const size_t end = std::min(steps, k + 255);
      Lanes counts{};
      for (; k + 2 <= end; k += 2) counts -= agree(k) + agree(k + 1);
      if (k < end) counts -= agree(k++);
      same += SumLanes(counts);
    }
    for (size_t x = 16 * steps; x < w; ++x) same += a[x] == b[x];
    differ += w - same;
    if (differ > allowed) return false;
  }
  return true;
}

void ApngWriter::WriteFrame(std::span<const uint8_t> frame, const Rect& r,
                            bool over) {
  const size_t s = static_cast<size_t>(scale_);
  const size_t w = static_cast<size_t>(r.width);
  const size_t line = w * s;
  raw_.resize((line + 1) * static_cast<size_t>(r.height) * s);
  row_.resize(w);
  uint8_t* to = raw_.data();
  // What the rows need of the fields and of r, in locals: the stores of
  // the rows' bytes could alias them, which were read again every row.
  uint8_t* const kept = previous_.data();
  uint8_t* const unscaled = row_.data();
  const size_t width = static_cast<size_t>(width_);
  const int clear = clear_;
  const uint8_t twin = twin_;
  const size_t left = static_cast<size_t>(r.x);
  const int bottom = r.y + r.height;
  for (int y = r.y; y < bottom; ++y) {
    const size_t at = static_cast<size_t>(y) * width + left;
    uint8_t* row = s == 1 ? to + 1 : unscaled;
    if (clear < 0) {
      std::memcpy(row, frame.data() + at, w);
      std::memcpy(kept + at, frame.data() + at, w);
    } else {
      ConvertRow(frame.data() + at, kept + at, row, w,
                 static_cast<uint8_t>(clear), twin, over);
    }
    // No filter: indices of a few colours compress best as they are.
    *to = 0;
    if (s > 1)
      for (size_t x = 0; x < w; ++x) std::memset(to + 1 + x * s, row[x], s);
    for (size_t k = 1; k < s; ++k)
      std::memcpy(to + k * (line + 1), to, line + 1);
    to += s * (line + 1);
  }

  // Room for the frame's chunks at their largest (stored blocks), made
  // four times the room there was when they may not fit: each move copies
  // the whole file into pages touched for the first time, and doubling
  // moved it a dozen times a clip. Room not written to costs addresses
  // only.
  const size_t most = out_.size() + raw_.size() + raw_.size() / 8 + 256;
  if (most > out_.capacity()) out_.reserve(std::max(most, 4 * out_.capacity()));

  std::vector<uint8_t> control;
  AppendBe32(control, sequence_++);
  AppendBe32(control, static_cast<uint32_t>(r.width * scale_));
  AppendBe32(control, static_cast<uint32_t>(r.height * scale_));
  AppendBe32(control, static_cast<uint32_t>(r.x * scale_));
  AppendBe32(control, static_cast<uint32_t>(r.y * scale_));
  // Lengthened by AddFrame while the frames after it are the same.
  lastStart_ = added_ - 1;
  AppendBe16(control, static_cast<uint16_t>(std::min<uint64_t>(
                          StartMs(static_cast<uint64_t>(added_)) -
                              StartMs(static_cast<uint64_t>(lastStart_)),
                          0xFFFF)));
  AppendBe16(control, 1000);
  control.push_back(0);  // dispose: none, the next frame draws over it
  // Blended over what was, transparent pixels leave it as it is; otherwise
  // the rectangle replaces it.
  control.push_back(over ? 1 : 0);
  lastFctlAt_ = out_.size();
  AppendPngChunk(out_, kFctl, control);

  // The first frame is the image a reader without animation shows.
  const size_t start = BeginPngChunk(out_, written_ == 0 ? kIdat : kFdat);
  if (written_ > 0) AppendBe32(out_, sequence_++);
  // The view is built of 16x16 tiles, some in 8x8 halves, and the pitch's
  // stripes are two tiles wide: its rows repeat a tile's height (or two,
  // or half) above, its columns one, two or four tiles to the left, and
  // each magnified row the one above it. A row of the frame is s written
  // rows of line + 1 bytes.
  const uint32_t row = static_cast<uint32_t>((line + 1) * s);
  const uint32_t across = static_cast<uint32_t>(16 * s);
  const std::array<uint32_t, 8> layout = {
      16 * row, 8 * row,    32 * row,   row,
      across,   2 * across, 4 * across, static_cast<uint32_t>(line + 1)};
  encoder_.Compress(raw_, out_, std::span(layout).first(s > 1 ? 8 : 7));
  EndPngChunk(out_, start);
  ++written_;
}

void ApngWriter::AddFrame(std::span<const uint8_t> indices) {
  const size_t size = static_cast<size_t>(width_) * height_;
  if (indices.size() < size) return;
  indices = indices.first(size);
  ++added_;
  if (written_ == 0) {
    // Nothing to blend over yet; the frame fills it in.
    previous_.assign(size, 0);
    WriteFrame(indices, {0, 0, width_, height_}, false);
  } else {
    const Rect r = Changed(indices);
    if (r.width > 0) {
      // Outside the rectangle the frame is as the one before.
      WriteFrame(indices, r, clear_ >= 0 && MostlyUnchanged(indices, r));
    } else if (const uint64_t ms = StartMs(static_cast<uint64_t>(added_)) -
                                   StartMs(static_cast<uint64_t>(lastStart_));
               ms <= 0xFFFF) {
      // The same picture: the frame before lasts to when this one ends,
      // by the rounded start times, so that no rounding adds up.
      PutBe16(out_, lastFctlAt_ + kDelayAt, static_cast<uint16_t>(ms));
      ResealPngChunk(out_, lastFctlAt_);
    } else {
      // Longer than a delay can say: one pixel written again as it was.
      WriteFrame(indices, {0, 0, 1, 1}, false);
    }
  }
}

std::vector<uint8_t> ApngWriter::Finish() {
  if (written_ == 0) {
    // A file needs an image: one black frame.
    AddFrame(std::vector<uint8_t>(static_cast<size_t>(width_) * height_, 0));
  }
  PutBe32(out_, actlAt_ + 8, static_cast<uint32_t>(written_));
  PutBe32(out_, actlAt_ + 12, 0);  // plays: for ever
  ResealPngChunk(out_, actlAt_);
  AppendPngChunk(out_, kIend, {});
  return std::move(out_);
}

}  // namespace vokra
