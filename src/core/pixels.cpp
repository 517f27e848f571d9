// The drawing primitives shared by the modes: spans, columns, clipping to
// the frame, outlines, shading, the centred zoom and integer-to-text.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/copy_block.h"
#include "core/frame.h"

namespace vokra {

namespace {

uint8_t* RowOf(uint8_t* frame, int pitch, int y) {
  return frame + static_cast<std::ptrdiff_t>(y) * pitch;
}

}  // namespace

void FillSpan(uint8_t* frame, int pitch, int x1, int x2, int y,
              uint8_t colour) {
  if (x1 > x2) return;
  std::memset(RowOf(frame, pitch, y) + x1, colour,
              static_cast<size_t>(x2 - x1) + 1);
}

void FillColumn(uint8_t* frame, int pitch, int x, uint32_t y1, uint32_t y2,
                uint8_t colour) {
  for (uint32_t y = y1; y <= y2; ++y) {
    RowOf(frame, pitch, static_cast<int>(y))[x] = colour;
  }
}

FrameBox ClipToFrame(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  FrameBox box;
  box.left = static_cast<int>(std::max<int64_t>(0, left));
  box.top = static_cast<int>(std::max<int64_t>(0, top));
  box.right = static_cast<int>(std::min<int64_t>(kFrameWidth - 1, right));
  box.bottom = static_cast<int>(std::min<int64_t>(kFrameHeight - 1, bottom));
  if (left > right || top > bottom || box.left > box.right ||
      box.top > box.bottom)
    return FrameBox{};
  return box;
}

void ClippedSpan(uint8_t* frame, int pitch, int x0, int x1, int y,
                 uint8_t colour) {
  const FrameBox box = ClipToFrame(x0, y, x1, y);
  if (!box.Empty()) FillSpan(frame, pitch, box.left, box.right, y, colour);
}

void ClippedColumn(uint8_t* frame, int pitch, int x, int y0, int y1,
                   uint8_t colour) {
  const FrameBox box = ClipToFrame(x, y0, x, y1);
  if (!box.Empty())
    FillColumn(frame, pitch, x, static_cast<uint32_t>(box.top),
               static_cast<uint32_t>(box.bottom), colour);
}

void FillClippedBox(uint8_t* frame, int pitch, int64_t left, int64_t top,
                    int64_t right, int64_t bottom, uint8_t colour) {
  const FrameBox box = ClipToFrame(left, top, right, bottom);
  if (box.Empty()) return;
  for (int y = box.top; y <= box.bottom; ++y)
    FillSpan(frame, pitch, box.left, box.right, y, colour);
}

void DrawRectOutline(uint8_t* frame, int pitch, int x0, int y0, int x1, int y1,
                     int rings, uint8_t colour) {
  for (int ring = 0; ring < rings && x0 <= x1 && y0 <= y1; ++ring) {
    ClippedSpan(frame, pitch, x0, x1, y0, colour);
    ClippedSpan(frame, pitch, x0, x1, y1, colour);
    ClippedColumn(frame, pitch, x0, y0 + 1, y1 - 1, colour);
    ClippedColumn(frame, pitch, x1, y0 + 1, y1 - 1, colour);
    ++x0, ++y0, --x1, --y1;
  }
}

void ShadeBox(uint8_t* frame, int pitch, int x0, int y0, int x1, int y1,
              std::span<const uint8_t> source, uint8_t offset) {
  const FrameBox box = ClipToFrame(x0, y0, x1, y1);
  if (box.Empty()) return;
  for (int y = box.top; y <= box.bottom; ++y) {
    uint8_t* row = RowOf(frame, pitch, y);
    // The columns whose source pixel exists, then those past its end.
    const size_t rowStart = static_cast<size_t>(y) * kFrameWidth;
    const size_t have = source.size() > rowStart ? source.size() - rowStart : 0;
    const int split = static_cast<int>(
        std::clamp<size_t>(have, static_cast<size_t>(box.left),
                           static_cast<size_t>(box.right) + 1));
    const uint8_t* in = source.data() + (have > 0 ? rowStart : 0);
    for (int x = box.left; x < split; ++x)
      row[x] = static_cast<uint8_t>(in[x] + offset);
    for (int x = split; x <= box.right; ++x) row[x] = offset;
  }
}

void MagnifyFrame(uint8_t* frame, int factor, int pitch) {
  if (factor < 2 || factor > 10) return;
  const auto n = static_cast<uint32_t>(factor);
  const uint32_t w = kFrameWidth;
  const uint32_t h = kFrameHeight;
  const uint32_t x0 = (n - 1) * w / (2 * n);
  const uint32_t y0 = (n - 1) * h / (2 * n);
  const uint32_t x1 = x0 + w / n;
  const uint32_t y1 = y0 + h / n;
  const uint32_t rx = w % n;
  const uint32_t ry = h % n;
  // The main block covers every column but the last rx and every row but
  // the last ry; those strips repeat the pixels just past the window.
  const uint32_t blockWidth = w - rx;
  const uint32_t blockHeight = h - ry;

  // The source window (rows y0..y1, columns x0..x1) is kept apart, as the
  // result overwrites it; each result row is built once, by repeating each
  // source pixel n times, and copied while the source row stays the same.
  const uint32_t windowWidth = x1 - x0 + 1;
  std::array<uint8_t, kFrameWidth * kFrameHeight> window;
  for (uint32_t y = y0; y <= y1; ++y)
    CopyBlock(window.data() + (y - y0) * windowWidth,
              RowOf(frame, pitch, static_cast<int>(y)) + x0, windowWidth);

  uint32_t builtFrom = UINT32_MAX;
  const uint8_t* built = nullptr;
  for (uint32_t r = 0; r < h; ++r) {
    const uint32_t sy = r < blockHeight ? y0 + r / n : y1;
    uint8_t* out = RowOf(frame, pitch, static_cast<int>(r));
    if (sy == builtFrom) {
      CopyBlock(out, built, w);  // not a string instruction
      continue;
    }
    const uint8_t* in = window.data() + (sy - y0) * windowWidth;
    for (uint32_t k = 0; k < blockWidth / n; ++k)
      std::memset(out + k * n, in[k], n);
    if (rx > 0) std::memset(out + blockWidth, in[x1 - x0], rx);
    builtFrom = sy;
    built = out;
  }
}

char* IntToText(int value, char* buffer) {
  // The magnitude as unsigned so that the most negative int needs no care.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value)
                                 : static_cast<uint32_t>(value);
  char* p = buffer;
  do {
    *p++ = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *p++ = '-';
  *p = '\0';
  std::reverse(buffer, p);
  return buffer;
}

}  // namespace vokra
