#include "platform/frame_convert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/copy_block.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vokra::platform {
namespace {

// One frame row into four target rows at once, each pixel four times:
// every target pixel is stored once and nothing is read back from the
// target. Where the rows are aligned the stores bypass the cache: the
// picture is for the display server, not for us, and a store that first
// fetches the line it fills costs twice as much.
void WidenRows4(const uint8_t* source, const PixelTable& table, uint32_t* out,
                ptrdiff_t rowStep) {
#if defined(__SSE2__)
  if (reinterpret_cast<uintptr_t>(out) % 16 == 0 && rowStep % 4 == 0) {
    auto* r0 = reinterpret_cast<__m128i*>(out);
    auto* r1 = reinterpret_cast<__m128i*>(out + rowStep);
    auto* r2 = reinterpret_cast<__m128i*>(out + 2 * rowStep);
    auto* r3 = reinterpret_cast<__m128i*>(out + 3 * rowStep);
    for (int x = 0; x < kFrameWidth; ++x) {
      const __m128i v = _mm_set1_epi32(static_cast<int>(table[source[x]]));
      _mm_stream_si128(r0 + x, v);
      _mm_stream_si128(r1 + x, v);
      _mm_stream_si128(r2 + x, v);
      _mm_stream_si128(r3 + x, v);
    }
    return;
  }
#endif
  for (int x = 0; x < kFrameWidth; ++x) {
    const uint32_t v = table[source[x]];
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) out[r * rowStep + k] = v;
    out += 4;
  }
}

// One frame row into one target row; the others repeat it.
void WidenRow(int scale, const uint8_t* source, const PixelTable& table,
              uint32_t* out) {
  for (int x = 0; x < kFrameWidth; ++x) {
    std::fill_n(out, scale, table[source[x]]);
    out += scale;
  }
}

uint32_t* TargetRow(void* target, int targetPitch, int y) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) +
                                     static_cast<ptrdiff_t>(y) * targetPitch);
}

// Four frame pixels of one row into their scale x scale blocks; out is
// where the block of the first starts. At four times each row of the
// blocks is one cache line, written whole before the next is begun.
void WidenFour(const uint8_t* source, const PixelTable& table, uint32_t* out,
               ptrdiff_t rowStep, int scale) {
#if defined(__SSE2__)
  if (scale == 4 && reinterpret_cast<uintptr_t>(out) % 16 == 0 &&
      rowStep % 4 == 0) {
    const __m128i a = _mm_set1_epi32(static_cast<int>(table[source[0]]));
    const __m128i b = _mm_set1_epi32(static_cast<int>(table[source[1]]));
    const __m128i c = _mm_set1_epi32(static_cast<int>(table[source[2]]));
    const __m128i d = _mm_set1_epi32(static_cast<int>(table[source[3]]));
    for (int r = 0; r < 4; ++r) {
      auto* line = reinterpret_cast<__m128i*>(out + r * rowStep);
      _mm_stream_si128(line, a);
      _mm_stream_si128(line + 1, b);
      _mm_stream_si128(line + 2, c);
      _mm_stream_si128(line + 3, d);
    }
    return;
  }
#endif
  for (int x = 0; x < 4; ++x) {
    const uint32_t v = table[source[x]];
    for (int r = 0; r < scale; ++r)
      std::fill_n(out + r * rowStep + x * scale, scale, v);
  }
}

// A bit for each run of four of the 16 pixels at now that differs from
// before.
unsigned ChangedFoursOf16(const uint8_t* now, const uint8_t* before) {
#if defined(__SSE2__)
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(now));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(before));
  const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, b)));
  return ~static_cast<unsigned>(same) & 0xFu;
#else
  unsigned bits = 0;
  for (int q = 0; q < 4; ++q)
    if (std::memcmp(now + 4 * q, before + 4 * q, 4) != 0) bits |= 1u << q;
  return bits;
#endif
}

// The first bit from `from` on that is set (set) or clear (!set), in bits
// stored 64 to a word; past the last word, bits are clear.
template <size_t N>
int NextBit(const std::array<uint64_t, N>& words, int from, bool set) {
  for (size_t w = static_cast<size_t>(from) / 64; w < N; ++w) {
    uint64_t bits = set ? words[w] : ~words[w];
    if (w == static_cast<size_t>(from) / 64)
      bits &= ~uint64_t{0} << (from % 64);
    if (bits != 0) return static_cast<int>(w * 64) + std::countr_zero(bits);
  }
  return static_cast<int>(N * 64);
}

}  // namespace

FrameRows AreaRowsOf(FrameRows rows, Size area) {
  const FrameRect fit = FitFrame(area);
  return {std::clamp(fit.top + rows.first * fit.scale, 0, area.height),
          std::clamp(fit.top + rows.end * fit.scale, 0, area.height)};
}

void ConvertFrame(const uint8_t* frame, int framePitch, const PixelTable& table,
                  uint32_t black, void* target, int targetPitch, Size area,
                  FrameRows rows) {
  if (area.width <= 0 || area.height <= 0) return;
  const FrameRect fit = FitFrame(area);
  const int s = fit.scale;
  // The part of the enlarged frame that lies on the area, in area columns.
  const int left = std::max(0, fit.left);
  const int right = std::min(area.width, fit.left + fit.width);
  const bool cropped = left != fit.left || right != fit.left + fit.width;
  // A cropped row is widened apart and its visible part copied.
  std::vector<uint32_t> wide(cropped ? static_cast<size_t>(fit.width) : 0);
  const size_t rowBytes = static_cast<size_t>(area.width) * 4;
  const FrameRows drawn =
      rows.All() ? FrameRows{0, area.height} : AreaRowsOf(rows, area);
  int y = drawn.first;
  while (y < drawn.end) {
    uint32_t* row = TargetRow(target, targetPitch, y);
    const int fy = FloorDiv(y - fit.top, s);
    if (fy < 0 || fy >= kFrameHeight) {
      std::fill_n(row, area.width, black);
      ++y;
      continue;
    }
    const uint8_t* source = frame + static_cast<ptrdiff_t>(fy) * framePitch;
    // The target rows that show frame row fy.
    const int last = std::min(drawn.end, fit.top + (fy + 1) * s);
    if (!cropped && y == fit.top + fy * s && last - y == 4 && s == 4) {
      // The window's case, and the full screen's most common one.
      std::fill(row, row + left, black);
      std::fill(row + right, row + area.width, black);
      const ptrdiff_t step = targetPitch / 4;
      for (int r = 1; r < 4; ++r) {
        std::fill(row + r * step, row + r * step + left, black);
        std::fill(row + r * step + right, row + r * step + area.width, black);
      }
      if (targetPitch % 4 == 0) {
        WidenRows4(source, table, row + left, step);
        y = last;
        continue;
      }
    }
    std::fill(row, row + left, black);
    std::fill(row + right, row + area.width, black);
    if (cropped) {
      WidenRow(s, source, table, wide.data());
      std::memcpy(row + left, wide.data() + (left - fit.left),
                  static_cast<size_t>(right - left) * 4);
    } else {
      WidenRow(s, source, table, row + left);
    }
    for (++y; y < last; ++y)
      CopyBlock(TargetRow(target, targetPitch, y), row, rowBytes);
  }
#if defined(__SSE2__)
  _mm_sfence();  // the streamed stores are seen before the picture is shown
#endif
}

void ConvertChangedPixels(const uint8_t* frame, int framePitch,
                          const PixelTable& table, uint32_t black,
                          uint8_t* drawn, void* target, int targetPitch,
                          Size area, std::vector<FrameRows>& changed,
                          std::vector<AreaRect>* exact) {
  const FrameRect fit = FitFrame(area);
  if (fit.left < 0 || fit.top < 0 || fit.left + fit.width > area.width ||
      fit.top + fit.height > area.height || targetPitch % 4 != 0) {
    ConvertFrame(frame, framePitch, table, black, target, targetPitch, area);
    CopyRows(drawn, kFrameWidth, frame, framePitch, kFrameWidth, kFrameHeight);
    changed.push_back({});
    if (exact) exact->push_back({0, 0, area.width, area.height});
    return;
  }
  // The rectangles still open: the runs of the row before, each with the
  // rectangle it extends.
  struct Open {
    int first, end;  // fours
    size_t rect;
  };
  std::vector<Open> open, next;
  static_assert(kFrameWidth % 16 == 0);
  const int s = fit.scale;
  const ptrdiff_t step = targetPitch / 4;
  constexpr int kFours = kFrameWidth / 4;
  for (int y = 0; y < kFrameHeight; ++y) {
    const uint8_t* row = frame + static_cast<ptrdiff_t>(y) * framePitch;
    uint8_t* old = drawn + y * kFrameWidth;
    // A bit for each run of four pixels that changed, found sixteen pixels
    // at a time; then only those runs are drawn, the bits taken in turn.
    // While a replay plays, a quarter of the fours change, mostly alone: a
    // test and a branch for each four would be mispredicted half the time.
    std::array<uint64_t, (kFours + 63) / 64> fours{};
    for (int x = 0; x < kFrameWidth; x += 16) {
      const int q = x / 4;
      fours[q / 64] |= uint64_t{ChangedFoursOf16(row + x, old + x)} << (q % 64);
    }
    bool rowChanged = false;
    for (uint64_t bits : fours) rowChanged |= bits != 0;
    if (exact) {
      next.clear();
      for (int q = NextBit(fours, 0, true); q < kFours;) {
        const int first = q;
        q = NextBit(fours, q, false);
        auto same = std::find_if(open.begin(), open.end(), [&](const Open& o) {
          return o.first == first && o.end == q;
        });
        if (same != open.end()) {
          (*exact)[same->rect].height += s;
          next.push_back(*same);
        } else {
          next.push_back({first, q, exact->size()});
          exact->push_back({fit.left + 4 * first * s, fit.top + y * s,
                            4 * (q - first) * s, s});
        }
        q = NextBit(fours, q, true);
      }
      open.swap(next);
    }
    if (!rowChanged) continue;
    CopyBlock(old, row, kFrameWidth);
    uint32_t* out = TargetRow(target, targetPitch, fit.top + y * s) + fit.left;
    for (size_t word = 0; word < fours.size(); ++word) {
      for (uint64_t bits = fours[word]; bits != 0; bits &= bits - 1) {
        const int x =
            4 * (static_cast<int>(word) * 64 + std::countr_zero(bits));
        WidenFour(row + x, table, out + x * s, step, s);
      }
    }
    if (!changed.empty() && changed.back().end == y)
      changed.back().end = y + 1;
    else
      changed.push_back({y, y + 1});
  }
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

bool FrameMove::moved() const {
  return (dx != 0 || dy != 0) && std::abs(dx) < kFrameWidth &&
         std::abs(dy) < kFrameHeight;
}

void MoveDrawn(uint8_t* drawn, const uint8_t* frame, int framePitch,
               FrameMove move) {
  if (!move.moved()) return;
  // In place: a row is made from one further on (move.dy > 0) or further
  // back, so the rows go in the order that reads each before it is
  // overwritten.
  const int first = std::max(0, -move.dx);
  const int end = std::min(kFrameWidth, kFrameWidth - move.dx);
  for (int i = 0; i < kFrameHeight; ++i) {
    const int y = move.dy > 0 ? i : kFrameHeight - 1 - i;
    uint8_t* row = drawn + y * kFrameWidth;
    const uint8_t* now = frame + static_cast<ptrdiff_t>(y) * framePitch;
    const int from = y + move.dy;
    if (from < 0 || from >= kFrameHeight) {
      for (int x = 0; x < kFrameWidth; ++x)
        row[x] = static_cast<uint8_t>(~now[x]);
      continue;
    }
    // Columns [first, end) come from columns move.dx further on.
    std::memmove(row + first, drawn + from * kFrameWidth + first + move.dx,
                 static_cast<size_t>(end - first));
    for (int x = 0; x < first; ++x) row[x] = static_cast<uint8_t>(~now[x]);
    for (int x = end; x < kFrameWidth; ++x)
      row[x] = static_cast<uint8_t>(~now[x]);
  }
}

AreaCopy MovedPart(Size area, FrameMove move) {
  const FrameRect fit = FitFrame(area);
  const int s = fit.scale;
  AreaCopy copy;
  copy.from = {fit.left + std::max(move.dx, 0) * s,
               fit.top + std::max(move.dy, 0) * s,
               (kFrameWidth - std::abs(move.dx)) * s,
               (kFrameHeight - std::abs(move.dy)) * s};
  copy.toLeft = fit.left + std::max(-move.dx, 0) * s;
  copy.toTop = fit.top + std::max(-move.dy, 0) * s;
  return copy;
}

}  // namespace vokra::platform
