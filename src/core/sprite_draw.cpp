// Drawing packed 4-bit sprites into an 8-bit frame, clipped to the screen.
#include "core/sprite_draw.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/frame.h"
#include "core/sprite_table.h"

namespace vokra {

namespace {

struct OwnColours {
  uint8_t operator()(uint8_t v) const { return v; }
};

// Pixel value 8 is the font's shadow and stays 8 in single-colour text.
struct OneColour {
  uint8_t colour;
  uint8_t operator()(uint8_t v) const { return v == 8 ? 8 : colour; }
};

// Draws `rows` rows of `columns` pixels; src points at the byte holding the
// first visible pixel, in its low nibble when oddStart.
template <typename Paint>
void DrawRows(const uint8_t* src, size_t srcStride, uint8_t* dst,
              std::ptrdiff_t dstStride, int columns, int rows, bool oddStart,
              Paint paint) {
  for (int row = 0; row < rows; ++row, src += srcStride, dst += dstStride) {
    const uint8_t* s = src;
    uint8_t* d = dst;
    int left = columns;
    if (oddStart) {
      const uint8_t v = *s++ & 0x0F;
      if (v != 0) *d = paint(v);
      ++d;
      --left;
    }
    // Without branches: which pixels of a sprite are clear follows no
    // pattern a predictor could learn.
    for (; left >= 2; left -= 2, d += 2) {
      const uint8_t b = *s++;
      const uint8_t hi = b >> 4;
      const uint8_t lo = b & 0x0F;
      d[0] = hi != 0 ? paint(hi) : d[0];
      d[1] = lo != 0 ? paint(lo) : d[1];
    }
    if (left == 1) {
      const uint8_t hi = *s >> 4;
      if (hi != 0) *d = paint(hi);
    }
  }
}

}  // namespace

void DrawSprite(int x, int y, uint8_t* frame, const SpriteRecord* record,
                int pitch, int colour) {
  if (record == nullptr || record->units <= 0) return;
  const auto stride = static_cast<size_t>(record->units) * 8;
  // A row never reaches past its own line, and no row past the buffer.
  const int width = std::min<int>(record->width, record->units * 16);
  const int height = static_cast<int>(std::min<size_t>(
      std::max<int>(record->height, 0), record->pixels.size() / stride));

  const FrameBox box =
      ClipToFrame(x, y, int64_t{x} + width - 1, int64_t{y} + height - 1);
  if (box.Empty()) return;
  const int64_t left = box.left, right = box.right;
  const int64_t top = box.top, bottom = box.bottom;

  const auto sx = static_cast<size_t>(left - x);
  const auto sy = static_cast<size_t>(top - y);
  const uint8_t* src = record->pixels.data() + sy * stride + sx / 2;
  uint8_t* dst = frame + static_cast<std::ptrdiff_t>(top) * pitch + left;
  const auto columns = static_cast<int>(right - left + 1);
  const auto rows = static_cast<int>(bottom - top + 1);
  const bool oddStart = (sx & 1) != 0;
  if (colour < 0) {
    DrawRows(src, stride, dst, pitch, columns, rows, oddStart, OwnColours{});
  } else {
    DrawRows(src, stride, dst, pitch, columns, rows, oddStart,
             OneColour{static_cast<uint8_t>(colour)});
  }
}

void GetSpriteSize(const SpriteRecord* record, int& width, int& height) {
  if (record == nullptr) {
    width = 0;
    height = 0;
    return;
  }
  width = record->width;
  height = record->height;
}

void DrawSpriteByNumber(int x, int y, int n, uint8_t* frame, int pitch) {
  const auto number = static_cast<uint32_t>(n);
  const auto& table = Sprites().table;
  if (number >= kSpriteCount || number >= table.size()) return;
  const SpriteRecord& record = table[number];
  DrawSprite(x - record.centreX, y - record.centreY, frame, &record, pitch, -1);
}

}  // namespace vokra
