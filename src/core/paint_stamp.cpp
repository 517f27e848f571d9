#include "core/paint_stamp.h"

#include <algorithm>
#include <cstring>

namespace vokra {

namespace {

// out := values where mask is 0xFF, out elsewhere; eight pixels at a time,
// as most rows of text paint a pixel here and there across their width.
void StampRow(uint8_t* out, const uint8_t* mask, const uint8_t* values,
              size_t n) {
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    uint64_t o, m, v;
    std::memcpy(&o, out + k, 8);
    std::memcpy(&m, mask + k, 8);
    std::memcpy(&v, values + k, 8);
    o = (o & ~m) | v;
    std::memcpy(out + k, &o, 8);
  }
  for (; k < n; ++k)
    out[k] = static_cast<uint8_t>((out[k] & ~mask[k]) | values[k]);
}

}  // namespace

std::vector<uint8_t>& PaintStamp::Scratch(int which) {
  static std::vector<uint8_t> images[2];
  return images[which];
}

void PaintStamp::Keep(int width, int height) {
  const std::vector<uint8_t>& low = Scratch(0);
  const std::vector<uint8_t>& high = Scratch(1);
  rows_.clear();
  mask_.clear();
  values_.clear();
  for (int y = 0; y < height; ++y) {
    const uint8_t* l = low.data() + static_cast<size_t>(y) * width;
    const uint8_t* h = high.data() + static_cast<size_t>(y) * width;
    int left = 0, right = width;
    while (left < right && l[left] != h[left]) ++left;
    while (right > left && l[right - 1] != h[right - 1]) --right;
    if (left == right) continue;
    // Whole words of eight from a column that is a multiple of eight: the
    // padding paints nothing.
    left = left / 8 * 8;
    const int padded = (right - left + 7) / 8 * 8;
    rows_.push_back({y, left, padded, mask_.size()});
    for (int x = left; x < left + padded; ++x) {
      const bool painted = x < right && l[x] == h[x];
      mask_.push_back(painted ? 0xFF : 0x00);
      values_.push_back(painted ? l[x] : 0);
    }
  }
}

void PaintStamp::Apply(uint8_t* target, int pitch, int width,
                       int height) const {
  for (const Row& row : rows_) {
    if (row.y >= height) break;
    const int n = std::min(row.width, width - row.left);
    if (n <= 0) continue;
    StampRow(target + static_cast<std::ptrdiff_t>(row.y) * pitch + row.left,
             mask_.data() + row.at, values_.data() + row.at,
             static_cast<size_t>(n));
  }
}

}  // namespace vokra
