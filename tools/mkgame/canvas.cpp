/*
 * Paints 4-bit values into a row-major buffer, one byte per pixel, and packs the result into a
 * sprite record. The drawing routines write through Set, which clips and masks, so shapes may hang
 * over an edge. Value 0 means empty: outlines, shadows, bounds and blits all test for it. Outline
 * and DropShadow read from a copy of the pixels while they write to the live ones. On the way out,
 * MakeCroppedSprite chains Bounds, Crop and MakeSprite, which packs two pixels to a byte before
 * the planar conversion.
 */
#include "mkgame/canvas.h"

#include <algorithm>
#include <cstdlib>

#include "formats/bitplanes.h"

namespace vokra::mkgame {

SpriteCanvas::SpriteCanvas(int width, int height)
    : width_(width),
      height_(height),
      pixels_(static_cast<size_t>(width * height), 0) {}

uint8_t SpriteCanvas::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y * width_ + x)];
}

void SpriteCanvas::Set(int x, int y, uint8_t value) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // The mask keeps each pixel within four bits, which MakeSprite relies on when it packs two into
  // a byte. A value of 16 wraps to 0 and so erases.
  pixels_[static_cast<size_t>(y * width_ + x)] = value & 0x0F;
}

void SpriteCanvas::FillRect(int x, int y, int w, int h, uint8_t value) {
  for (int j = y; j < y + h; ++j) {
    for (int i = x; i < x + w; ++i) Set(i, j, value);
  }
}

void SpriteCanvas::HLine(int x1, int x2, int y, uint8_t value) {
  if (x1 > x2) std::swap(x1, x2);
  for (int x = x1; x <= x2; ++x) Set(x, y, value);
}

void SpriteCanvas::VLine(int x, int y1, int y2, uint8_t value) {
  if (y1 > y2) std::swap(y1, y2);
  for (int y = y1; y <= y2; ++y) Set(x, y, value);
}

void SpriteCanvas::Line(int x1, int y1, int x2, int y2, uint8_t value) {
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  while (true) {
    Set(x1, y1, value);
    if (x1 == x2 && y1 == y2) break;
    // Both tests use the error as it was before this step, so one pass can move in x and y
    // together. From (0,0) to (3,1) the error starts at 2 and the pixels are (0,0), (1,0), (2,1),
    // (3,1).
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

void SpriteCanvas::FillEllipse(int cx, int cy, int rx, int ry, uint8_t value) {
  if (rx <= 0 || ry <= 0) {
    Set(cx, cy, value);
    return;
  }
  for (int y = -ry; y <= ry; ++y) {
    for (int x = -rx; x <= rx; ++x) {
      // Compare with a slightly enlarged radius so small ellipses look round.
      const long lhs = static_cast<long>(x) * x * ry * ry +
                       static_cast<long>(y) * y * rx * rx;
      // With both radii 2 the test comes down to x*x + y*y <= 5, so (2,1) is filled. A plain
      // radius would stop at 4 and leave a single pixel at each tip.
      const long rhs =
          static_cast<long>(rx) * rx * ry * ry + static_cast<long>(rx) * ry;
      if (lhs <= rhs) Set(cx + x, cy + y, value);
    }
  }
}

void SpriteCanvas::Stamp(int x, int y, std::span<const std::string_view> rows) {
  for (size_t j = 0; j < rows.size(); ++j) {
    for (size_t i = 0; i < rows[j].size(); ++i) {
      const char c = rows[j][i];
      // Characters that are not digits, capital letters included, stay at -1 and are skipped. '0'
      // is a real value and clears the pixel.
      int v = -1;
      if (c >= '0' && c <= '9') v = c - '0';
      if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
      if (v >= 0) {
        Set(x + static_cast<int>(i), y + static_cast<int>(j),
            static_cast<uint8_t>(v));
      }
    }
  }
}

void SpriteCanvas::Outline(uint8_t colour, uint8_t except) {
  // Neighbours are judged on this copy. On the live pixels, each new outline pixel would count as
  // solid and the colour would spread right and down.
  const std::vector<uint8_t> before = pixels_;
  auto solid = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    const uint8_t v = before[static_cast<size_t>(y * width_ + x)];
    return v != 0 && v != except;
  };
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (before[static_cast<size_t>(y * width_ + x)] != 0) continue;
      if (solid(x - 1, y) || solid(x + 1, y) || solid(x, y - 1) ||
          solid(x, y + 1)) {
        Set(x, y, colour);
      }
    }
  }
}

void SpriteCanvas::DropShadow(uint8_t colour) {
  const std::vector<uint8_t> before = pixels_;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (before[static_cast<size_t>(y * width_ + x)] == 0) continue;
      const int sx = x + 1;
      const int sy = y + 1;
      // The range test must come first, because the copy is indexed directly and not through At.
      if (sx < width_ && sy < height_ &&
          before[static_cast<size_t>(sy * width_ + sx)] == 0) {
        Set(sx, sy, colour);
      }
    }
  }
}

bool SpriteCanvas::Empty() const {
  return std::all_of(pixels_.begin(), pixels_.end(),
                     [](uint8_t v) { return v == 0; });
}

SpriteCanvas::Box SpriteCanvas::Bounds() const {
  // The limits start inside out, so the first set pixel replaces all four. If x1 is still -1 at
  // the end, nothing was set.
  int x0 = width_, y0 = height_, x1 = -1, y1 = -1;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (At(x, y) == 0) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return {0, 0, 1, 1};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

SpriteCanvas SpriteCanvas::Crop(const Box& box) const {
  SpriteCanvas out(box.w, box.h);
  for (int y = 0; y < box.h; ++y) {
    // At gives 0 beyond the edge, so a box reaching outside the canvas is padded with empty
    // pixels.
    for (int x = 0; x < box.w; ++x) out.Set(x, y, At(box.x + x, box.y + y));
  }
  return out;
}

void SpriteCanvas::Blit(const SpriteCanvas& source, int x, int y) {
  for (int j = 0; j < source.Height(); ++j) {
    for (int i = 0; i < source.Width(); ++i) {
      const uint8_t v = source.At(i, j);
      if (v != 0) Set(x + i, y + j, v);
    }
  }
}

// Mirrors about the middle of the canvas, not of the drawing: column x moves to width - 1 - x, and
// a hot spot must be moved likewise.
void SpriteCanvas::MirrorX() {
  for (int y = 0; y < height_; ++y) {
    auto row = pixels_.begin() + y * width_;
    std::reverse(row, row + width_);
  }
}

SpriteRecord MakeSprite(const SpriteCanvas& canvas, int centreX, int centreY) {
  SpriteRecord record;
  record.width = static_cast<int16_t>(canvas.Width());
  record.height = static_cast<int16_t>(canvas.Height());
  // Lines are padded to whole units of 16 pixels, 8 bytes each at 4 bits a pixel. A canvas 17 wide
  // gets 2 units and 16 bytes a line, while the width stays 17.
  record.units = static_cast<int16_t>((canvas.Width() + 15) / 16);
  const int lineBytes = record.units * 8;
  record.dataSize = static_cast<int16_t>(record.height * lineBytes);
  record.centreX = static_cast<int16_t>(centreX);
  record.centreY = static_cast<int16_t>(centreY);
  record.quarterHeight = static_cast<uint8_t>(record.height / 4);
  record.pixels.assign(static_cast<size_t>(record.dataSize), 0);
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const uint8_t v = canvas.At(x, y);
      uint8_t& byte = record.pixels[static_cast<size_t>(y * lineBytes + x / 2)];
      // Even columns take the high half of the byte, so 3 followed by 10 gives 0x3A. The OR needs
      // the zero fill above.
      byte |= (x % 2 == 0) ? static_cast<uint8_t>(v << 4) : v;
    }
  }
  ChunkyToPlanar(&record);
  return record;
}

SpriteRecord MakeCroppedSprite(const SpriteCanvas& canvas, int hotX, int hotY) {
  const SpriteCanvas::Box box = canvas.Bounds();
  // The hot spot moves with the crop: at (8,10), with the drawing starting at (5,3), it becomes
  // (3,7).
  return MakeSprite(canvas.Crop(box), hotX - box.x, hotY - box.y);
}

}  // namespace vokra::mkgame
