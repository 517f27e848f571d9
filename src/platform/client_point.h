// Mouse positions as the core sees them: in the window's client
// coordinates, whichever display shows the frame.
#pragma once

#include <cstdint>
#include <optional>

#include "base/win_codes.h"
#include "platform/scaling.h"

namespace vokra::platform {

// The lParam of a mouse message at (x, y) of the window. In full screen
// (fullScreenArea: the area the frame is fitted to) the frame has another
// size and place; the point is then the one the window would give over the
// same spot of the frame, so that coordinates mean the same in both.
constexpr intptr_t ClientPoint(int x, int y,
                               std::optional<Size> fullScreenArea) {
  if (fullScreenArea) {
    const FrameRect fit = FitFrame(*fullScreenArea);
    x = FloorDiv((x - fit.left) * kWindowScale, fit.scale);
    y = FloorDiv((y - fit.top) * kWindowScale, fit.scale);
  }
  return win::MakeLParam(x, y);
}

}  // namespace vokra::platform
