// A 320x200 frame with a row pitch wider than 320 and a guard row above and
// below, so that tests can catch drawing that assumes pitch 320 or escapes
// the screen box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/frame.h"

namespace vokra::testing {

class GuardedFrame {
 public:
  static constexpr int kPitch = 352;
  static constexpr uint8_t kGuard = 0xA5;

  explicit GuardedFrame(uint8_t fill = 0xEE)
      : bytes_(static_cast<size_t>(kPitch) * (kFrameHeight + 2), kGuard) {
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) At(x, y) = fill;
    }
  }

  uint8_t* data() { return bytes_.data() + kPitch; }
  int pitch() const { return kPitch; }
  uint8_t& At(int x, int y) {
    return bytes_[static_cast<size_t>(y + 1) * kPitch + x];
  }

  // True when nothing outside the 320x200 box was written.
  bool GuardIntact() const {
    for (int row = 0; row < kFrameHeight + 2; ++row) {
      for (int col = 0; col < kPitch; ++col) {
        const bool inside =
            row >= 1 && row <= kFrameHeight && col < kFrameWidth;
        if (!inside &&
            bytes_[static_cast<size_t>(row) * kPitch + col] != kGuard)
          return false;
      }
    }
    return true;
  }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace vokra::testing
